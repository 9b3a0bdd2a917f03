/*
 * Has planSlots work out the plan for a player file and passes on only its refusal.
 */
#include "packer/mail_check.h"

#include "packer/plan.h"

dos::Result<std::optional<std::string>> unmovableMail(const std::string& playerName, std::int64_t recordCount) {
    const dos::Result<WorkPlan> plan = planSlots(playerName, recordCount, std::nullopt, playerName);
    if (!plan) return plan.error();
    return plan->refusal;
}
