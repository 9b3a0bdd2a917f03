/*
 * Wraps standard streams and POSIX calls for tests: a failed write or mkdir is recorded as a test
 * failure and the test runs on, while a failed read or lookup shows in the return value.
 */
#include "support/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace testsupport {

void putFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing here brings out write errors that the stream's destructor would swallow.
    if (!out.flush()) ADD_FAILURE() << "could not write " << path;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) ADD_FAILURE() << "could not make " << path;
}

bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace testsupport
