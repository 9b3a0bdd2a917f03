// The terminal display's test program: shows a page of every glyph and
// attribute, then waits until the file "go" appears in its control directory
// (polling the tick count, as a PC program waits) or the directory is gone,
// writes "finished" there and exits with code 1. With "keys N" it reads N keystrokes instead, echoing
// each on row 25 and, one a line, in the file "keys".

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/display/display.h"
#include "platform/pc/pc.h"
#include "showcase_page.h"

namespace {

std::string g_directory;

std::string path(const char* name) { return g_directory + "/" + name; }

void writeFile(const char* name, const std::string& text) {
    if (FILE* f = std::fopen(path(name).c_str(), "a")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

void setUp(const showcase::Options& options) {
    showcase::fillPage(pc::farPointer(pc::kTextSegment, 0));
    pc::Registers r;
    r.ah = 0x02;
    r.dh = showcase::kCursorRow;
    r.dl = showcase::kCursorColumn;
    pc::int10h(r);
    if (options.hideCursor) {
        r.ah = 0x01;
        r.ch = 3;
        r.cl = 0;
        pc::int10h(r);
    }
    if (options.bright) {
        r.ah = 0x10;
        r.al = 0x03;
        r.bl = 0;
        pc::int10h(r);
    }
    if (options.palette) {
        pc::outPort(pc::kDacWriteIndexPort, 5);
        for (std::uint8_t level : showcase::kOrange) pc::outPort(pc::kDacDataPort, level);
    }
}

void waitForGo() {
    while (access(path("go").c_str(), F_OK) != 0 && access(g_directory.c_str(), F_OK) == 0) {
        pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
    }
}

void echoKeys(int count) {
    for (int i = 0; i < count; ++i) {
        pc::Registers r;
        r.ah = 0x00;
        pc::int16h(r);
        char line[16];
        std::snprintf(line, sizeof line, "%04X", r.ax());
        std::uint8_t* row = pc::farPointer(pc::kTextSegment, 24 * 160);
        for (int c = 0; c < 4; ++c) row[(i % 16 * 5 + c) * 2] = static_cast<std::uint8_t>(line[c]);
        writeFile("keys", std::string(line) + "\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    display::install();
    showcase::Options options;
    if (argc < 2 || !showcase::parseOptions(argc - 2, argv + 2, options)) {
        std::fprintf(stderr, "usage: %s DIRECTORY [palette] [bright] [hidecursor] [keys N]\n", argv[0]);
        return 2;
    }
    g_directory = argv[1];
    writeFile("pid", std::to_string(getpid()) + "\n");
    setUp(options);
    // The display starts at the first point where the page is seen; from
    // then on standard error waits until the terminal is given back.
    pc::peekWord(pc::kBiosDataSegment, pc::kTickLowWord);
    std::fprintf(stderr, "showcase: this line was held back\n");
    if (options.keys > 0) {
        echoKeys(options.keys);
    } else {
        waitForGo();
    }
    writeFile("finished", "yes\n");
    return 1;
}
