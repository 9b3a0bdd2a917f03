/*
 * Builds the one-line message an operator sees for a failed operation: the verb from opName, the
 * name or names, then the reason.
 */
#include "platform/dos/error.h"

#include <cstring>

namespace dos {

const char* opName(Op op) {
    switch (op) {
    case Op::Open: return "open";
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Flush: return "flush";
    case Op::Sync: return "sync";
    case Op::Close: return "close";
    case Op::Seek: return "seek";
    case Op::Rename: return "rename";
    case Op::Link: return "link";
    case Op::Replace: return "replace";
    case Op::Delete: return "delete";
    case Op::Query: return "query";
    case Op::Lock: return "lock";
    case Op::List: return "list";
    case Op::Own: return "set the owner and mode of";
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // warn when a new operation has no case.
    return "?";
}

std::string describe(const Error& error) {
    std::string text = opName(error.op);
    text += ' ';
    // A DOS path of no characters is the current directory.
    text += error.name.empty() ? "the current directory" : error.name;
    if (!error.target.empty()) {
        text += " to ";
        text += error.target;
    }
    text += ": ";
    // The two special codes borrow errno values, so they are tested before strerror, which would
    // word the borrowed meaning.
    if (error.ambiguous()) {
        text += "another file's name differs from it only in case";
    } else if (error.err == kNotAFile) {
        text += "not a regular file (a pipe, a socket or a device)";
    } else {
        text += std::strerror(error.err);
    }
    return text;
}

}  // namespace dos
