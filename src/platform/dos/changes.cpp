#include "platform/dos/changes.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/faults.h"
#include "platform/dos/index.h"
#include "platform/dos/no_replace.h"
#include "platform/dos/resolve.h"

namespace dos {

namespace {

using detail::Resolved;

Error renameError(Op op, std::string_view from, std::string_view to, int err) {
    return Error{op, err, std::string(from), std::string(to)};
}

// The source of a rename or replace: an existing file in one spelling.
int sourceProblem(const Resolved& source) {
    if (source.found == Found::Missing) return ENOENT;
    if (source.found == Found::Ambiguous) return kAmbiguous;
    return 0;
}

void noteMove(const Resolved& source, const Resolved& target) {
    detail::directoryIndex().removed(source.dir, source.name);
    detail::directoryIndex().added(target.dir, target.name);
}

}  // namespace

Status renameFile(std::string_view from, std::string_view to) {
    if (const Injected fault = faults().enter(Kind::Rename)) return renameError(Op::Rename, from, to, fault.err);
    const Result<Resolved> source = detail::resolve(from, Op::Rename);
    if (!source) return renameError(Op::Rename, from, to, source.error().err);
    if (const int err = sourceProblem(*source)) return renameError(Op::Rename, from, to, err);
    // Linux asks only for write permission on the directories; DOS refuses a
    // read-only file itself.
    if (detail::isReadOnly(*source)) return renameError(Op::Rename, from, to, EACCES);
    const Result<Resolved> target = detail::resolve(to, Op::Rename);
    if (!target) return renameError(Op::Rename, from, to, target.error().err);
    if (target->found != Found::Missing) return renameError(Op::Rename, from, to, EEXIST);
    if (const int err = detail::moveWithoutReplacing(AT_FDCWD, source->path(), AT_FDCWD, target->path())) {
        return renameError(Op::Rename, from, to, err);
    }
    noteMove(*source, *target);
    return {};
}

Status replaceFile(std::string_view from, std::string_view to) {
    if (const Injected fault = faults().enter(Kind::Replace)) return renameError(Op::Replace, from, to, fault.err);
    const Result<Resolved> source = detail::resolve(from, Op::Replace);
    if (!source) return renameError(Op::Replace, from, to, source.error().err);
    if (const int err = sourceProblem(*source)) return renameError(Op::Replace, from, to, err);
    const Result<Resolved> target = detail::resolve(to, Op::Replace);
    if (!target) return renameError(Op::Replace, from, to, target.error().err);
    if (target->found == Found::Ambiguous) return renameError(Op::Replace, from, to, kAmbiguous);
    if (target->found == Found::Exists) {
        if (S_ISDIR(target->st.st_mode)) return renameError(Op::Replace, from, to, EISDIR);
        if (detail::isReadOnly(*target)) return renameError(Op::Replace, from, to, EACCES);
    }
    // POSIX rename replaces the target atomically: wanted here, unlike in renameFile.
    if (::rename(source->path().c_str(), target->path().c_str()) != 0) {
        return renameError(Op::Replace, from, to, errno);
    }
    noteMove(*source, *target);
    return {};
}

Status deleteFile(std::string_view path) {
    if (const Injected fault = faults().enter(Kind::Delete)) return detail::errorOf(Op::Delete, path, fault.err);
    const Result<Resolved> found = detail::resolve(path, Op::Delete);
    if (!found) return found.error();
    if (found->found == Found::Missing) return detail::errorOf(Op::Delete, path, ENOENT);
    if (found->found == Found::Ambiguous) return detail::errorOf(Op::Delete, path, kAmbiguous);
    if (S_ISDIR(found->st.st_mode)) return detail::errorOf(Op::Delete, path, EISDIR);
    if (detail::isReadOnly(*found)) return detail::errorOf(Op::Delete, path, EACCES);
    // unlink, not C's remove, which would also remove an empty directory.
    if (::unlink(found->path().c_str()) != 0) return detail::errorOf(Op::Delete, path, errno);
    detail::directoryIndex().removed(found->dir, found->name);
    return {};
}

}  // namespace dos
