// The terminal key decoder: any bytes give the same keys whether they come in
// one read or split anywhere across many, as long as no Escape's wait runs out
// between them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform/display/key_decoder.h"

namespace {

using display::KeyDecoder;
using display::Keystroke;

constexpr std::size_t kMaxSplits = 32;

std::vector<Keystroke> decodedWhole(std::string_view bytes) {
    KeyDecoder decoder;
    std::vector<Keystroke> keys;
    decoder.feed(bytes, 0, keys);
    decoder.finish(keys);
    return keys;
}

// Each read at a later moment, all of them within one Escape's wait.
std::vector<Keystroke> decodedInReads(std::string_view bytes, const std::vector<std::size_t>& lengths) {
    KeyDecoder decoder;
    std::vector<Keystroke> keys;
    KeyDecoder::Nanos now = 0;
    for (const std::size_t length : lengths) {
        const std::size_t taken = length < bytes.size() ? length : bytes.size();
        decoder.feed(bytes.substr(0, taken), now, keys);
        bytes.remove_prefix(taken);
        decoder.expire(now, keys);
        now += KeyDecoder::kDefaultEscapeWait / (kMaxSplits + 2);
    }
    decoder.feed(bytes, now, keys);
    decoder.finish(keys);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::vector<std::size_t> lengths(in.byte() % (kMaxSplits + 1));
    for (std::size_t& length : lengths) length = in.byte();
    const std::string bytes = in.bytes(in.left());

    const std::vector<Keystroke> whole = decodedWhole(bytes);
    fuzz::check(decodedInReads(bytes, lengths) == whole, "split reads decode to other keys than one read");
    for (const Keystroke key : whole) fuzz::check(key != 0, "a keystroke of 0 was delivered");
    return 0;
}
