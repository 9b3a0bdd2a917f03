/*
 * Finds the directory entries that match a name by dos::sameName, and copies text between two open
 * streams byte by byte.
 */
#include "packer/game/mail.h"

#include <string>

#include "packer/base/names.h"

dos::Result<std::vector<std::string>> twinsOf(const std::string& name) {
    dos::Result<dos::Listing> listing = dos::listDirectory(kDataDirectory);
    if (!listing) return listing.error();
    std::vector<std::string> twins;
    for (const dos::Listed& entry : listing->entries) {
        if (dos::sameName(entry.name, name)) twins.push_back(entry.name);
    }
    return twins;
}

dos::Status copyTextStream(dos::File& source, dos::File& destination) {
    while (true) {
        const dos::Result<std::optional<std::uint8_t>> next = source.readByte();
        if (!next) return next.error();
        // An empty optional in a good result is the end of the text, not a read error, so the copy
        // is complete.
        if (!*next) return {};
        if (const dos::Status written = destination.writeByte(**next); !written) return written;
    }
}
