/*
 * Turns an ambiguous name or a symlink into an open error, and lets every other entry pass.
 */
#include "packer/plain_file.h"

#include <cerrno>

dos::Status plainFile(const dos::Entry& entry, std::string_view name) {
    if (entry.found == dos::Found::Ambiguous) return dos::Error{dos::Op::Open, dos::kAmbiguous, std::string(name), {}};
    if (entry.type == dos::Type::Symlink) return dos::Error{dos::Op::Open, ELOOP, std::string(name), {}};
    return {};
}
