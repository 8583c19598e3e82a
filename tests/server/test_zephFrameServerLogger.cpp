// Server log, frame log and debug log.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DebugDll.h"
#include "zephFrame.h"
#include "zephFrameServerLogger.h"

namespace {

// Gives each test its own directory and deletes it with its contents when the object goes out of
// scope, also when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir()
    {
        // Must be a writable array, because mkdtemp replaces the X characters in place with a
        // unique ending.
        char pattern[] = "/tmp/zephlogtest-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // Only joins the names; the file itself is left for the logger under test to create.
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Reads the bytes without newline conversion. A file that can't be opened yields an empty string.
// The tests close the log before they call this, so buffered text has reached the file.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool allDigits(const std::string &text)
{
    // The test for empty text matters: find_first_not_of finds nothing there either, and a missing
    // number would otherwise pass.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Replaces every "{t:<digits>}" by "{t:T}"; *first gets the first time.
std::string maskTimes(const std::string &text, long *first = nullptr)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t open = text.find("{t:", pos);
        if (open == std::string::npos)
            break;
        const size_t close = text.find('}', open);
        // A malformed time ends the masking, and the rest is returned unchanged, so the comparison
        // in the test fails and shows it.
        if (close == std::string::npos || !allDigits(text.substr(open + 3, close - open - 3)))
            break;
        // Takes the time only if the text begins with it. For "{t:12} x" the brace closes at index
        // 5 and the two characters from index 3 give 12.
        if (first != nullptr && out.empty() && open == 0)
            *first = std::stol(text.substr(3, close - 3));
        out += text.substr(pos, open - pos) + "{t:T}";
        pos = close + 1;
    }
    return out + text.substr(pos);
}

// One parsed line of the server log. The context stays text, so it can be compared exactly as it
// was printed.
struct ServerLine {
    long t;
    std::string context;
    std::string message;
};

// Splits server log text into "[t:<ms>]Context<<n>>: <message>\n" lines;
// a line of another shape fails the test.
std::vector<ServerLine> serverLines(const std::string &text)
{
    std::vector<ServerLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // For "[t:12]Context<4>: hi" this finds 5. The searched text is nine characters long, so
        // the context number starts at 14, and the message starts three characters after the
        // closing bracket at 15.
        const size_t timeEnd = line.find("]Context<");
        const size_t contextEnd = line.find(">: ");
        // The order matters: the missing-marker checks come first, because substr with positions
        // computed from npos could throw or cut the wrong part.
        if (line.compare(0, 3, "[t:") != 0 || timeEnd == std::string::npos || contextEnd == std::string::npos
            || !allDigits(line.substr(3, timeEnd - 3)) || !allDigits(line.substr(timeEnd + 9, contextEnd - timeEnd - 9))) {
            // Records the failure but goes on, so the remaining lines are still read and the
            // message shows the bad line.
            ADD_FAILURE() << "malformed server log line: " << line;
            continue;
        }
        lines.push_back({std::stol(line.substr(3, timeEnd - 3)), line.substr(timeEnd + 9, contextEnd - timeEnd - 9),
                         line.substr(contextEnd + 3)});
    }
    return lines;
}

} // namespace

