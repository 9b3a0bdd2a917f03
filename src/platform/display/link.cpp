/*
 * Works out the next link state; Detached is tested first, so no later signal revives it.
 */
#include "platform/display/link.h"

namespace display {

Link nextLink(Link now, bool hungUp, bool continued, bool foreground) {
    if (now == Link::Detached || hungUp) return Link::Detached;
    if (now == Link::HandedBack || continued) return foreground ? Link::Shown : Link::HandedBack;
    return Link::Shown;
}

}  // namespace display
