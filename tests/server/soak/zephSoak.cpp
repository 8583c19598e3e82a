// Soak run of zephFrameServer against an emulated frame-server device.
//
//   zeph_soak [--seconds N] [--seed S] [--rss-slack-kb K] [--quiet]
//
// Runs under umockdev-wrapper (the process holds the emulated device, the
// server runs as its child). Seven clients connect, send frames of random
// sizes with random context bytes (some in two parts with a short pause, some
// abandoned half way by a client that leaves), and disconnect and reconnect
// at random, while the device sends frames of random sizes to random context
// sets. At the end it counts:
//   device -> clients: delivered, misrouted (a client got a frame without its
//     context bit), lost (a frame for a client's bit, sent by the device
//     between the echo of the client's hello and of its goodbye, that the
//     client did not get), duplicated (a client got a frame twice);
//   clients -> device: delivered, misrouted (the frame reached the device with
//     another context than the client's bit), lost (a complete frame a client
//     sent that never reached the device), duplicated, and frames a client
//     abandoned half way that reached the device anyway (corrupt);
//   clients dropped by the server, and the server's resident memory and open
//     descriptors over the run.
// Exit code 0 when all the fault counts are 0, frames went both ways, and the
// server's memory and descriptors stayed flat; 1 otherwise; 2 on a set-up
// failure.
#include "EmuHid.h"
#include "ZephDevice.h"
#include "zephChildProcess.h"
#include "zephClient.h"
#include "zephFrameError.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using emuhid::Bytes;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char kSuffix[] = "Soak";
constexpr int kClients = 7;
constexpr uint8_t kHello = 0x04;
constexpr uint8_t kGoodbye = 0x05;
constexpr uint8_t kClientData = 0x06;
constexpr uint8_t kDeviceData = 0x07;
// The device keeps at most this many input reports queued, so that it sends
// as fast as the server reads without building up a backlog.
constexpr size_t kDeviceQueue = 24;
// Memory growth of the server tolerated between the end of the warm-up and
// the end of the run (allocator and thread-stack caches settle in steps).
// A sanitizer build grows by its own bookkeeping and is given more.
constexpr long kRssSlackKb = 1024;

