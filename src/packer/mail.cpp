/*
 * Makes mail file names, finds the directory entries matching a name, and copies one open stream
 * into another. An error from a directory or stream call goes back to the caller unchanged.
 */
#include "packer/mail.h"

#include <string>

namespace {

constexpr const char* kDataDirectory = "";

}  // namespace

dos::Result<std::vector<std::string>> twinsOf(const std::string& name) {
    dos::Result<dos::Listing> listing = dos::listDirectory(kDataDirectory);
    if (!listing) return listing.error();
    std::vector<std::string> twins;
    for (const dos::Listed& entry : listing->entries) {
        // A lone match is listed too, so the caller must look at the count.
        if (dos::sameName(entry.name, name)) twins.push_back(entry.name);
    }
    return twins;
}

// "MAIL%d.DAT", without a format string parsed for each of a large file's slots.
std::string mailName(std::int16_t slot) { return "MAIL" + std::to_string(slot) + ".DAT"; }

dos::Status copyTextStream(dos::File& source, dos::File& destination) {
    while (true) {
        const dos::Result<std::optional<std::uint8_t>> next = source.readByte();
        if (!next) return next.error();
        // An empty optional is the end of the text, not an error.
        if (!*next) return {};
        if (const dos::Status written = destination.writeByte(**next); !written) return written;
    }
}
