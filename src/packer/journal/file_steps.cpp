#include "packer/journal/file_steps.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "packer/base/names.h"

namespace {

constexpr std::uint8_t kNoFolder = 0xFF;
constexpr std::uint8_t kByRename = 0x80;
// A name reference with this bit is a slot's mail name, in capitals or, with
// kLowerCase too, in small letters; without it, where the name's length
// stands in the text.
constexpr std::uint32_t kMailSlot = 0x80000000u;
constexpr std::uint32_t kLowerCase = 0x40000000u;
constexpr std::uint32_t kSlotBits = 0xFFFFu;

// The slot whose usual mail name, in capitals or small letters, name is.
std::optional<std::uint32_t> mailSlotRef(std::string_view name) {
    const std::int32_t slot = mailSlotOf(name);
    if (slot < 0) return std::nullopt;
    const bool lower = name[0] == 'm';
    if (mailName(slot, lower) != name) return std::nullopt;
    return kMailSlot | (lower ? kLowerCase : 0) | static_cast<std::uint32_t>(slot);
}

std::pair<std::string_view, std::string_view> folderAndLeaf(std::string_view path) {
    const std::size_t cut = path.rfind('/');
    if (cut == std::string_view::npos) return {{}, path};
    return {path.substr(0, cut), path.substr(cut + 1)};
}

}  // namespace

FileSteps::FileSteps(std::initializer_list<FileStep> steps) {
    for (const FileStep& step : steps) push_back(step);
}

std::uint32_t FileSteps::nameRef(std::string_view name) {
    if (const std::optional<std::uint32_t> slot = mailSlotRef(name)) return *slot;
    const auto at = static_cast<std::uint32_t>(text_.size());
    const auto length = static_cast<std::uint32_t>(name.size());
    text_.append(reinterpret_cast<const char*>(&length), sizeof length);
    text_.append(name);
    return at;
}

std::string FileSteps::nameOf(std::uint32_t ref) const {
    if ((ref & kMailSlot) != 0) return mailName(static_cast<std::int32_t>(ref & kSlotBits), (ref & kLowerCase) != 0);
    std::uint32_t length = 0;
    std::memcpy(&length, text_.data() + ref, sizeof length);
    return text_.substr(ref + sizeof length, length);
}

// A run has a few folders, the last ones used looked at first; past the
// numbers there are, a path is kept whole.
std::uint8_t FileSteps::folderRef(std::string_view folder) {
    const auto found = std::find(folders_.rbegin(), folders_.rend(), folder);
    if (found != folders_.rend()) return static_cast<std::uint8_t>(folders_.rend() - found - 1);
    if (folders_.size() >= kNoFolder) return kNoFolder;
    folders_.emplace_back(folder);
    return static_cast<std::uint8_t>(folders_.size() - 1);
}

StepKind FileSteps::kindAt(std::size_t at) const {
    return static_cast<StepKind>(records_[at].kind & ~kByRename);
}

void FileSteps::push_back(const FileStep& step) {
    const auto [folder, leaf] = folderAndLeaf(step.path);
    const bool renamed = step.kind == StepKind::Renamed;
    Record record;
    record.sourceSize = step.source.size;
    record.placedSizeOrDevice = renamed ? step.device : step.placed.size;
    record.placedChecksumOrInode = renamed ? step.inode : step.placed.checksum;
    record.sourceChecksum = step.source.checksum;
    record.name = nameRef(step.name);
    record.folder = step.path.find('/') == std::string::npos ? kNoFolder : folderRef(folder);
    const std::string_view kept = record.folder == kNoFolder ? std::string_view(step.path) : leaf;
    // A held or set-aside file keeps its own name: the same reference.
    record.leaf = kept == step.name ? record.name : nameRef(kept);
    record.movesBefore = static_cast<std::uint16_t>(step.movesBefore);
    record.kind = static_cast<std::uint8_t>(static_cast<std::uint8_t>(step.kind) | (step.byRename ? kByRename : 0));
    records_.push_back(record);
    if (step.copyPath.empty()) return;
    const auto [copyFolder, copyLeaf] = folderAndLeaf(step.copyPath);
    const std::uint8_t folderAt = step.copyPath.find('/') == std::string::npos ? kNoFolder : folderRef(copyFolder);
    const std::string_view leafText = folderAt == kNoFolder ? std::string_view(step.copyPath) : copyLeaf;
    copies_.push_back(Copy{records_.size() - 1, step.device, step.inode, step.birth, nameRef(leafText), folderAt});
}

void FileSteps::truncate(std::size_t count) {
    records_.resize(count);
    while (!copies_.empty() && copies_.back().at >= count) copies_.pop_back();
}

FileStep FileSteps::operator[](std::size_t at) const {
    const Record& record = records_[at];
    FileStep step;
    step.kind = kindAt(at);
    step.name = nameOf(record.name);
    step.path = nameOf(record.leaf);
    if (record.folder != kNoFolder) step.path = folders_[record.folder] + "/" + step.path;
    step.movesBefore = record.movesBefore;
    step.byRename = (record.kind & kByRename) != 0;
    step.source = FileCheck{record.sourceSize, record.sourceChecksum};
    if (step.kind == StepKind::Renamed) {
        step.placed = step.source;
        step.device = record.placedSizeOrDevice;
        step.inode = record.placedChecksumOrInode;
        return step;
    }
    step.placed = FileCheck{record.placedSizeOrDevice, static_cast<std::uint32_t>(record.placedChecksumOrInode)};
    const auto copy = std::lower_bound(copies_.begin(), copies_.end(), at,
                                       [](const Copy& made, std::size_t wanted) { return made.at < wanted; });
    if (copy == copies_.end() || copy->at != at) return step;
    step.device = copy->device;
    step.inode = copy->inode;
    step.birth = copy->birth;
    step.copyPath = copy->folder == kNoFolder ? nameOf(copy->leaf) : folders_[copy->folder] + "/" + nameOf(copy->leaf);
    return step;
}

bool FileSteps::operator==(const FileSteps& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

bool operator==(const FileSteps& steps, const std::vector<FileStep>& values) {
    if (steps.size() != values.size()) return false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] != values[i]) return false;
    }
    return true;
}
