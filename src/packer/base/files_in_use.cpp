/*
 * Turns what dos::whoHasOpen reports about the game's files into a wait, a refusal or a warning.
 * firstStillOpen is the loop: it asks, picks the first file in use and asks again until none is or
 * the waiting ends. gameFilesInUse runs it on the player and marriage files and pairs the one left
 * open with a Failure. othersWorkingHere refuses nothing; it only returns texts for its caller to
 * show.
 */
#include "packer/base/files_in_use.h"

#include <algorithm>

#include "packer/base/diagnostics.h"
#include "packer/base/names.h"
#include "packer/base/waiting.h"

namespace {

std::string processText(const dos::Holder& holder) {
    return "process " + std::to_string(holder.pid) + " (" + holder.command + ")";
}

void warnOnceOfLeases(const std::vector<dos::FileUse>& uses) {
    // An Unknown answer leads to this warning alone: firstOpen doesn't count it as open, so it
    // blocks nothing.
    if (std::any_of(uses.begin(), uses.end(), [](const dos::FileUse& use) { return use.use == dos::Use::Unknown; })) {
        warnLeasesUnavailable();
    }
}

std::optional<dos::FileUse> firstOpen(const std::vector<dos::FileUse>& uses) {
    for (const dos::FileUse& use : uses) {
        if (use.use == dos::Use::InUse) return use;
    }
    return std::nullopt;
}

}  // namespace

void warnLeasesUnavailable() {
    // RunLeases::taken comes here too, so one flag covers both the look before the run and the
    // leases during it.
    static bool warned = false;
    if (warned) return;
    warned = true;
    diagnose(kLeasesUnavailable);
}

std::string openElsewhere(const dos::FileUse& use) {
    if (use.holders.empty()) return use.name + " is open in another process";
    std::string text = use.name + " is open in ";
    for (std::size_t i = 0; i < use.holders.size(); ++i) text += (i == 0 ? "" : ", ") + processText(use.holders[i]);
    return text;
}

std::optional<dos::FileUse> firstStillOpen(std::span<const std::string> names) {
    bool told = false;
    for (;;) {
        const std::vector<dos::FileUse> uses = dos::whoHasOpen(names);
        warnOnceOfLeases(uses);
        std::optional<dos::FileUse> open = firstOpen(uses);
        // No limit and a limit of 0 both mean a single look.
        if (!open || waitLimit().value_or(0) == 0) return open;
        // Through tellNow, as a line kept by diagnose would not show during the wait.
        if (!told) tellNow(openElsewhere(*open) + "; waiting for it to be closed");
        told = true;
        if (!pauseBeforeRetry()) return open;
    }
}

std::optional<InUseRefusal> gameFilesInUse() {
    const std::string names[] = {kPlayerFile, kMarriageFile};
    const std::optional<dos::FileUse> open = firstStillOpen(names);
    if (!open) return std::nullopt;
    if (open->name == kPlayerFile) {
        return InUseRefusal{Failure::CannotOpenPlayerFile, openElsewhere(*open) + "; nothing was changed"};
    }
    return InUseRefusal{Failure::WriteError,
                        openElsewhere(*open) + ", so its player's new slot can't be known; nothing was changed"};
}

std::vector<std::string> othersWorkingHere() {
    std::vector<std::string> warnings;
    for (const dos::Holder& holder : dos::othersWorkingIn(kDataDirectory)) {
        warnings.push_back("warning: " + processText(holder) + " works in this directory: is the game running?");
    }
    return warnings;
}
