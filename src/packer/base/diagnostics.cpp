#include "packer/base/diagnostics.h"

#include <cstdio>
#include <vector>

namespace {

std::vector<std::string>& kept() {
    static std::vector<std::string> texts;
    return texts;
}

}  // namespace

void diagnose(const dos::Error& error) { diagnose(dos::describe(error)); }

void diagnose(const std::string& text) { kept().push_back(text); }

void tellNow(const std::string& text) {
    std::fputs(("dvpack: " + text + "\n").c_str(), stderr);
    std::fflush(stderr);
}

void writeDiagnostics() {
    for (const std::string& text : kept()) std::fputs(("dvpack: " + text + "\n").c_str(), stderr);
    std::fflush(stderr);
    kept().clear();
}

std::vector<std::string> takeDiagnostics() {
    std::vector<std::string> texts;
    texts.swap(kept());
    return texts;
}
