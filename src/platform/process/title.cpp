/*
 * Passes each title to the one hook held for the process.
 */
#include "platform/process/title.h"

namespace process {
namespace {

TitleHook g_title;

}  // namespace

void setTitleHook(TitleHook hook) { g_title = hook; }

void showTitle(std::string_view title) {
    // The hook gets the caller's view, not a copy.
    if (g_title.show != nullptr) g_title.show(g_title.context, title);
}

}  // namespace process
