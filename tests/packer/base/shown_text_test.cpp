// Text on its way to the operator's terminal: no byte of a name can end the
// line or steer the cursor, and what is shown reads back one way only.

#include <gtest/gtest.h>

#include <string>

#include "captured_stderr.h"
#include "packer/base/diagnostics.h"
#include "packer/base/shown_text.h"
#include "packer/report/summary.h"

namespace {

using packertest::CapturedStderr;
using packertest::takenDiagnostics;

// A backslash is doubled only where it could be misread: before another backslash, an x or an
// escaped byte. Elsewhere it stays single, so DOS paths remain readable.
TEST(ShownText, EachByteOutsidePrintableAsciiEscaped) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    // Two backslashes before a B show as three: the first is followed by a backslash and doubles,
    // the second is followed by B and doesn't. The NUL case gives its length, 3, as a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"a plain name", "MAIL3.DAT", "MAIL3.DAT"},
        {"a newline", "MAIL3.DAT\ndvpack: PLAYER.DAT: 0 kept", "MAIL3.DAT\\x0advpack: PLAYER.DAT: 0 kept"},
        {"a carriage return", "A\rB", "A\\x0dB"},
        {"a screen-clearing sequence", "\x1b[2JX", "\\x1b[2JX"},
        {"a DEL", "A\x7f", "A\\x7f"},
        {"a NUL", std::string("A\0B", 3), "A\\x00B"},
        {"UTF-8 \xc3\xa9, byte by byte", "caf\xc3\xa9", "caf\\xc3\\xa9"},
        {"a byte of 0xff", "\xff", "\\xff"},
        {"a backslash between folders", "PLTMP\\RCTP0.$$$", "PLTMP\\RCTP0.$$$"},
        {"a backslash at the end", "A\\", "A\\"},
        {"a backslash before an x", "A\\x1b", "A\\\\x1b"},
        {"a backslash before a backslash", "A\\\\B", "A\\\\\\B"},
        {"a backslash before an escaped byte", "A\\\n", "A\\\\\\x0a"},
        {"a capital X stays", "A\\X1b", "A\\X1b"},
    };
    for (const Case& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.what;
}

// Read back, "\\" a backslash and "\xHH" a byte: two texts never show alike.
std::string readBack(const std::string& shown) {
    std::string text;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        // Both characters are used up here, so the second backslash can't pair with an x after it:
        // a doubled backslash and "x41" read back as the four characters of "\x41", not as the
        // letter A.
        if (shown.compare(at, 2, "\\\\") == 0) {
            text += '\\';
            // One step here and one by the loop pass the pair.
            ++at;
        } else if (shown.compare(at, 2, "\\x") == 0 && at + 3 < shown.size()) {
            // The two hex digits after the x make one byte; the condition above has made sure that
            // both are there.
            text += static_cast<char>(std::stoi(shown.substr(at + 2, 2), nullptr, 16));
            // Three steps and the loop's own one pass the four characters of "\xHH".
            at += 3;
        } else {
            // A backslash that starts neither form stands for itself.
            text += shown[at];
        }
    }
    return text;
}

TEST(ShownText, ReadsBackToTheText) {
    // The first two texts are the pair most easily confused: a backslash followed by "x41", and a
    // backslash followed by the letter A. The texts are C strings, so none holds a NUL.
    for (const char* text : {"\\x41", "\\\x41", "\\\\x", "x\\", "\\\x1b\\", "\\\\\\", "a\\b\\xc\\\\d\n"}) {
        EXPECT_EQ(readBack(shownText(text)), text) << shownText(text);
    }
}

TEST(ShownText, EveryWayToStandardErrorShowsIt) {
    // Written raw, the newline would start a line that looks like the program's own, and the
    // escape sequence would clear the screen.
    const std::string forged = "MAIL3.DAT\ndvpack: PLAYER.DAT: forged\x1b[2J";
    const std::string shown = "MAIL3.DAT\\x0advpack: PLAYER.DAT: forged\\x1b[2J";
    diagnose(dos::Error{dos::Op::Open, EISDIR, forged, {}});
    diagnose(forged + " was set aside");
    EXPECT_EQ(takenDiagnostics(), "dvpack: open " + shown + ": Is a directory\ndvpack: " + shown + " was set aside\n");
    // Made only after the kept diagnostics were taken, so it holds just the line told at once and
    // the summary.
    const CapturedStderr captured;
    tellNow("warning: " + forged);
    RunSummary summary;
    // The folder's backslash stands before an M and so stays single in the text expected below.
    summary.tempFileLeft = "PLTMP\\" + forged;
    keepSummary(summary);
    writeSummary();
    EXPECT_EQ(captured.text(), "dvpack: warning: " + shown +
                                   "\ndvpack: PLAYER.DAT: 0 records, 0 kept, 0 dropped; 0 mail files moved, 0 "
                                   "deleted, 0 set aside; PLTMP\\" +
                                   shown + " left with the old player data\n");
}

}  // namespace
