#pragma once
// Standard error caught in a file for the lifetime of the object, so a test
// can read what the program said to the operator.

#include <cstdio>
#include <string>

namespace packertest {

class CapturedStderr {
public:
    CapturedStderr();
    ~CapturedStderr();
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Everything written to descriptor 2 so far.
    std::string text() const;

private:
    int saved_;
    std::FILE* file_;
};

// The diagnostics kept so far, as writeDiagnostics puts them on standard
// error; they are forgotten then.
std::string takenDiagnostics();

}  // namespace packertest
