// explode and implode, step by step. The animations test for a key once per
// step, right after drawing the step's frame; a display installed on the
// machine takes a picture of the page at each of those tests, and can press
// a key there.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "page_model.h"
#include "platform/display/pacing.h"
#include "platform/pc/display.h"
#include "retraces.h"
#include "status_window.h"
#include "window/window.h"

namespace {

using page_model::fillPattern;
using page_model::Page;
using page_model::samePage;
using page_model::shown;

constexpr std::uint16_t kEnter = 0x1C0D;

struct Recording {
    std::vector<Page> steps;
    std::size_t keyAtStep = 0;  // 1-based; 0 for none
};

class StepRecorder : public pc::Display {
public:
    explicit StepRecorder(Recording& recording) : recording_(recording) {}
    void present(pc::Moment moment) override {
        if (moment != pc::Moment::KeyTest) return;
        recording_.steps.push_back(shown());
        if (recording_.steps.size() == recording_.keyAtStep) pc::machine().keyboard().push(kEnter);
    }

private:
    Recording& recording_;
};

class Animation : public testing::Test {
protected:
    void SetUp() override {
        pc::machine().setDisplayFactory(
            [this](pc::Machine&) { return std::make_unique<StepRecorder>(recording); });
    }
    // The recorder refers to this fixture: it goes with it.
    void TearDown() override { pc::machine().reset(pc::ClockKind::Virtual); }

    // The steps of the last animation only.
    std::vector<Page>& stepsOf(std::size_t first) {
        recording.steps.erase(recording.steps.begin(), recording.steps.begin() + static_cast<long>(first));
        return recording.steps;
    }

