/*
 * Turns user and group words into numeric ids through the system's databases, moves the process to
 * such an account, and turns ids back into text. An Account built from a word or from a file's
 * owner is what become then applies to the process. Lookups return pointers into storage that libc
 * owns and may overwrite at the next lookup of the same kind, so entries are used at once and
 * never kept.
 */
#include "platform/dos/account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace dos {

namespace {

// The whole word must be a decimal number that fits 32 bits: "12a", "-1", "4294967296" and an
// empty word all give nullopt.
std::optional<std::uint32_t> numberIn(std::string_view word) {
    std::uint32_t number = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (word.empty() || ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return number;
}

// A name wins over a number: a user called "1000" is found before the user with id 1000.
const passwd* userEntry(std::string_view user) {
    if (const passwd* named = ::getpwnam(std::string(user).c_str())) return named;
    const std::optional<std::uint32_t> number = numberIn(user);
    return number ? ::getpwuid(*number) : nullptr;
}

// A number needs no entry in the group database, but a name does.
std::optional<std::uint32_t> groupId(std::string_view group) {
    if (const struct group* named = ::getgrnam(std::string(group).c_str())) return named->gr_gid;
    return numberIn(group);
}

// The groups of the database's entry for name, group among them.
std::vector<std::uint32_t> groupsOf(const char* name, std::uint32_t group) {
    // Goes in as the room and comes back as the number of groups: for 20 groups the first call
    // fails and sets 20, and the second fits.
    int count = 16;
    std::vector<gid_t> found(static_cast<std::size_t>(count));
    while (::getgrouplist(name, group, found.data(), &count) < 0) found.resize(static_cast<std::size_t>(count) * 2);
    // Without this cut the unused zero-filled slots would count as group 0, root's own.
    found.resize(static_cast<std::size_t>(count));
    return {found.begin(), found.end()};
}

std::string failed(const char* call) { return std::string(call) + ": " + std::strerror(errno); }

// Appended, not "(" + std::to_string(id): there g++ 12 at -O3 warns falsely of
// an overlapping copy.
std::string inParentheses(std::uint32_t id) {
    std::string text = "(";
    text += std::to_string(id);
    text += ')';
    return text;
}

}  // namespace

bool runsAsRoot() { return ::geteuid() == 0; }

std::uint32_t effectiveUser() { return ::geteuid(); }

NamedAccount accountNamed(std::string_view user, std::optional<std::string_view> group) {
    const passwd* entry = userEntry(user);
    const std::optional<std::uint32_t> number = numberIn(user);
    if (entry == nullptr && !number) return {std::nullopt, "no user " + std::string(user)};
    std::optional<std::uint32_t> gid = entry != nullptr ? std::optional<std::uint32_t>(entry->pw_gid) : std::nullopt;
    if (group) {
        gid = groupId(*group);
        if (!gid) return {std::nullopt, "no group " + std::string(*group)};
    }
    if (!gid) return {std::nullopt, "user " + std::string(user) + " has no entry to take a group from: give USER:GROUP"};
    // With no entry, the check above has made sure that number holds a value.
    if (entry == nullptr) return {Account{*number, *gid, {}}, {}};
    return {Account{static_cast<std::uint32_t>(entry->pw_uid), *gid, groupsOf(entry->pw_name, *gid)}, {}};
}

Account accountOf(std::uint32_t user, std::uint32_t group) {
    const passwd* entry = ::getpwuid(user);
    if (entry == nullptr) return {user, group, {}};
    return {user, group, groupsOf(entry->pw_name, group)};
}

std::optional<std::string> become(const Account& account) {
    const std::vector<gid_t> groups(account.groups.begin(), account.groups.end());
    // Replaces the whole list, so an empty one drops the groups held so far. This and setresgid
    // need the rights that setresuid gives up; a later failure doesn't undo them.
    if (::setgroups(groups.size(), groups.data()) != 0) return failed("setgroups");
    if (::setresgid(account.group, account.group, account.group) != 0) return failed("setresgid");
    if (::setresuid(account.user, account.user, account.user) != 0) return failed("setresuid");
    uid_t real = 0, effective = 0, saved = 0;
    if (::getresuid(&real, &effective, &saved) != 0) return failed("getresuid");
    // An id of 4294967295 is -1 to setresuid, which then succeeds and changes nothing; only this
    // comparison notices.
    if (real != account.user || effective != account.user || saved != account.user) return "a user id stayed as it was";
    gid_t realGroup = 0, effectiveGroup = 0, savedGroup = 0;
    if (::getresgid(&realGroup, &effectiveGroup, &savedGroup) != 0) return failed("getresgid");
    if (realGroup != account.group || effectiveGroup != account.group || savedGroup != account.group) {
        return "a group id stayed as it was";
    }
    // Success here is the failure: the saved id still allowed a way back. Skipped for root, where
    // the call would succeed rightly.
    if (account.user != 0 && ::setresuid(0, 0, 0) == 0) return "root could be taken back";
    return std::nullopt;
}

std::string userName(std::uint32_t user) {
    const passwd* entry = ::getpwuid(user);
    const std::string number = inParentheses(user);
    return entry != nullptr ? std::string(entry->pw_name) + " " + number : number;
}

std::string groupName(std::uint32_t group) {
    const struct group* entry = ::getgrgid(group);
    const std::string number = inParentheses(group);
    return entry != nullptr ? std::string(entry->gr_name) + " " + number : number;
}

// Without parentheses, so that numberIn can read the number back.
std::string userWord(std::uint32_t user) {
    const passwd* entry = ::getpwuid(user);
    return entry != nullptr ? std::string(entry->pw_name) : std::to_string(user);
}

std::string groupWord(std::uint32_t group) {
    const struct group* entry = ::getgrgid(group);
    return entry != nullptr ? std::string(entry->gr_name) : std::to_string(group);
}

}  // namespace dos
