/*
 * Builds one looping SVG out of timed scenes. The timeline's length is the last scene's time plus
 * the hold, and each group's start and end become percentages of it in a keyframe rule of its own.
 * The first scene is drawn plainly; later ones add groups of changed cells, in scene order, so a
 * later group covers an earlier one in the same cell. Cursor groups are added after them. The
 * scene list must not be empty and must run in time order.
 */
#include "animation.h"

#include <cstdio>

#include "svg.h"

namespace pictures {
namespace {

class Timeline {
public:
    explicit Timeline(pc::Nanos length) : length_(length) {}

    // Shown from `from` on, and hidden again from `until` when that is not
    // negative; visible from the start when `from` is 0.
    std::string keyframes(const std::string& name, pc::Nanos from, pc::Nanos until = -1) const {
        // With step-end timing each keyframe's value holds until the next one. From 1 s until 3 s
        // in a 4 s run gives 0%{opacity:0}25.0000%{opacity:1}75.0000%,100%{opacity:0}; without an
        // end it is 0%{opacity:0}25.0000%,100%{opacity:1}.
        std::string text = "@keyframes " + name + "{";
        text += from > 0 ? "0%{opacity:0}" + percent(from) : "0%";
        text += until < 0 ? ",100%{opacity:1}}" : "{opacity:1}" + percent(until) + ",100%{opacity:0}}";
        return text;
    }

    std::string style() const {
        char text[160];
        std::snprintf(text, sizeof text,
                      ".f{opacity:0;animation-duration:%.6fs;animation-timing-function:step-end;"
                      "animation-iteration-count:infinite}",
                      static_cast<double>(length_) / 1e9);
        return text;
    }

private:
    std::string percent(pc::Nanos at) const {
        char text[32];
        // Divides by the run's length, which must therefore be above zero.
        std::snprintf(text, sizeof text, "%.4f%%", 100.0 * static_cast<double>(at) / static_cast<double>(length_));
        return text;
    }

    pc::Nanos length_;
};

std::string groupStart(const std::string& name) { return "<g class=\"f\" style=\"animation-name:" + name + "\">\n"; }

std::vector<bool> changedCells(const Grid& before, const Grid& now) {
    std::vector<bool> changed(now.cells.size());
    // Both grids must have the same number of cells, since the index runs over the later one.
    for (std::size_t i = 0; i < now.cells.size(); ++i) changed[i] = !(now.cells[i] == before.cells[i]);
    return changed;
}

// A group's name, its letter and number appended, not "f" + std::to_string(i):
// there g++ 12 at -O3 warns falsely of an overlapping copy.
std::string groupName(char letter, std::size_t number) {
    std::string name(1, letter);
    name += std::to_string(number);
    return name;
}

bool anyOf(const std::vector<bool>& flags) {
    for (bool flag : flags) {
        if (flag) return true;
    }
    return false;
}

}  // namespace

std::string animatedPicture(const std::vector<Scene>& scenes, pc::Nanos hold) {
    const Timeline timeline(scenes.back().at + hold);
    std::string keyframes = timeline.style();
    std::string body;
    appendCells(body, scenes.front().grid);
    struct CursorState {
        std::size_t scene;
        Cursor cursor;
    };
    // One entry for each change of cursor, not for each scene, so an entry lasts until the scene
    // of the entry after it.
    std::vector<CursorState> cursors{{0, scenes.front().grid.cursor}};
    for (std::size_t i = 1; i < scenes.size(); ++i) {
        const Grid& now = scenes[i].grid;
        if (!(now.cursor == cursors.back().cursor)) cursors.push_back({i, now.cursor});
        const std::vector<bool> changed = changedCells(scenes[i - 1].grid, now);
        // Skipped after the cursor is noted, so a scene where just the cursor moved still counts
        // for it.
        if (!anyOf(changed)) continue;
        const std::string name = groupName('f', i);
        keyframes += timeline.keyframes(name, scenes[i].at);
        body += groupStart(name);
        appendCells(body, now, changed);
        body += "</g>\n";
    }
    // The first scene, cursor and all, stands from the start.
    for (std::size_t k = 0; k < cursors.size(); ++k) {
        const pc::Nanos from = cursors[k].scene == 0 ? 0 : scenes[cursors[k].scene].at;
        const pc::Nanos until = k + 1 < cursors.size() ? scenes[cursors[k + 1].scene].at : -1;
        // A cursor replaced at the very time it appeared has no span to be shown in, so it gets no
        // group.
        if (cursors[k].cursor.shape == display::CursorShape::Hidden || until == from) continue;
        const std::string name = groupName('c', cursors[k].scene);
        keyframes += timeline.keyframes(name, from, until);
        body += groupStart(name);
        appendCursor(body, cursors[k].cursor);
        body += "</g>\n";
    }
    return svgStart(scenes.front().grid, keyframes) + body + kSvgEnd;
}

}  // namespace pictures