    Recording recording;
};

struct Frame {
    int x1, y1, x2, y2;
};

Page withFrame(Page page, const Frame& f) {
    page.frame(status_window::kChars, status_window::kAttrs, f.x1, f.y1, f.x2, f.y2);
    return page;
}

// Each frame covers the one before it, so every step shows the background
// with just that step's frame. From step 3 on the frame grows a column each
// way per step.
Frame explodeFrame(int step) {
    if (step == 1) return {38, 8, 40, 10};
    if (step == 2) return {37, 8, 41, 10};
    return {39 - step, 7, 39 + step, 11};
}

// The whole area, shadow included, is put back before each frame.
Frame implodeFrame(int step) { return {10 + step, 7, 68 - step, 11}; }

TEST_F(Animation, ExplodeGrowsTheStatusWindowFromTheCentreIn27StepsThenDraws) {
    const Page before = fillPattern();
    TextWindow window = status_window::make();
    EXPECT_EQ(retracesWaitedBy([&] { window.explode(); }), 28);
    ASSERT_EQ(recording.steps.size(), 27u);
    for (int step = 1; step <= 27; ++step) {
        EXPECT_TRUE(samePage(recording.steps[step - 1], withFrame(before, explodeFrame(step)))) << "step " << step;
    }
    EXPECT_TRUE(samePage(recording.steps[2], withFrame(before, {36, 7, 42, 11})));
    EXPECT_TRUE(samePage(recording.steps[26], withFrame(before, {12, 7, 66, 11})));
    EXPECT_TRUE(samePage(shown(), status_window::drawnOver(before)));
    EXPECT_EQ(window.visible, 1);
    EXPECT_EQ(window.backgroundSaved, 0);
}

// The background is taken before the first frame covers it, not at building.
TEST_F(Animation, ExplodeSavesTheBackgroundOfTheMomentItOpens) {
    fillPattern(1);
    TextWindow window = status_window::make();
    const Page before = fillPattern(2);
    window.explode();
    EXPECT_EQ(window.hide(), 0);
    EXPECT_TRUE(samePage(shown(), before));
}

TEST_F(Animation, AKeyWaitingBeforeExplodeGivesOneFrameThenTheWindowAndStaysWaiting) {
    const Page before = fillPattern();
    TextWindow window = status_window::make();
    pc::machine().keyboard().push(kEnter);
    EXPECT_EQ(retracesWaitedBy([&] { window.explode(); }), 2);
    ASSERT_EQ(recording.steps.size(), 1u);
    EXPECT_TRUE(samePage(recording.steps[0], withFrame(before, explodeFrame(1))));
    EXPECT_TRUE(samePage(shown(), status_window::drawnOver(before)));
    ASSERT_EQ(pc::machine().keyboard().buffered(), 1u);
    EXPECT_EQ(pc::machine().keyboard().peek(), kEnter);
}

TEST_F(Animation, AKeyPressedDuringExplodeEndsItAfterThatStep) {
    const Page before = fillPattern();
    TextWindow window = status_window::make();
    recording.keyAtStep = 4;
    EXPECT_EQ(retracesWaitedBy([&] { window.explode(); }), 5);
    EXPECT_EQ(recording.steps.size(), 4u);
    EXPECT_TRUE(samePage(shown(), status_window::drawnOver(before)));
    EXPECT_EQ(pc::machine().keyboard().buffered(), 1u);
}

TEST_F(Animation, ImplodeNarrowsABareFrameIn27StepsThenHides) {
    const Page before = fillPattern();
    TextWindow window = status_window::make();
    window.draw();
    std::uint16_t result = 9;
    EXPECT_EQ(retracesWaitedBy([&] { result = window.implode(); }), 27);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(recording.steps.size(), 27u);
    for (int step = 1; step <= 27; ++step) {
        EXPECT_TRUE(samePage(recording.steps[step - 1], withFrame(before, implodeFrame(step)))) << "step " << step;
    }
    EXPECT_TRUE(samePage(recording.steps[0], withFrame(before, {11, 7, 67, 11})));
    EXPECT_TRUE(samePage(recording.steps[2], withFrame(before, {13, 7, 65, 11})));
    EXPECT_TRUE(samePage(recording.steps[26], withFrame(before, {37, 7, 41, 11})));
    EXPECT_TRUE(samePage(shown(), before));
    EXPECT_EQ(window.visible, 0);
}

TEST_F(Animation, AKeyPressedDuringImplodeEndsItAfterThatStepAndHides) {
    const Page before = fillPattern();
    TextWindow window = status_window::make();
    window.draw();
    recording.keyAtStep = 5;
    EXPECT_EQ(retracesWaitedBy([&] { EXPECT_EQ(window.implode(), 0); }), 5);
    EXPECT_EQ(recording.steps.size(), 5u);
    EXPECT_TRUE(samePage(shown(), before));
    ASSERT_EQ(pc::machine().keyboard().buffered(), 1u);
    EXPECT_EQ(pc::machine().keyboard().peek(), kEnter);
}

TEST_F(Animation, ImplodeOnAWindowNotOnTheScreenDrawsNothing) {
    fillPattern();
    TextWindow window = status_window::make();
    const Page now = fillPattern(4);
    std::uint16_t result = 0;
    EXPECT_EQ(retracesWaitedBy([&] { result = window.implode(); }), 0);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(recording.steps.empty());
    EXPECT_TRUE(samePage(shown(), now));
}

TEST_F(Animation, ImplodeReportsOneWhenHideRefuses) {
    fillPattern();
    WindowStyle style = status_window::kStyle;
    style.hasShadow = 2;
    TextWindow window = status_window::make(style);
    window.draw();
    EXPECT_EQ(window.implode(), 1);
    EXPECT_EQ(window.visible, 1);
}

// Without a saved background each step blanks the save rectangle first, and
// hide blanks it once more at the end.
TEST_F(Animation, ImplodeWithoutSaveUnderBlanksTheAreaBeforeEachFrame) {
    Page blanked = fillPattern();
    TextWindow window = status_window::make(status_window::kStyle, 0);
    window.draw();
    window.implode();
    for (int y = 7; y <= 12; ++y) blanked.putRun(11, y, 59, 0x20, 0x07);
    ASSERT_EQ(recording.steps.size(), 27u);
    EXPECT_TRUE(samePage(recording.steps[0], withFrame(blanked, {11, 7, 67, 11})));
    EXPECT_TRUE(samePage(recording.steps[26], withFrame(blanked, {37, 7, 41, 11})));
    EXPECT_TRUE(samePage(shown(), blanked));
}

// What a terminal is sent: the page as it stands whenever the display's pacing
// finds a flush due, and the retrace it was sent at.
struct Flush {
    Page page;
    std::int64_t retrace;
};

class FlushRecorder : public pc::Display {
public:
    explicit FlushRecorder(std::vector<Flush>& flushes) : flushes_(flushes) {}
    void present(pc::Moment moment) override {
        const std::int64_t retrace = pc::machine().timing().latestRetrace();
        if (pacing_.due(moment, retrace)) flushes_.push_back({shown(), retrace});
    }

private:
    std::vector<Flush>& flushes_;
    display::Pacing pacing_;
};

class Flushes : public testing::Test {
protected:
    void SetUp() override {
        pc::machine().setDisplayFactory([this](pc::Machine&) { return std::make_unique<FlushRecorder>(flushes); });
    }
    void TearDown() override { pc::machine().reset(pc::ClockKind::Virtual); }

