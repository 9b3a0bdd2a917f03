#pragma once
// The account a run works as. A nightly run as root in a directory the
// game's own user can change gives itself up for that user's account for
// good, so nothing the directory holds can make it act with more rights.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct Account {
    std::uint32_t user = 0;
    std::uint32_t group = 0;
    std::vector<std::uint32_t> groups;  // the supplementary groups
};

// Whether the process runs with root's effective user id.
bool runsAsRoot();
// The effective user id: whose the files the run makes are.
std::uint32_t effectiveUser();

// The account of the user database's entry for user (a name or a number),
// with group (a name or a number) or else the entry's own group, and the
// supplementary groups the database gives it; nullopt with the reason.
struct NamedAccount {
    std::optional<Account> account;
    std::string reason;
};
NamedAccount accountNamed(std::string_view user, std::optional<std::string_view> group);

// The account of a file's owner and group: the supplementary groups the user
// database gives that user, none when it has no entry for it.
Account accountOf(std::uint32_t user, std::uint32_t group);

// Becomes the account for the rest of the process: groups first, the user
// last, then makes sure every user and group id is the new one and root
// can't be taken back. nullopt when done, else what went wrong.
std::optional<std::string> become(const Account& account);

// "name (number)", or "(number)" for an id the database has no name for.
std::string userName(std::uint32_t user);
std::string groupName(std::uint32_t group);
// What --user takes for the id: the name, else the number.
std::string userWord(std::uint32_t user);
std::string groupWord(std::uint32_t group);

}  // namespace dos