void put32(Bytes &out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get32(const uint8_t *in)
{
    return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// ---- the device ----

// Stream positions of the device's answers to hello and goodbye frames, by
// (client, session, type).
std::mutex g_echoLock;
std::map<std::tuple<int, uint32_t, uint8_t>, uint32_t> g_echoPositions;

struct DeviceFrameSent {
    uint32_t position;  // in the device's output stream
    uint8_t contexts;
};

struct ClientFrameSeen {
    int client;
    uint32_t session;
    uint32_t sequence;
    uint8_t context;
};

// The emulated device: answers hello and goodbye frames to their sender, and
// records every client frame. Every frame it sends gets a position in its
// output stream, in the order the server will read them.
class SoakDevice {
public:
    explicit SoakDevice(emuhid::Device &device) : m_device(device), m_buffer(2048)
    {
        initZephFrameParser(&m_parser, m_buffer.data(), static_cast<uint16_t>(m_buffer.size()), false);
        m_device.setOutputReportHook([this](emuhid::Device &, const Bytes &report) { onReport(report); });
        m_device.setFeatureWriteHook([this](emuhid::Device &, const Bytes &report) { onFeature(report); });
    }

    // Sends a frame; answers its position in the stream, which `note` (when
    // given) learns before the frame can reach anyone.
    uint32_t send(uint8_t context, uint8_t type, const Bytes &payload,
                  const std::function<void(uint32_t)> &note = {})
    {
        std::lock_guard<std::mutex> lock(m_streamLock);
        if (note)
            note(m_position);
        const Bytes frame = emuzeph::buildFrame(context, type, payload);
        for (size_t offset = 0; offset < frame.size(); offset += 64) {
            Bytes report(64, 0);
            std::copy(frame.begin() + static_cast<long>(offset),
                      frame.begin() + static_cast<long>(std::min(frame.size(), offset + 64)), report.begin());
            m_device.queueInputReport(std::move(report));
        }
        return m_position++;
    }

    size_t queued() const { return m_device.pendingInputReports(); }

    std::vector<ClientFrameSeen> clientFrames() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }
    struct Counts {
        int parseErrors = 0;  // broken frames
        int aborts = 0;       // all-0xFF feature reports
        int corrupt = 0;      // complete frames that no one sent whole
        int acks = 0;         // the server acknowledging multi-context frames
        int writeErrors = 0;  // error frames for frames a client that had just gone could not take
    };
    Counts counts() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_counts;
    }

private:
    void onReport(const Bytes &report)
    {
        const uint8_t *cursor = report.data();
        size_t remaining = report.size();
        while (remaining > 0) {
            int result;
            std::vector<std::tuple<uint8_t, uint8_t, Bytes>> answers;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                result = parseZephFrame(&m_parser, &cursor, &remaining);
                if (result == ZEPH_PARSE_FRAME_COMPLETE) {
                    const Bytes payload(m_parser.payload, m_parser.payload + m_parser.length);
                    if ((m_parser.type == kHello || m_parser.type == kGoodbye) && payload.size() == 5)
                        answers.emplace_back(m_parser.context, m_parser.type, payload);
                    else if (m_parser.type == kClientData && payload.size() >= 9 && payload[8] == 0)
                        m_seen.push_back({payload[0], get32(&payload[1]), get32(&payload[5]), m_parser.context});
                    else if (m_parser.type == FRAME_TYPE_ACK && testIfMultiframe(m_parser.context))
                        ++m_counts.acks;  // the server acknowledging a multi-context frame
                    else if (m_parser.type == FRAME_TYPE_ERROR && payload.size() == 1 &&
                             payload[0] == ZEPH_ERROR_WRITE_PIPE)
                        ++m_counts.writeErrors;  // a frame for a client that had just gone
                    else
                        ++m_counts.corrupt;  // an abandoned frame (marker byte 1) or anything else
                } else if (result != ZEPH_PARSE_NEED_MORE) {
                    ++m_counts.parseErrors;
                }
            }
            for (const auto &[context, type, payload] : answers) {
                send(context, type, payload, [&, type = type, &payload = payload](uint32_t position) {
                    std::lock_guard<std::mutex> lock(g_echoLock);
                    g_echoPositions[{payload[0], get32(&payload[1]), type}] = position;
                });
            }
        }
    }

    void onFeature(const Bytes &report)
    {
        if (report.empty() || !std::all_of(report.begin(), report.end(), [](uint8_t b) { return b == 0xFF; }))
            return;
        std::lock_guard<std::mutex> lock(m_lock);
        resetZephFrameParser(&m_parser);
        ++m_counts.aborts;
    }

    emuhid::Device &m_device;
    mutable std::mutex m_lock;
    std::mutex m_streamLock;
    uint32_t m_position = 0;
    ZephFrameParser m_parser{};
    std::vector<uint8_t> m_buffer;
    std::vector<ClientFrameSeen> m_seen;
    Counts m_counts;
};

// ---- the clients ----

struct Session {
    int client = 0;
    uint32_t number = 0;
    uint8_t bit = 0;
    bool complete = false;        // ended with the goodbye echo
    bool dropped = false;         // the server closed the connection
    uint32_t helloPosition = 0;
    uint32_t goodbyePosition = 0;
    std::vector<std::pair<uint32_t, uint8_t>> received;  // device frame id, its context byte
    std::vector<uint32_t> sent;   // sequence numbers of complete frames sent
};

struct Shared {
    SoakDevice *device = nullptr;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<Session> sessions;
    std::map<uint32_t, DeviceFrameSent> deviceFrames;  // by frame id
    std::atomic<long> connectFailures{0};
};

class ClientRunner {
public:
    ClientRunner(Shared &shared, int id, uint32_t seed) : m_shared(shared), m_id(id), m_random(seed) {}

