/*
 * Works out a run's plan in one pass over the player records, renaming and deleting nothing. Live
 * records close up over dropped ones, so a slot's new number is the count of live slots before it.
 * Mail is looked up only for slots that are dropped or renumbered, and each move is checked
 * against the entries planned before it.
 */
#include "packer/plan.h"

#include <cerrno>

#include "packer/mail.h"
#include "packer/mail_check.h"
#include "packer/player_record.h"

namespace {

// Mail that is no plain file found in one spelling can only go aside.
std::optional<std::string> notMovable(const dos::Entry& entry, const std::string& name) {
    if (entry.found == dos::Found::Ambiguous) return dos::describe({dos::Op::Open, dos::kAmbiguous, name, {}});
    if (entry.type == dos::Type::Symlink) return dos::describe({dos::Op::Open, ELOOP, name, {}});
    if (entry.type == dos::Type::Directory) return dos::describe({dos::Op::Open, EISDIR, entry.spelling, {}});
    if (entry.type == dos::Type::Other) return dos::describe({dos::Op::Open, dos::kNotAFile, name, {}});
    return std::nullopt;
}

}  // namespace

dos::Result<WorkPlan> planWork(const std::string& playerName, std::int64_t recordCount,
                               std::optional<std::int32_t> marriedSlot, std::string_view caseReference) {
    WorkPlan plan;
    plan.records = recordCount;
    plan.marriedSlot = marriedSlot;
    // A negative value is kept. Any other starts as -1, which stands when the loop never meets
    // that slot, such as slot 9 of 5 records.
    if (marriedSlot) plan.newMarriedSlot = *marriedSlot < 0 ? *marriedSlot : -1;
    const dos::Result<std::optional<std::string>> refusal = unmovableMail(playerName, recordCount);
    if (!refusal) return refusal.error();
    // A refusal doesn't end the planning: the caller has to look for it in the plan.
    plan.refusal = *refusal;
    dos::Result<dos::File> players = dos::openFile(playerName, dos::OpenMode::ReadBinary);
    if (!players) return players.error();
    PlayerRecord record;
    std::int16_t newSlot = 0;
    for (std::int64_t slot = 0; slot < recordCount; ++slot) {
        const auto oldSlot = static_cast<std::int16_t>(slot);
        const dos::Result<std::size_t> got = players->read(record.bytes);
        if (!got) return got.error();
        if (*got < kRecordBytes) return dos::Error{dos::Op::Read, ENODATA, playerName, {}};
        const bool live = !isDeletedSlot(record);
        // With slot 1 deleted out of four, newSlots becomes 0, -1, 1, 2.
        plan.newSlots.push_back(live ? newSlot : std::int16_t{-1});
        if (marriedSlot && *marriedSlot == oldSlot) plan.newMarriedSlot = live ? newSlot : -1;
        const bool stays = live && newSlot == oldSlot;
        if (live) {
            ++newSlot;
            ++plan.kept;
        }
        if (stays) continue;
        const std::string name = mailName(oldSlot);
        const dos::Result<dos::Entry> entry = dos::query(name);
        if (!entry) return entry.error();
        if (!entry->exists()) continue;
        // newSlot has already moved on to the next free number, so this player's own is one less.
        PlannedMail mail{oldSlot, live ? static_cast<std::int16_t>(newSlot - 1) : std::int16_t{-1}, entry->spelling,
                         live ? MailAction::Move : MailAction::Hold, false, ""};
        if (const std::optional<std::string> why = notMovable(*entry, name)) {
            mail.action = MailAction::SetAside;
            mail.why = *why + (live ? "" : ", so it can't be deleted");
        } else if (live) {
            const std::string newName = dos::inCaseStyleOf(mailName(mail.newSlot), caseReference);
            const dos::Result<dos::Entry> target = dos::query(newName);
            if (!target) return target.error();
            bool leaves = false;
            // A file under the new name is no obstacle if it is planned to leave. The new number
            // is below the old one, so that slot's entry, if any, is already here: with slot 1
            // dropped, slot 2's mail can take the name that slot 1's held mail gives up.
            for (const PlannedMail& earlier : plan.mail) leaves = leaves || earlier.oldSlot == mail.newSlot;
            if (target->exists() && !leaves) {
                mail.action = MailAction::SetAside;
                mail.why = dos::describe({dos::Op::Open, EEXIST, newName, {}});
            }
        }
        plan.mail.push_back(mail);
    }
    return plan;
}
