#include "packer/base/owners.h"

#include <string>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "platform/dos/account.h"

namespace {

constexpr std::uint32_t kOwnerOnly = 0600;

// Once for the whole run: every new file of an ordinary user's run is that user's.
void tellWhoseOnce(const dos::Ownership& now) {
    static bool alreadySaid = false;
    if (alreadySaid) return;
    alreadySaid = true;
    diagnose("warning: new files belong to user " + dos::userName(now.owner) + " and group " + dos::groupName(now.group) +
             ", not to the owners of the files they replace: only root may keep those");
}

dos::Status take(dos::File& made, const dos::Ownership& from) {
    const dos::Result<dos::Ownership> now = made.takeOwnership(from);
    if (!now) return now.error();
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
    if (predecessor.found != dos::Found::Exists || predecessor.type != dos::Type::File) {
        return ownLikeDataDirectory(made);
    }
    return take(made, predecessor.ownership);
}

dos::Status ownAsTheRun(dos::File& made) {
    dos::Result<dos::Ownership> own = made.ownership();
    if (!own) return own.error();
    own->mode = kOwnerOnly;
    const dos::Result<dos::Ownership> now = made.takeOwnership(*own);
    if (!now) return now.error();
    return {};
}

dos::Status ownLikeDataDirectory(dos::File& made) {
    const dos::Result<dos::Ownership> from = dos::directoryOwnership(kDataDirectory);
    if (!from) return from.error();
    return take(made, *from);
}
