// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's JSON read by Python's own parser: a script turns the document into lines that a test
// compares with the text form of the same run. The script fails (non-zero status) on a document
// that does not parse or on a field of the wrong JSON type.
#include "netns/NetnsFixture.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace corvale::test {

// The script's output for the document; script reads it with json.load(open(sys.argv[1], 'rb')).
inline std::string JsonLines(const std::string& document, const char* script, int& status)
{
    char path[] = "/tmp/corvale-json-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        status = -1;
        return {};
    }
    close(fd);
    std::ofstream(path, std::ios::binary) << document;
    std::string lines = NetnsFixture::Run({"python3", "-c", script, path}, &status);
    unlink(path);
    return lines;
}

} // namespace corvale::test
