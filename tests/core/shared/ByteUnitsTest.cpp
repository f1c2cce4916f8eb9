// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/shared/ByteUnits.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace corvale {
namespace {

struct BytesCase
{
    uint64_t bytes;
    const char* text;
};

// Each unit's edges: the last exact number, the first of a unit, the rounding to one decimal and
// to none, and a value that rounds up into the next unit.
TEST(ByteUnitsTest, BytesAsPeopleReadThem)
{
    const BytesCase cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {999, "999 B"},
        {1000, "1.0 kB"},
        {1049, "1.0 kB"},
        {1050, "1.1 kB"},
        {1234, "1.2 kB"},
        {9949, "9.9 kB"},
        {9950, "10 kB"},
        {10499, "10 kB"},
        {350000, "350 kB"},
        {999499, "999 kB"},
        {999500, "1.0 MB"},
        {1200000, "1.2 MB"},
        {100001, "100 kB"},
        {999950000, "1.0 GB"},
        {12345678901234ull, "12 TB"},
        {UINT64_MAX, "18 EB"},
    };
    for (const BytesCase& c : cases)
        EXPECT_EQ(BytesText(c.bytes), c.text) << c.bytes;
}

TEST(ByteUnitsTest, RatesCarryPerSecond)
{
    EXPECT_EQ(RateText(0), "0 B/s");
    EXPECT_EQ(RateText(350000), "350 kB/s");
    EXPECT_EQ(RateText(1250), "1.3 kB/s");
}

} // namespace
} // namespace corvale
