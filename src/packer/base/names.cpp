/*
 * Builds mail file names from slot numbers and reads them back, proving each parse by rebuilding
 * the name.
 */
#include "packer/base/names.h"

#include <charconv>
#include <system_error>

#include "platform/dos/dos.h"

namespace {

constexpr std::string_view kMailHead = "MAIL";
constexpr std::string_view kMailTail = ".DAT";

}  // namespace

// Without a format string parsed for each of a large file's slots.
std::string mailName(std::int32_t slot, bool smallLetters) {
    return (smallLetters ? "mail" : "MAIL") + std::to_string(slot) + (smallLetters ? ".dat" : ".DAT");
}

std::int32_t mailSlotOf(std::string_view name) {
    if (name.size() <= kMailHead.size() + kMailTail.size()) return -1;
    const std::string_view digits = name.substr(kMailHead.size(), name.size() - kMailHead.size() - kMailTail.size());
    // Sixteen bits bound the slot: 32768 is out of range and gives -1.
    std::int16_t slot = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), slot);
    if (err != std::errc{} || end != digits.data() + digits.size() || slot < 0) return -1;
    // MAIL007.DAT parses as 7 but rebuilds as MAIL7.DAT, so it gives -1.
    return dos::sameName(name, mailName(slot)) ? slot : -1;
}
