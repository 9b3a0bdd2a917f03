#include "packer/base/failures.h"

#include <cstddef>
#include <iterator>

namespace {

// In the order of Failure. The printed number and the exit code are separate
// values: batch files test the exit code, people read the number.
constexpr FailureRow kRows[] = {
    {"Unable to open Player Data File (@07@PLAYER.DAT@0F@) for reading", 10, 10},
    {"Total File Size less then a Record, Nothing to do", 5, 5},
    {"Incorrect Player Data File Size, File Corrupt", -50, 50},
    {"Unable to make Temp Player Data File", -10, 11},
    {"Unable to rename Player Data File", -20, 20},
    {"Unable to open Temp Player Data File", -40, 40},
    {"Unable to open Player Data File for Writing", 20, 20},
    {"File Write Error", 100, 100},
    {"Error Reading or Writing Mail File(s)", -130, 0},
    {"Unable to save updated marrage status", 200, 0},
    {"Unable to remove Temp File", 25, 0},
    {"Unable to recover interrupted run (@07@DVPACK.JNL@0F@)", -300, 30},
    {"Error Reading or Writing Mail File(s)", -130, 13},
};
static_assert(std::size(kRows) == static_cast<std::size_t>(Failure::Count), "one row for each failure");

}  // namespace

const FailureRow& failureRow(Failure failure) { return kRows[static_cast<std::size_t>(failure)]; }

std::span<const FailureRow> failureRows() { return kRows; }
