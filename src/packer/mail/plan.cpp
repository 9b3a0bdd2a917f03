#include "packer/mail/plan.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "packer/base/files_in_use.h"
#include "packer/base/names.h"
#include "packer/base/plain_file.h"
#include "packer/game/mail.h"
#include "packer/game/mail_form.h"
#include "packer/game/player_record.h"
#include "packer/game/record_scan.h"
#include "packer/mail/run_folders.h"

namespace {

std::string cantLeave(const dos::Error& why, const char* because) {
    return dos::describe(why) + ", so the mail of that slot can't be " + because;
}

// Each spelling the name has: one, or every case twin of it.
dos::Result<std::vector<dos::Entry>> spellingsOf(const dos::Entry& entry) {
    std::vector<dos::Entry> spellings;
    if (entry.found == dos::Found::Exists) spellings.push_back(entry);
    if (entry.found != dos::Found::Ambiguous) return spellings;
    dos::Result<std::vector<std::string>> twins = twinsOf(entry.spelling);
    if (!twins) return twins.error();
    // In the order of their spellings, whatever the directory's: a plan reads the same each time.
    std::sort(twins->begin(), twins->end());
    for (const std::string& twin : *twins) {
        dos::Result<dos::Entry> each = dos::queryAsSpelt(twin);
        if (!each) return each.error();
        spellings.push_back(std::move(*each));
    }
    return spellings;
}

// What keeps a found name from being moved as one mail file: what plainFile
// says, or that it is a directory.
dos::Status movable(const dos::Entry& entry, const std::string& name) {
    if (const dos::Status usable = plainFile(entry, name); !usable) return usable;
    if (entry.type == dos::Type::Directory) return dos::Error{dos::Op::Open, EISDIR, entry.spelling, {}};
    return {};
}

std::string tooLargeToRead(std::uint64_t size) {
    return std::to_string(size) + " bytes is more than any letter (16 MiB), so it is set aside unread";
}

// Mail set aside needs a folder of dvpack's own, never a link or a file.
std::optional<std::string> folderProblem() {
    const dos::Result<dos::Entry> entry = dos::query(kSetAsideFolder);
    if (!entry) return dos::describe(entry.error()) + ", so no mail could be set aside";
    if (!entry->exists()) return std::nullopt;
    if (entry->found == dos::Found::Exists && entry->type == dos::Type::Directory && !entry->readOnly) {
        return std::nullopt;
    }
    return entry->spelling + " is no folder that mail can be set aside in";
}

// Which slots have a name in the data directory that could be their mail,
// from one listing, so the many slots without mail cost no lookup each;
// nullopt where the directory can't be listed, and each slot is looked up.
// The same listing keeps the letters under the numbers the run changes, as
// they were when the plan was made.
std::optional<std::vector<bool>> slotsNamed(const DeletedSlots& deleted, std::vector<SeenLetter>& seen) {
    const auto recordCount = std::ssize(deleted);
    const auto first = std::find(deleted.begin(), deleted.end(), true) - deleted.begin();
    std::vector<bool> named(static_cast<std::size_t>(recordCount));
    const dos::Result<dos::Listing> listing = dos::listWithVersions("", [&](std::string_view name) {
        const std::int64_t slot = mailSlotOf(name);
        if (slot >= 0 && slot < recordCount) named[static_cast<std::size_t>(slot)] = true;
        return isWatchedLetter(name, first, recordCount);
    });
    if (!listing) return std::nullopt;
    for (const dos::Listed& entry : listing->entries) seen.push_back(seenLetter(entry));
    return named;
}

class Planner {
public:
    Planner(WorkPlan& plan, bool readMail) : plan_(plan), readMail_(readMail) {}

    // The mail of a slot that is dropped (newSlot -1) or moves.
    void planMail(std::int16_t oldSlot, std::int16_t newSlot) {
        const char* because = newSlot < 0 ? "deleted" : "moved";
        const dos::Result<dos::Entry> entry = dos::query(mailName(oldSlot));
        if (!entry) return refuse(cantLeave(entry.error(), because));
        if (!entry->exists()) return;
        const dos::Result<std::vector<dos::Entry>> spellings = spellingsOf(*entry);
        if (!spellings) return refuse(cantLeave(spellings.error(), because));
        // DOS never renames a read-only file: it could neither move nor be held or set aside.
        for (const dos::Entry& spelling : *spellings) {
            if (!spelling.readOnly) continue;
            if (!plan_.refusal) plan_.refused = spelling.spelling;
            return refuse(spelling.spelling + " is read-only, so it can't be " + because);
        }
        if (const dos::Status usable = movable(*entry, mailName(oldSlot)); !usable) {
            std::string why = dos::describe(usable.error());
            if (newSlot < 0) why += ", so it can't be deleted";
            for (const dos::Entry& spelling : *spellings) add(oldSlot, newSlot, spelling.spelling, MailAction::SetAside, why);
            return;
        }
        if (entry->size > kLargestLetter) {
            add(oldSlot, newSlot, entry->spelling, MailAction::SetAside, tooLargeToRead(entry->size));
            return;
        }
        PlannedMail& mail = add(oldSlot, newSlot, entry->spelling, newSlot < 0 ? MailAction::Hold : MailAction::Move, "");
        if (newSlot < 0 || !readMail_) return;
        // One that can't be read now is copied, and set aside when the copy fails.
        const dos::Result<MailForm> form = lookAtMail(entry->spelling);
        mail.byRename = form && form->inForm;
    }

private:
    PlannedMail& add(std::int16_t oldSlot, std::int16_t newSlot, const std::string& spelling, MailAction action,
                     const std::string& why) {
        return plan_.add(PlannedMail{oldSlot, newSlot, action, false}, spelling, why);
    }

