#pragma once
// The line a program's window is titled with while it works: the program
// says it here, and a display that can show it (a terminal's title) hands its
// hook in. Without a hook a title goes nowhere.

#include <string_view>

namespace process {

struct TitleHook {
    void (*show)(void* context, std::string_view title) = nullptr;
    void* context = nullptr;
};

// Replaces the hook; an empty one takes it away.
void setTitleHook(TitleHook hook);

void showTitle(std::string_view title);

}  // namespace process
