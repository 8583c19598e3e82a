// Client API and the zephclient tool, against the echo server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zephClient.h"
#include "zephEchoServer.h"
#include "zephFrameError.h"
#include "zephTestRuntimeDir.h"

namespace {

// A file that cannot be opened reads as an empty string, so a missing output file fails the text
// comparison in the test instead of throwing here.
std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ToolRun {
    // Stays -1 unless the tool exits by itself; a tool killed by a signal is also reported as -1.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs zephclient with `args`, feeding `input` on standard input.
ToolRun runTool(const std::string &workDir, const std::vector<std::string> &args, const std::string &input = "")
{
    // Plain files, not pipes, carry the three streams: the parent waits for the tool before it
    // reads anything, and a full pipe would block both. The names are the same for every run in
    // `workDir`, so each run replaces the files of the one before.
    const std::string inPath = workDir + "/tool.in";
    const std::string outPath = workDir + "/tool.out";
    const std::string errPath = workDir + "/tool.err";
    // The temporary stream is flushed and closed at the end of this statement, so the child finds
    // the whole input.
    std::ofstream(inPath) << input;
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // The pointers lead into the strings of `args`, which live on in the child's copy of
        // memory until execv replaces it. execv needs the closing null pointer.
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(ZEPHCLIENT_PATH));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZEPHCLIENT_PATH, argv.data());
        // Reached only when execv fails. _exit keeps the child from running the exit handlers and
        // flushing the stdio buffers it inherited from the test process.
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    // Once the child has ended its output files are complete, so they are read only after this.
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

} // namespace

TEST(ZephClientText, ParsesRawHexAndStructuredFrames)
{
    struct Case {
        const char *text;
        std::vector<uint8_t> bytes;
    };
    // Raw hex may be spaced, colon-separated or unbroken; the other form is context,type[,payload
    // hex] with decimal or 0x numbers. "1,4,616263" becomes F0, the length 3 as 03 00, context 01,
    // type 04, header CRC DE, F1, the three payload bytes and a four-byte payload CRC: 14 bytes. A
    // frame without payload has no payload CRC.
    const Case cases[] = {
        {"F0 00 00 01 01 BD F1", {0xF0, 0x00, 0x00, 0x01, 0x01, 0xBD, 0xF1}},
        {"f0:00:00:02:02:d8:f1", {0xF0, 0x00, 0x00, 0x02, 0x02, 0xD8, 0xF1}},
        {"F000000101BDF1", {0xF0, 0x00, 0x00, 0x01, 0x01, 0xBD, 0xF1}},
        {"1,4,616263", {0xF0, 0x03, 0x00, 0x01, 0x04, 0xDE, 0xF1, 0x61, 0x62, 0x63, 0xC2, 0x41, 0x24, 0x35}},
        {" 0x01 , 0x04 , 61 62 63", {0xF0, 0x03, 0x00, 0x01, 0x04, 0xDE, 0xF1, 0x61, 0x62, 0x63, 0xC2, 0x41, 0x24, 0x35}},
        {"0x53,1", {0xF0, 0x00, 0x00, 0x53, 0x01, 0xFE, 0xF1, 0xF1}},
        {"0,3,1a", {0xF0, 0x01, 0x00, 0x00, 0x03, 0xBF, 0xF1, 0x1A, 0xF7, 0x16, 0x60, 0x2F}},
    };
    for (const Case &c : cases) {
        uint8_t out[64];
        size_t length = 0;
        char error[100];
        ASSERT_TRUE(zephParseFrameText(c.text, out, sizeof out, &length, error, sizeof error)) << c.text << ": " << error;
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(out, out + length)) << c.text;
    }
    // In order: half a byte, a character that is not hex, empty text, a context that does not fit
    // in a byte, a type that is no number, half a payload byte, a negative context, and a payload
    // that is not hex.
    const char *bad[] = {"F0 0", "F0 0G", "", "256,4", "1,x", "1,4,6", "-1,4", "1,4,zz"};
    for (const char *text : bad) {
        uint8_t out[64];
        size_t length = 0;
        // Starts empty, so the check below proves that the parser wrote a message.
        char error[100] = "";
        EXPECT_FALSE(zephParseFrameText(text, out, sizeof out, &length, error, sizeof error)) << text;
        EXPECT_NE('\0', error[0]) << text;
    }
    // The frame needs 14 bytes and must be refused, not cut short. The call also shows that a
    // caller may pass no error buffer.
    uint8_t small[10];
    size_t length = 0;
    EXPECT_FALSE(zephParseFrameText("1,4,616263", small, sizeof small, &length, nullptr, 0));
}

