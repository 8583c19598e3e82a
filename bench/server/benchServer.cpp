// The frame server end to end against the emulated device (umockdev): frames
// per second through the server, and the CPU time the server uses while
// seven clients are connected and idle, beside what the libusb polling of the
// emulated device costs by itself.
//
//   umockdev-wrapper zeph_bench_server [--idle-seconds N]
//
// The idle figure is split by thread: the device reader waits in libusb for
// input reports, whose polling of an emulated device node costs CPU that a
// real device does not; every other thread of the server blocks without a
// time limit. The last figure runs that same wait (readHID_InputReport in a
// loop, as the reader does) alone in a process of its own.
#include "EmuHid.h"
#include "ZephDevice.h"
#include "libUSBDriver.h"
#include "zephChildProcess.h"
#include "zephClient.h"
#include "zephFrameError.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using emuhid::Bytes;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char kSuffix[] = "Bench";
constexpr int kClients = 7;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

pid_t spawn(const std::vector<std::string> &args, const std::string &output = "/dev/null")
{
    return spawnWithOutput(args, output);
}

// CPU seconds (user + system) of a process or thread from its stat file.
double cpuSeconds(const std::string &statPath)
{
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<std::string> threadsOf(pid_t pid)
{
    std::vector<std::string> out;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(base.c_str());
    if (dir == nullptr)
        return out;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            out.push_back(base + "/" + entry->d_name + "/stat");
    }
    closedir(dir);
    return out;
}

bool receiveFrame(ZephClient &client, int timeoutMs, uint8_t *type = nullptr)
{
    ZephReceivedFrame frame;
    if (zephClientReceive(&client, &frame, timeoutMs) != ZEPH_ERROR_NONE)
        return false;
    if (type != nullptr)
        *type = frame.type;
    return true;
}

// Runs what the server's reader does while no input comes: report reads with
// their timeout, one after the other.
int pollOnly(const char *resource, int secondsToRun)
{
    if (openHID_Device(resource) != HID_RESULT_OK)
        return 1;
    uint8_t report[256];
    const auto end = Clock::now() + std::chrono::seconds(secondsToRun);
    while (Clock::now() < end)
        readHID_InputReport(report);
    closeHID_Device();
    return 0;
}

