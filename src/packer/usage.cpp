/*
 * Answers the options that only ask for text. The arguments are searched in order and the first
 * match decides the string returned; nullopt tells the caller that no information was asked for.
 */
#include "packer/usage.h"

#include <string_view>

namespace {

// Nothing ties this text to the values the program returns, so a change to an exit code or an
// option has to be repeated here. Each literal carries its own \n, since adjacent literals are
// joined without a break.
constexpr const char* kHelp =
    "Usage: dvpack [-h | --help | --version]\n"
    "\n"
    "Packs the game's player file in the current directory: the live records of\n"
    "PLAYER.DAT are copied in their order into a new PLAYER.DAT and the slots of\n"
    "deleted players are dropped. Each moved player's mail file MAILn.DAT is\n"
    "renamed to the player's new slot number, the mail of dropped slots is\n"
    "deleted, and the slot number in MARRAGE.DAT is updated. Run it in the game's\n"
    "directory; other arguments are ignored.\n"
    "\n"
    "Exit codes:\n"
    "  1    packed (also after the errors 0025, -130 and 0200 on the screen; mail\n"
    "       that couldn't go to its player's new number is in DVPACK.OLD)\n"
    "  5    PLAYER.DAT is smaller than one record: nothing to do\n"
    "  10   PLAYER.DAT can't be opened\n"
    "  11   no free name for the temporary player file\n"
    "  13   a mail file that would have to move or go is read-only: nothing changed\n"
    "  20   PLAYER.DAT can't be moved aside, or the new one can't be made\n"
    "  40   the temporary player file can't be opened\n"
    "  50   PLAYER.DAT isn't whole records, or holds more than 32768\n"
    "  100  a record can't be read or written\n"
    "\n"
    "Environment:\n"
    "  TMP             directory for the temporary player file, tried before\n"
    "                  PLTMP and the current directory\n"
    "  DVPACK_CLOCK    real (default) or virtual: virtual time ends every wait at once\n"
    "  DVPACK_DISPLAY  dump: an exact dump of the screen at exit, for tests\n";

}  // namespace

std::optional<std::string> requestedInformation(int argc, const char* const* argv) {
    // Whole arguments are compared, so "--helpme" is passed over like an unknown one, and
    // "--version -h" gives the version. The search starts at 1 because argv[0] is the program's
    // name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") return std::string(kHelp);
        if (argument == "--version") return std::string("dvpack ") + DVPACK_VERSION + "\n";
    }
    return std::nullopt;
}
