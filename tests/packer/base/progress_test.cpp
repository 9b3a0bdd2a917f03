// The record loop's progress as a title reads: thousands apart with commas.

#include "packer/base/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressTitle, RecordOfRecordsWithThousandsApart) {
    struct Case {
        std::int64_t record;
        std::int64_t of;
        const char* title;
    };
    const Case cases[] = {
        {1, 1, "dvpack: record 1 of 1"},
        {999, 1000, "dvpack: record 999 of 1,000"},
        {1234, 10000, "dvpack: record 1,234 of 10,000"},
        {100000, 1000000, "dvpack: record 100,000 of 1,000,000"},
        {32767, 32768, "dvpack: record 32,767 of 32,768"},
    };
    for (const Case& c : cases) EXPECT_EQ(progressTitle(c.record, c.of), c.title);
}

}  // namespace
