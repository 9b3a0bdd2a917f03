#pragma once
// What a failed file service reports: the operation, the system's reason and
// the names, so a caller can both decide and tell an operator what went wrong.

#include <cerrno>
#include <string>

namespace dos {

enum class Op { Open, Read, Write, Flush, Sync, Close, Seek, Rename, Link, Replace, Delete, Query, Lock, List, Own };

// A name that matches several files differing only in case (Linux's "not
// unique" errno, which nothing else here produces).
inline constexpr int kAmbiguous = ENOTUNIQ;

// Something that is no regular file, directory or link: a FIFO, a socket, a
// device (an errno nothing else here produces).
inline constexpr int kNotAFile = EMEDIUMTYPE;

struct Error {
    Op op = Op::Open;
    int err = 0;          // errno, or kAmbiguous
    std::string name;     // as the caller gave it
    std::string target;   // the new name of a rename or replace

    bool ambiguous() const { return err == kAmbiguous; }
};

// "open PLAYER.DAT: No such file or directory",
// "rename PLAYER.DAT to RCTP0.$$$: Invalid cross-device link".
std::string describe(const Error& error);

const char* opName(Op op);

}  // namespace dos
