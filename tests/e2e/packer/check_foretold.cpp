/*
 * Holds what dvpack --check prints against what dvpack then does in the same directory.
 * expectCheckForetellsRun drives it: it notes the directory, runs the check, sorts the printed
 * lines into a CheckSaid, runs dvpack, and compares that with the run's screen dump, stderr and
 * exit code. Only when the run completed and the check was sure are the mail and marriage lines
 * held against the files themselves. The check has to go first, since the run changes the
 * directory it describes.
 */
#include "check_foretold.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>

#include "packer/game_dir.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;
using gamedir::Snapshot;

std::string stateOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "<gone>";
    std::ostringstream state;
    // The change time is included because a program can't set it back as it can the modification
    // time, so a rewrite with the same bytes still shows. The access time is left out, as merely
    // reading a file may move it.
    state << std::oct << st.st_mode << std::dec << " " << st.st_size << " " << st.st_mtim.tv_sec << "."
          << st.st_mtim.tv_nsec << " " << st.st_ctim.tv_sec << "." << st.st_ctim.tv_nsec;
    if (S_ISLNK(st.st_mode)) state << " -> " << fs::read_symlink(path).string();
    // Only regular files are read: some tests put a FIFO here, and opening one to read could wait
    // for a writer that never comes.
    if (S_ISREG(st.st_mode)) state << " " << gamedir::fileBytes(path);
    return state.str();
}

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Case twins are one name to the check.
std::string upper(std::string name) {
    // toupper is undefined for negative values, so a char above 7Fh has to pass through unsigned
    // char first.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool isMail(const std::string& name) { return startsWith(upper(name), "MAIL"); }

// The top-level names of a snapshot, with what each holds.
Snapshot topLevel(const Snapshot& files) {
    Snapshot top;
    for (const auto& [name, bytes] : files) {
        if (name.find('/') == std::string::npos) top[name] = bytes;
    }
    return top;
}

// The upper-case name wins when both exist; with neither there is no value, which compares unequal
// to every string.
std::optional<std::string> inEither(const Snapshot& files, const std::string& upper, const std::string& lower) {
    for (const std::string& name : {upper, lower}) {
        if (const auto found = files.find(name); found != files.end()) return found->second;
    }
    return std::nullopt;
}

// Each mail line against the files before and after the run.
void expectMailAsSaid(const CheckSaid& said, const Snapshot& before, const Snapshot& after, const std::string& what) {
    // Collects, in upper case, both the source and the target of each line, for the search through
    // all mail files further down.
    std::vector<std::string> named;
    for (const std::string& line : said.mail) {
        const std::string name = line.substr(0, line.find(' '));
        named.push_back(upper(name));
        const std::string rest = line.substr(name.size());
        if (startsWith(rest, " -> ")) {
            // In "MAIL2.DAT -> MAIL1.DAT (renamed)" the rest starts at the arrow, so the target
            // begins at offset 4 and ends before the next space, at offset 13: nine characters,
            // MAIL1.DAT.
            const std::string target = rest.substr(4, rest.find(' ', 4) - 4);
            named.push_back(upper(target));
            EXPECT_EQ(after.count(target) == 1 ? after.at(target) : "<missing>", gamedir::asTextCopy(before.at(name)))
                << what << ": " << line;
        } else if (startsWith(rest, " deleted")) {
            // A deleted name may be taken again by a move, as when MAIL1.DAT goes and MAIL2.DAT
            // becomes MAIL1.DAT. So the name may exist as long as its bytes differ, which means
            // fixtures must give each letter its own text.
            EXPECT_TRUE(after.count(name) == 0 || after.at(name) != before.at(name)) << what << ": " << line;
        } else if (startsWith(rest, " set aside")) {
            EXPECT_EQ(gamedir::withRunFolder(after).count("DVPACK.OLD/<run>/" + name), 1u) << what << ": " << line;
        } else {
            // A mail line in any other wording fails, so a new kind of line needs its own branch
            // here.
            ADD_FAILURE() << what << ": " << line;
        }
    }
    // Every mail file the run made, changed or took away is named.
    const Snapshot was = topLevel(before);
    const Snapshot is = topLevel(after);
    const auto isNamed = [&](const std::string& name) {
        return std::find(named.begin(), named.end(), upper(name)) != named.end();
    };
    // Walking the old names finds letters changed or gone; the loop after it walks the new names
    // for letters that weren't there before.
    for (const auto& [name, bytes] : was) {
        const bool same = is.count(name) == 1 && is.at(name) == bytes;
        EXPECT_TRUE(!isMail(name) || same || isNamed(name)) << what << ": " << name << " not named";
    }
    for (const auto& [name, bytes] : is) {
        EXPECT_TRUE(!isMail(name) || was.count(name) == 1 || isNamed(name)) << what << ": " << name << " not named";
    }
}

void expectMarriageAsSaid(const CheckSaid& said, const Snapshot& after, const std::string& what) {
    ASSERT_TRUE(said.marriage) << what;
    const std::size_t arrow = said.marriage->find(" -> ");
    // A line without an arrow, or one that says the number can't be saved, promises no new content
    // to compare.
    if (arrow == std::string::npos || said.marriage->find("can't be saved") != std::string::npos) return;
    const std::string slot = said.marriage->substr(arrow + 4);
    EXPECT_EQ(inEither(after, "MARRAGE.DAT", "marrage.dat"), slot + "\r\n") << what << ": " << *said.marriage;
}

}  // namespace

