/*
 * Points descriptor 2 at a temporary file while an object lives, so even output that bypasses
 * stdio is caught, and puts the old descriptor back at the end.
 */
#include "captured_stderr.h"

#include <stdio.h>
#include <unistd.h>

#include <cstdio>

#include "packer/base/diagnostics.h"

namespace packertest {

CapturedStderr::CapturedStderr() : saved_(::dup(STDERR_FILENO)), file_(std::tmpfile()) {
    // Sends text buffered earlier to where it was bound, not into the file.
    std::fflush(stderr);
    ::dup2(::fileno(file_), STDERR_FILENO);
}

CapturedStderr::~CapturedStderr() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
}

std::string CapturedStderr::text() const {
    std::fflush(stderr);
    std::string all;
    char buffer[4096];
    // pread leaves the offset shared with descriptor 2 alone, so later writes still append.
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, at);
        if (n <= 0) return all;
        all.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

std::string takenDiagnostics() {
    const CapturedStderr captured;
    writeDiagnostics();
    return captured.text();
}

}  // namespace packertest
