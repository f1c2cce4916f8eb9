// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace corvale::bench {

// The positive numbers of a comma-separated list ("1000,20000"), ascending.
inline std::vector<size_t> ParseCounts(std::string_view text)
{
    std::vector<size_t> counts;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        if (const size_t n = std::strtoul(std::string(text.substr(start, end - start)).c_str(), nullptr, 10))
            counts.push_back(n);
        start = end + 1;
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

// Takes "--name=value" out of the arguments, so that the benchmark library sees only its own; the
// last one given wins, fallback when there is none.
inline std::string TakeOption(int& argc, char** argv, std::string_view name, std::string fallback)
{
    const std::string prefix = "--" + std::string(name) + "=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).substr(0, prefix.size()) == prefix)
            fallback = argv[i] + prefix.size();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return fallback;
}

// The same for a list of counts, its fallback taken from an environment variable when set.
inline std::vector<size_t> TakeCounts(int& argc, char** argv, std::string_view name, const char* environment,
                                      std::string fallback)
{
    if (const char* set = environment ? std::getenv(environment) : nullptr)
        fallback = set;
    return ParseCounts(TakeOption(argc, argv, name, std::move(fallback)));
}

} // namespace corvale::bench
