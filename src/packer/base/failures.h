#pragma once
// Every failure the run can meet, with its error line and exit code.

#include <cstddef>
#include <cstdint>
#include <span>

enum class Failure {
    CannotOpenPlayerFile,     // stops: before the window opens
    SmallerThanRecord,
    WrongPlayerFileSize,
    NoTempName,               // stops: after the window opened
    CannotRename,
    CannotOpenTempFile,
    CannotCreatePlayerFile,
    WriteError,
    MailError,                // reported: the run goes on
    CannotSaveMarriage,
    CannotRemoveTempFile,
    CannotRecover,            // stops: an interrupted run found at start can be neither finished nor undone
    UnmovableMail,            // stops: before the player file moves, a mail file that would have to leave can't
    Count,                    // stays last: the number of failures, which the table's rows must match
};

struct FailureRow {
    const char* message;  // markup text
    std::int16_t number;  // printed in the error line
    int exitCode;         // 0 for the failures the run goes on after
};

const FailureRow& failureRow(Failure failure);

// Every row, in the order of Failure.
std::span<const FailureRow> failureRows();
