// Throughput of the frame parser and of the HID framer, in the process and
// without a device (the framer writes to a device that takes every report at
// once). Prints MB/s of frame bytes and frames/s for several payload sizes.
//
//   zeph_bench_frames [--seconds-per-case S]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "zephFrame.h"
#include "zephHIDComm.h"

// Builds a stream of valid frames in memory for each payload size, then runs the same bytes
// repeatedly through the parser and through the framer, timing each separately. Both loops hand
// over a cursor and a remaining count by address and call again until the count is zero. One
// channel serves the framer in all the cases, so it is constructed before the first and destructed
// after the last. The counter declared here is printed once at the end.
extern unsigned long long g_nullOutputReports;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// A stream of frames with payloads of `low`..`high` bytes and random context
// bytes (some needing header escapes); answers the frame count.
size_t makeStream(Bytes &stream, size_t totalBytes, int low, int high, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(low, high);
    std::uniform_int_distribution<int> byte(0, 255);
    size_t frames = 0;
    Bytes payload;
    // Sized once for the longest payload a 16-bit length can express, so the same buffer serves
    // each frame; only the first length bytes are copied to the stream.
    Bytes frame(ZEPH_FRAME_MAX_HEADER_SIZE + 0xFFFF + ZEPH_FRAME_CRC_SIZE);
    // The size is checked before a frame is added, so the stream holds whole frames only and may
    // run past totalBytes by part of the last one.
    while (stream.size() < totalBytes) {
        payload.resize(static_cast<size_t>(size(random)));
        for (uint8_t &b : payload)
            b = static_cast<uint8_t>(byte(random));
        size_t length = 0;
        prepareZephFrame(static_cast<uint8_t>(byte(random)), 0x04, payload.data(),
                         static_cast<uint16_t>(payload.size()), frame.data(), frame.size(), &length);
        stream.insert(stream.end(), frame.begin(), frame.begin() + static_cast<long>(length));
        ++frames;
    }
    return frames;
}

struct Figures {
    double megabytesPerSecond;
    double framesPerSecond;
};

template <typename Pass>
Figures measure(const Bytes &stream, size_t frames, double seconds, Pass pass)
{
    size_t passes = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    // The body runs before the time is checked, so even a limit of 0 gives one full pass to divide
    // by.
    do {
        pass();
        ++passes;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    // With a 4194304-byte stream, 10 passes in 2 s give about 21 MB/s.
    return {static_cast<double>(stream.size()) * passes / elapsed / 1e6,
            static_cast<double>(frames) * passes / elapsed};
}

}  // namespace

int main(int argc, char **argv)
{
    // Applies to the parser and the framer separately: four cases at 2 s each way take about 16 s.
    double seconds = 2.0;
    if (argc == 3 && std::strcmp(argv[1], "--seconds-per-case") == 0)
        seconds = std::atof(argv[2]);

    struct Case {
        const char *name;
        int low;
        int high;
    };
    const Case cases[] = {{"control (0 B)", 0, 0}, {"small (16 B)", 16, 16}, {"medium (0-500 B)", 0, 500},
                          {"large (512 B)", 512, 512}};

    HIDCommChannel channel;
    if (constructHIDCommChannel(&channel, "0_0_BENCH") != HID_COMM_SUCCESS) {
        std::fprintf(stderr, "zeph_bench_frames: channel set-up failed\n");
        return 1;
    }

    std::printf("%-18s %12s %14s %12s %14s\n", "frames", "parser MB/s", "parser fr/s", "framer MB/s",
                "framer fr/s");
    for (const Case &c : cases) {
        Bytes stream;
        // The fixed seed makes repeated runs of the same build measure identical streams.
        const size_t frames = makeStream(stream, 4u << 20, c.low, c.high, 1);

        std::vector<uint8_t> buffer(528);
        ZephFrameParser parser;
        size_t parsed = 0;
        const Figures parse = measure(stream, frames, seconds, [&] {
            // Starts each pass from a fresh parser, whereas the framer is set up once and carries
            // its state from pass to pass.
            initZephFrameParser(&parser, buffer.data(), static_cast<uint16_t>(buffer.size()), false);
            const uint8_t *cursor = stream.data();
            size_t remaining = stream.size();
            while (remaining > 0) {
                if (parseZephFrame(&parser, &cursor, &remaining) == ZEPH_PARSE_FRAME_COMPLETE)
                    ++parsed;
            }
        });

        ZephFramer framer;
        initZephFramer(&framer, 0x01, &channel);
        size_t written = 0;
        const Figures frame = measure(stream, frames, seconds, [&] {
            const uint8_t *cursor = stream.data();
            size_t remaining = stream.size();
            while (remaining > 0) {
                if (streamZephFrameToHIDReports(&framer, &cursor, &remaining) == FRAMER_FRAME_WRITTEN)
                    ++written;
            }
        });
        // The number of passes is not returned by measure, so the totals are checked as multiples:
        // 1000 frames over 3 passes give 3000, while 2999 leaves a remainder and ends the run.
        if (parsed % frames != 0 || written % frames != 0) {
            std::fprintf(stderr, "zeph_bench_frames: frames lost in %s\n", c.name);
            return 1;
        }
        std::printf("%-18s %12.1f %14.0f %12.1f %14.0f\n", c.name, parse.megabytesPerSecond, parse.framesPerSecond,
                    frame.megabytesPerSecond, frame.framesPerSecond);
    }
    std::printf("(%llu output reports of 64 bytes written by the framer)\n", g_nullOutputReports);
    destructHIDCommChannel(&channel);
    return 0;
}
