#include "packer/base/diagnostics.h"

#include <cstdio>
#include <vector>

#include "packer/base/shown_text.h"

namespace {

std::vector<std::string>& kept() {
    static std::vector<std::string> texts;
    return texts;
}

// The one way a diagnostic reaches standard error, shown so that no name in
// it can start a line of its own or move the cursor.
void emit(const std::string& text) { std::fputs(("dvpack: " + shownLine(text)).c_str(), stderr); }

}  // namespace

void diagnose(const dos::Error& error) { diagnose(dos::describe(error)); }

void diagnose(const std::string& text) { kept().push_back(text); }

void tellNow(const std::string& text) {
    emit(text);
    std::fflush(stderr);
}

void writeDiagnostics() {
    for (const std::string& text : kept()) emit(text);
    std::fflush(stderr);
    kept().clear();
}

std::vector<std::string> takeDiagnostics() {
    std::vector<std::string> texts;
    texts.swap(kept());
    return texts;
}
