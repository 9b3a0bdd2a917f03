#pragma once
// Runs the built dvpack in a directory, headless on the virtual clock with
// the exact dump, and reads the dump back.

#include <string>
#include <vector>

namespace e2e {

struct Outcome {
    int exitCode = -1;  // 128 + the signal that ended it
    std::string out;
    std::string err;
};

// env: extra NAME=VALUE settings over a clean environment without TMP;
// wrapper: a program and its arguments that run dvpack (a tracer).
Outcome runDvpack(const std::string& dir, const std::vector<std::string>& env = {},
                  const std::vector<std::string>& arguments = {}, const std::vector<std::string>& wrapper = {});

struct Dump {
    std::vector<std::string> rows;   // 25 rows of UTF-8 text
    std::vector<std::string> attrs;  // 25 rows of 80 hex pairs
    std::string cursor;              // "C R shape S E page P"
};

// Fails the test and gives an empty dump when out is not one.
Dump parseDump(const std::string& out);

// The attribute of the cell at 1-based (column, row).
int attrAt(const Dump& dump, int column, int row);

// The error line as it shows in UTF-8: the square, the number, the message.
std::string errorLine(const std::string& number, const std::string& message);

}  // namespace e2e
