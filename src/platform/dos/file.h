#pragma once
// Streams over DOS files: untranslated or text, buffered, and every error
// reported. A read error is never taken for the end of the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos/ownership.h"
#include "platform/dos/result.h"

namespace dos {

class Folder;

// Which file a stream is open on, whatever name it has now: a rename keeps
// it, a copy of the directory doesn't.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileId&) const = default;
};

struct FileVersion {
    std::uint64_t size = 0;
    std::int64_t changed = 0;

    bool operator==(const FileVersion&) const = default;
};

enum class OpenMode {
    ReadBinary,    // "rb"
    WriteBinary,   // "wb": created, or emptied if it exists
    ReadText,      // "r": every CR is dropped, and the first 1Ah ends the file
    WriteText,     // "w": as "wb", with a CR written before every LF
    AppendBinary,  // "ab": created if missing; every write goes to the end
    CreateBinary,  // made afresh, readable and writable by its owner alone; a name that exists fails
    CreateText,    // as CreateBinary, with a CR written before every LF
};

class File {
public:
    File() = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // Closes an open stream without a word: call close() to learn of errors.
    ~File();

    bool isOpen() const { return fd_ >= 0; }
    // The path as the caller gave it.
    const std::string& name() const { return name_; }
    // As found when it was opened.
    const FileId& id() const { return id_; }
    // After the file was renamed: its errors name it as it is called now.
    void knownAs(std::string name) { name_ = std::move(name); }

    // Fills bytes, falling short only at the end of the file.
    Result<std::size_t> read(std::span<std::uint8_t> bytes);
    // nullopt at the end of the file.
    Result<std::optional<std::uint8_t>> readByte();
    // The next line without its LF; false at the end of the file.
    Result<bool> readLine(std::string& line);
    // The same for a line of at most longest bytes before its LF: a longer
    // one fails (EMSGSIZE) as its next byte is read, so it costs no more.
    Result<bool> readLine(std::string& line, std::size_t longest);
    // As "%d": skips white space, then an optional sign and decimal digits.
    // nullopt when no digits follow, or the number doesn't fit in 32 bits.
    Result<std::optional<std::int32_t>> readInt();

    Status write(std::span<const std::uint8_t> bytes);
    Status write(std::string_view text);
    Status writeByte(std::uint8_t byte);

    Status seekEnd();
    // The byte position in the file (untranslated, 64-bit).
    Result<std::int64_t> tell();
    // The file's size and the time of its last change (of content, owner,
    // mode or links), in nanoseconds: any write through any name of it
    // changes the two.
    Result<FileVersion> version() const;
    // When the file was made, in nanoseconds; 0 where the file system keeps
    // no birth time. With the device and inode it tells a file from a later
    // one given the same inode number.
    Result<std::uint64_t> birth() const;

    Status flush();
    // Flushes, then asks the system to put the file on disk. A failed sync
    // breaks a written stream as a failed write-out does.
    Status sync();
    Status close();

    // The open file's owner, group and permission bits.
    Result<Ownership> ownership() const;
    // Gives the open file the owner, group and mode, through its descriptor,
    // so a link swapped in under its name can't take them onto another file.
    // Where the process may not give that owner or group (an ordinary
    // user's run), the file keeps its own and still takes the mode. Returns
    // the owner and group the file now has.
    Result<Ownership> takeOwnership(const Ownership& from);

private:
    friend class Lease;
    friend Result<File> openFile(std::string_view path, OpenMode mode);
    friend Result<File> openInFolder(const Folder& folder, std::string_view name, OpenMode mode);
    friend Result<File> createInFolder(const Folder& folder, std::string_view name);
    File(int fd, OpenMode mode, std::string name, FileId id);

    bool reading() const { return mode_ == OpenMode::ReadBinary || mode_ == OpenMode::ReadText; }
    bool text() const {
        return mode_ == OpenMode::ReadText || mode_ == OpenMode::WriteText || mode_ == OpenMode::CreateText;
    }
    Error error(Op op, int err) const;
    bool usableFor(bool forReading) const;

    Result<bool> fill();
    Result<std::optional<std::uint8_t>> peek();
    Result<std::size_t> readInto(std::span<std::uint8_t> bytes);
    Result<std::size_t> readStraight(std::span<std::uint8_t> bytes);
    Status put(std::uint8_t byte);
    Status putAll(std::span<const std::uint8_t> bytes);
    Status copyIn(std::span<const std::uint8_t> bytes);
    Status writeOut(Op op);
    Status syncFailed(int err);

    int fd_ = -1;
    FileId id_;
    OpenMode mode_ = OpenMode::ReadBinary;
    std::string name_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t begin_ = 0;  // reading: the next unread byte
    std::size_t end_ = 0;    // reading: past the last byte read in; writing: bytes waiting
    bool textEnded_ = false;
    int broken_ = 0;  // errno of a write-out that failed: the stream has lost data
};

// Opens a DOS path. An existing file is found whatever its case, and written
// under the spelling found; a new one is made as spelt, and only if no file
// of that name appeared meanwhile (EEXIST). Fails for a name that is
// ambiguous (kAmbiguous), for a directory (EISDIR), a symbolic link (ELOOP),
// anything else that is no regular file (kNotAFile), and for writing a
// read-only file (EACCES). Never waits, not even for a FIFO.
Result<File> openFile(std::string_view path, OpenMode mode);

}  // namespace dos
