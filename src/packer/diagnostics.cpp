/*
 * Keeps diagnostic lines in memory until writeDiagnostics puts them on standard error in the order
 * they came, while tellNow skips that store and prints at once.
 */
#include "packer/diagnostics.h"

#include <cstdio>
#include <vector>

namespace {

std::vector<std::string>& kept() {
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

void diagnose(const dos::Error& error) { diagnose(dos::describe(error)); }

void diagnose(const std::string& text) { kept().push_back("dvpack: " + text + "\n"); }

void tellNow(const std::string& text) {
    std::fputs(("dvpack: " + text + "\n").c_str(), stderr);
    std::fflush(stderr);
}

void writeDiagnostics() {
    for (const std::string& line : kept()) std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Emptied so that a second call prints only what was added since.
    kept().clear();
}
