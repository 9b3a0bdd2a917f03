#pragma once
// The file steps a journal tells, kept compact: a large run journals one or
// two for every mail file, so each is a small record, a folder is named by
// its number among the few a run has, and a mail file's usual name by its
// slot; only other names are kept, once, in one block of text.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "packer/base/checksum.h"

// What a run does with a file that must leave its name, journaled before it
// is done: Folder makes the folder at path; Held moves name to path until the
// commit, then deletes it; SetAside moves name to path for good. Placed puts
// the held file at path under the new name, by a rename or a text copy; Kept
// moves the held file name to path, in the run's folder, for good, where it
// could not be placed. Renamed moves the file path, a name in the data
// directory, to the new name in one rename.
enum class StepKind : std::uint8_t { Folder, Held, SetAside, Placed, Kept, Renamed };

struct FileStep {
    StepKind kind = StepKind::Folder;
    std::string name;  // as spelt in the data directory; empty for a folder
    std::string path;  // relative to the data directory, slash-separated
    // Mail moves started before it: where it falls among them, so an undo
    // takes everything back in the reverse order it was done.
    std::size_t movesBefore = 0;
    // Placed: how, and the content of the held file and of what goes under
    // name, so an undo knows both wherever it finds them. Renamed: the
    // content as read before (placed the same), and which file it was, so an
    // undo knows it without a read, even after the game wrote to it.
    bool byRename = false;
    FileCheck source{};
    FileCheck placed{};
    // Renamed: which file it was. Placed by a copy: which file the copy is,
    // by its birth too, and where it was made whole before it went under
    // name, so an undo knows it whatever its content; none in a journal
    // that names no copyPath.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t birth = 0;
    std::string copyPath{};

    bool operator==(const FileStep&) const = default;
};

class FileSteps {
public:
    // Each step as a whole value, made when it is looked at.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = FileStep;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = FileStep;

        Iterator(const FileSteps* steps, std::size_t at) : steps_(steps), at_(at) {}
        FileStep operator*() const { return (*steps_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const FileSteps* steps_;
        std::size_t at_;
    };

    FileSteps() = default;
    FileSteps(std::initializer_list<FileStep> steps);

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    FileStep operator[](std::size_t at) const;
    StepKind kindAt(std::size_t at) const;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    void reserve(std::size_t count) { records_.reserve(count); }
    void push_back(const FileStep& step);
    // Back to the first count steps, as a batch that failed leaves them.
    void truncate(std::size_t count);

    bool operator==(const FileSteps& other) const;
    friend bool operator==(const FileSteps& steps, const std::vector<FileStep>& values);

private:
    // 40 bytes. A renamed file's content is its source's: where a copy's
    // size and checksum stand it has its device and inode instead.
    struct Record {
        std::uint64_t sourceSize = 0;
        std::uint64_t placedSizeOrDevice = 0;
        std::uint64_t placedChecksumOrInode = 0;
        std::uint32_t sourceChecksum = 0;
        std::uint32_t name = 0;  // a name reference: see nameRef
        std::uint32_t leaf = 0;  // the path's last part, the same way
        std::uint16_t movesBefore = 0;  // a journal's moves are the live records' at most
        std::uint8_t folder = 0;        // the path's folder part, by number; kNoFolder for none
        std::uint8_t kind = 0;          // the StepKind, and kByRename
    };

    // A copy's identity and place, for the few steps that have one, in the
    // order of their steps.
    struct Copy {
        std::size_t at = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t birth = 0;
        std::uint32_t leaf = 0;
        std::uint8_t folder = 0;
    };

    std::uint32_t nameRef(std::string_view name);
    std::string nameOf(std::uint32_t ref) const;
    std::uint8_t folderRef(std::string_view folder);

    std::vector<Record> records_;
    std::vector<Copy> copies_;
    std::string text_;                  // names that are no slot's usual one, each after its length
    std::vector<std::string> folders_;  // the folder parts of the paths
};

// The steps one append made, in their order. It stays good while its list
// grows, as a run's does when a letter is kept on the way.
class StepRange {
public:
    StepRange() = default;
    StepRange(const FileSteps& steps, std::size_t first, std::size_t count)
        : steps_(&steps), first_(first), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    FileStep operator[](std::size_t at) const { return (*steps_)[first_ + at]; }
    FileSteps::Iterator begin() const { return {steps_, first_}; }
    FileSteps::Iterator end() const { return {steps_, first_ + count_}; }

private:
    const FileSteps* steps_ = nullptr;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};
