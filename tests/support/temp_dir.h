#pragma once
// A fresh directory for one test, removed with everything in it at the end.

#include <string>

namespace testsupport {

class TempDir {
public:
    // Made as base/prefix.XXXXXX.
    explicit TempDir(const char* base = "/tmp", const char* prefix = "dvpack");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace testsupport
