// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace corvale {

namespace {

// strerror_r comes in two forms, chosen by feature macros: the XSI one fills the buffer and answers
// 0 or an error; the GNU one answers a text that may or may not be the buffer.
struct ErrorText
{
    const char* text = nullptr;
    bool tooSmall = false;
};

[[maybe_unused]] ErrorText FromStrerror(int result, const char* buffer)
{
    const int error = result == -1 ? errno : result;
    if (error == ERANGE)
        return {nullptr, true};
    // An unknown code (EINVAL) may still have left a text such as "Unknown error 1234".
    return {buffer[0] != '\0' ? buffer : nullptr, false};
}

[[maybe_unused]] ErrorText FromStrerror(const char* result, const char*)
{
    return {result, false};
}

} // namespace

std::string FormatSystemError(int code)
{
    std::vector<char> buffer(256);
    for (;;) {
        buffer[0] = '\0';
        const ErrorText text = FromStrerror(strerror_r(code, buffer.data(), buffer.size()), buffer.data());
        if (text.tooSmall && buffer.size() < 64 * 1024) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        return text.text ? std::string(text.text) : std::string();
    }
}

} // namespace corvale
