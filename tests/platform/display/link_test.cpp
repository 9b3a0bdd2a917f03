/*
 * Checks nextLink, which works out the next link to the terminal from the present one and three
 * facts: a hang-up, a continue and being in the foreground.
 */
#include "platform/display/link.h"

#include <gtest/gtest.h>

namespace {

using display::Link;

// A hang-up beats the other facts, and Detached stays even after a continue in the foreground.
// Without a continue, Shown stays Shown in the background too; HandedBack returns to Shown once
// the foreground is back.
TEST(Link, HangupsDetachForGoodAndContinuesWaitForTheForeground) {
    struct Case {
        Link now;
        bool hungUp, continued, foreground;
        Link next;
    };
    const Case cases[] = {
        {Link::Shown, false, false, false, Link::Shown},
        {Link::Shown, false, true, true, Link::Shown},            // fg after a stop
        {Link::Shown, false, true, false, Link::HandedBack},      // bg after a stop
        {Link::HandedBack, false, false, false, Link::HandedBack},
        {Link::HandedBack, false, false, true, Link::Shown},      // fg later
        {Link::Shown, true, false, true, Link::Detached},
        {Link::Shown, true, true, true, Link::Detached},          // hung up, then continued
        {Link::HandedBack, true, false, true, Link::Detached},
        {Link::Detached, false, true, true, Link::Detached},      // a continue after a hang-up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display::nextLink(c.now, c.hungUp, c.continued, c.foreground), c.next)
            << static_cast<int>(c.now) << " " << c.hungUp << c.continued << c.foreground;
    }
}

}  // namespace
