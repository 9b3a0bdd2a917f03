#pragma once
// Keys for the emulated keyboard, given as the key codes readKey returns, and a
// display that notes what the user sees each time a key is read.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/extras/key_codes.h"
#include "console/page_view.h"
#include "platform/pc/machine.h"

namespace key_script {

// The keystroke the BIOS stores for a key code: a character key with scan
// code 0, a key without a character with its scan code and a zero character.
inline std::uint16_t keystrokeFor(std::uint16_t code) {
    return code < keys::kNoCharacter ? code : static_cast<std::uint16_t>((code - keys::kNoCharacter) << 8);
}

// One key code, or a run of character keys typed as a text.
struct KeyRun {
    KeyRun(std::uint16_t code) : codes{code} {}
    KeyRun(const char* typed) {
        for (std::size_t i = 0; typed[i] != 0; ++i) codes.push_back(static_cast<unsigned char>(typed[i]));
    }
    std::vector<std::uint16_t> codes;
};

inline void pushKeys(const std::vector<KeyRun>& runs) {
    for (const KeyRun& run : runs) {
        for (std::uint16_t code : run.codes) pc::machine().keyboard().push(keystrokeFor(code));
    }
}

// What the screen shows when a key is read.
struct Sight {
    std::uint8_t shapeStart;
    std::uint8_t shapeEnd;
    page_view::Position cursor;
    std::string row;
};

// Installs a display that notes a Sight of `row` at every key read, until the
// machine is next reset.
class KeyReadLog {
public:
    explicit KeyReadLog(int row) {
        pc::machine().setDisplayFactory(
            [log = sights_, row](pc::Machine&) { return std::make_unique<Watcher>(log, row); });
    }
    const std::vector<Sight>& sights() const { return *sights_; }

private:
    class Watcher : public pc::Display {
    public:
        Watcher(std::shared_ptr<std::vector<Sight>> log, int row) : log_(std::move(log)), row_(row) {}
        void present(pc::Moment moment) override {
            if (moment != pc::Moment::KeyRead) return;
            const pc::Video& video = pc::machine().video();
            log_->push_back({video.cursorStart(), video.cursorEnd(), page_view::hardwareCursor(),
                             page_view::rowText(row_)});
        }

    private:
        std::shared_ptr<std::vector<Sight>> log_;
        int row_;
    };

    std::shared_ptr<std::vector<Sight>> sights_ = std::make_shared<std::vector<Sight>>();
};

}  // namespace key_script
