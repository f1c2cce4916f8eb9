// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(FormatSystemError, GivesTheSystemsOwnText)
{
    for (int code : {EPERM, ENOENT, EINTR, ENODATA, ECONNRESET, ENETUNREACH, EHOSTUNREACH, EADDRINUSE})
        EXPECT_EQ(FormatSystemError(code), std::strerror(code)) << code;
}

TEST(FormatSystemError, ZeroGivesTheTextForSuccess)
{
    const std::string text = FormatSystemError(0);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, std::strerror(0));
}

TEST(FormatSystemError, UnknownCodeGivesWhatTheLibrarySays)
{
    // No crash and no stale text from an earlier call: the library's own text for the code.
    FormatSystemError(EPERM);
    EXPECT_EQ(FormatSystemError(123456), std::strerror(123456));
    EXPECT_EQ(FormatSystemError(-1), std::strerror(-1));
}

} // namespace
} // namespace corvale