std::string treeState(const std::string& dir) {
    // A file made and removed again leaves no entry, but it moves the times of the directory that
    // held it, so the top directory's own state counts too.
    std::string state = "./ " + stateOf(dir) + "\n";
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        lines.push_back(entry.path().lexically_relative(dir).string() + " " + stateOf(entry.path()));
    }
    // The iterator gives entries in no fixed order; without sorting, two listings of an unchanged
    // directory could differ.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) state += line + "\n";
    return state;
}

CheckSaid readCheck(const std::string& out) {
    CheckSaid said;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Keeps the three dots and drops the bracket after them, so that the line can equal a row
        // taken from the screen.
        if (startsWith(line, "ERROR #")) said.errors.push_back(line.substr(0, line.find("... (") + 3));
        // Lines starting "mail: no " are passed over, since expectMailAsSaid takes the first word
        // of each kept line for a file name.
        if (startsWith(line, "mail: ") && !startsWith(line, "mail: no ")) said.mail.push_back(line.substr(6));
        if (startsWith(line, "MARRAGE.DAT: ")) said.marriage = line.substr(13);
        if (startsWith(line, "summary: ")) said.summary = line.substr(9) + "\n";
        if (startsWith(line, "DVPACK.JNL: ") || startsWith(line, "dvpack.jnl: ")) said.journal = line.substr(12);
        if (startsWith(line, "warning: ")) said.warnings.push_back(line);
        if (startsWith(line, "not known before it is done: ")) said.uncertain = true;
    }
    return said;
}

std::vector<std::string> screenErrors(const Outcome& run) {
    std::vector<std::string> errors;
    // Without a "cursor " line the output holds no screen dump, so there is nothing to parse and
    // no error row.
    if (run.out.find("cursor ") == std::string::npos) return errors;
    for (std::string row : parseDump(run.out).rows) {
        const std::size_t at = row.find("ERROR #");
        if (at == std::string::npos) continue;
        row.erase(row.find_last_not_of(' ') + 1);
        errors.push_back(row.substr(at));
    }
    return errors;
}

Outcome expectCheckForetellsRun(const std::string& dir, const std::vector<std::string>& env, const std::string& what,
                                const std::vector<std::string>& wrapper) {
    const Snapshot before = gamedir::snapshot(dir);
    const std::string untouched = treeState(dir);
    const Outcome check = runDvpack(dir, env, {"--check"}, wrapper);
    EXPECT_EQ(treeState(dir), untouched) << what << ": the check changed the directory";
    EXPECT_EQ(check.out.find("cursor "), std::string::npos) << what << ": the check showed a screen";
    EXPECT_TRUE(startsWith(check.out, "dvpack --check: ")) << what << "\n" << check.out;
    const CheckSaid said = readCheck(check.out);

    const Outcome run = runDvpack(dir, env, {}, wrapper);
    if (std::getenv("DVPACK_SHOW_CHECKS") != nullptr) std::cout << what << "\n" << check.out << run.err << "\n";
    const std::vector<std::string> shown = screenErrors(run);
    // A completed run exits with 1 whether or not it showed errors, so its screen decides between
    // 0 and 1 for the check. Any other code, such as 10, must be foretold as it is.
    const int foretold = run.exitCode != 1 ? run.exitCode : shown.empty() ? 0 : 1;
    EXPECT_EQ(check.exitCode, foretold) << what << "\n" << check.out << run.err;
    EXPECT_EQ(said.errors, shown) << what << "\n" << check.out;
    std::optional<std::string> summary;
    std::vector<std::string> warnings;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
        if (std::regex_search(line, std::regex("^dvpack: /(.*/)?PLAYER\\.DAT: [0-9]+ records?, "))) summary = line + "\n";
        if (line.find(" may hold player data from an interrupted run") != std::string::npos) {
            // The run puts "dvpack: " before its warnings and the check doesn't, so the prefix is
            // cut before the lists are compared.
            warnings.push_back(line.substr(std::string("dvpack: ").size()));
        }
    }
    EXPECT_EQ(said.warnings, warnings) << what << "\n" << check.out;
    // Unsure of some mail, it is sure of the records.
    const auto records = [&](const std::optional<std::string>& line) {
        // Cut at the first "; ", a summary keeps "5 records, 3 kept, 2 dropped" and loses the mail
        // counts and the marriage, which an unsure check may have wrong.
        return line && said.uncertain ? std::optional<std::string>(line->substr(0, line->find("; "))) : line;
    };
    EXPECT_EQ(records(said.summary), records(summary)) << what << "\n" << check.out;
    if (run.exitCode == 1 && !said.uncertain && said.summary) {
        const Snapshot after = gamedir::snapshot(dir);
        expectMailAsSaid(said, before, after, what);
        expectMarriageAsSaid(said, after, what);
    }
    return check;
}

}  // namespace e2e
