/*
 * Both queries end in entryOf, which fills an Entry from a lookup; they differ in how the name is
 * found, through resolve in any case or by one lstat of the exact bytes.
 */
#include "platform/dos/query.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/dos/faults.h"
#include "platform/dos/resolve.h"

namespace dos {

Result<Entry> query(std::string_view path) {
    if (const Injected fault = faults().enter(Kind::Query)) return detail::errorOf(Op::Query, path, fault.err);
    const Result<detail::Resolved> found = detail::resolve(path, Op::Query);
    if (!found) return found.error();
    return detail::entryOf(*found);
}

Result<Entry> queryAsSpelt(std::string_view name) {
    if (const Injected fault = faults().enter(Kind::Query)) return detail::errorOf(Op::Query, name, fault.err);
    detail::Resolved found{"", std::string(name), Found::Missing, {}};
    if (::lstat(found.name.c_str(), &found.st) == 0) {
        // Only ENOENT leaves the name Missing; other failures say nothing about whether it exists,
        // so they are errors.
        found.found = Found::Exists;
    } else if (errno != ENOENT) {
        return detail::errorOf(Op::Query, name, errno);
    }
    return detail::entryOf(found);
}

}  // namespace dos
