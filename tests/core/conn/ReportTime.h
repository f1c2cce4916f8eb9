// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <ctime>
#include <locale>
#include <stdexcept>
#include <string>

namespace corvale::test {

// Tuesday, November 14, 2023, 22:13:20 UTC.
inline constexpr std::time_t kFixedNow = 1700000000;
inline constexpr const char* kFixedDate = "Tuesday, November 14, 2023";
inline constexpr const char* kFixedTime = "22:13:20";

// Local time as UTC, so that the texts of kFixedNow are known.
inline void UseUtc()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

// Makes the German locale the process locale, as the window's toolkit does from the environment,
// until the object goes. active is false when the system lacks it (scripts/install-deps.sh makes it).
class GermanLocale
{
public:
    GermanLocale()
    {
        try {
            std::locale::global(std::locale("de_DE.UTF-8"));
            active = true;
        } catch (const std::runtime_error&) {
        }
    }
    ~GermanLocale()
    {
        if (active)
            std::locale::global(std::locale::classic());
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    bool active = false;
};

// Checks that the German locale really changes strftime, so that a pass proves something.
inline bool LocaleNamesDays()
{
    std::tm tm{};
    const std::time_t now = kFixedNow;
    gmtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%A", &tm);
    return std::string(text) == "Dienstag";
}

} // namespace corvale::test