    // The flushes from the first that shows `first` on.
    std::vector<Flush> from(const Page& first) {
        std::size_t i = 0;
        while (i < flushes.size() && !samePage(flushes[i].page, first)) ++i;
        return {flushes.begin() + static_cast<long>(i), flushes.end()};
    }

    std::vector<Flush> flushes;
};

// Flush i shows `pages[i]`, one retrace after flush i - 1.
void expectOnePerRetrace(const std::vector<Flush>& flushes, const std::vector<Page>& pages, const char* what) {
    ASSERT_GE(flushes.size(), pages.size()) << what;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(samePage(flushes[i].page, pages[i])) << what << " step " << i + 1;
        EXPECT_EQ(flushes[i].retrace, flushes[0].retrace + static_cast<std::int64_t>(i)) << what << " step " << i + 1;
    }
}

// Each step is drawn right after a retrace and sent at the next one, before
// the step after it covers it.
TEST_F(Flushes, EveryStepOfTheStatusWindowsOpeningAndClosingIsItsOwnFlushOneRetraceApart) {
    const Page before = fillPattern();
    TextWindow window = status_window::make();
    window.explode();
    std::vector<Page> opening;
    for (int step = 1; step <= 27; ++step) opening.push_back(withFrame(before, explodeFrame(step)));
    expectOnePerRetrace(from(opening[0]), opening, "opening");

    // The program's next look at the retrace sends what the last one drew.
    TextScreen::waitRetrace();
    EXPECT_TRUE(samePage(flushes.back().page, status_window::drawnOver(before)));
    flushes.clear();
    window.implode();
    TextScreen::waitRetrace();
    // The last step is put back by hide before the next retrace comes.
    std::vector<Page> closing;
    for (int step = 1; step <= 26; ++step) closing.push_back(withFrame(before, implodeFrame(step)));
    closing.push_back(before);
    const std::vector<Flush> sent = from(closing[0]);
    EXPECT_EQ(sent.size(), 27u);
    expectOnePerRetrace(sent, closing, "closing");
}

// The steps of both animations for windows of other shapes. A window too
// narrow (or, to open, too flat) for the three-by-three centre frame skips
// the animation: explode only draws, implode only hides.
TEST_F(Animation, StepsForOtherShapesAndTheShapesThatSkipTheAnimation) {
    struct Case {
        const char* name;
        WindowRect rect;  // 0-based
        int explodeSteps;
        int implodeSteps;
        Frame lastExplodeFrame;
    };
    const Case cases[] = {
        {"3 x 3: the centre frame is the window", {10, 5, 12, 7}, 1, 1, {10, 5, 12, 7}},
        {"5 wide, 11 high: the top and bottom edges start a step late", {10, 2, 14, 12}, 5, 1, {10, 3, 14, 11}},
        {"4 wide, 4 high", {10, 5, 13, 8}, 2, 1, {10, 5, 13, 7}},
        {"2 wide", {10, 5, 11, 9}, 0, 0, {}},
        {"2 high", {10, 5, 30, 6}, 0, 9, {}},
        {"1 wide, 1 high", {10, 5, 10, 5}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        pc::machine().reset(pc::ClockKind::Virtual);
        SetUp();
        const Page before = fillPattern();
        TextWindow window = status_window::make();
        window.setRect(c.rect);
        EXPECT_EQ(retracesWaitedBy([&] { window.explode(); }), c.explodeSteps + 1) << c.name;
        ASSERT_EQ(recording.steps.size(), static_cast<std::size_t>(c.explodeSteps)) << c.name;
        if (c.explodeSteps > 0) {
            EXPECT_TRUE(samePage(recording.steps.back(), withFrame(before, c.lastExplodeFrame))) << c.name;
        }
        const std::size_t explodeRecorded = recording.steps.size();
        EXPECT_EQ(retracesWaitedBy([&] { EXPECT_EQ(window.implode(), 0) << c.name; }), c.implodeSteps) << c.name;
        EXPECT_EQ(stepsOf(explodeRecorded).size(), static_cast<std::size_t>(c.implodeSteps)) << c.name;
        EXPECT_TRUE(samePage(shown(), before)) << c.name;
        recording = Recording{};
    }
}

}  // namespace
