#include "packer/base/run_account.h"

#include <string_view>

#include "packer/base/names.h"
#include "platform/dos/account.h"
#include "platform/dos/dos.h"

namespace {

// Group or others may write: someone other than the owner can change it.
constexpr std::uint32_t kOthersWrite = 022;

bool onlyRootMayChange(const dos::Ownership& owned) {
    return owned.owner == 0 && owned.mode && (*owned.mode & kOthersWrite) == 0;
}

// One plain file under one spelling, and not also the temporary name of an
// interrupted run: only then does its owner say whose the game is.
bool isOnePlainFile(const dos::Result<dos::Entry>& player) {
    return player && player->found == dos::Found::Exists && player->type == dos::Type::File && player->links == 1;
}

// The folder PLTMP, where it exists, is changed by the run as well.
bool tempFolderOnlyRoots() {
    const dos::Result<dos::Entry> folder = dos::query(kTempDirectory);
    if (!folder || folder->found == dos::Found::Missing) return true;
    return folder->found == dos::Found::Exists && onlyRootMayChange(folder->ownership);
}

// The account the operator most likely means: the owner and group of the
// data directory (or file), or for one of root's, an account of its group.
std::string suggestedUser(const dos::Ownership& directory) {
    if (directory.owner != 0) return "--user " + dos::userWord(directory.owner) + ":" + dos::groupWord(directory.group);
    if (directory.group != 0) return "--user NAME:" + dos::groupWord(directory.group);
    return "--user NAME";
}

struct Chosen {
    std::optional<dos::Account> account;
    std::string refusal;
};

Chosen named(const std::string& user) {
    const std::size_t colon = user.find(':');
    const std::string_view name = std::string_view(user).substr(0, colon);
    const std::optional<std::string_view> group =
        colon == std::string::npos ? std::nullopt : std::optional(std::string_view(user).substr(colon + 1));
    dos::NamedAccount found = dos::accountNamed(name, group);
    return {std::move(found.account), "--user " + user + ": " + found.reason};
}

Chosen ownersOf(const dos::Ownership& directory) {
    const dos::Result<dos::Entry> player = dos::query(kPlayerFile);
    const dos::Ownership from = isOnePlainFile(player) ? player->ownership : directory;
    if (from.owner == 0 && !(onlyRootMayChange(directory) && tempFolderOnlyRoots())) {
        return {std::nullopt, std::string(kPlayerFile) +
                                  " is root's, but another account may change the data directory or its " +
                                  kTempDirectory + ": nothing was touched; give " + suggestedUser(directory) +
                                  " to pack as the game's account"};
    }
    return {dos::accountOf(from.owner, from.group), {}};
}

}  // namespace

std::optional<std::string> takeRunAccount(const std::optional<std::string>& user) {
    if (!dos::runsAsRoot()) {
        if (user) return "--user takes root: a run works as the account that starts it";
        return std::nullopt;
    }
    const dos::Result<dos::Ownership> directory = dos::directoryAccess(kDataDirectory);
    if (!directory) return "the data directory: " + dos::describe(directory.error()) + "; nothing was touched";
    const Chosen chosen = user ? named(*user) : ownersOf(*directory);
    if (!chosen.account) return chosen.refusal;
    const dos::Account& account = *chosen.account;
    const std::string who = "user " + dos::userName(account.user) + " and group " + dos::groupName(account.group);
    if (const std::optional<std::string> failed = dos::become(account)) {
        return "can't work as " + who + ": " + *failed + "; nothing was touched";
    }
    if (!dos::mayChangeDirectory(kDataDirectory)) {
        return who + " can't change the data directory: nothing was touched; give " + suggestedUser(*directory) +
               " to pack as an account that can";
    }
    const dos::Result<dos::Entry> marriage = dos::query(kMarriageFile);
    if (account.user != 0 && marriage && marriage->found == dos::Found::Exists && marriage->readOnly) {
        return who + " can't write " + kMarriageFile + ": nothing was touched; give " +
               suggestedUser(marriage->ownership) + " to pack as its owner";
    }
    return std::nullopt;
}
