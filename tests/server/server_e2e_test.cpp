// The zephFrameServer program end to end. The test process holds an emulated
// frame-server device (umockdev testbed) and runs under umockdev-wrapper; the
// server runs as its child and inherits the preload, so its libusb reaches
// the device. Clients are the client API in the test process and real
// zephclient processes. Each test has its own private XDG_RUNTIME_DIR.
#include "EmuHid.h"
#include "ZephDevice.h"
#include "crc.h"
#include "zephChildProcess.h"
#include "zephClient.h"
#include "zephFrameError.h"
#include "zephFrameServer.h"
#include "zephTestRuntimeDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using emuhid::Bytes;
using emuhid::Failure;
using emuhid::Testbed;
using emuzeph::buildFrame;
using emuzeph::ZephDevice;
using namespace std::chrono_literals;

// Server and clients must be given the same suffix to meet. It also ends the names seen in the
// runtime directory, SemT and zephPipeT.
const char kSuffix[] = "T";
// Generous: the server may run under ThreadSanitizer.
constexpr auto kStartTimeout = 20s;
// finish() sends no signal, so this has to cover the server's wait for a further client as well as
// its shutdown.
constexpr auto kExitTimeout = 20s;
constexpr int kAnswerMs = 5000;
// How long "nothing arrives" is watched.
constexpr int kQuietMs = 300;

// A file that does not exist reads as an empty string. waitForLog() depends on this, because it
// starts polling before the server has created its log.
std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final newline adds no empty entry: "a\nb" and "a\nb\n" both give two lines.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// A directory that cannot be opened gives an empty list. The entries come in readdir order, which
// is not sorted, so compare whole lists only when at most one entry is expected.
std::vector<std::string> directoryEntries(const std::string &path)
{
    std::vector<std::string> out;
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr)
        return out;
    while (dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            out.push_back(name);
    }
    closedir(dir);
    return out;
}

// Holds its own copy of a received frame, so it stays valid after the next receive on the same
// client. Unless result is ZEPH_ERROR_NONE, the other members keep their empty defaults.
struct Received {
    int result = -1;
    Bytes bytes;
    uint8_t context = 0;
    uint8_t type = 0;
    Bytes payload;
};

// Makes no expectation itself. Tests read the result to tell silence (ZEPH_ERROR_RESPONSE_TIMEOUT)
// from a connection the server has ended (ZEPH_ERROR_PIPE_BROKEN).
Received receive(ZephClient &client, int timeoutMs)
{
    Received out;
    ZephReceivedFrame frame;
    out.result = zephClientReceive(&client, &frame, timeoutMs);
    if (out.result == ZEPH_ERROR_NONE) {
        out.bytes.assign(frame.bytes, frame.bytes + frame.size);
        out.context = frame.context;
        out.type = frame.type;
        out.payload.assign(frame.payload, frame.payload + frame.length);
    }
    return out;
}

// The one payload byte is the error code. Comparing whole frames with this covers the context,
// type and both checksums in one step.
Bytes errorFrame(uint8_t context, uint8_t code)
{
    return buildFrame(context, FRAME_TYPE_ERROR, {code});
}