// Writes one line for each form of frame and compares the whole file, with the times masked. The
// letter after the direction follows the context byte: M for 0x03 and 0x05, B for 0xFF, D for
// 0x00, 0x01 and 0x02.
TEST(FrameLog, LinesForEveryFrameForm)
{
    TempDir dir;
    const std::string path = dir.file("frames.log");
    FrameServerLogger logger;
    ASSERT_TRUE(initFrameServerLogger(&logger, path.c_str()));

    // ACK the server sends for context byte 0x03: class M.
    logAckFrame(&logger, 0x03, true);
    logAckFrame(&logger, 0xFF, false);
    logAckFrame(&logger, 0x01, true);

    // Received data frame of type 4 with payload "abc" for context 1.
    const uint8_t abc[] = {0xF0, 0x03, 0x00, 0x01, 0x04, 0xDE, 0xF1, 0x61, 0x62, 0x63, 0xC2, 0x41, 0x24, 0x35};
    // The last argument counts the payload and its CRC together, 3 + 4 = 7. The logger takes the
    // payload length from the header to know where the CRC begins.
    logInFrame(&logger, abc, abc + 7, 3 + 4);

    // Received error frame 26 for context 0 and close context frame for context 2.
    const uint8_t err[] = {0xF0, 0x01, 0x00, 0x00, 0x03, 0xBF, 0xF1, 0x1A, 0xF7, 0x16, 0x60, 0x2F};
    logInFrame(&logger, err, err + 7, 1 + 4);
    const uint8_t close[] = {0xF0, 0x00, 0x00, 0x02, 0x02, 0xD8, 0xF1};
    // A frame without payload is passed with a null pointer and length 0, and its line ends after
    // the context.
    logInFrame(&logger, close, nullptr, 0);

    // Outgoing client frame recorded byte by byte, option 2 type 5, multi-context.
    const uint8_t outHeader[] = {0xF0, 0x02, 0x00, 0x05, 0x25, 0x00, 0xF1};
    logOutFrameHeader(&logger, outHeader);
    const uint8_t outBytes[] = {0xAB, 0x01, 0x11, 0x22, 0x33, 0x44};
    // Outgoing bytes are collected in the logger and printed by logOutRecFrame. The header
    // announces two payload bytes, so the other four of the six are shown as the CRC.
    for (uint8_t b : outBytes)
        EXPECT_TRUE(logOutFramePayload(&logger, &b, 1));
    logOutRecFrame(&logger);
    closeFrameServerLogger(&logger);

    const std::string expected =
        "{t:T} <OUT M  ACK c:0x03>\n"
        "{t:T} <OUT B NACK c:0xff>\n"
        "{t:T} <OUT D  ACK c:0x01>\n"
        "{t:T}<< IN D le:3 o/t:0x04 c:0x01 s:0xde>>0x61, 0x62, 0x63, | CRC32: 0xc2, 0x41, 0x24, 0x35|\n"
        "{t:T} < IN D  ERR c:0x00>0x1a, | CRC32: 0xf7, 0x16, 0x60, 0x2f|\n"
        "{t:T} < IN D CLER c:0x02>\n"
        "{t:T}<<OUT M le:2 o/t:0x25 c:0x05 s:0x00>>0xab, 0x01, | CRC32: 0x11, 0x22, 0x33, 0x44|\n";
    long first = -1;
    EXPECT_EQ(expected, maskTimes(readFile(path), &first));
    // The -1 set before would remain if the file did not begin with a time.
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 60000L); // milliseconds since the file was opened
}

TEST(FrameLog, RecordStaysBelow1024Bytes)
{
    TempDir dir;
    FrameServerLogger logger;
    ASSERT_TRUE(initFrameServerLogger(&logger, dir.file("f.log").c_str()));
    // Length bytes FC 03 mean 0x03FC = 1020, which makes 1024 bytes together with the CRC, one
    // more than the record takes.
    const uint8_t header[] = {0xF0, 0xFC, 0x03, 0x01, 0x04, 0x00, 0xF1};
    logOutFrameHeader(&logger, header);
    uint8_t block[1023] = {};
    EXPECT_TRUE(logOutFramePayload(&logger, block, sizeof block));
    const uint8_t one = 0x77;
    EXPECT_FALSE(logOutFramePayload(&logger, &one, 1));
    // The refused byte must leave the record and its count unchanged.
    EXPECT_EQ(1023, logger.outCount);
    logOutFrameHeader(&logger, header); // a new header empties the record
    EXPECT_EQ(0, logger.outCount);
    EXPECT_TRUE(logOutFramePayload(&logger, &one, 1));
    closeFrameServerLogger(&logger);
}

