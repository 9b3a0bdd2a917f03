#pragma once
// The few raw file operations tests use to set up and inspect a directory
// behind the back of the layer under test.

#include <string>

namespace testsupport {

void putFile(const std::string& path, const std::string& bytes);
// "<missing>" for a file that can't be read.
std::string fileBytes(const std::string& path);
void makeDir(const std::string& path);
// Anything under the name, even a dangling link.
bool present(const std::string& path);

}  // namespace testsupport
