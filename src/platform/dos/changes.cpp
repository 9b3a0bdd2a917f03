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

// A source gone (ENOENT) or a target taken (EEXIST) that the index didn't know of.
void noteFailure(const Resolved& source, const Resolved& target, int err) {
    detail::directoryIndex().failed(err == ENOENT ? source.dir : target.dir, err);
}

// Puts source over target. A target the index says is missing is taken as
// free only if it is: should another file have appeared there, the index is
// read again and the replace decided anew, so a read-only file put there by
// others is never replaced unseen.
int putOver(const Resolved& source, const Resolved& target) {
    if (target.found == Found::Missing) {
        return detail::moveWithoutReplacing(AT_FDCWD, source.path(), AT_FDCWD, target.path());
    }
    // POSIX rename replaces the target atomically: wanted here, unlike in renameFile.
    return ::rename(source.path().c_str(), target.path().c_str()) == 0 ? 0 : errno;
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
        noteFailure(*source, *target, err);
        return renameError(Op::Rename, from, to, err);
    }
    noteMove(*source, *target);
    return {};
}

// Injected as a rename: it is the step that gives a file a run's name.
Status linkFile(std::string_view from, std::string_view to) {
    if (const Injected fault = faults().enter(Kind::Rename)) return renameError(Op::Link, from, to, fault.err);
    const Result<Resolved> source = detail::resolve(from, Op::Link);
    if (!source) return renameError(Op::Link, from, to, source.error().err);
    if (const int err = sourceProblem(*source)) return renameError(Op::Link, from, to, err);
    if (S_ISDIR(source->st.st_mode)) return renameError(Op::Link, from, to, EISDIR);
    // As for a rename: DOS would not let a read-only file take another name.
    if (detail::isReadOnly(*source)) return renameError(Op::Link, from, to, EACCES);
    const Result<Resolved> target = detail::resolve(to, Op::Link);
    if (!target) return renameError(Op::Link, from, to, target.error().err);
    if (target->found != Found::Missing) return renameError(Op::Link, from, to, EEXIST);
    if (::linkat(AT_FDCWD, source->path().c_str(), AT_FDCWD, target->path().c_str(), 0) != 0) {
        const int err = errno;
        noteFailure(*source, *target, err);
        return renameError(Op::Link, from, to, err);
    }
    detail::directoryIndex().added(target->dir, target->name);
    return {};
}

Status replaceFile(std::string_view from, std::string_view to) {
    if (const Injected fault = faults().enter(Kind::Replace)) return renameError(Op::Replace, from, to, fault.err);
    int err = 0;
    for (const bool again : {false, true}) {
        const Result<Resolved> source = detail::resolve(from, Op::Replace);
        if (!source) return renameError(Op::Replace, from, to, source.error().err);
        if (const int problem = sourceProblem(*source)) return renameError(Op::Replace, from, to, problem);
        const Result<Resolved> target = detail::resolve(to, Op::Replace);
        if (!target) return renameError(Op::Replace, from, to, target.error().err);
        if (target->found == Found::Ambiguous) return renameError(Op::Replace, from, to, kAmbiguous);
        if (target->found == Found::Exists) {
            if (S_ISDIR(target->st.st_mode)) return renameError(Op::Replace, from, to, EISDIR);
            if (detail::isReadOnly(*target)) return renameError(Op::Replace, from, to, EACCES);
        }
        err = putOver(*source, *target);
        if (err == 0) {
            noteMove(*source, *target);
            return {};
        }
        noteFailure(*source, *target, err);
        if (err != EEXIST || again) break;
    }
    return renameError(Op::Replace, from, to, err);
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
    if (::unlink(found->path().c_str()) != 0) {
        const int err = errno;
        detail::directoryIndex().failed(found->dir, err);
        return detail::errorOf(Op::Delete, path, err);
    }
    detail::directoryIndex().removed(found->dir, found->name);
    return {};
}

}  // namespace dos
