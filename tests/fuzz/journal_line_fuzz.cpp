// The journal's lines: any words written come back as written, and any bytes
// read as a line either are no line or words that come back the same again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "packer/journal/journal_line.h"

namespace {

// The line as the reader gets it, without its line end.
std::optional<std::vector<std::string>> readBack(const std::vector<std::string>& words) {
    std::string line = journalLine(words);
    if (line.empty() || line.back() != '\n') fuzz::fail("a journal line without its line end");
    line.pop_back();
    return journalWords(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto words = journalWords(bytes)) {
        fuzz::check(readBack(*words) == words, "words read from a line don't read back the same");
    }

    // The journal writes no line without words.
    fuzz::Input in(data, size);
    std::vector<std::string> words;
    while (in.left() > 0) words.push_back(in.bytes(in.byte()));
    if (!words.empty()) fuzz::check(readBack(words) == words, "words written don't read back as written");
    return 0;
}
