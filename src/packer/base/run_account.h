#pragma once
// Who a run as root works as: the owner of the player file, or the data
// directory's owner, or the account --user names; root stays root only in a
// directory no other account can change. Decided and taken for good after
// the data directory is entered and before its lock, so nothing the run
// does there holds more rights than the directory's owner.

#include <optional>
#include <string>

// user: --user's NAME[:GROUP], if given. nullopt when the run goes on (as
// the account taken, or as it was started when not as root); else why the
// setup is refused, for standard error, with the --user to give.
std::optional<std::string> takeRunAccount(const std::optional<std::string>& user);
