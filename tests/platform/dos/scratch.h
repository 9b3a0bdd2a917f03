#pragma once
// A temporary directory for one test, removed with everything in it, and the
// few raw file operations tests use to set up and inspect it behind the
// layer's back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/faults.h"

namespace dostest {

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name, with a slash.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void putFile(const std::string& path, const std::string& bytes);
std::string fileBytes(const std::string& path);
bool present(const std::string& path);
void makeDir(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> namesIn(const std::string& dir);

// Every test starts with a fresh scratch directory and no faults armed.
class DosTest : public testing::Test {
protected:
    void SetUp() override { dos::faults().reset(); }
    void TearDown() override { dos::faults().reset(); }

    Scratch dir;
};

}  // namespace dostest
