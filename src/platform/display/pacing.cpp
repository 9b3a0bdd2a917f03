/*
 * Passes one showing per retrace number; key reads and exit pass even when it repeats.
 */
#include "platform/display/pacing.h"

namespace display {

bool Pacing::due(pc::Moment moment, std::int64_t retrace) {
    const bool mustShow = moment == pc::Moment::KeyRead || moment == pc::Moment::Exit;
    if (retrace == shownRetrace_ && !mustShow) return false;
    shownRetrace_ = retrace;
    return true;
}

}  // namespace display
