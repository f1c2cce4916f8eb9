// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the input's NUL-separated words after the program's name. A verdict comes with
// a reason exactly when it is a refusal, the same words give the same verdict again (getopt keeps
// state between calls), and the window gets only words that were given, in their order.
#include "FuzzCheck.h"
#include "core/app/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace corvale;

namespace {

bool Same(const CommandLineOptions& a, const CommandLineOptions& b)
{
    return a.action == b.action && a.report == b.report && a.tcp == b.tcp && a.udp == b.udp &&
           a.convert == b.convert && a.error == b.error && a.windowArgs == b.windowArgs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // More words than any command line needs tell nothing new.
    constexpr size_t kMostWords = 64;
    std::vector<std::string> words{"corvale"};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && words.size() <= kMostWords) {
        const size_t end = rest.find('\0');
        words.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    const int argc = int(words.size());

    const CommandLineOptions options = ParseCommandLine(argc, argv.data());
    FUZZ_CHECK((options.action == CommandLineOptions::Invalid) == !options.error.empty());
    FUZZ_CHECK(Same(ParseCommandLine(argc, argv.data()), options));
    // getopt must leave the caller's words as they were.
    for (size_t i = 0; i < words.size(); ++i)
        FUZZ_CHECK(argv[i] == words[i].c_str());

    size_t next = 1;
    for (const std::string& arg : options.windowArgs) {
        while (next < words.size() && words[next] != arg)
            ++next;
        FUZZ_CHECK(next < words.size());
        ++next;
    }
    if (options.action == CommandLineOptions::Report || options.action == CommandLineOptions::Help ||
        options.action == CommandLineOptions::Version)
        FUZZ_CHECK(options.windowArgs.empty());
    if (options.action == CommandLineOptions::Report)
        FUZZ_CHECK(options.tcp || options.udp);
    return 0;
}
