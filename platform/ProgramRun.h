// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace corvale {

// How a program that RunProgram started ended: its exit status, or -1 when a signal ended it.
struct ProgramEnd
{
    int exitStatus = -1;
};

// Runs a system program without a shell: argv[0] is an absolute path or the name of a program in
// the system's own folders (/usr/sbin, /usr/bin, /sbin, /bin; never the caller's PATH). It starts in
// a process group of its own with nothing open but /dev/null as its standard files, the system's
// PATH and the C locale, and the calling thread's namespaces. Waits at most timeoutMs for it to
// end; on expiry its whole process group is killed and the answer is ETIMEDOUT. 0 (end filled
// in), ENOENT when there is no such program, or another errno.
int RunProgram(const std::vector<std::string>& argv, int timeoutMs, ProgramEnd& end);

} // namespace corvale
