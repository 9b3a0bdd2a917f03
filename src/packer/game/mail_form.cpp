/*
 * Reads a mail file once and learns two things from the same bytes: its size and checksum as it
 * is, and those of what a text copy would write, though nothing is written. lookAtMail passes each
 * chunk to take and must call finish after the last one, because a CR can be judged only by the
 * byte that follows it, perhaps in the next chunk.
 */
#include "packer/game/mail_form.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <span>

namespace {

constexpr std::size_t kChunkBytes = 32 * 1024;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfText = 0x1A;

// The text copy of a stream, chunk by chunk: CR dropped, LF as CR LF, and
// nothing from the first 1Ah on.
class TextCopyCheck {
public:
    void take(std::span<const std::uint8_t> bytes, MailForm& form) {
        std::size_t out = 0;
        for (const std::uint8_t byte : bytes) {
            if (ended_) break;
            // Room for two bytes is kept, as one LF puts out both CR and LF.
            if (out + 2 > copied_.size()) {
                flush(out, form);
                out = 0;
            }
            const bool strayCr = lastWasCr_ && byte != kLineFeed;
            // An LF without a CR breaks the form as well, since the copy adds the CR: "A", LF is 2
            // bytes in the source and 3 as placed.
            if (strayCr || (byte == kLineFeed && !lastWasCr_)) form.inForm = false;
            lastWasCr_ = byte == kCarriageReturn;
            if (byte == kEndOfText) {
                ended_ = true;
                form.inForm = false;
            } else if (byte == kLineFeed) {
                copied_[out++] = kCarriageReturn;
                copied_[out++] = kLineFeed;
            } else if (byte != kCarriageReturn) {
                copied_[out++] = byte;
            }
        }
        flush(out, form);
    }

    // A CR at the very end has no LF after it.
    void finish(MailForm& form) const {
        if (lastWasCr_) form.inForm = false;
    }

private:
    void flush(std::size_t count, MailForm& form) {
        form.placed.size += count;
        // The checksum goes on from its last value, so where the buffer happens to be flushed
        // makes no difference.
        form.placed.checksum = crc32(form.placed.checksum, std::span(copied_).first(count));
    }

    std::array<std::uint8_t, 4096> copied_{};
    // Both flags outlive a call to take, so a CR LF pair split between two chunks still counts as
    // one line end.
    bool lastWasCr_ = false;
    bool ended_ = false;
};

}  // namespace

dos::Result<MailForm> lookAtMail(dos::File& file) {
    MailForm form;
    // Starts true and is only ever cleared, so an empty file is in form.
    form.inForm = true;
    TextCopyCheck copy;
    std::array<std::uint8_t, kChunkBytes> chunk;
    while (true) {
        const dos::Result<std::size_t> got = file.read(chunk);
        if (!got) return got.error();
        if (*got == 0) break;
        const std::span<const std::uint8_t> bytes = std::span(chunk).first(*got);
        form.source.size += *got;
        // A file of exactly kLargestLetter bytes still passes; the first chunk that goes beyond it
        // ends the reading.
        if (form.source.size > kLargestLetter) return dos::Error{dos::Op::Read, EFBIG, file.name(), {}};
        form.source.checksum = crc32(form.source.checksum, bytes);
        copy.take(bytes, form);
    }
    copy.finish(form);
    return form;
}

dos::Result<MailForm> lookAtMail(std::string_view path) {
    dos::Result<dos::File> file = dos::openFile(path, dos::OpenMode::ReadBinary);
    if (!file) return file.error();
    dos::Result<MailForm> form = lookAtMail(*file);
    (void)file->close();
    return form;
}
