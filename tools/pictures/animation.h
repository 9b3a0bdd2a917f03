#pragma once
// One SVG that plays a run: the first scene whole, then for each scene that
// differs from the one before it a group of only the cells that changed,
// shown from the scene's time on by CSS keyframes; the cursor drawn over all
// of them while it is where each scene has it. The whole starts again after
// the last scene has stood for `hold`.

#include <string>
#include <vector>

#include "grid.h"

namespace pictures {

struct Scene {
    pc::Nanos at = 0;
    Grid grid;
};

std::string animatedPicture(const std::vector<Scene>& scenes, pc::Nanos hold);

}  // namespace pictures