TEST(ZephClientText, FormatsReceivedFrames)
{
    const uint8_t error[] = {0xF0, 0x01, 0x00, 0x00, 0x03, 0xBF, 0xF1, 0x1A, 0xF7, 0x16, 0x60, 0x2F};
    // The fields are filled in by hand and no parser runs. The payload starts at offset 7, right
    // behind the header, and its single byte 0x1A is the error=26 of the expected line.
    ZephReceivedFrame frame{error, sizeof error, 0x00, 0, FRAME_TYPE_ERROR, 1, error + 7};
    char line[200];
    const std::string expected = "F0 01 00 00 03 BF F1 1A F7 16 60 2F  context=0x00 type=3(ERROR) length=1 error=26 \"HID ZephFrame header format invalid\"";
    EXPECT_EQ(expected.size(), zephFormatFrameLine(line, sizeof line, &frame));
    EXPECT_EQ(expected, line);
    // The return value is the length of the full line even when it does not fit, as with snprintf.
    // Ten bytes hold nine characters and the terminator.
    char shortLine[10];
    EXPECT_EQ(expected.size(), zephFormatFrameLine(shortLine, sizeof shortLine, &frame));
    EXPECT_EQ(expected.substr(0, 9), shortLine);

    // The type byte 0x24 carries option 2 in its high half and type 4 in its low half. The line
    // names the option here, but leaves it out above, where it is 0.
    const uint8_t data[] = {0xF0, 0x01, 0x00, 0x05, 0x24, 0x00, 0xF1, 0x99, 0, 0, 0, 0};
    ZephReceivedFrame dataFrame{data, sizeof data, 0x05, 2, 4, 1, data + 7};
    zephFormatFrameLine(line, sizeof line, &dataFrame);
    EXPECT_STREQ("F0 01 00 05 24 00 F1 99 00 00 00 00  context=0x05 type=4 option=2 length=1", line);
}

class ZephClientApi : public PrivateRuntimeDir {};

