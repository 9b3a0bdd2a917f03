#pragma once
// Runs the built dvpack in a directory, headless on the virtual clock with
// the exact dump, and reads the dump back.

#include <chrono>
#include <string>
#include <vector>

namespace e2e {

struct Outcome {
    int exitCode = -1;  // 128 + the signal that ended it
    bool hung = false;  // it did not end in the time it was given, and was killed
    std::string out;
    std::string err;
};

// env: NAME=VALUE settings over a clean environment without TMP, each in
// place of a default of that name; a NAME alone unsets the default;
// wrapper: a program and its arguments that run dvpack (a tracer).
Outcome runDvpack(const std::string& dir, const std::vector<std::string>& env = {},
                  const std::vector<std::string>& arguments = {}, const std::vector<std::string>& wrapper = {});

// Standard error apart from standard output, or into the same pipe, so the
// order of the two shows.
enum class Streams { Apart, Together };

// A dvpack started and not yet waited for, with signals at their defaults
// as a shell at a terminal leaves them.
class Started {
public:
    explicit Started(const std::string& dir, const std::vector<std::string>& env = {},
                     Streams streams = Streams::Apart, const std::vector<std::string>& arguments = {},
                     const std::vector<std::string>& wrapper = {});
    // Kills and reaps a run the test did not finish.
    ~Started();
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    // Reads its output until standard error holds text; false when the
    // program ended first or ten seconds went by.
    bool awaitErr(const std::string& text);
    void signal(int sig);
    // Reads its output to the end and waits for it to exit.
    Outcome finish();
    // The same, but a run still going after limit is killed as hung.
    Outcome finishWithin(std::chrono::milliseconds limit);

private:
    void readSome(int timeoutMs);

    int pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    Outcome outcome_;
};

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

// text with each summary line naming the player file as a run in dir does,
// by the directory's absolute path: "dvpack: /tmp/x/PLAYER.DAT: 5 records, ...".
std::string namingDirectory(const std::string& dir, const std::string& text);

}  // namespace e2e
