#pragma once
// A temporary directory for one test, removed with everything in it, and the
// few raw file operations tests use to set up and inspect it behind the
// layer's back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/faults.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace dostest {

class Scratch : public testsupport::TempDir {
public:
    Scratch() : TempDir("/tmp", "dvdos") {}
    // path() joined with a relative name, with a slash.
    std::string operator/(const std::string& name) const { return path() + "/" + name; }
};

using testsupport::fileBytes;
using testsupport::makeDir;
using testsupport::present;
using testsupport::putFile;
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
