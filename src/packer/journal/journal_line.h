#pragma once
// One line of the run's journal: words separated by single blanks, then a
// checksum of them, so a line cut short by a crash is told from a whole one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words and their checksum, with the line end. A word may hold any byte:
// blanks, control characters and '%' are written as %XX.
std::string journalLine(const std::vector<std::string>& words);

// The words of a line read back without its line end; nullopt when the
// checksum doesn't match them.
std::optional<std::vector<std::string>> journalWords(std::string_view line);