TEST_F(ZephClientApi, SendsFramesAndReceivesAnswers)
{
    auto server = std::async(std::launch::async, [] { return runZephEchoServer("Api", 5000); });
    auto client = std::make_unique<ZephClient>();
    ASSERT_EQ(ZEPH_ERROR_NONE, zephClientConnect(client.get(), "Api", nullptr));

    const uint8_t abc[] = {'a', 'b', 'c'};
    ASSERT_EQ(ZEPH_ERROR_NONE, zephClientSendFrame(client.get(), 0x01, 0x04, abc, 3));
    const uint8_t err[] = {'e', 'r', 'r'};
    ASSERT_EQ(ZEPH_ERROR_NONE, zephClientSendFrame(client.get(), 0x02, 0x05, err, 3));

    // Both requests went out before the first receive, so this also checks that answers come back
    // one per call and in the order of the requests.
    ZephReceivedFrame frame;
    ASSERT_EQ(ZEPH_ERROR_NONE, zephClientReceive(client.get(), &frame, 5000));
    EXPECT_EQ(FRAME_TYPE_ACK, frame.type);
    EXPECT_EQ(0x01, frame.context);
    EXPECT_EQ(std::vector<uint8_t>({0xF0, 0x00, 0x00, 0x01, 0x01, 0xBD, 0xF1}), std::vector<uint8_t>(frame.bytes, frame.bytes + frame.size));
    ASSERT_EQ(ZEPH_ERROR_NONE, zephClientReceive(client.get(), &frame, 5000));
    EXPECT_EQ(FRAME_TYPE_ERROR, frame.type);
    EXPECT_EQ(0x02, frame.context);
    ASSERT_EQ(1, frame.length);
    EXPECT_EQ(26, frame.payload[0]);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ZEPH_ERROR_RESPONSE_TIMEOUT, zephClientReceive(client.get(), &frame, 150));
    // Shows that the call really waited. The bound is 10 ms below the requested 150 to leave room
    // for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));

    const uint8_t bye[] = {'b', 'y', 'e'};
    ASSERT_EQ(ZEPH_ERROR_NONE, zephClientSendFrame(client.get(), 0x01, 0x04, bye, 3));
    // The echo server ends on "bye" without answering it, so the client sees the closed connection
    // and not a timeout.
    EXPECT_EQ(ZEPH_ERROR_PIPE_BROKEN, zephClientReceive(client.get(), &frame, 5000));
    // Three frames were sent, but "bye" is not counted.
    EXPECT_EQ(2, server.get());
    zephClientClose(client.get());
}

// The test plays the server itself on a bare channel, because it has to send broken bytes.
TEST_F(ZephClientApi, ReportsMalformedFramesAndGoesOn)
{
    PipeCommChannel server;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&server, "Bad"));
    auto client = std::make_unique<ZephClient>();
    // Connecting runs on another thread, since this one blocks in the wait for the client.
    auto connected = std::async(std::launch::async, [&] { return zephClientConnect(client.get(), "Bad", nullptr); });
    ASSERT_EQ(PIPE_SUCCESS, pipeCommChannelWaitForClientConnect(&server, 1, 5000));
    ASSERT_EQ(ZEPH_ERROR_NONE, connected.get());
    // All three frames go out in one send, so the later ones are found only if the client resumes
    // at the right byte after an error. The first has header CRC BC instead of BD; the second has
    // payload byte 64 where its CRC belongs to 61 62 63.
    const uint8_t bytes[] = {0xF0, 0x00, 0x00, 0x01, 0x01, 0xBC, 0xF1,                               // header CRC wrong
                             0xF0, 0x03, 0x00, 0x01, 0x04, 0xDE, 0xF1, 0x61, 0x62, 0x64, 0xC2, 0x41, 0x24, 0x35, // payload CRC wrong
                             0xF0, 0x00, 0x00, 0x01, 0x01, 0xBD, 0xF1};
    ASSERT_EQ(PIPE_SUCCESS, sendBytesPipeCommChannel(&server, bytes, sizeof bytes));
    ZephReceivedFrame frame;
    EXPECT_EQ(ZEPH_ERROR_HEADER_CRC, zephClientReceive(client.get(), &frame, 5000));
    EXPECT_EQ(ZEPH_ERROR_PAYLOAD_CRC, zephClientReceive(client.get(), &frame, 5000));
    EXPECT_EQ(ZEPH_ERROR_NONE, zephClientReceive(client.get(), &frame, 5000));
    EXPECT_EQ(FRAME_TYPE_ACK, frame.type);
    zephClientClose(client.get());
    destructPipeCommChannel(&server);
}

TEST_F(ZephClientApi, NoServerAnswersOpenError)
{
    auto client = std::make_unique<ZephClient>();
    EXPECT_EQ(ZEPH_ERROR_OPEN_PIPE, zephClientConnect(client.get(), "Nobody", nullptr));
    // With a start record the client tries to launch a server, so the same absent server now gives
    // the start error instead of the open error.
    ZephServerStart start{"1_2_X", "/nonexistent/zephFrameServer", nullptr, nullptr};
    EXPECT_EQ(ZEPH_ERROR_START_SERVER, zephClientConnect(client.get(), "Nobody", &start));
}