    void run()
    {
        auto client = std::make_unique<ZephClient>();
        uint32_t number = 0;
        while (!m_shared.stop) {
            Session session;
            session.client = m_id;
            session.number = number++;
            if (zephClientConnect(client.get(), kSuffix, nullptr) != ZEPH_ERROR_NONE) {
                ++m_shared.connectFailures;
                std::this_thread::sleep_for(100ms);
                continue;
            }
            runSession(*client, session);
            zephClientClose(client.get());
            std::lock_guard<std::mutex> lock(m_shared.lock);
            m_shared.sessions.push_back(std::move(session));
            if (!m_shared.stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 300)));
        }
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    Bytes marker(const Session &session)
    {
        Bytes payload(5);
        payload[0] = static_cast<uint8_t>(m_id);
        put32(payload, 1, session.number);
        return payload;
    }

    // Reads what has come, up to waitMs for the first frame; with `awaited`,
    // stops at the device's answer of type awaitType to this session. False
    // when the connection ended.
    bool drain(ZephClient &client, Session &session, int waitMs, uint8_t awaitType = 0,
               bool *awaited = nullptr)
    {
        for (;;) {
            ZephReceivedFrame frame;
            const int result = zephClientReceive(&client, &frame, waitMs);
            if (result == ZEPH_ERROR_RESPONSE_TIMEOUT)
                return true;
            if (result != ZEPH_ERROR_NONE) {
                session.dropped = true;
                return false;
            }
            waitMs = 0;
            if (frame.type == kDeviceData && frame.length >= 4) {
                session.received.emplace_back(get32(frame.payload), frame.context);
            } else if (awaited != nullptr && frame.type == awaitType && frame.length == 5 && frame.payload[0] == m_id &&
                       get32(frame.payload + 1) == session.number) {
                if (awaitType == kHello)
                    session.bit = frame.context;
                *awaited = true;
                return true;
            }
        }
    }

    bool await(ZephClient &client, Session &session, uint8_t type)
    {
        const Bytes payload = marker(session);
        if (zephClientSendFrame(&client, 0, type, payload.data(), 5) != ZEPH_ERROR_NONE) {
            session.dropped = true;
            return false;
        }
        bool done = false;
        const auto deadline = Clock::now() + 20s;
        while (!done && Clock::now() < deadline) {
            if (!drain(client, session, 100, type, &done))
                return false;
        }
        return done;
    }

    Bytes dataFrame(const Session &session, uint32_t sequence, bool abandoned)
    {
        Bytes payload(9 + static_cast<size_t>(pick(0, 400)));
        payload[0] = static_cast<uint8_t>(m_id);
        put32(payload, 1, session.number);
        put32(payload, 5, sequence);
        payload[8] = abandoned ? 1 : 0;
        for (size_t i = 9; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(pick(0, 255));
        // Any context byte: the server puts the client's own bit in.
        return emuzeph::buildFrame(static_cast<uint8_t>(pick(0, 255)), kClientData, payload);
    }

    void runSession(ZephClient &client, Session &session)
    {
        if (!await(client, session, kHello))
            return;
        session.helloPosition = echoPosition(session, kHello);
        const auto end = Clock::now() + std::chrono::milliseconds(pick(200, 3000));
        const bool abrupt = pick(0, 9) == 0;
        uint32_t sequence = 0;
        while (Clock::now() < end && !m_shared.stop) {
            const Bytes frame = dataFrame(session, sequence, false);
            const bool inParts = pick(0, 19) == 0;
            const size_t first = inParts ? frame.size() / 2 : frame.size();
            if (zephClientSendRaw(&client, frame.data(), first) != ZEPH_ERROR_NONE) {
                session.dropped = true;
                return;
            }
            if (inParts) {
                // A pause well inside the frame bound.
                std::this_thread::sleep_for(std::chrono::milliseconds(pick(10, 400)));
                if (zephClientSendRaw(&client, frame.data() + first, frame.size() - first) != ZEPH_ERROR_NONE) {
                    session.dropped = true;
                    return;
                }
            }
            session.sent.push_back(sequence++);
            if (!drain(client, session, pick(10, 100)))
                return;
        }
        if (abrupt) {
            const Bytes frame = dataFrame(session, sequence, true);
            zephClientSendRaw(&client, frame.data(), frame.size() / 2);
            return;
        }
        session.complete = await(client, session, kGoodbye);
        if (session.complete)
            session.goodbyePosition = echoPosition(session, kGoodbye);
    }

    // Stream position of the device's answer to this session's hello or goodbye.
    uint32_t echoPosition(const Session &session, uint8_t type)
    {
        std::lock_guard<std::mutex> lock(g_echoLock);
        return g_echoPositions[{m_id, session.number, type}];
    }

    Shared &m_shared;
    int m_id;
    std::mt19937 m_random;
};

// ---- the server process ----

pid_t spawnServer(const std::string &resource, const std::string &logDir)
{
    return spawnWithOutput({ZEPH_FRAME_SERVER_PATH, resource, kSuffix, "NULL", "/dev/null"},
                           logDir + "/server.out");
}

long rssKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

int openFds(pid_t pid)
{
    DIR *dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (dir == nullptr)
        return -1;
    int count = 0;
    while (dirent *entry = readdir(dir))
        count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(dir);
    return count;
}

}  // namespace

