#include "platform/dos/query.h"

#include "platform/dos/faults.h"
#include "platform/dos/resolve.h"

namespace dos {

Result<Entry> query(std::string_view path) {
    if (const Injected fault = faults().enter(Kind::Query)) return detail::errorOf(Op::Query, path, fault.err);
    const Result<detail::Resolved> found = detail::resolve(path, Op::Query);
    if (!found) return found.error();
    return detail::entryOf(*found);
}

}  // namespace dos