class ZephClientTool : public PrivateRuntimeDir {};

TEST_F(ZephClientTool, SendsCommandLineFramesAndPrintsEachAnswer)
{
    auto server = std::async(std::launch::async, [] { return runZephEchoServer("Tool", 5000); });
    // One frame in each notation: decimal fields, raw hex, and 0x fields. The payload 657272 is
    // "err", which the echo server answers with error 26.
    const ToolRun run = runTool(dir(), {"--timeout", "300", "Tool", "1,4,616263", "F0 00 00 02 02 D8 F1", "0x04,0x15,657272"});
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("F0 00 00 01 01 BD F1  context=0x01 type=1(ACK) length=0\n"
              "F0 00 00 02 01 A9 F1  context=0x02 type=1(ACK) length=0\n"
              "F0 01 00 04 03 6A F1 1A F7 16 60 2F  context=0x04 type=3(ERROR) length=1 error=26 \"HID ZephFrame header format invalid\"\n",
              run.out);
    EXPECT_EQ(3, server.get());
}

TEST_F(ZephClientTool, ReadsFramesFromStandardInput)
{
    auto server = std::async(std::launch::async, [] { return runZephEchoServer("Stdin", 5000); });
    // With no frames on the command line the tool reads them from standard input, one per line.
    // The comment and the blank line must send nothing, which the server's count of 2 confirms.
    const ToolRun run = runTool(dir(), {"-t", "300", "Stdin"}, "# comment\n0x40,4,01\n\nF0 00 00 03 01 40 F1\n");
    EXPECT_EQ(0, run.exitCode) << run.err;
    const std::string lines = run.out;
    EXPECT_NE(std::string::npos, lines.find("  context=0x40 type=1(ACK) length=0\n")) << lines;
    EXPECT_NE(std::string::npos, lines.find("  context=0x03 type=1(ACK) length=0\n")) << lines;
    EXPECT_EQ(2, server.get());
}

TEST_F(ZephClientTool, ExitsWithMessageWhenNoServerAnswersOrFrameTextIsBad)
{
    // Exit code 2 means that no connection was made, 1 that the arguments were wrong.
    ToolRun run = runTool(dir(), {"Absent", "1,4"});
    EXPECT_EQ(2, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("no frame server answers on zephPipeAbsent")) << run.err;
    EXPECT_EQ("", run.out);

    // No server runs here either, yet the code is 1: frame text is checked before the tool
    // connects.
    run = runTool(dir(), {"Absent", "F0 0"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("bad frame")) << run.err;
    run = runTool(dir(), {});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("Usage: zephclient")) << run.err;
}

TEST_F(ZephClientTool, StartsTheServerWithFourArgumentsWhenNoneRuns)
{
    const std::string record = dir() + "/server-args";
    // The variable reaches the fake server by inheritance, through the tool that starts it, so it
    // must be set before runTool forks. It is removed after the run to keep it from the children
    // of later tests.
    setenv("ZEPH_FAKE_SERVER_RECORD", record.c_str(), 1);
    const ToolRun run = runTool(dir(), {"--resource", "1234_5678_SN01", "--server", FAKE_SERVER_PATH, "-t", "300", "Started", "1,4,616263"});
    unsetenv("ZEPH_FAKE_SERVER_RECORD");
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("F0 00 00 01 01 BD F1  context=0x01 type=1(ACK) length=0\n", run.out);
    // The server gets the resource, the pipe name, and the word NULL for each of the two arguments
    // that were not given.
    EXPECT_EQ("1234_5678_SN01 Started NULL NULL\n", readFile(record));

    const ToolRun failed = runTool(dir(), {"-r", "1_2_X", "--server", "/nonexistent/zephFrameServer", "Started2"});
    EXPECT_EQ(2, failed.exitCode);
    EXPECT_NE(std::string::npos, failed.err.find("could not start the frame server")) << failed.err;
}
