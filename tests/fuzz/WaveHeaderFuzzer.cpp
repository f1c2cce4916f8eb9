// SPDX-License-Identifier: GPL-3.0-or-later
// WAV headers: the header read from memory is the one OpenFile reads from a file of the same bytes.
#include "FuzzCheck.h"
#include "core/shared/WavePlayer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace corvale;

namespace {

// Compares field by field, so a field added to PcmFormat has to be added here to be checked.
bool SameFormat(const PcmFormat& a, const PcmFormat& b)
{
    return a.formatTag == b.formatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
           a.avgBytesPerSec == b.avgBytesPerSec && a.blockAlign == b.blockAlign &&
           a.bitsPerSample == b.bitsPerSample && a.cbSize == b.cbSize;
}

// One file in memory, rewritten for every input.
const std::string& FilePath(const uint8_t* data, size_t size)
{
    // Both statics are made on the first call, the descriptor first because the path contains its
    // number. Emptying the file before each write keeps the tail of a longer input out: 40 bytes
    // after 100 give a file of 40.
    static const int fd = memfd_create("wave", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(size == 0 || pwrite(fd, data, size, 0) == ssize_t(size));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WavePlayer fromMemory;
    const bool pcm = fromMemory.ReadHeader({data, size});
    // Holds for every input: a refused header must not leave format tag 1 behind, and an accepted
    // one must have it.
    FUZZ_CHECK(pcm == (fromMemory.format.formatTag == 1));
    FUZZ_CHECK(fromMemory.lastError == (pcm ? WavePlayer::ErrNone : WavePlayer::ErrNotPcm));

    // A second player, so that nothing left from the first reading can make the results agree.
    WavePlayer fromFile;
    FUZZ_CHECK(fromFile.OpenFile(FilePath(data, size)) == pcm);
    FUZZ_CHECK(fromFile.lastError == fromMemory.lastError);
    FUZZ_CHECK(SameFormat(fromFile.format, fromMemory.format));
    FUZZ_CHECK(fromFile.dataSize == fromMemory.dataSize);
    return 0;
}