// The emulated device without the server: one frame in one output report,
// its echo read back as one input report, `count` times. Prints frames/s.
int rawEcho(const char *resource, int count, int payloadSize)
{
    if (openHID_Device(resource) != HID_RESULT_OK)
        return 1;
    uint8_t featureSize = 0, inputSize = 0, outputSize = 0;
    getHID_ReportSize(&featureSize, &inputSize, &outputSize);
    std::vector<uint8_t> report(outputSize, 0);
    std::vector<uint8_t> input(inputSize, 0);
    const Bytes payload(static_cast<size_t>(payloadSize), 0x33);
    const Bytes frame = emuzeph::buildFrame(0x01, 0x04, payload);
    std::copy(frame.begin(), frame.end(), report.begin());
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (sendHID_OutputReport(report.data()) != HID_RESULT_OK)
            return 1;
        int result;
        while ((result = readHID_InputReport(input.data())) == HID_RESULT_TIMEOUT) {
        }
        if (result != HID_RESULT_OK)
            return 1;
    }
    const double elapsed = seconds(Clock::now() - start);
    std::printf("%.0f\n", count / elapsed);
    closeHID_Device();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--poll-only") == 0)
        return pollOnly(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--raw-echo") == 0)
        return rawEcho(argv[2], std::atoi(argv[3]), 16);
    int idleSeconds = 10;
    if (argc == 3 && std::strcmp(argv[1], "--idle-seconds") == 0)
        idleSeconds = std::atoi(argv[2]);
    if (!emuhid::Testbed::underPreload()) {
        std::fprintf(stderr, "zeph_bench_server: run it under umockdev-wrapper\n");
        return 2;
    }
    const std::string runtimeDir = enterPrivateRuntimeDir("/tmp/zephbench-XXXXXX");
    if (runtimeDir.empty())
        return 2;

    int status = 0;
    {
        emuhid::Testbed testbed;
        emuhid::Device &device = testbed.addDevice(emuzeph::deviceConfig(64, 64, kClients, "BENCH001"));
        emuzeph::ZephDevice zeph(device);
        zeph.setEcho(true);

        const pid_t server = spawn({ZEPH_FRAME_SERVER_PATH, device.resource(), kSuffix, "NULL", "NULL"});
        const std::string socketPath = runtimeDir + "/zephPipe" + kSuffix;
        const auto startDeadline = Clock::now() + 20s;
        while (access(socketPath.c_str(), F_OK) != 0 && Clock::now() < startDeadline)
            std::this_thread::sleep_for(10ms);

        std::vector<std::unique_ptr<ZephClient>> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.push_back(std::make_unique<ZephClient>());
            ZephClient &client = *clients.back();
            const uint8_t hello = 0x11;
            if (zephClientConnect(&client, kSuffix, nullptr) != ZEPH_ERROR_NONE ||
                zephClientSendFrame(&client, 0, 0x04, &hello, 1) != ZEPH_ERROR_NONE || !receiveFrame(client, 10000)) {
                std::fprintf(stderr, "zeph_bench_server: client %d not served\n", c);
                return 1;
            }
        }

        std::printf("End to end through zephFrameServer and the emulated device (64-byte reports):\n");
        double echo16 = 0;
        // Client -> device -> same client, 16 frames in flight.
        for (const size_t payloadSize : {16u, 200u}) {
            const Bytes payload(payloadSize, 0x33);
            ZephClient &client = *clients[0];
            const int total = 2000;
            int sent = 0, got = 0;
            const auto start = Clock::now();
            while (got < total) {
                while (sent < total && sent - got < 16) {
                    zephClientSendFrame(&client, 0, 0x04, payload.data(), static_cast<uint16_t>(payload.size()));
                    ++sent;
                }
                if (!receiveFrame(client, 10000)) {
                    std::fprintf(stderr, "zeph_bench_server: echo lost\n");
                    return 1;
                }
                ++got;
            }
            const double elapsed = seconds(Clock::now() - start);
            std::printf("  client -> device -> client, %3zu-byte payload: %7.0f frames/s each way (%.0f kB/s)\n",
                        payloadSize, total / elapsed, total * (payloadSize + 11) / elapsed / 1e3);
            if (payloadSize == 16u)
                echo16 = total / elapsed;
        }
        // Device -> all seven clients.
        {
            const int total = 2000;
            std::atomic<int> done{0};
            std::vector<std::thread> readers;
            for (auto &client : clients) {
                readers.emplace_back([&, c = client.get()] {
                    for (int i = 0; i < total; ++i)
                        if (!receiveFrame(*c, 10000))
                            break;
                    ++done;
                });
            }
            const Bytes payload(100, 0x44);
            const auto start = Clock::now();
            for (int i = 0; i < total; ++i) {
                while (device.pendingInputReports() > 16)
                    std::this_thread::sleep_for(200us);
                zeph.sendFrame(0x7F, 0x06, payload);
            }
            for (std::thread &reader : readers)
                reader.join();
            const double elapsed = seconds(Clock::now() - start);
            std::printf("  device -> 7 clients, 100-byte payload:        %7.0f frames/s (%.0f deliveries/s), "
                        "each acknowledged by the server\n",
                        total / elapsed, kClients * total / elapsed);
        }

        // Idle: seven clients connected, nothing sent.
        std::this_thread::sleep_for(500ms);
        const std::string serverStat = "/proc/" + std::to_string(server) + "/stat";
        const std::vector<std::string> threads = threadsOf(server);
        std::vector<double> before;
        for (const std::string &thread : threads)
            before.push_back(cpuSeconds(thread));
        const double serverBefore = cpuSeconds(serverStat);
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const double serverIdle = cpuSeconds(serverStat) - serverBefore;
        std::vector<double> perThread;
        for (size_t i = 0; i < threads.size(); ++i)
            perThread.push_back(cpuSeconds(threads[i]) - before[i]);
        std::sort(perThread.rbegin(), perThread.rend());
        const double busiest = perThread.empty() ? 0 : perThread[0];
        double others = 0;
        for (size_t i = 1; i < perThread.size(); ++i)
            others += perThread[i];
        std::printf("\nIdle, 7 clients connected, %d s (%zu server threads):\n", idleSeconds, threads.size());
        std::printf("  server CPU time:                      %.3f s (%.1f %% of one core)\n", serverIdle,
                    100.0 * serverIdle / idleSeconds);
        std::printf("    busiest thread (the device reader):  %.3f s\n", busiest);
        std::printf("    all other threads together:         %.3f s\n", others);

        for (auto &client : clients)
            zephClientClose(client.get());
        int serverStatus = 0;
        waitpid(server, &serverStatus, 0);

        // The libusb wait alone, in a process of its own.
        const pid_t poller = spawn({"/proc/self/exe", "--poll-only", device.resource(), std::to_string(idleSeconds)});
        int pollStatus = 0;
        struct rusage usage;
        std::memset(&usage, 0, sizeof usage);
        wait4(poller, &pollStatus, 0, &usage);
        const double pollCpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                               usage.ru_stime.tv_usec / 1e6;
        std::printf("  libusb waiting for input reports of the emulated device alone, %d s: %.3f s "
                    "(%.1f %% of one core)%s\n",
                    idleSeconds, pollCpu, 100.0 * pollCpu / idleSeconds,
                    WIFEXITED(pollStatus) && WEXITSTATUS(pollStatus) == 0 ? "" : " [poller failed]");
        std::printf("  server CPU beyond that wait:          %.3f s (noise level: the rest of the server "
                    "blocks without a time limit)\n",
                    serverIdle - pollCpu);
        status = WIFEXITED(pollStatus) && WEXITSTATUS(pollStatus) == 0 ? 0 : 1;

        // The device's own ceiling: the same 16-byte echo without the server.
        const std::string rawOut = runtimeDir + "/raw.out";
        const pid_t raw = spawn({"/proc/self/exe", "--raw-echo", device.resource(), "1000"}, rawOut);
        int rawStatus = 0;
        waitpid(raw, &rawStatus, 0);
        std::ifstream rawIn(rawOut);
        double rawRate = 0;
        rawIn >> rawRate;
        std::printf("\nThe emulated device alone (no server), 16-byte payload echo in one report each way: "
                    "%.0f frames/s%s\n",
                    rawRate, WIFEXITED(rawStatus) && WEXITSTATUS(rawStatus) == 0 ? "" : " [failed]");
        std::printf("  server round trip / device alone: %.2f\n", rawRate > 0 ? echo16 / rawRate : 0.0);
    }
    std::system(("rm -rf '" + runtimeDir + "'").c_str());
    return status;
}
