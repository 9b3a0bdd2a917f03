/*
 * Gives a new file the ownership of the file it replaces, or of the data directory where there is
 * none. The public functions differ only in where the wanted ownership comes from; all of them end
 * in take. It compares what the file got with what was asked, and a different owner or group leads
 * to a warning, not an error.
 */
#include "packer/base/owners.h"

#include <grp.h>
#include <pwd.h>

#include <string>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"

namespace {

// Appended, not "(" + std::to_string(id): there g++ 12 at -O3 warns falsely of
// an overlapping copy.
std::string inParentheses(std::uint32_t id) {
    std::string text = "(";
    text += std::to_string(id);
    text += ')';
    return text;
}

std::string userName(std::uint32_t uid) {
    // Null for an id without an account, which is then shown as its number alone, such as (1000).
    const passwd* user = ::getpwuid(uid);
    const std::string number = inParentheses(uid);
    return user != nullptr ? std::string(user->pw_name) + " " + number : number;
}

std::string groupName(std::uint32_t gid) {
    const group* found = ::getgrgid(gid);
    const std::string number = inParentheses(gid);
    return found != nullptr ? std::string(found->gr_name) + " " + number : number;
}

// Once for the whole run: every new file of an ordinary user's run is that user's.
void tellWhoseOnce(const dos::Ownership& now) {
    static bool alreadySaid = false;
    if (alreadySaid) return;
    alreadySaid = true;
    diagnose("warning: new files belong to user " + userName(now.owner) + " and group " + groupName(now.group) +
             ", not to the owners of the files they replace: only root may keep those");
}

dos::Status take(dos::File& made, const dos::Ownership& from) {
    const dos::Result<dos::Ownership> now = made.takeOwnership(from);
    if (!now) return now.error();
    // A mode that differs is not reported here; only owner and group are compared.
    if (now->owner != from.owner || now->group != from.group) tellWhoseOnce(*now);
    return {};
}

}  // namespace

dos::Status keepOwnership(dos::File& made, const dos::File& predecessor) {
    const dos::Result<dos::Ownership> from = predecessor.ownership();
    if (!from) return from.error();
    return take(made, *from);
}

dos::Status keepOwnership(dos::File& made, const dos::Entry& predecessor) {
    // The ownership of a link, or of a name in two spellings, is not carried over to the new file.
    if (predecessor.found != dos::Found::Exists || predecessor.type != dos::Type::File) {
        return ownLikeDataDirectory(made);
    }
    return take(made, predecessor.ownership);
}

dos::Status ownLikeDataDirectory(dos::File& made) {
    const dos::Result<dos::Ownership> from = dos::directoryOwnership(kDataDirectory);
    if (!from) return from.error();
    return take(made, *from);
}