    void refuse(std::string why) {
        if (!plan_.refusal) plan_.refusal = std::move(why);
    }

    WorkPlan& plan_;
    bool readMail_;
};

// A mail file the game holds open can be neither moved nor deleted, as on
// DOS, where sharing refused it: refused as read-only mail is. One look at
// them all, and more while --wait lasts.
void refuseMailInUse(WorkPlan& plan) {
    std::vector<std::string> names;
    for (const PlannedMail& mail : plan.mail) names.push_back(plan.spelling(mail));
    if (names.empty()) return;
    const std::optional<dos::FileUse> open = firstStillOpen(names);
    if (!open) return;
    const auto mail = std::find(names.begin(), names.end(), open->name) - names.begin();
    const char* because = plan.mail[static_cast<std::size_t>(mail)].action == MailAction::Hold ? "deleted" : "moved";
    plan.refused = open->name;
    plan.refusal = openElsewhere(*open) + ", so it can't be " + because;
}

WorkPlan planFrom(const DeletedSlots& deleted, std::optional<std::int32_t> marriedSlot,
                  std::string_view caseReference, bool readMail) {
    WorkPlan plan;
    const auto recordCount = std::ssize(deleted);
    plan.records = recordCount;
    plan.caseReference = caseReference;
    Planner planner(plan, readMail);
    const std::optional<std::vector<bool>> named = slotsNamed(deleted, plan.seen);
    plan.newSlots.reserve(deleted.size());
    for (std::int64_t slot = 0; slot < recordCount; ++slot) {
        const auto oldSlot = static_cast<std::int16_t>(slot);
        const bool live = !deleted[static_cast<std::size_t>(slot)];
        const auto newSlot = static_cast<std::int16_t>(live ? plan.kept++ : -1);
        plan.newSlots.push_back(newSlot);
        const bool mayHaveMail = !named || (*named)[static_cast<std::size_t>(slot)];
        if (newSlot != oldSlot && mayHaveMail) planner.planMail(oldSlot, newSlot);
    }
    plan.followMarriage(marriedSlot);
    if (!plan.refusal) refuseMailInUse(plan);
    if (!plan.refusal && !plan.mail.empty()) plan.refusal = folderProblem();
    return plan;
}

}  // namespace

std::string WorkPlan::spelling(const PlannedMail& mail) const {
    if (mail.spelling == kUsualSpelling) return mailName(mail.oldSlot);
    return texts.c_str() + mail.spelling;
}

std::string WorkPlan::newName(const PlannedMail& mail) const {
    if (mail.action != MailAction::Move) return "";
    return dos::inCaseStyleOf(mailName(mail.newSlot), caseReference);
}

std::string WorkPlan::why(const PlannedMail& mail) const {
    if (mail.why == kNoText) return "";
    return texts.c_str() + mail.why;
}

// Compared as read: a number beyond the 16-bit slots names no record.
void WorkPlan::followMarriage(std::optional<std::int32_t> slot) {
    marriedSlot = slot;
    newMarriedSlot = slot;
    if (!slot || *slot < 0) return;
    const auto at = static_cast<std::size_t>(*slot);
    newMarriedSlot = at < newSlots.size() ? newSlots[at] : -1;
}

// Each text ends in a NUL, which no name on disk and no message holds.
PlannedMail& WorkPlan::add(PlannedMail planned, std::string_view spelt, std::string_view why) {
    const auto keep = [this](std::string_view text) {
        const auto at = static_cast<std::uint32_t>(texts.size());
        texts.append(text);
        texts.push_back('\0');
        return at;
    };
    planned.spelling = spelt == mailName(planned.oldSlot) ? kUsualSpelling : keep(spelt);
    planned.why = why.empty() ? kNoText : keep(why);
    return mail.emplace_back(planned);
}

dos::Result<WorkPlan> planWork(const std::string& playerName, std::int64_t recordCount,
                               std::optional<std::int32_t> marriedSlot, std::string_view caseReference) {
    const dos::Result<RecordScan> scan = scanRecords(playerName, recordCount);
    if (!scan) return scan.error();
    return planFrom(scan->deleted, marriedSlot, caseReference, true);
}

WorkPlan planSlots(const DeletedSlots& deleted, std::optional<std::int32_t> marriedSlot,
                   std::string_view caseReference) {
    return planFrom(deleted, marriedSlot, caseReference, false);
}
