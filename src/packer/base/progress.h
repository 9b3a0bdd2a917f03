#pragma once
// How far the record loop has come, for a display that can show it beside
// the page (a terminal's title).

#include <cstdint>
#include <string>

// "dvpack: record 1,234 of 10,000".
std::string progressTitle(std::int64_t record, std::int64_t of);

void showProgress(std::int64_t record, std::int64_t of);
