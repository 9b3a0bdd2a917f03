#pragma once
// Text as the operator's terminal is given it: names in the data directory
// are its owner's bytes, so none may end a line early or steer the cursor.
//
// Every byte outside printable ASCII (below 0x20, 0x7F, 0x80-0xFF) is shown
// as "\xHH" in lowercase hex. A backslash stays as it is (DOS paths are full
// of them) except where "\x" or "\\" would follow it: there it is doubled, so
// reading "\\" as a backslash and "\xHH" as a byte gives the text back.

#include <string>
#include <string_view>

std::string shownText(std::string_view text);

// One line: the text shown as above, then its end.
std::string shownLine(std::string_view text);
