// The presenter hook: the only way the screen reaches a viewer. In-process
// runs install none, so they never open a window whatever DISPLAY says; a
// presenter that is installed gets its start, its turns while drawing and the
// caption, and its "closed" ends the run between two lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "fresh_run.h"
#include "gfx/graphics.h"
#include "present/presenter.h"

namespace {

struct Record {
    int starts = 0, ticks = 0;
    int close_at_tick = -1;  // tick that reports the viewer closed
    std::string caption;
} rec;

void on_start() { ++rec.starts; }
bool on_tick() { return ++rec.ticks != rec.close_at_tick; }
void on_caption(const char* name) { rec.caption = name; }
const present::Presenter recorder{on_start, on_tick, on_caption, nullptr};

// n one-pixel lines on the same spot, each one drawing call.
std::string dots(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "D0,0\n";
    return s;
}

class Presenter : public testing::Test {
protected:
    void SetUp() override { rec = Record{}; }
    void TearDown() override {
        present::set_presenter(nullptr);
        fresh::start();  // a fresh screen clears the closed state
    }
};

TEST_F(Presenter, NoneIsInstalledInProcessEvenWithADisplay) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    setenv("DISPLAY", ":0", 1);
    fresh::run(dots(5000));
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    else unsetenv("DISPLAY");
    present::set_caption("plot.plt");
    EXPECT_FALSE(present::viewer_closed());
    EXPECT_EQ(rec.starts + rec.ticks, 0);
    EXPECT_EQ(rec.caption, "");
}

TEST_F(Presenter, GetsStartCaptionAndATurnEvery1024DrawingCalls) {
    present::set_presenter(&recorder);
    present::set_caption("plot.plt");
    gfx::draw_count = 0;
    fresh::start();  // clear + 4 frame lines, and a second clear + frame
    EXPECT_EQ(rec.starts, 1);
    EXPECT_EQ(rec.caption, "plot.plt");
    const std::uint32_t before = gfx::draw_count;
    const int lines = 3 * 1024;
    fresh::run(dots(lines));  // its own start draws again
    const std::uint32_t calls = gfx::draw_count - before;
    EXPECT_GE(calls, static_cast<std::uint32_t>(lines));
    EXPECT_EQ(rec.ticks, static_cast<int>(gfx::draw_count / 1024 - before / 1024));
    EXPECT_FALSE(present::viewer_closed());
}

TEST_F(Presenter, ClosingEndsTheRunAfterTheLineBeingDrawn) {
    present::set_presenter(&recorder);
    rec.close_at_tick = 1;
    gfx::draw_count = 0;
    // The frame takes 6 drawing calls; the 1024th call comes from the line
    // with index 1017, and nothing after it is drawn: the last line, far from
    // the dots, stays off the screen.
    fresh::run(dots(2000) + "M100,100\nD100,100\n");
    EXPECT_TRUE(present::viewer_closed());
    EXPECT_EQ(rec.ticks, 1);
    EXPECT_EQ(gfx::draw_count, 1024u);
    EXPECT_EQ(gfx::screen().px[361][49], 0) << "a line after the close was drawn";
}

}  // namespace