int main(int argc, char **argv)
{
    int seconds = 20;
    uint32_t seed = static_cast<uint32_t>(std::random_device{}());
    bool quiet = false;
    long rssSlackKb = kRssSlackKb;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--rss-slack-kb") == 0 && i + 1 < argc)
            rssSlackKb = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
        else {
            std::fprintf(stderr, "usage: zeph_soak [--seconds N] [--seed S] [--rss-slack-kb K] [--quiet]\n");
            return 2;
        }
    }
    if (!emuhid::Testbed::underPreload()) {
        std::fprintf(stderr, "zeph_soak: run it under umockdev-wrapper\n");
        return 2;
    }
    const std::string runtimeDir = enterPrivateRuntimeDir("/tmp/zephsoak-XXXXXX");
    if (runtimeDir.empty())
        return 2;
    std::printf("soak: %d s, seed %u\n", seconds, seed);
    std::fflush(stdout);

    int exitCode = 1;
    {
        emuhid::Testbed testbed;
        emuhid::Device &device = testbed.addDevice(emuzeph::deviceConfig(64, 64, kClients, "SOAK0001"));
        SoakDevice soakDevice(device);
        Shared shared;
        shared.device = &soakDevice;

        const pid_t server = spawnServer(device.resource(), runtimeDir);
        if (server <= 0)
            return 2;
        // The server listens once its socket is there.
        const std::string socketPath = runtimeDir + "/zephPipe" + kSuffix;
        const auto startDeadline = Clock::now() + 20s;
        while (access(socketPath.c_str(), F_OK) != 0 && Clock::now() < startDeadline)
            std::this_thread::sleep_for(20ms);

        std::vector<std::thread> clients;
        std::vector<std::unique_ptr<ClientRunner>> runners;
        for (int c = 0; c < kClients; ++c) {
            runners.push_back(std::make_unique<ClientRunner>(shared, c, seed + 1 + static_cast<uint32_t>(c)));
            clients.emplace_back([&runner = *runners.back()] { runner.run(); });
        }

        // The device's own frames, to random context sets.
        std::mt19937 random(seed);
        std::thread generator([&] {
            uint32_t id = 0;
            while (!shared.stop) {
                if (soakDevice.queued() >= kDeviceQueue) {
                    std::this_thread::sleep_for(1ms);
                    continue;
                }
                uint8_t contexts = static_cast<uint8_t>(std::uniform_int_distribution<int>(1, 0x7F)(random));
                if (std::uniform_int_distribution<int>(0, 15)(random) == 0)
                    contexts = ZEPH_CONTEXT_ALL;
                Bytes payload(4 + static_cast<size_t>(std::uniform_int_distribution<int>(0, 480)(random)));
                put32(payload, 0, id);
                const uint32_t position = soakDevice.send(contexts, kDeviceData, payload);
                {
                    std::lock_guard<std::mutex> lock(shared.lock);
                    shared.deviceFrames[id] = {position, contexts};
                }
                ++id;
            }
        });

        // Server memory and descriptors, once a second.
        std::vector<long> rss;
        std::vector<int> fds;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            std::this_thread::sleep_for(1s);
            rss.push_back(rssKb(server));
            fds.push_back(openFds(server));
            if (!quiet) {
                std::lock_guard<std::mutex> lock(shared.lock);
                std::printf("soak: t=%zus sessions=%zu device frames=%zu rss=%ld kB fds=%d\n", rss.size(),
                            shared.sessions.size(), shared.deviceFrames.size(), rss.back(), fds.back());
                std::fflush(stdout);
            }
        }
        shared.stop = true;
        generator.join();
        for (std::thread &client : clients)
            client.join();
        const int serverExit = waitExit(server, 30s);
        if (serverExit == -1) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }

        // ---- accounting ----
        long deviceDelivered = 0, deviceMisrouted = 0, deviceLost = 0, deviceDuplicated = 0;
        long clientDelivered = 0, clientMisrouted = 0, clientLost = 0, clientDuplicated = 0;
        long dropped = 0, complete = 0;
        const std::vector<ClientFrameSeen> seen = soakDevice.clientFrames();
        const SoakDevice::Counts deviceCounts = soakDevice.counts();
        std::map<std::pair<int, uint32_t>, std::vector<const ClientFrameSeen *>> seenBySession;
        for (const ClientFrameSeen &frame : seen)
            seenBySession[{frame.client, frame.session}].push_back(&frame);
        for (const Session &session : shared.sessions) {
            dropped += session.dropped ? 1 : 0;
            complete += session.complete ? 1 : 0;
            std::set<uint32_t> got;
            for (const auto &received : session.received) {
                const auto it = shared.deviceFrames.find(received.first);
                const bool forMe = session.bit != 0 && it != shared.deviceFrames.end() &&
                                   (it->second.contexts & session.bit) != 0 &&
                                   received.second == it->second.contexts;
                if (session.bit != 0 && !forMe)
                    ++deviceMisrouted;
                else
                    ++deviceDelivered;
                if (!got.insert(received.first).second)
                    ++deviceDuplicated;
            }
            if (session.complete) {
                for (const auto &entry : shared.deviceFrames) {
                    const DeviceFrameSent &sent = entry.second;
                    if ((sent.contexts & session.bit) != 0 && sent.position > session.helloPosition &&
                        sent.position < session.goodbyePosition && got.count(entry.first) == 0)
                        ++deviceLost;
                }
            }
            // Client frames: every complete one sent reaches the device once,
            // with the client's bit.
            std::map<uint32_t, int> arrived;
            for (const ClientFrameSeen *frame : seenBySession[{session.client, session.number}]) {
                ++arrived[frame->sequence];
                if (frame->context != session.bit)
                    ++clientMisrouted;
                else
                    ++clientDelivered;
            }
            for (const auto &entry : arrived)
                clientDuplicated += entry.second - 1;
            if (!session.dropped) {
                for (uint32_t sequence : session.sent)
                    clientLost += arrived.count(sequence) == 0 ? 1 : 0;
            }
        }
        const size_t warm = rss.size() / 4;
        const long rssGrowth = rss.empty() ? 0 : rss.back() - rss[warm];
        int fdsFirst = 0, fdsSecond = 0;
        for (size_t i = 0; i < fds.size(); ++i)
            (i < fds.size() / 2 ? fdsFirst : fdsSecond) = std::max(i < fds.size() / 2 ? fdsFirst : fdsSecond, fds[i]);
        const bool rssFlat = rss.size() >= 4 && rssGrowth <= rssSlackKb;
        const bool fdsFlat = fds.size() >= 4 && fdsSecond <= fdsFirst;

        std::printf("soak: sessions %zu (%ld ended with goodbye, %ld dropped by the server), "
                    "connect failures %ld\n",
                    shared.sessions.size(), complete, dropped, shared.connectFailures.load());
        std::printf("soak: device -> clients: %zu frames sent, %ld delivered, %ld misrouted, %ld lost, "
                    "%ld duplicated\n",
                    shared.deviceFrames.size(), deviceDelivered, deviceMisrouted, deviceLost, deviceDuplicated);
        std::printf("soak: clients -> device: %ld delivered, %ld misrouted, %ld lost, %ld duplicated, "
                    "%d abandoned frames aborted, %d corrupt, %d parse errors; %d acknowledgements, %d frames "
                    "for clients just gone reported\n",
                    clientDelivered, clientMisrouted, clientLost, clientDuplicated, deviceCounts.aborts,
                    deviceCounts.corrupt, deviceCounts.parseErrors, deviceCounts.acks,
                    deviceCounts.writeErrors);
        std::printf("soak: server rss %ld kB after warm-up, %ld kB at the end (growth %ld kB, allowed %ld); "
                    "open fds max %d first half, %d second half; server exit code %d\n",
                    rss.empty() ? -1 : rss[warm], rss.empty() ? -1 : rss.back(), rssGrowth, rssSlackKb,
                    fdsFirst, fdsSecond, serverExit);
        const bool clean = deviceMisrouted == 0 && deviceLost == 0 && deviceDuplicated == 0 &&
                           clientMisrouted == 0 && clientLost == 0 && clientDuplicated == 0 && dropped == 0 &&
                           deviceCounts.corrupt == 0 && deviceCounts.parseErrors == 0;
        const bool busy = deviceDelivered > 0 && clientDelivered > 0 && complete > kClients;
        exitCode = clean && busy && rssFlat && fdsFlat && serverExit == 1 ? 0 : 1;
        std::printf("soak: %s\n", exitCode == 0 ? "PASS" : "FAIL");
    }
    std::system(("rm -rf '" + runtimeDir + "'").c_str());
    return exitCode;
}
