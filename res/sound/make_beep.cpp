// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the alarm sound: a short two-tone chime, 16-bit mono PCM at 22050 Hz.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_beep OUTPUT.wav\n");
        return 2;
    }
    const uint32_t rate = 22050;
    const double pi = 3.14159265358979323846;
    std::vector<int16_t> samples;
    // Two tones of 120 ms each with a soft attack and decay so that nothing clicks.
    for (const double freq : {880.0, 1320.0}) {
        const int n = int(rate * 0.12);
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            const double envelope = std::min(1.0, i / (rate * 0.005)) * std::exp(-t * 18.0);
            samples.push_back(int16_t(std::lround(std::sin(2 * pi * freq * t) * envelope * 14000.0)));
        }
    }
    std::vector<uint8_t> wav;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    PutTag(wav, "RIFF");
    Put32(wav, 36 + dataBytes);
    PutTag(wav, "WAVE");
    PutTag(wav, "fmt ");
    Put32(wav, 16);
    Put16(wav, 1); // PCM
    Put16(wav, 1); // mono
    Put32(wav, rate);
    Put32(wav, rate * 2); // bytes per second
    Put16(wav, 2);        // block align
    Put16(wav, 16);       // bits per sample
    PutTag(wav, "data");
    Put32(wav, dataBytes);
    for (const int16_t s : samples)
        Put16(wav, uint16_t(s));

    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
