/*
 * Turns the result of a directory query into the error an open would report, or into success.
 */
#include "packer/base/plain_file.h"

#include <cerrno>

dos::Status plainFile(const dos::Entry& entry, std::string_view name) {
    if (entry.found == dos::Found::Ambiguous) return dos::Error{dos::Op::Open, dos::kAmbiguous, std::string(name), {}};
    if (entry.type == dos::Type::Symlink) return dos::Error{dos::Op::Open, ELOOP, std::string(name), {}};
    if (entry.type == dos::Type::Other) return dos::Error{dos::Op::Open, dos::kNotAFile, std::string(name), {}};
    return {};
}

dos::Status existingPlainFile(const dos::Result<dos::Entry>& entry, std::string_view name) {
    if (!entry) return entry.error();
    // A missing name must be caught here, as plainFile tests only for two spellings, links and
    // other types.
    if (!entry->exists()) return dos::Error{dos::Op::Open, ENOENT, std::string(name), {}};
    return plainFile(*entry, name);
}