TEST(FrameLog, WithoutPathNothingIsCreatedAndCallsDoNothing)
{
    TempDir dir;
    // The test works inside the empty directory, so a log created under a relative default name
    // would show up there.
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    FrameServerLogger logger;
    // A null path is a valid choice that turns logging off: init succeeds and the file pointer
    // stays null, which the calls below must tolerate.
    ASSERT_TRUE(initFrameServerLogger(&logger, nullptr));
    EXPECT_EQ(nullptr, logger.file);
    const uint8_t header[] = {0xF0, 0x00, 0x00, 0x01, 0x01, 0xBD, 0xF1};
    logAckFrame(&logger, 1, true);
    logInFrame(&logger, header, nullptr, 0);
    logOutFrameHeader(&logger, header);
    logOutFramePayload(&logger, header, 7);
    logOutRecFrame(&logger);
    closeFrameServerLogger(&logger);
    // rmdir removes only an empty directory, so its success proves that no file was created. The
    // test then leaves for the root, since its working directory is gone.
    EXPECT_EQ(0, rmdir(dir.path().c_str())) << "directory must still be empty";
    ASSERT_EQ(0, chdir("/"));

    // Unlike a null path, a path that can't be opened is reported as a failure. The logger must
    // still be usable as a disabled one afterwards.
    EXPECT_FALSE(initFrameServerLogger(&logger, "/nonexistent-dir/frames.log"));
    EXPECT_EQ(nullptr, logger.file);
    logAckFrame(&logger, 1, true);
}

TEST(ServerLog, LinesToFileWithPrefixAndMonotonicTime)
{
    TempDir dir;
    const std::string path = dir.file("server.log");
    ASSERT_TRUE(openZephServerLog(path.c_str()));
    // This reading and the one after closing use the same clock as the log lines, so every logged
    // time must lie between them and never go backwards.
    const long before = zephProcessClockMs();
    logZephFrameServer(0, "Try to open server for %s\n", "1234_5678_SN1");
    logZephFrameServer(255, "HID received zeph frame. Context: %d Type: %d Length: %d\n", 1, 4, 3);
    logZephFrameServer(4, "Start to serve context\n");
    closeZephServerLog();
    const long after = zephProcessClockMs();

    const std::string text = readFile(path);
    std::vector<std::string> messages;
    long last = before;
    for (const ServerLine &line : serverLines(text)) {
        EXPECT_GE(line.t, last);
        EXPECT_LE(line.t, after);
        last = line.t;
        messages.push_back(line.context + "|" + line.message);
    }
    const std::vector<std::string> expected = {
        "0|Try to open server for 1234_5678_SN1",
        "255|HID received zeph frame. Context: 1 Type: 4 Length: 3",
        "4|Start to serve context",
    };
    EXPECT_EQ(expected, messages);
    // The messages bring their own newline, and the logger must not add a second one.
    EXPECT_EQ(std::string::npos, text.find("\n\n"));
}

TEST(ServerLog, NullChoiceWritesFormattedLinesToStandardOutput)
{
    // The text "NULL", not a null pointer, selects standard output, and "stdout" below does the
    // same.
    ASSERT_TRUE(openZephServerLog("NULL"));
    testing::internal::CaptureStdout();
    logZephFrameServer(0, "%s\n", "Connect OS pipe timeout error");
    logZephFrameServer(2, "Read pipe error %d!\n", 18);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<ServerLine> lines = serverLines(out);
    ASSERT_EQ(2u, lines.size()) << out;
    EXPECT_EQ("0", lines[0].context);
    EXPECT_EQ("Connect OS pipe timeout error", lines[0].message);
    EXPECT_EQ("2", lines[1].context);
    EXPECT_EQ("Read pipe error 18!", lines[1].message);
    EXPECT_EQ('\n', out.back());

    ASSERT_TRUE(openZephServerLog("stdout"));
    // A fresh capture holds only the output of the second choice, so exactly one line is expected.
    testing::internal::CaptureStdout();
    logZephFrameServer(1, "x=%d\n", 5);
    const std::string single = testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, serverLines(single).size()) << single;
    EXPECT_EQ("x=5", serverLines(single)[0].message);
    EXPECT_FALSE(openZephServerLog("/nonexistent-dir/server.log"));
    closeZephServerLog();
}

