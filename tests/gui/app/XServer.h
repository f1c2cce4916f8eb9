// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/types.h>

namespace corvale::test {

// A private X server (Xvfb) on a display number it picks itself (-displayfd), so that it never
// meets another server; ended with the object.
class XServer
{
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N" once the server accepts clients; empty when it could not be started (see Error()).
    const std::string& Display() const { return m_display; }
    const std::string& Error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

// The program's path when it is on PATH, else empty.
std::string FindProgram(const std::string& name);

} // namespace corvale::test
