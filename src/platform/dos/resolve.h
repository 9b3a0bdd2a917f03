#pragma once
// Finding a DOS path on Linux: the name as given, else a case-insensitive
// match, component by component.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/dos/error.h"
#include "platform/dos/path.h"
#include "platform/dos/query.h"
#include "platform/dos/result.h"

namespace dos::detail {

struct Resolved {
    std::string dir;   // the directory as the system names it ("" = current)
    std::string name;  // the last component as found, or as given
    Found found = Found::Missing;
    struct stat st {};  // lstat of the entry when it exists once

    std::string path() const { return joinPath(dir, name); }
};

// Errors, with op and dosPath as the name: ENOENT or ENOTDIR for a missing or
// non-directory directory component or a drive letter (DOS's "path not
// found"), kAmbiguous for a directory component found in two spellings, or
// what the system reports.
Result<Resolved> resolve(std::string_view dosPath, Op op);

// DOS's read-only attribute: no write permission bit for anyone, or none for
// this process. The first holds for root too, whom the bits don't stop.
bool isReadOnly(const Resolved& entry);

Entry entryOf(const Resolved& entry);

// The owner, group and rwx bits that a stat tells.
Ownership ownershipOf(const struct stat& st);

Error errorOf(Op op, std::string_view name, int err);

}  // namespace dos::detail
