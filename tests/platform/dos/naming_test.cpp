// The case style of new names, and the environment.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dos/naming.h"

namespace {

// The name is put in lower case only if the last component of the reference has lower case letters
// and no upper case ones. Mixed case, no letters at all or an empty reference leave it as given.
TEST(Naming, NewNamesFollowTheCaseStyleOfTheReference) {
    struct Case {
        const char* name;
        const char* reference;
        const char* styled;
    };
    // Directories don't count on either side: DATA\\player.dat still asks for lower case, and in
    // PLTMP\\RCTP0.$$$ only the part after the separator changes.
    const Case cases[] = {
        {"MAIL1.DAT", "player.dat", "mail1.dat"},
        {"MAIL1.DAT", "PLAYER.DAT", "MAIL1.DAT"},
        {"MAIL1.DAT", "Player.dat", "MAIL1.DAT"},
        {"DVPACK.JNL", "player.dat", "dvpack.jnl"},
        {"MAIL1.DAT", "1234.$$$", "MAIL1.DAT"},
        {"MAIL1.DAT", "", "MAIL1.DAT"},
        {"MAIL1.DAT", "DATA\\player.dat", "mail1.dat"},
        {"MAIL1.DAT", "data/PLAYER.DAT", "MAIL1.DAT"},
        {"PLTMP\\RCTP0.$$$", "player.dat", "PLTMP\\rctp0.$$$"},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::inCaseStyleOf(c.name, c.reference), c.styled) << c.name << " " << c.reference;
}

TEST(Naming, EnvironmentVariableSetEmptyIsUnset) {
    struct Case {
        const char* value;  // nullptr: unset
        std::optional<std::string> seen;
    };
    // The last two cases, set to nothing and not set, must look the same to the caller.
    const Case cases[] = {{"/tmp", "/tmp"}, {"C:\\TEMP", "C:\\TEMP"}, {"", std::nullopt}, {nullptr, std::nullopt}};
    for (const Case& c : cases) {
        if (c.value) {
            ::setenv("DVDOS_TEST_TMP", c.value, 1);
        } else {
            ::unsetenv("DVDOS_TEST_TMP");
        }
        EXPECT_EQ(dos::getEnv("DVDOS_TEST_TMP"), c.seen) << (c.value ? c.value : "unset");
    }
    ::unsetenv("DVDOS_TEST_TMP");
}

}  // namespace
