/*
 * Buffers one descriptor for either reading or writing, as the open mode fixes, and translates
 * text on the way. Reads take bytes through peek, which refills the buffer and drops what text
 * mode hides; bulk untranslated reads copy from the buffer or bypass it. Writes gather in the same
 * buffer through putAll and leave it in writeOut, when it is full or on a flush, sync, seek or
 * close. Once a write-out or a written stream's sync fails, broken_ keeps the errno and later
 * write-outs report it. Calls that count for fault injection ask the injector before they check
 * the stream.
 */
#include "platform/dos/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/dos/faults.h"

namespace dos {

namespace {

// Also the request size from which an untranslated read bypasses the buffer.
constexpr std::size_t kBufferSize = 32 * 1024;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;

static_assert(sizeof(off_t) == 8, "file sizes and positions are 64-bit");

// White space as "%d" skips it in the C locale.
bool isSpace(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

File::File(int fd, OpenMode mode, std::string name, FileId id)
    : fd_(fd), id_(id), mode_(mode), name_(std::move(name)), buffer_(new std::uint8_t[kBufferSize]) {}

// The members start from their defaults, so the assignment finds no open stream to close.
File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (isOpen()) (void)close();
        // Leaves other closed, so its destructor can't close the descriptor this object now owns.
        fd_ = std::exchange(other.fd_, -1);
        id_ = other.id_;
        mode_ = other.mode_;
        name_ = std::move(other.name_);
        buffer_ = std::move(other.buffer_);
        begin_ = std::exchange(other.begin_, 0);
        end_ = std::exchange(other.end_, 0);
        textEnded_ = std::exchange(other.textEnded_, false);
        broken_ = std::exchange(other.broken_, 0);
    }
    return *this;
}

File::~File() {
    if (isOpen()) (void)close();
}

Error File::error(Op op, int err) const { return Error{op, err, name_, {}}; }

// A closed stream, or one opened the other way, is refused as a bad descriptor.
bool File::usableFor(bool forReading) const { return isOpen() && reading() == forReading; }

Result<std::size_t> File::read(std::span<std::uint8_t> bytes) {
    const Injected fault = faults().enter(Kind::Read);
    if (fault.effect == Injected::Effect::Fail) return error(Op::Read, fault.err);
    if (!usableFor(true)) return error(Op::Read, EBADF);
    // A request for 5 bytes becomes one for 2, and the short count looks to the caller like the
    // end of the file.
    if (fault.effect == Injected::Effect::Short) bytes = bytes.first(bytes.size() / 2);
    return readInto(bytes);
}

Result<std::optional<std::uint8_t>> File::readByte() {
    const Injected fault = faults().enter(Kind::Read);
    if (fault.effect == Injected::Effect::Fail) return error(Op::Read, fault.err);
    if (!usableFor(true)) return error(Op::Read, EBADF);
    if (fault.effect == Injected::Effect::Short) return std::optional<std::uint8_t>{};
    Result<std::optional<std::uint8_t>> next = peek();
    // peek leaves the byte in the buffer, so it is taken here, and only when there was one.
    if (next && *next) ++begin_;
    return next;
}

Result<bool> File::readLine(std::string& line) { return readLine(line, line.max_size()); }

Result<bool> File::readLine(std::string& line, std::size_t longest) {
    line.clear();
    const Injected fault = faults().enter(Kind::Read);
    if (fault.effect == Injected::Effect::Fail) return error(Op::Read, fault.err);
    if (!usableFor(true)) return error(Op::Read, EBADF);
    if (fault.effect == Injected::Effect::Short) return false;
    bool any = false;
    while (true) {
        Result<std::optional<std::uint8_t>> next = peek();
        if (!next) return next.error();
        // A last line without an LF still counts: for "AB" at the end this call gives true and the
        // next one false.
        if (!*next) return any;
        ++begin_;
        any = true;
        if (**next == kLineFeed) return true;
        // Tested before the byte is added, so a line of exactly longest bytes passes if its LF
        // follows. With longest 3, "ABCD" fails at D, which is already taken; the next call goes
        // on after it.
        if (line.size() == longest) return error(Op::Read, EMSGSIZE);
        line += static_cast<char>(**next);
    }
}

Result<std::optional<std::int32_t>> File::readInt() {
    using Number = std::optional<std::int32_t>;
    const Injected fault = faults().enter(Kind::Read);
    if (fault.effect == Injected::Effect::Fail) return error(Op::Read, fault.err);
    if (!usableFor(true)) return error(Op::Read, EBADF);
    if (fault.effect == Injected::Effect::Short) return Number{};
    Result<std::optional<std::uint8_t>> next = peek();
    // An error or the end of the file also stops this loop; the later loops test next again, and
    // the error is returned after the digits.
    for (; next && *next && isSpace(**next); next = peek()) ++begin_;
    bool negative = false;
    if (next && *next && (**next == '+' || **next == '-')) {
        negative = **next == '-';
        // The sign is taken even if no digit follows: "-x" gives nullopt and leaves x as the next
        // byte.
        ++begin_;
        next = peek();
    }
    // Every digit is taken, as "%d" takes them; the value stops growing once
    // it can no longer fit, so a long number can't overflow.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    bool anyDigit = false;
    for (; next && *next && isDigit(**next); next = peek()) {
        ++begin_;
        anyDigit = true;
        // Growth stops above 2147483648, so magnitude stays below about ten times that, well
        // within 64 bits.
        if (magnitude <= kLimit) magnitude = magnitude * 10 + (**next - '0');
    }
    if (!next) return next.error();
    // 2147483648 is accepted only with a minus sign, as the lowest 32-bit value is -2147483648.
    if (!anyDigit || magnitude > kLimit || (magnitude == kLimit && !negative)) return Number{};
    return Number{static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
}

Status File::write(std::span<const std::uint8_t> bytes) {
    const Injected fault = faults().enter(Kind::Write);
    if (fault.effect == Injected::Effect::Fail) return error(Op::Write, fault.err);
    if (!usableFor(false)) return error(Op::Write, EBADF);
    if (fault.effect == Injected::Effect::Short) {
        // The first half really enters the buffer and can reach the file later; of 5 bytes, 2 do.
        // A real failure here is reported instead of the injected one.
        const Status half = putAll(bytes.first(bytes.size() / 2));
        if (!half) return half;
        return error(Op::Write, fault.err);
    }
    return putAll(bytes);
}

Status File::write(std::string_view text) {
    return write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status File::writeByte(std::uint8_t byte) {
    const Injected fault = faults().enter(Kind::Write);
    // One byte has no smaller half to write, so a short write fails here with nothing taken.
    if (fault) return error(Op::Write, fault.err);
    if (!usableFor(false)) return error(Op::Write, EBADF);
    return putAll(std::span(&byte, 1));
}

Status File::seekEnd() {
    if (!isOpen()) return error(Op::Seek, EBADF);
    if (!reading()) {
        // The waiting bytes belong at the old position, so they go out before it moves.
        const Status written = writeOut(Op::Seek);
        if (!written) return written;
    }
    if (::lseek(fd_, 0, SEEK_END) < 0) return error(Op::Seek, errno);
    // Bytes read in before the move no longer follow the new position, and an end mark met earlier
    // no longer applies.
    begin_ = end_ = 0;
    textEnded_ = false;
    return {};
}

Result<std::int64_t> File::tell() {
    if (!isOpen()) return error(Op::Seek, EBADF);
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position < 0) return error(Op::Seek, errno);
    // The descriptor is ahead by the unread bytes: with 32768 read in and 100 taken, 32768 - 32668
    // gives 100.
    if (reading()) return std::int64_t{position} - static_cast<std::int64_t>(end_ - begin_);
    // Here the descriptor lags behind by the waiting bytes, which in text mode already include the
    // added CRs.
    return std::int64_t{position} + static_cast<std::int64_t>(end_);
}

Result<FileVersion> File::version() const {
    if (const Injected fault = faults().enter(Kind::Query)) return error(Op::Query, fault.err);
    if (!isOpen()) return error(Op::Query, EBADF);
    struct stat st {};
    // Bytes still waiting in the buffer aren't in this size, since they haven't been written to
    // the file.
    if (::fstat(fd_, &st) != 0) return error(Op::Query, errno);
    return FileVersion{static_cast<std::uint64_t>(st.st_size),
                       std::int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec};
}

Result<std::uint64_t> File::birth() const {
    if (!isOpen()) return error(Op::Query, EBADF);
    struct statx stx {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, whatever the file's name
    // is now.
    if (::statx(fd_, "", AT_EMPTY_PATH, STATX_BTIME, &stx) != 0) return error(Op::Query, errno);
    // statx can succeed without a birth time; the returned mask tells whether the field was filled
    // in.
    if ((stx.stx_mask & STATX_BTIME) == 0) return std::uint64_t{0};
    return static_cast<std::uint64_t>(stx.stx_btime.tv_sec) * 1'000'000'000 + stx.stx_btime.tv_nsec;
}

Status File::flush() {
    const Injected fault = faults().enter(Kind::Flush);
    if (fault) return error(Op::Flush, fault.err);
    if (!isOpen()) return error(Op::Flush, EBADF);
    return reading() ? Status{} : writeOut(Op::Flush);
}

Status File::sync() {
    const Injected fault = faults().enter(Kind::Sync);
    // A closed stream returns before syncFailed, which would mark it broken.
    if (!isOpen()) return error(Op::Sync, fault ? fault.err : EBADF);
    if (fault) return syncFailed(fault.err);
    if (!reading()) {
        const Status written = writeOut(Op::Sync);
        if (!written) return written;
    }
    // DOS wrote a closed file's buffers out; Linux keeps them in memory until
    // asked, and only fsync says whether they reached the disk.
    if (::fsync(fd_) != 0) return syncFailed(errno);
    return {};
}

// A failed fsync may have dropped the dirty pages: the data is lost as in a
// failed write-out, so every later write, sync and close fails alike.
Status File::syncFailed(int err) {
    // A stream open for reading has no written data to lose, so it stays usable.
    if (!reading()) broken_ = err;
    return error(Op::Sync, err);
}

Status File::close() {
    const Injected fault = faults().enter(Kind::Close);
    if (!isOpen()) return error(Op::Close, EBADF);
    Status result;
    if (fault) {
        // An injected failure drops the waiting bytes, but the descriptor is still closed below.
        end_ = 0;
        result = error(Op::Close, fault.err);
    } else if (!reading()) {
        result = writeOut(Op::Close);
    }
    // Linux lets the descriptor go even when close fails, so it is never retried.
    if (::close(std::exchange(fd_, -1)) != 0 && result) result = error(Op::Close, errno);
    buffer_.reset();
    return result;
}

// Reading: the buffer holds raw bytes; text translation happens as they are taken.

Result<bool> File::fill() {
    while (true) {
        const ssize_t count = ::read(fd_, buffer_.get(), kBufferSize);
        if (count >= 0) {
            // An end of file leaves the buffer empty and sets no flag, so a later call reads again
            // and sees bytes added since.
            begin_ = 0;
            end_ = static_cast<std::size_t>(count);
            return count > 0;
        }
        if (errno != EINTR) return error(Op::Read, errno);
    }
}

Result<std::size_t> File::readStraight(std::span<std::uint8_t> bytes) {
    while (true) {
        const ssize_t count = ::read(fd_, bytes.data(), bytes.size());
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) return error(Op::Read, errno);
    }
}

// The next byte as the mode delivers it, not taken yet; nullopt at the end.
Result<std::optional<std::uint8_t>> File::peek() {
    while (!textEnded_) {
        if (begin_ == end_) {
            Result<bool> more = fill();
            if (!more) return more.error();
            if (!*more) break;
        }
        const std::uint8_t byte = buffer_[begin_];
        if (!text()) return std::optional<std::uint8_t>{byte};
        if (byte == kEndOfText) {
            // The mark stays unread in the buffer, and the flag makes later calls report the end
            // until seekEnd clears it.
            textEnded_ = true;
        } else if (byte == kCarriageReturn) {
            ++begin_;
        } else {
            return std::optional<std::uint8_t>{byte};
        }
    }
    return std::optional<std::uint8_t>{};
}

Result<std::size_t> File::readInto(std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Nothing buffered and a buffer's worth or more asked: no copy through the buffer.
        if (!text() && begin_ == end_ && bytes.size() - done >= kBufferSize) {
            const Result<std::size_t> got = readStraight(bytes.subspan(done));
            // An error after some bytes have arrived returns the error alone, without their count.
            if (!got) return got.error();
            // Only a count of zero is the end; a partial read goes round again for the rest.
            if (*got == 0) break;
            done += *got;
            continue;
        }
        if (!text() && begin_ < end_) {
            // For 40000 bytes with 100 buffered, this copies 100, and the next pass asks for the
            // other 39900 straight from the file.
            const std::size_t count = std::min(bytes.size() - done, end_ - begin_);
            std::memcpy(bytes.data() + done, buffer_.get() + begin_, count);
            begin_ += count;
            done += count;
            continue;
        }
        // Text goes byte by byte through here. An untranslated read comes here with an empty
        // buffer and a small remainder: peek refills it, and the next pass copies in bulk.
        Result<std::optional<std::uint8_t>> next = peek();
        if (!next) return next.error();
        if (!*next) break;
        bytes[done++] = **next;
        ++begin_;
    }
    return done;
}

// Writing: the buffer holds bytes as they go to the file.

Status File::put(std::uint8_t byte) {
    // A full buffer is written out only when another byte needs room, so end_ is always a valid
    // index below.
    if (end_ == kBufferSize) {
        const Status written = writeOut(Op::Write);
        if (!written) return written;
    }
    buffer_[end_++] = byte;
    return {};
}

Status File::putAll(std::span<const std::uint8_t> bytes) {
    // Checked up front because the buffer has room again after a failure: without this, new bytes
    // would be accepted after lost ones.
    if (broken_ != 0) return error(Op::Write, broken_);
    if (!text()) return copyIn(bytes);
    for (const std::uint8_t byte : bytes) {
        if (byte == kLineFeed) {
            // The CR is added even if the caller wrote one, so CR LF goes out as CR CR LF. A full
            // buffer may part the pair between two write-outs.
            const Status cr = put(kCarriageReturn);
            if (!cr) return cr;
        }
        const Status put1 = put(byte);
        if (!put1) return put1;
    }
    return {};
}

Status File::copyIn(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        if (end_ == kBufferSize) {
            const Status written = writeOut(Op::Write);
            if (!written) return written;
        }
        // At least 1, as a full buffer was just emptied, so the loop always moves on.
        const std::size_t count = std::min(bytes.size(), kBufferSize - end_);
        std::memcpy(buffer_.get() + end_, bytes.data(), count);
        end_ += count;
        bytes = bytes.subspan(count);
    }
    return {};
}

Status File::writeOut(Op op) {
    if (broken_ != 0) return error(op, broken_);
    std::size_t done = 0;
    while (done < end_) {
        const ssize_t count = ::write(fd_, buffer_.get() + done, end_ - done);
        if (count < 0 && errno == EINTR) continue;
        // A count of zero sets no errno and would loop forever if retried, so it is reported as
        // EIO.
        if (count <= 0) {
            broken_ = count < 0 ? errno : EIO;
            // Part of the buffer may already be in the file, so the rest is dropped, not kept for
            // a retry that would write that part twice.
            end_ = 0;
            return error(op, broken_);
        }
        // The system may take fewer bytes than asked; the next pass continues after them.
        done += static_cast<std::size_t>(count);
    }
    end_ = 0;
    return {};
}

}  // namespace dos
