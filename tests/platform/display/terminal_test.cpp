// The terminal display on a pseudo-terminal of its own, read from the other
// end, on the virtual clock. The machine reads a key in three steps (the page
// shown, the keys that came taken, then the wait); a resize coming before or
// between any of them is drawn before the wait hands over a key.

#include "platform/display/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/display/sequences.h"
#include "platform/pc/machine.h"
#include "platform/process/title.h"

namespace {

const std::string kKeyRow = "Esc end the tour";
const std::string kNotice = "Terminal 60 x 20";

// Where the resize comes: before the page is shown for the key read, before
// the keys that came are taken, or before the wait.
enum class ResizeBefore { Showing, TakingKeys, Waiting };

class TerminalDisplayTest : public testing::TestWithParam<ResizeBefore> {
protected:
    TerminalDisplayTest() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        grantpt(master_);
        unlockpt(master_);
        sizeTo(60, 20);
        display::UniqueFd slave(open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC));
        EXPECT_TRUE(slave.valid());
        fcntl(master_, F_SETFL, O_NONBLOCK);
        std::uint8_t* lastRow = pc::machine().video().page(0) + 24 * 80 * 2;
        for (std::size_t i = 0; i < kKeyRow.size(); ++i) lastRow[i * 2] = static_cast<std::uint8_t>(kKeyRow[i]);
        display_ = display::makeTerminalDisplay(pc::machine(), display::Capabilities{}, std::move(slave));
    }
    ~TerminalDisplayTest() override {
        display_.reset();
        close(master_);
    }

    void sizeTo(unsigned short columns, unsigned short rows) {
        winsize ws{};
        ws.ws_col = columns;
        ws.ws_row = rows;
        EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    }
    // As a terminal emulator does: the new size, then the signal.
    void resizeIf(ResizeBefore when) {
        if (when != GetParam()) return;
        sizeTo(80, 25);
        raise(SIGWINCH);
    }
    void type(std::string_view bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // All the display has sent since the last look.
    std::string sent() {
        std::string all;
        char buffer[4096];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
        return all;
    }

    int master_ = -1;
    std::unique_ptr<pc::Display> display_;
};

TEST_P(TerminalDisplayTest, AResizeIsDrawnBeforeTheWaitHandsOverAKey) {
    display_->present(pc::Moment::RetraceWait);
    const std::string small = sent();
    EXPECT_NE(small.find(kNotice), std::string::npos);
    EXPECT_EQ(small.find(kKeyRow), std::string::npos) << "row 25 drawn on 20 rows";

    resizeIf(ResizeBefore::Showing);
    display_->present(pc::Moment::KeyRead);
    resizeIf(ResizeBefore::TakingKeys);
    display_->pollKeys();
    resizeIf(ResizeBefore::Waiting);
    type("a");
    ASSERT_TRUE(display_->awaitKeys());

    const std::string large = sent();
    EXPECT_NE(large.find(kKeyRow), std::string::npos) << "the page not drawn again at 80 x 25";
    EXPECT_EQ(large.find(kNotice), std::string::npos);
    EXPECT_EQ(pc::machine().keyboard().take(), 0x1E61);
}

// A terminal with a title: the one before is saved first, the program's sent
// with the page, and the saved one back at the end; none without the capability.
TEST(TerminalTitle, SavedShownWithThePageAndPutBack) {
    for (const bool title : {true, false}) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        grantpt(master);
        unlockpt(master);
        display::UniqueFd slave(open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC));
        ASSERT_TRUE(slave.valid());
        fcntl(master, F_SETFL, O_NONBLOCK);
        const auto sent = [master] {
            std::string all;
            char buffer[4096];
            for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
            return all;
        };
        display::Capabilities caps;
        caps.title = title;
        auto shown = display::makeTerminalDisplay(pc::machine(), caps, std::move(slave));
        const std::string start = sent();
        process::showTitle("dvpack: record 1 of 2");
        EXPECT_EQ(sent(), "") << "a title waits for the page";
        shown->present(pc::Moment::Exit);
        const std::string page = sent();
        shown->finish();
        const std::string end = sent();
        shown.reset();
        process::showTitle("after the display");
        EXPECT_EQ(sent(), "");
        close(master);
        EXPECT_EQ(start.find(display::kTitleSave) != std::string::npos, title);
        EXPECT_EQ(page.find(display::titleSequence("dvpack: record 1 of 2")) != std::string::npos, title);
        EXPECT_EQ(end.find(display::kTitleRestore) != std::string::npos, title);
    }
}

std::string caseName(const testing::TestParamInfo<ResizeBefore>& info) {
    constexpr const char* kNames[] = {"BeforeShowing", "BeforeTakingKeys", "BeforeWaiting"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Resize, TerminalDisplayTest,
                         testing::Values(ResizeBefore::Showing, ResizeBefore::TakingKeys, ResizeBefore::Waiting),
                         caseName);

}  // namespace