// True when `wanted` appear in `haystack` in this order (others between).
bool inOrder(const std::vector<std::string> &haystack, const std::vector<std::string> &wanted)
{
    // One greedy pass: next moves on when a line equals the entry it stands on. For wanted A, B in
    // the lines B, A, C, B it goes 0, 1, 1, 2 and the answer is true. Lines must match in full,
    // and an entry wanted twice needs two lines.
    size_t next = 0;
    for (const std::string &line : haystack) {
        if (next < wanted.size() && line == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

// Fixture that owns the emulated device, the server process and the clients of one test. The usual
// order is addDevice(), startServer(), connect() for each client and finish(). A test that has
// seen the server exit sets server back to -1, so that TearDown() does not signal a process ID
// that is no longer its child.
class ServerE2E : public PrivateRuntimeDir {
protected:
    void SetUp() override
    {
        PrivateRuntimeDir::SetUp();
        // The server inherits the preload from this process. Without it, the server's libusb would
        // not reach the emulated device.
        ASSERT_TRUE(Testbed::underPreload()) << "run the server tests under umockdev-wrapper";
        // mkdtemp writes the chosen name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/zephout-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        outDir = pattern;
        serverLog = outDir + "/server.log";
        frameLog = outDir + "/frames.log";
        serverOut = outDir + "/server.out";
        serverErr = outDir + "/server.err";
        testbed = std::make_unique<Testbed>();
    }

    void TearDown() override
    {
        for (auto &client : clients)
            zephClientClose(client.get());
        clients.clear();
        // A test that stopped early may leave its server running. It is killed and then reaped, so
        // that no child outlives its test and the error output is complete before it is read
        // below.
        if (server > 0 && waitExit(server, 0ms) == -1) {
            kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
        }
        testbed.reset();
        zeph.reset();
        otherZephs.clear();
        // A server built with a sanitizer reports on its error output, also when the
        // test ended it by force.
        const std::string serverErrors = readFile(serverErr);
        // The reports have to be read before the directory is removed. EXPECT rather than ASSERT
        // lets the clean-up go on after a finding.
        for (const char *report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                   "WARNING: ThreadSanitizer"})
            EXPECT_EQ(serverErrors.find(report), std::string::npos) << serverErrors;
        std::system(("rm -rf '" + outDir + "'").c_str());
        PrivateRuntimeDir::TearDown();
    }

    // The contexts come first here but last in deviceConfig(), so that addDevice(2) means two
    // client slots with the usual 64-byte reports.
    void addDevice(uint8_t contexts = 7, uint8_t inputSize = 64, uint8_t outputSize = 64)
    {
        addDevice(emuzeph::deviceConfig(inputSize, outputSize, contexts));
    }

    // The testbed owns the device; the fixture keeps only a pointer. Echo is switched on because
    // roundTrip() and most tests wait for the device to send a client's frame back.
    void addDevice(const emuhid::DeviceConfig &config)
    {
        device = &testbed->addDevice(config);
        zeph = std::make_unique<ZephDevice>(*device);
        zeph->setEcho(true);
    }

    // Program path first, then the four arguments the server expects. Tests replace entries by
    // index: 1 is the device, 3 the frame log and 4 the server log, so a change of order must be
    // followed there.
    std::vector<std::string> serverArgs() const
    {
        return {ZEPH_FRAME_SERVER_PATH, device->resource(), kSuffix, frameLog, serverLog};
    }

    // Starts the server; with `listening`, waits until it listens.
    void startServer(bool listening = true)
    {
        // With `listening` false this returns as soon as the process exists, and the server may
        // not have opened its device yet.
        server = spawnWithOutput(serverArgs(), serverOut, serverErr);
        ASSERT_GT(server, 0);
        if (listening) {
            ASSERT_TRUE(waitForLog("Start to listen")) << readFile(serverLog);
        }
    }

    // Searches the whole log on each poll, so a line written earlier counts too. Before a second
    // server is awaited on the same file, the old log has to be removed.
    bool waitForLog(const std::string &text, std::chrono::milliseconds timeout = kStartTimeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (readFile(serverLog).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Connects a client and makes one round trip through the device's echo,
    // which also tells the context bit the server gave it.
    ZephClient &connect(uint8_t expectedContext)
    {
        // Each client is allocated on its own, so the references handed to the tests stay valid
        // when the vector grows.
        clients.push_back(std::make_unique<ZephClient>());
        ZephClient &client = *clients.back();
        EXPECT_EQ(zephClientConnect(&client, kSuffix, nullptr), ZEPH_ERROR_NONE);
        // The finished round trip proves that the server has given this client its slot. That
        // makes the slots of successive calls predictable: 0x01, 0x02, then 0x04.
        roundTrip(client, expectedContext);
        return client;
    }

    // The client sends context 0 and the server puts in the client's own bit, which the echo
    // brings back. The expected context is also the last payload byte, so an echo delivered to the
    // wrong client shows up in the payload too.
    void roundTrip(ZephClient &client, uint8_t expectedContext)
    {
        const Bytes payload = {0x61, 0x62, expectedContext};
        ASSERT_EQ(zephClientSendFrame(&client, 0, 0x04, payload.data(), 3), ZEPH_ERROR_NONE);
        const Received echo = receive(client, kAnswerMs);
        ASSERT_EQ(echo.result, ZEPH_ERROR_NONE);
        EXPECT_EQ(echo.context, expectedContext);
        EXPECT_EQ(echo.payload, payload);
    }

    // The client stays in `clients` and is closed again by finish() and TearDown(), so the tests
    // rely on zephClientClose accepting repeated calls.
    void closeClient(ZephClient &client)
    {
        zephClientClose(&client);
    }

    // Sends the first 80 bytes of a frame with a 100-byte payload (bytes
    // counting up from `first`) and waits until its first report has reached
    // the device. Answers the whole frame; the payload goes to `payload`.
    Bytes sendHalfAFrame(ZephClient &client, uint8_t first, Bytes &payload)
    {
        // Counted before sending, so that the wait below is for a new report and not for one left
        // from an earlier round trip.
        const size_t reports = device->outputReports().size();
        payload.resize(100);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<uint8_t>(first + i);
        const Bytes whole = buildFrame(0x00, 0x04, payload);
        // The whole frame has 111 bytes: 7 of header, 100 of payload and 4 of CRC. The first 80
        // fill one 64-byte report, which the server passes on, while 31 bytes are still owed and
        // the output stays taken.
        EXPECT_EQ(zephClientSendRaw(&client, whole.data(), 80), ZEPH_ERROR_NONE);
        EXPECT_TRUE(device->waitForOutputReports(reports + 1, std::chrono::milliseconds(kAnswerMs)));
        return whole;
    }

    // Closes every client and waits for the server's own end.
    int finish()
    {
        // No client is left after this, so the server runs into its connect timeout and shuts down
        // by itself. The tests expect exit code 1 on that path.
        for (auto &client : clients)
            zephClientClose(client.get());
        const int code = waitExit(server, kExitTimeout);
        // The child has been waited for, so TearDown() must not touch this process ID again.
        server = -1;
        return code;
    }

    // Device frames received after the first `from`.
    std::vector<emuzeph::Frame> deviceFramesFrom(size_t from) const
    {
        // Works on one snapshot of the frames, so the size and the iterators belong together while
        // the device goes on receiving. With five frames and from = 3 the last two are returned;
        // from = 5 gives an empty list.
        const std::vector<emuzeph::Frame> all = zeph->frames();
        return from < all.size() ? std::vector<emuzeph::Frame>(all.begin() + static_cast<long>(from), all.end())
                                 : std::vector<emuzeph::Frame>{};
    }

    std::vector<std::string> logMessages() const
    {
        // Drops the time stamp and keeps the number and text, so lines can be compared exactly:
        // "[t:12]Context<255>: HID reader terminated" becomes "255 HID reader terminated".
        std::vector<std::string> out;
        const std::regex prefix(R"(^\[t:\d+\]Context<(\d+)>: (.*)$)");
        for (const std::string &line : lines(readFile(serverLog))) {
            std::smatch match;
            // A line of another shape fails the test but is kept whole by the line below, because
            // a failed match leaves `match` empty. Any stray output in the server log is noticed
            // this way.
            EXPECT_TRUE(std::regex_match(line, match, prefix)) << line;
            out.push_back(match.size() == 3 ? match[1].str() + " " + match[2].str() : line);
        }
        return out;
    }

    std::string outDir;
    std::string serverLog;
    std::string frameLog;
    std::string serverOut;
    std::string serverErr; // its error output, where a sanitizer reports
    std::unique_ptr<Testbed> testbed;
    // Points into the testbed and is null until addDevice() has run, so serverArgs() must not be
    // called before.
    emuhid::Device *device = nullptr;
    std::unique_ptr<ZephDevice> zeph;
    std::vector<std::unique_ptr<ZephDevice>> otherZephs;  // devices beside `device`
    // -1 means there is no child to end or to wait for.
    pid_t server = -1;
    std::vector<std::unique_ptr<ZephClient>> clients;
};

// ---- command line and start-up ----

class ServerArguments : public ServerE2E, public ::testing::WithParamInterface<int> {};

// The parameter counts the arguments after the program name.
TEST_P(ServerArguments, WrongCountEndsAtOnceWithCodeZeroAndNoSocket)
{
    addDevice();
    std::vector<std::string> args = serverArgs();
    // The added 1 is the program itself. Counts 0 and 3 cut the list of five entries to one and
    // four, and 5 pads it with "extra" to six.
    args.resize(static_cast<size_t>(GetParam()) + 1, "extra");
    server = spawnWithOutput(args, serverOut, serverErr);
    ASSERT_GT(server, 0);
    EXPECT_EQ(waitExit(server, kExitTimeout), 0);
    server = -1;
    // Not even the lock file SemT may appear, unlike in the start failures further down, where the
    // server gets past its argument check.
    EXPECT_TRUE(directoryEntries(dir()).empty());
    EXPECT_EQ(readFile(serverOut), "");
    EXPECT_FALSE(device->claimed());
    EXPECT_EQ(device->featureReads(), 0);
}

// Four is the accepted count, so these are none at all, one too few and one too many.
INSTANTIATE_TEST_SUITE_P(Counts, ServerArguments, ::testing::Values(0, 3, 5));

// One way to make the start fail. `change` edits the configuration before the device is created;
// it is a plain function pointer, so the lambdas in the table cannot capture anything.
struct StartFailure {
    const char *name;
    void (*change)(emuhid::DeviceConfig &);
    std::vector<std::string> log;  // lines expected in this order
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const StartFailure &c, std::ostream *out)
{
    *out << c.name;
}

class ServerStartFailure : public ServerE2E, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(ServerStartFailure, EndsWithTheErrorTextAndNoSocket)
{
    emuhid::DeviceConfig config = emuzeph::deviceConfig(64, 64, 3);
    GetParam().change(config);
    addDevice(config);
    std::vector<std::string> args = serverArgs();
    // device->resource() would follow a changed serial, and the server would then find the device
    // in the OtherSerial case.
    args[1] = "4617_23041_ZEPH0001";  // the cases may change the device's serial
    server = spawnWithOutput(args, serverOut, serverErr);
    ASSERT_GT(server, 0);
    // A failed start ends with 1, while a wrong argument count ends with 0.
    EXPECT_EQ(waitExit(server, kExitTimeout), 1);
    server = -1;
    // The expected log is put together from the common first line, the lines of the case and the
    // common end, in that order.
    std::vector<std::string> expected = {"0 Try to open server for 4617_23041_ZEPH0001"};
    expected.insert(expected.end(), GetParam().log.begin(), GetParam().log.end());
    expected.insert(expected.end(), {"255 Wait for HID reader to terminate", "0 Server will terminate now"});
    EXPECT_TRUE(inOrder(logMessages(), expected)) << readFile(serverLog);
    EXPECT_FALSE(device->claimed());
    EXPECT_EQ(directoryEntries(dir()), std::vector<std::string>{"SemT"});  // no socket
}

// Each entry spoils one thing in a working configuration. The exclusive-or in FeatureCrcWrong
// changes the byte whatever it held, so the report no longer agrees with its checksum.
const StartFailure kStartFailures[] = {
    {"NoContexts", [](emuhid::DeviceConfig &c) { c.featureReport = emuzeph::featureReportFor(1, 0); },
     {"0 HID device report sizes IN/OUT/FEATURE [Bytes](64,64,3)",
      "0 HID device announces no client contexts", "0 Invalid HID feature report"}},
    {"FeatureCrcWrong", [](emuhid::DeviceConfig &c) { c.featureReport[2] ^= 0x10; },
     {"0 Invalid HID feature report"}},
    {"OtherSerial", [](emuhid::DeviceConfig &c) { c.serial = "ZEPH0002"; }, {"0 Open HID device error"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerStartFailure, ::testing::ValuesIn(kStartFailures),
                         [](const ::testing::TestParamInfo<StartFailure> &info) {
                             // The name becomes part of the test name, so it must be unique in the
                             // table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(ServerE2E, NoClientWithinTwoSecondsEndsTheServer)
{
    addDevice();
    startServer();
    EXPECT_EQ(waitExit(server, kExitTimeout), 1);
    server = -1;
    const std::vector<std::string> log = logMessages();
    EXPECT_TRUE(inOrder(log, {"0 Start to listen", "0 Connect OS pipe timeout error",
                              "255 Wait for HID reader to terminate", "255 HID reader terminated",
                              "255 Wait for context handler to terminate",
                              "255 Context handler terminated", "0 Server will terminate now"}))
        << readFile(serverLog);
    // The server goes back to listening after it has accepted a client, so a single line shows
    // that nobody was accepted.
    EXPECT_EQ(std::count(log.begin(), log.end(), "0 Start to listen"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "255 HID reader thread exit"), 1);
    EXPECT_EQ(directoryEntries(dir()), std::vector<std::string>{"SemT"});  // the socket is gone
    EXPECT_FALSE(device->claimed());
}

// The second server has to give up at the lock, before it opens logs or the device, and must not
// disturb the first one.
TEST_F(ServerE2E, SecondServerWithTheSameSuffixEndsWhileTheFirstServesOn)
{
    addDevice();
    startServer();
    ZephClient &first = connect(0x01);

    const std::string secondOut = outDir + "/second.out";
    std::vector<std::string> args = serverArgs();
    // With logs of its own, the second server cannot write into the files of the first, and the
    // missing file below shows how far it got.
    args[3] = outDir + "/second-frames.log";
    args[4] = outDir + "/second-server.log";
    const pid_t second = spawnWithOutput(args, secondOut);
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitExit(second, kExitTimeout), 1);
    const std::string printed = readFile(secondOut);
    // rfind with position 0 looks only at the start of the text, so this is a "begins with" test.
    EXPECT_EQ(printed.rfind("Sem signaled\n", 0), 0u) << printed;
    EXPECT_EQ(printed.find("Try to open server"), std::string::npos);
    EXPECT_EQ(access(args[4].c_str(), F_OK), -1);  // it never got as far as its logs
    // The one read belongs to the first server's start.
    EXPECT_EQ(device->featureReads(), 1);           // nor to the device

    // The first server serves on: a zephclient process gets the next slot.
    const std::string clientOut = outDir + "/client.out";
    // The last argument reads as context 0, type 4 and the payload in hex. The server replaces the
    // context with 0x02, because the first client still holds 0x01.
    const pid_t tool = spawnWithOutput({ZEPHCLIENT_PATH, "-t", "1500", kSuffix, "0,4,616263"}, clientOut);
    ASSERT_GT(tool, 0);
    EXPECT_EQ(waitExit(tool, kExitTimeout), 0);
    // The header checksum covers the first five bytes. It is worked out here with crc8 and not
    // written as a constant, and the line then follows the wire order: header, end byte F1,
    // payload.
    const std::string expectedLine =
        "F0 03 00 02 04 " + [] {
            char text[8];
            const uint8_t header[5] = {0xF0, 3, 0, 2, 4};
            std::snprintf(text, sizeof text, "%02X", crc8(header, 0, 5));
            return std::string(text);
        }() + " F1 61 62 63";
    EXPECT_EQ(readFile(clientOut).rfind(expectedLine, 0), 0u) << readFile(clientOut);
    EXPECT_NE(readFile(clientOut).find("context=0x02 type=4 length=3"), std::string::npos);
    roundTrip(first, 0x01);
    EXPECT_EQ(finish(), 1);
}

// ---- frames between clients and the device ----

TEST_F(ServerE2E, SessionWritesTheServerLogAndTheFrameLog)
{
    addDevice();
    startServer();
    connect(0x01);
    EXPECT_EQ(finish(), 1);

    const std::string resource = device->resource();
    const std::vector<std::string> log = logMessages();
    // "Start to listen" is wanted twice: once at the start and once after the client was accepted,
    // when the server waits for the next one.
    EXPECT_TRUE(inOrder(log, {"0 Try to open server for " + resource,
                              "0 HID device report sizes IN/OUT/FEATURE [Bytes](64,64,3)",
                              "0 Start to listen", "0 Create new context for listener",
                              "0 Start to listen", "0 Connect OS pipe timeout error",
                              "255 Wait for HID reader to terminate", "255 HID reader terminated",
                              "255 Wait for context handler to terminate",
                              "255 Context handler terminated", "0 Server will terminate now"}))
        << readFile(serverLog);
    // Checked apart from the list above, because the lines of a client's context may fall anywhere
    // between those of the server.
    EXPECT_TRUE(inOrder(log, {"1 Start to serve context", "1 HID zeph frame written. Type: 4 Length: 3",
                              "1 Client disconnected", "1 Released context"}))
        << readFile(serverLog);
    EXPECT_TRUE(inOrder(log, {"255 HID received zeph frame. Context: 1 Type: 4 Length: 3"}));

    // One frame each way: the client's frame as sent to the device (context
    // bit and header CRC rewritten) and the device's echo.
    const uint8_t header[5] = {0xF0, 3, 0, 1, 4};
    char crc[8];
    std::snprintf(crc, sizeof crc, "0x%02x", crc8(header, 0, 5));
    const std::vector<std::string> frames = lines(readFile(frameLog));
    ASSERT_EQ(frames.size(), 2u) << readFile(frameLog);
    // The third payload byte, 0x01, is the context that roundTrip() appends. The CRC32 is matched
    // only by its form, four bytes in hex, while the header checksum must have the exact value.
    const std::string body = std::string(" le:3 o/t:0x04 c:0x01 s:") + crc +
                             R"(>>0x61, 0x62, 0x01, \| CRC32: 0x[0-9a-f]{2}, 0x[0-9a-f]{2}, 0x[0-9a-f]{2}, 0x[0-9a-f]{2}\|)";
    EXPECT_TRUE(std::regex_match(frames[0], std::regex(R"(^\{t:\d+\}<<OUT D)" + body + "$"))) << frames[0];
    EXPECT_TRUE(std::regex_match(frames[1], std::regex(R"(^\{t:\d+\}<< IN D)" + body + "$"))) << frames[1];
}

TEST_F(ServerE2E, MultiContextFrameReachesItsClientsAndIsAcknowledged)
{
    addDevice();
    startServer();
    ZephClient &slot0 = connect(0x01);
    ZephClient &slot1 = connect(0x02);
    ZephClient &slot2 = connect(0x04);
    // The round trips in connect() have already left frames at the device, so later counts start
    // from here.
    const size_t before = zeph->frames().size();

    // 0x05 is 0x01 | 0x04, so the frame is meant for the first and third client and not for the
    // second.
    const Bytes multi = buildFrame(0x05, 0x07, {0xAA, 0xBB});
    zeph->sendBytes(multi);
    for (ZephClient *client : {&slot0, &slot2}) {
        const Received got = receive(*client, kAnswerMs);
        ASSERT_EQ(got.result, ZEPH_ERROR_NONE);
        EXPECT_EQ(got.bytes, multi);  // exactly as the device sent it
    }
    EXPECT_EQ(receive(slot1, kQuietMs).result, ZEPH_ERROR_RESPONSE_TIMEOUT);
    ASSERT_TRUE(zeph->waitForFrames(before + 1, std::chrono::milliseconds(kAnswerMs)));
    std::vector<emuzeph::Frame> answers = deviceFramesFrom(before);
    ASSERT_EQ(answers.size(), 1u);
    // With several receivers the server answers for all of them in a single ACK that carries the
    // full context mask.
    EXPECT_EQ(answers[0].bytes, buildFrame(0x05, FRAME_TYPE_ACK));

    // A single-context frame is left for its client to acknowledge.
    const Bytes single = buildFrame(0x01, 0x07, {0xCC});
    zeph->sendBytes(single);
    const Received got = receive(slot0, kAnswerMs);
    ASSERT_EQ(got.result, ZEPH_ERROR_NONE);
    EXPECT_EQ(got.bytes, single);
    EXPECT_EQ(receive(slot2, kQuietMs).result, ZEPH_ERROR_RESPONSE_TIMEOUT);
    // Still the one ACK from before. The quiet wait above has given the server time to send a
    // second one if it were going to.
    EXPECT_EQ(deviceFramesFrom(before).size(), 1u);

    EXPECT_EQ(finish(), 1);
    const std::vector<std::string> log = logMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(), "255 Ack the frame already!"), 1);
    const std::string frames = readFile(frameLog);
    // Frames for several contexts are marked M in the frame log, where the session test has D for
    // a single context.
    EXPECT_TRUE(std::regex_search(frames, std::regex(R"(\{t:\d+\} <OUT M  ACK c:0x05>)"))) << frames;
    EXPECT_TRUE(std::regex_search(frames, std::regex(R"(\{t:\d+\}<< IN M le:2 o/t:0x07 c:0x05 )")));
}

TEST_F(ServerE2E, BadDeviceFramesAreAnsweredWithErrorFrames)
{
    addDevice();
    startServer();
    ZephClient &client = connect(0x01);
    const size_t before = zeph->frames().size();

    // Three faults in a row: the end byte, the header checksum, the payload checksum. The answers
    // are compared by position, so they must come back in the same order.
    zeph->sendBytes(emuzeph::withBadEndByte(buildFrame(0x01, 0x04)));
    zeph->sendBytes(emuzeph::withBadHeaderCrc(buildFrame(0x01, 0x04)));
    zeph->sendBytes(emuzeph::withBadPayloadCrc(buildFrame(0x01, 0x04, {1, 2, 3})));
    ASSERT_TRUE(zeph->waitForFrames(before + 3, std::chrono::milliseconds(kAnswerMs)));
    const std::vector<emuzeph::Frame> answers = deviceFramesFrom(before);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].bytes, errorFrame(0x00, ZEPH_ERROR_HEADER_FORMAT));
    EXPECT_EQ(answers[1].bytes, errorFrame(0x00, ZEPH_ERROR_HEADER_CRC));
    // Here the header was intact, so the error names the frame's own context 0x01. The two header
    // faults above are answered with context 0x00.
    EXPECT_EQ(answers[2].bytes, errorFrame(0x01, ZEPH_ERROR_PAYLOAD_CRC));
    EXPECT_EQ(receive(client, kQuietMs).result, ZEPH_ERROR_RESPONSE_TIMEOUT);  // nothing forwarded

    roundTrip(client, 0x01);  // the stream goes on
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(inOrder(logMessages(), {"255 ZephFrame header invalid", "255 HID header CRC error",
                                        "255 HID payload CRC error"}))
        << readFile(serverLog);
}

TEST_F(ServerE2E, BrokenClientHeaderAndFailingHidWriteAnswerTheClient)
{
    addDevice();
    startServer();
    ZephClient &client = connect(0x01);

    Bytes broken = buildFrame(0x00, 0x04, {1, 2, 3});
    // Cuts the frame down to its 7-byte header and spoils the last byte, the end byte. No payload
    // follows, so nothing is left in the stream to disturb the next frame.
    broken.resize(7);
    broken[6] = 0x00;
    ASSERT_EQ(zephClientSendRaw(&client, broken.data(), broken.size()), ZEPH_ERROR_NONE);
    Received got = receive(client, kAnswerMs);
    ASSERT_EQ(got.result, ZEPH_ERROR_NONE);
    EXPECT_EQ(got.bytes, errorFrame(0x01, ZEPH_ERROR_HEADER_FORMAT));
    // The abort count runs on through the test: 1 after the broken header, 2 after the failed
    // write below.
    EXPECT_EQ(zeph->aborts(), 1);

    // The failure has to be set up before the send, because the server writes the report as soon
    // as the frame arrives.
    device->failOutputReports(3, Failure::Stall);
    const Bytes payload = {4, 5, 6};
    ASSERT_EQ(zephClientSendFrame(&client, 0, 0x04, payload.data(), 3), ZEPH_ERROR_NONE);
    got = receive(client, kAnswerMs);
    ASSERT_EQ(got.result, ZEPH_ERROR_NONE);
    EXPECT_EQ(got.bytes, errorFrame(0x01, ZEPH_ERROR_WRITE_HID));
    EXPECT_EQ(zeph->aborts(), 2);

    // The same client goes on working, so neither error costs it its connection or its slot.
    roundTrip(client, 0x01);
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(inOrder(logMessages(), {"1 Received Zeph frame header malformed", "1 Could not send HID report"}))
        << readFile(serverLog);
}

TEST_F(ServerE2E, ClientLeavingHalfwayThroughAFrameLeavesTheOutputUsable)
{
    addDevice();
    startServer();
    ZephClient &leaving = connect(0x01);
    ZephClient &staying = connect(0x02);
    // Taken after both round trips and before the half frame, so the count includes nothing of
    // what follows.
    const size_t before = zeph->frames().size();
    Bytes payload;
    sendHalfAFrame(leaving, 0x00, payload);

    // The other client's frame waits for the output, then goes out whole.
    const Bytes other = {0x0A, 0x0B};
    ASSERT_EQ(zephClientSendFrame(&staying, 0, 0x05, other.data(), 2), ZEPH_ERROR_NONE);
    // Silence here proves that the half-sent frame still holds the output. Without this check the
    // echo below could have come before the other client left.
    EXPECT_EQ(receive(staying, kQuietMs).result, ZEPH_ERROR_RESPONSE_TIMEOUT);
    closeClient(leaving);

    const Received echo = receive(staying, kAnswerMs);
    ASSERT_EQ(echo.result, ZEPH_ERROR_NONE);
    EXPECT_EQ(echo.context, 0x02);
    EXPECT_EQ(echo.payload, other);
    EXPECT_EQ(zeph->aborts(), 1);
    const std::vector<emuzeph::Frame> frames = deviceFramesFrom(before);
    // The half frame must not appear at the device at all: the abort made it drop the first
    // report, and parseErrors() confirms that it saw no damaged frame.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, buildFrame(0x02, 0x05, other));
    EXPECT_TRUE(zeph->parseErrors().empty());
    EXPECT_EQ(finish(), 1);
}

TEST_F(ServerE2E, WithEverySlotTakenTheNextClientIsServedWhenOneLeaves)
{
    addDevice(2);
    startServer();
    ZephClient &first = connect(0x01);
    connect(0x02);

    // connect() cannot be used here, because its round trip would wait for an answer that comes
    // only once a slot is free.
    clients.push_back(std::make_unique<ZephClient>());
    ZephClient &waiting = *clients.back();
    ASSERT_EQ(zephClientConnect(&waiting, kSuffix, nullptr), ZEPH_ERROR_NONE);
    const Bytes payload = {0x33};
    // Connecting and sending succeed although nobody serves this client yet: the frame waits in
    // the socket until the server turns to it.
    ASSERT_EQ(zephClientSendFrame(&waiting, 0, 0x04, payload.data(), 1), ZEPH_ERROR_NONE);
    EXPECT_EQ(receive(waiting, 2 * kQuietMs).result, ZEPH_ERROR_RESPONSE_TIMEOUT);

    closeClient(first);
    const Received echo = receive(waiting, kAnswerMs);
    ASSERT_EQ(echo.result, ZEPH_ERROR_NONE);
    // The waiting client got the freed bit 0x01, and its frame sent earlier was not lost.
    EXPECT_EQ(echo.context, 0x01);  // the slot the first client left
    EXPECT_EQ(echo.payload, payload);
    EXPECT_EQ(finish(), 1);
}

// ---- clients that stall ----

// Receives on its own thread and notes the sequence number (first four
// payload bytes) and arrival time of every frame of type 6.
class SequenceReader {
public:
    // The thread starts inside the constructor and uses `this`, so the object must stay at its
    // address and the client must outlive it.
    explicit SequenceReader(ZephClient &client) : m_client(client), m_thread([this] { run(); }) {}
    ~SequenceReader() { stop(); }

    // May be called twice, since joinable() is false after the first join; the destructor depends
    // on that. The thread notices the flag after at most one 50 ms receive, if no frame comes in.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    size_t count() const { return m_count; }

    // Polls the atomic counter only, so it can be used while the thread is still adding to the
    // vectors.
    bool waitForCount(size_t count, std::chrono::milliseconds timeout) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_count < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // After stop().
    const std::vector<uint32_t> &sequence() const { return m_sequence; }
    // Call it after stop() as well. Arrivals at 0, 5 and 1205 ms give 1200 ms; fewer than two
    // frames give 0.
    std::chrono::milliseconds longestGap() const
    {
        std::chrono::steady_clock::duration longest{};
        for (size_t i = 1; i < m_times.size(); ++i)
            longest = std::max(longest, m_times[i] - m_times[i - 1]);
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    }

private:
    void run()
    {
        while (!m_stop) {
            // The short timeout is what lets the loop look at m_stop when no frames arrive.
            const Received got = receive(m_client, 50);
            if (got.result != ZEPH_ERROR_NONE || got.type != 6 || got.payload.size() < 4)
                continue;
            // Low byte first, the reverse of sequenced(): bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
            // The top byte is made unsigned before the shift, so that a value above 127 does not
            // run into the sign bit of an int.
            m_sequence.push_back(got.payload[0] | got.payload[1] << 8 | got.payload[2] << 16 |
                                 static_cast<uint32_t>(got.payload[3]) << 24);
            m_times.push_back(std::chrono::steady_clock::now());
            // Raised last, so a frame that has been counted is already in both vectors.
            ++m_count;
        }
    }

    ZephClient &m_client;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_count{0};
    // Not guarded by a lock: the thread writes both vectors, and others may read them only after
    // stop() has joined it.
    std::vector<uint32_t> m_sequence;
    std::vector<std::chrono::steady_clock::time_point> m_times;
    // Must stay the last member. Members are set up in the order they are declared, and the thread
    // uses the flag, the counter and the vectors as soon as it runs.
    std::thread m_thread;
};

// Needs a size of at least 4 for the number; the rest is filler. Number 513 gives 01 02 00 00 and
// then 0x5A up to the end.
Bytes sequenced(uint32_t number, size_t size)
{
    Bytes payload(size, 0x5A);
    for (int i = 0; i < 4; ++i)
        payload[i] = static_cast<uint8_t>(number >> (8 * i));
    return payload;
}

// The sequence a reader must have seen when nothing was lost, repeated or swapped: end = 3 gives
// 0, 1, 2.
std::vector<uint32_t> countingUpTo(uint32_t end)
{
    std::vector<uint32_t> out(end);
    for (uint32_t i = 0; i < end; ++i)
        out[i] = i;
    return out;
}

TEST_F(ServerE2E, ClientThatStopsReadingIsDroppedWhileTheOthersAreServed)
{
    addDevice(3);  // every slot taken: the next client shows which slot was freed
    startServer();
    ZephClient &stalled = connect(0x01);
    ZephClient &second = connect(0x02);
    ZephClient &third = connect(0x04);
    const size_t before = zeph->frames().size();
    // The readers cannot be copied because of their thread and atomics. Each element is built in
    // place from its initializer, so `this` in the thread stays right.
    SequenceReader readers[2] = {SequenceReader(second), SequenceReader(third)};

    // Frames for all three until the stalled client's socket queue is full
    // and a write to it runs out of time.
    const Bytes timedOut = errorFrame(0x07, ZEPH_ERROR_WRITE_PIPE_TIMEOUT);
    // Watches from the device's side: when a write to a client runs out of time, the server sends
    // the device an error frame with the context mask of the frame it was delivering.
    auto deviceGotError = [&] {
        for (const emuzeph::Frame &frame : deviceFramesFrom(before))
            if (frame.bytes == timedOut)
                return true;
        return false;
    };
    uint32_t sent = 0;
    // The limit ends the loop after 160 batches of 25 if the server does not report the stalled
    // client.
    while (!deviceGotError() && sent < 4000) {
        for (int k = 0; k < 25; ++k)
            zeph->sendFrame(0x07, 0x06, sequenced(sent++, 500));
        // Waiting for both readers after each batch keeps them level with the device. The 10 s
        // must be longer than the server's write bound, since one batch is held up by it.
        for (SequenceReader &reader : readers)
            ASSERT_TRUE(reader.waitForCount(sent, 10s)) << sent;
    }
    ASSERT_TRUE(deviceGotError()) << "sent " << sent;
    // Later frames reach the others at once, and no longer the dropped client.
    for (int k = 0; k < 25; ++k)
        zeph->sendFrame(0x07, 0x06, sequenced(sent++, 500));
    for (SequenceReader &reader : readers) {
        ASSERT_TRUE(reader.waitForCount(sent, 10s));
        // The thread has to be joined before sequence() and longestGap() read the vectors.
        reader.stop();
        EXPECT_EQ(reader.sequence(), countingUpTo(sent));  // none lost, none twice, in order
        // The write to the stalled client held every delivery up once, for
        // about the write bound.
        const auto gap = reader.longestGap();
        std::printf("[ measured ] others held up by the stalled reader: %lld ms (%u frames sent)\n",
                    static_cast<long long>(gap.count()), sent);
        RecordProperty("heldUpMs", static_cast<int>(gap.count()));
        // The lower bound leaves a quarter for time that passed unseen by the readers, and the
        // upper one leaves 3 s for a slow machine.
        EXPECT_GE(gap.count(), ZEPH_SERVER_CLIENT_WRITE_TIMEOUT_MS * 3 / 4);
        EXPECT_LT(gap.count(), ZEPH_SERVER_CLIENT_WRITE_TIMEOUT_MS + 3000);
    }

    // One error frame to the device, every other frame acknowledged.
    int errors = 0;
    int acks = 0;
    for (const emuzeph::Frame &frame : deviceFramesFrom(before)) {
        errors += frame.bytes == timedOut ? 1 : 0;
        acks += frame.bytes == buildFrame(0x07, FRAME_TYPE_ACK) ? 1 : 0;
    }
    EXPECT_EQ(errors, 1);
    // The frame whose delivery timed out is answered with the error frame instead of an ACK, hence
    // one less than were sent.
    EXPECT_EQ(acks, static_cast<int>(sent) - 1);

    // The dropped client finds what was queued for it, cut off, then the end.
    Received got;
    uint32_t next = 0;
    // Reads what was still in the socket when the server dropped this client. The numbers must run
    // from 0 without a gap up to the point where the connection ends.
    while ((got = receive(stalled, kAnswerMs)).result == ZEPH_ERROR_NONE) {
        ASSERT_EQ(got.type, 6);
        EXPECT_EQ(got.payload, sequenced(next++, 500));
    }
    EXPECT_EQ(got.result, ZEPH_ERROR_PIPE_BROKEN);
    // Fewer than were sent, which shows that later frames no longer went to this client.
    EXPECT_LT(next, sent);
    // Its slot is free for the next client.
    connect(0x01);
    EXPECT_EQ(finish(), 1);
    const std::vector<std::string> log = logMessages();
    EXPECT_TRUE(inOrder(log, {"1 Client stopped reading, disconnected", "0 Forwarding frame caused an error 9",
                              "255 HID distributing frame failed", "1 Client disconnected",
                              "1 Released context"}))
        << readFile(serverLog);
}

TEST_F(ServerE2E, ClientStoppingInTheMiddleOfAFrameIsDroppedAfterTheFrameBound)
{
    addDevice(2);  // every slot taken: the next client shows which slot was freed
    startServer();
    ZephClient &stalling = connect(0x01);
    ZephClient &other = connect(0x02);
    const size_t before = zeph->frames().size();
    Bytes payload;
    sendHalfAFrame(stalling, 0x00, payload);
    // Started only after the first report reached the device, when the server's own bound was
    // already running. The 1000 ms taken off the lower limit below allows for that.
    const auto start = std::chrono::steady_clock::now();

    const Bytes waiting = {0x0A, 0x0B};
    ASSERT_EQ(zephClientSendFrame(&other, 0, 0x05, waiting.data(), 2), ZEPH_ERROR_NONE);
    // Waits up to 20 s, because the answer cannot come before the server has given up on the half
    // frame.
    const Received echo = receive(other, 4 * kAnswerMs);
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(echo.result, ZEPH_ERROR_NONE);
    EXPECT_EQ(echo.payload, waiting);
    std::printf("[ measured ] other client held up by the half-sent frame: %lld ms\n",
                static_cast<long long>(held.count()));
    RecordProperty("heldUpMs", static_cast<int>(held.count()));
    EXPECT_GE(held.count(), ZEPH_SERVER_CLIENT_FRAME_TIMEOUT_MS - 1000);
    EXPECT_LT(held.count(), ZEPH_SERVER_CLIENT_FRAME_TIMEOUT_MS + 3000);

    // The device dropped the half frame and got only the other one.
    EXPECT_EQ(zeph->aborts(), 1);
    const std::vector<emuzeph::Frame> frames = deviceFramesFrom(before);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, buildFrame(0x02, 0x05, waiting));
    EXPECT_TRUE(zeph->parseErrors().empty());

    // The stalling client is told, then disconnected; its slot is free.
    Received got = receive(stalling, kAnswerMs);
    ASSERT_EQ(got.result, ZEPH_ERROR_NONE);
    // The error frame must arrive before the end of the connection, so the client can learn why it
    // was dropped.
    EXPECT_EQ(got.bytes, errorFrame(0x01, ZEPH_ERROR_READ_PIPE_TIMEOUT));
    EXPECT_EQ(receive(stalling, kAnswerMs).result, ZEPH_ERROR_PIPE_BROKEN);
    connect(0x01);
    EXPECT_EQ(finish(), 1);
    EXPECT_TRUE(inOrder(logMessages(), {"1 Client frame not completed in time", "1 Released context"}))
        << readFile(serverLog);
}

TEST_F(ServerE2E, ShortPauseInAFrameHoldsTheOutputAndTheAckWaitsForTheFrame)
{
    addDevice();
    startServer();
    ZephClient &pausing = connect(0x01);
    ZephClient &other = connect(0x02);
    const size_t before = zeph->frames().size();
    Bytes payload;
    // The whole frame is kept, so that its second part can be sent later from byte 80 on.
    const Bytes whole = sendHalfAFrame(pausing, 0x80, payload);

    // A frame for both clients: delivered at once, its ACK waits for the output.
    const Bytes multi = buildFrame(0x03, 0x07, {0xAA});
    zeph->sendBytes(multi);
    for (ZephClient *client : {&pausing, &other}) {
        const Received got = receive(*client, kAnswerMs);
        ASSERT_EQ(got.result, ZEPH_ERROR_NONE);
        EXPECT_EQ(got.bytes, multi);
    }
    // A third of the bound is short enough for the pausing client to keep its connection, yet long
    // enough for an ACK to reach the device if it did not wait for the output.
    std::this_thread::sleep_for(std::chrono::milliseconds(ZEPH_SERVER_CLIENT_FRAME_TIMEOUT_MS / 3));
    EXPECT_TRUE(deviceFramesFrom(before).empty());

    // Sends the 31 bytes still owed, which completes the frame and frees the output.
    ASSERT_EQ(zephClientSendRaw(&pausing, whole.data() + 80, whole.size() - 80), ZEPH_ERROR_NONE);
    ASSERT_TRUE(zeph->waitForFrames(before + 2, std::chrono::milliseconds(kAnswerMs)));
    const std::vector<emuzeph::Frame> frames = deviceFramesFrom(before);
    ASSERT_EQ(frames.size(), 2u);
    // The order matters: the client's frame comes first and in one piece, and the ACK follows. An
    // ACK between the reports would have damaged the frame.
    EXPECT_EQ(frames[0].bytes, buildFrame(0x01, 0x04, payload));
    EXPECT_EQ(frames[1].bytes, buildFrame(0x03, FRAME_TYPE_ACK));
    EXPECT_EQ(zeph->aborts(), 0);
    const Received echo = receive(pausing, kAnswerMs);
    ASSERT_EQ(echo.result, ZEPH_ERROR_NONE);
    EXPECT_EQ(echo.payload, payload);
    EXPECT_EQ(finish(), 1);
}

// ---- signals and stale files ----

struct SignalCase {
    const char *name;
    int signal;
    // How many clients are connected when the signal is sent; 0 catches the server while it is
    // still listening for its first one.
    int clients;
};

void PrintTo(const SignalCase &c, std::ostream *out)
{
    *out << c.name;
}

class ServerSignal : public ServerE2E, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ServerSignal, EndsOnTheOrderedShutdownPathAndRemovesTheSocket)
{
    addDevice();
    startServer();
    std::vector<ZephClient *> connected;
    // Slots are given out in order, so client i gets bit 1 << i: 0x01, then 0x02.
    for (int i = 0; i < GetParam().clients; ++i)
        connected.push_back(&connect(static_cast<uint8_t>(1u << i)));
    ASSERT_EQ(kill(server, GetParam().signal), 0);
    // An exit code at all shows that the server caught the signal; a process killed by a signal
    // has none, as the SIGKILL test below expects.
    EXPECT_EQ(waitExit(server, kExitTimeout), 1);
    server = -1;
    for (ZephClient *client : connected)
        EXPECT_EQ(receive(*client, kAnswerMs).result, ZEPH_ERROR_PIPE_BROKEN);

    const std::vector<std::string> log = logMessages();
    EXPECT_TRUE(inOrder(log, {"0 Terminated by signal " + std::to_string(GetParam().signal),
                              "255 Wait for HID reader to terminate", "255 HID reader terminated",
                              "255 Wait for context handler to terminate",
                              "255 Context handler terminated", "0 Server will terminate now"}))
        << readFile(serverLog);
    // Rules out that the server ended because no client came in time, which leads through the same
    // shutdown lines.
    EXPECT_EQ(std::count(log.begin(), log.end(), "0 Connect OS pipe timeout error"), 0);
    EXPECT_EQ(directoryEntries(dir()), std::vector<std::string>{"SemT"});  // the socket is gone
    EXPECT_FALSE(device->claimed());
}

const SignalCase kSignalCases[] = {
    {"TermWithClients", SIGTERM, 2},
    {"IntWhileListening", SIGINT, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ServerSignal, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ServerE2E, SocketLeftByAKilledServerDoesNotBlockTheNextStart)
{
    // The next server gets a device of its own: the emulated device does not
    // learn that a killed process's claim is gone, as the kernel does.
    emuhid::Device &next = testbed->addDevice(emuzeph::deviceConfig(64, 64, 7, "ZEPH0002"));
    // Kept in the fixture until TearDown(). `device` and `zeph` are set by addDevice() below, so
    // serverArgs() names the first server's device.
    otherZephs.push_back(std::make_unique<ZephDevice>(next));
    ZephDevice &nextZeph = *otherZephs.back();
    nextZeph.setEcho(true);
    addDevice();
    startServer();
    ZephClient &orphan = connect(0x01);
    // SIGKILL cannot be caught, so the server gets no chance to remove its socket.
    ASSERT_EQ(kill(server, SIGKILL), 0);
    EXPECT_EQ(waitExit(server, kExitTimeout), -1);  // killed, no exit code
    server = -1;
    EXPECT_EQ(receive(orphan, kAnswerMs).result, ZEPH_ERROR_PIPE_BROKEN);
    const std::vector<std::string> left = directoryEntries(dir());
    ASSERT_NE(std::find(left.begin(), left.end(), "zephPipeT"), left.end());  // the stale socket

    // Nobody listens there: a client finds no server, and the next server
    // starts on the same name (its lock is free: the kernel dropped it).
    EXPECT_FALSE(serverPipeExisting(kSuffix));
    // The first server's "Start to listen" is still in this file and would satisfy waitForLog()
    // before the new server is ready.
    std::remove(serverLog.c_str());
    std::vector<std::string> args = serverArgs();
    args[1] = next.resource();
    server = spawnWithOutput(args, serverOut, serverErr);
    ASSERT_GT(server, 0);
    ASSERT_TRUE(waitForLog("Start to listen")) << readFile(serverLog);
    EXPECT_TRUE(serverPipeExisting(kSuffix));
    clients.push_back(std::make_unique<ZephClient>());
    ASSERT_EQ(zephClientConnect(clients.back().get(), kSuffix, nullptr), ZEPH_ERROR_NONE);
    roundTrip(*clients.back(), 0x01);
    // The one frame is the round trip above, so the new server is working with the second device.
    EXPECT_EQ(nextZeph.frames().size(), 1u);
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(directoryEntries(dir()), std::vector<std::string>{"SemT"});
}

// ---- device failures ----

class ServerDeviceFailure : public ServerE2E, public ::testing::WithParamInterface<bool> {};

// The parameter picks the fault: true takes the whole device away, false makes its input reports
// fail while it stays present.
TEST_P(ServerDeviceFailure, FailingDeviceReadEndsTheServer)
{
    addDevice();
    startServer();
    ZephClient &client = connect(0x01);
    if (GetParam())
        device->disappear();
    else
        device->failInputReports(3, Failure::IoError);

    // Receiving first waits until the server has cut the client off. The server then has to end by
    // itself, without a signal and with a client that has not closed its side.
    EXPECT_EQ(receive(client, 2 * kAnswerMs).result, ZEPH_ERROR_PIPE_BROKEN);
    EXPECT_EQ(waitExit(server, kExitTimeout), 1);
    server = -1;
    const std::vector<std::string> log = logMessages();
    EXPECT_TRUE(inOrder(log, {"0 Read HID report error", "255 Wait for HID reader to terminate",
                              "255 HID reader terminated", "255 Context handler terminated",
                              "0 Server will terminate now"}))
        << readFile(serverLog);
    // The main thread shuts down only after the reader has ended, so the
    // reader's last line is in the log, before the shutdown goes on.
    EXPECT_TRUE(inOrder(log, {"0 Read HID report error", "255 HID reader thread exit",
                              "255 HID reader terminated"}))
        << readFile(serverLog);
    // One line means that the reader gives up at the first error it reports and does not go on
    // trying.
    EXPECT_EQ(std::count(log.begin(), log.end(), "0 Read HID report error"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServerDeviceFailure, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Unplugged" : "ReadFails");
                         });

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The result has to be returned, because it is what turns a failed test into a failing exit
    // code.
    return RUN_ALL_TESTS();
}