TEST(ProcessClock, CountsMillisecondsNotCpuTime)
{
    const long start = zephProcessClockMs();
    EXPECT_GE(start, 0);
    // The limit below is 100 ms for a sleep of 120 ms, which leaves some tolerance. A clock that
    // counted processor time would hardly move.
    usleep(120 * 1000); // sleeping uses no CPU time
    EXPECT_GE(zephProcessClockMs() - start, 100);
}

// The debug log keeps process-wide state, so its whole life is one test.
TEST(DebugLog, Lifecycle)
{
    TempDir dir;
    const std::string first = dir.file("debug1.log");
    const std::string second = dir.file("debug2.log");
    unsetenv("ZEPH_TEST_DEBUG_UNSET");
    setenv("ZEPH_TEST_DEBUG_ONE", first.c_str(), 1);
    setenv("ZEPH_TEST_DEBUG_TWO", second.c_str(), 1);
    setenv("ZEPH_TEST_DEBUG_BAD", "/nonexistent-dir/x.log", 1);

    EXPECT_STREQ("not valid", printLogFileName());
    EXPECT_FALSE(isLoggingPossible());
    debug_printf("dropped %d\n", 1); // no file yet: nothing happens

    // This call fails, but its variable name is remembered as the first one. The remark expected
    // in both files below therefore names it.
    EXPECT_EQ(DEBUG_LOG_NO_VARIABLE, initLogFile("ZEPH_TEST_DEBUG_UNSET"));
    EXPECT_EQ(DEBUG_LOG_FAILED, initLogFile("ZEPH_TEST_DEBUG_BAD"));
    EXPECT_FALSE(isLoggingEnabled());

    EXPECT_EQ(DEBUG_LOG_OPENED, initLogFile("ZEPH_TEST_DEBUG_ONE"));
    EXPECT_TRUE(isLoggingPossible());
    EXPECT_TRUE(isLoggingEnabled());
    EXPECT_EQ(first, printLogFileName());
    debug_printf("value %d and %s\n", 42, "text");
    // Switching off keeps the file open, so logging can resume in the same file. The "hidden" line
    // must not appear there later.
    enableLogging(false);
    EXPECT_FALSE(isLoggingEnabled());
    debug_printf("hidden\n");
    enableLogging(true);
    // A second open is refused while a file is in use. The attempt is noted in the current file
    // with the new variable name, and the second file is left alone.
    EXPECT_EQ(DEBUG_LOG_FAILED, initLogFile("ZEPH_TEST_DEBUG_TWO"));
    std::string longMessage(2000, 'x');
    debug_printf("%s", longMessage.c_str()); // cut to 1023 characters
    closeLogFile();
    EXPECT_FALSE(isLoggingEnabled());
    EXPECT_FALSE(isLoggingPossible());
    // Enabling must have no effect once the file is closed; otherwise a later message would be
    // written without a file.
    enableLogging(true); // impossible without a file
    EXPECT_FALSE(isLoggingEnabled());

    const std::string remark = "\nRemark: This call to initLogFile was NOT the first call."
                               "\nFirst call had environment name: ZEPH_TEST_DEBUG_UNSET.\n";
    // Compares the complete file. The cut message loses 977 of its 2000 characters, and the two
    // newlines after it belong to the closing text.
    EXPECT_EQ("\nOpened logfile: " + first + "\n" + remark + "value 42 and text\n" +
                  "\nLogfile already opened, attempt to open again with environment variable: ZEPH_TEST_DEBUG_TWO\n" +
                  std::string(1023, 'x') + "\n\nNormal close of logfile: " + first + "\n",
              readFile(first));

    // After a close another file can be opened, but the memory of the first call survives, so the
    // same remark appears again.
    EXPECT_EQ(DEBUG_LOG_OPENED, initLogFile("ZEPH_TEST_DEBUG_TWO"));
    closeLogFile();
    EXPECT_EQ("\nOpened logfile: " + second + "\n" + remark + "\n\nNormal close of logfile: " + second + "\n",
              readFile(second));
}
