// Local socket channel: names, private directory, waits, reads, sends,
// peer check and destruction from another thread.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <linux/securebits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zephFrame.h"
#include "zephFrameServerLogger.h"
#include "zephPipeComm.h"
#include "zephTestRuntimeDir.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The cast drops fractions of a millisecond, so 299.9 ms counts as 299. The tests use the result
// just for lower bounds, which therefore leave some slack below the nominal wait.
long msSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A client channel connected in another thread while the server waits.
struct Connected {
    PipeCommChannel server{};
    PipeCommChannel client{};
};

// Builds both ends under one suffix, so they resolve to the same socket path. It returns void
// because the ASSERT macros leave the function with a plain return, which ends this helper and not
// the calling test.
void connectPair(Connected &pair, const char *suffix)
{
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&pair.server, suffix));
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&pair.client, suffix));
    // The open has to run beside the wait, since the server's socket is first bound inside the
    // wait call. An open that comes too early finds no socket and lives on its retries, which last
    // about two seconds, well within the server's 5000 ms.
    auto opened = std::async(std::launch::async, [&] { return openPipeCommChannel(&pair.client); });
    ASSERT_EQ(PIPE_SUCCESS, pipeCommChannelWaitForClientConnect(&pair.server, 1, 5000));
    ASSERT_EQ(PIPE_SUCCESS, opened.get());
}

// The client goes first, so the server's listener and socket file are still there when the
// connection ends.
void destroyPair(Connected &pair)
{
    destructPipeCommChannel(&pair.client);
    destructPipeCommChannel(&pair.server);
}

} // namespace

// The tests compare socket paths with dir(), and some change its mode or owner or point
// XDG_RUNTIME_DIR elsewhere, so a test must not share this directory with another one.
class PipeChannel : public PrivateRuntimeDir {};

TEST_F(PipeChannel, NameEndsInSuffixKeepingThirtyCharacters)
{
    PipeCommChannel channel;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&channel, "7A"));
    EXPECT_STREQ("zephPipe7A", channel.pipeName);
    EXPECT_EQ(dir() + "/zephPipe7A", channel.socketPath);
    destructPipeCommChannel(&channel);

    // The 40 characters are cut to the first 30, "0123456789abcdefghijABCDEFGHIJ". With the 8
    // characters of "zephPipe" the name becomes 38 characters long, and the cut is not reported as
    // an error.
    const std::string suffix40 = "0123456789abcdefghijABCDEFGHIJ0123456789";
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&channel, suffix40.c_str()));
    EXPECT_EQ("zephPipe" + suffix40.substr(0, 30), std::string(channel.pipeName));
    destructPipeCommChannel(&channel);

    // A suffix becomes part of a file name, so one with a path separator could lead out of the
    // private directory. Both refusals leave nothing to destruct, which is why no destruct call
    // follows.
    EXPECT_EQ(PIPE_CONSTRUCT_FAILED, constructPipeCommChannel(&channel, "../x"));
    EXPECT_EQ(PIPE_CONSTRUCT_FAILED, constructPipeCommChannel(&channel, nullptr));
}

TEST_F(PipeChannel, WaitWithoutClientAnswers6AfterTimeoutAndSocketIsPrivate)
{
    PipeCommChannel channel;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&channel, "W"));
    const auto start = Clock::now();
    // The wait creates the socket as a side effect, so the file can be examined afterwards
    // although no client came.
    EXPECT_EQ(PIPE_NO_CLIENT, pipeCommChannelWaitForClientConnect(&channel, 1, 300));
    // The bound is 20 ms below the 300 ms limit to allow for timer rounding. It shows that the
    // call really waited and did not give up at once.
    EXPECT_GE(msSince(start), 280);

    struct stat st;
    ASSERT_EQ(0, lstat(channel.socketPath, &st));
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // On Linux, connecting to a socket file needs write permission on it, so mode 0600 keeps other
    // ordinary users out even before the peer check.
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    EXPECT_EQ(PIPE_NO_CLIENT, pipeCommChannelWaitForClientConnect(&channel, 1, 50)); // again, same socket
    destructPipeCommChannel(&channel);
    EXPECT_NE(0, lstat(channel.socketPath, &st)) << "socket file removed at the end";
    // A wait that begins after destruction gives this result. A wait already running when the
    // channel is destroyed ends with PIPE_CONNECT_FAILED instead, as the destruction test shows.
    EXPECT_EQ(PIPE_INSTANCE_NOT_CREATED, pipeCommChannelWaitForClientConnect(&channel, 1, 50));
}

TEST_F(PipeChannel, ClientThatConnectsAndClosesMakesNextRead7AndSendNeverRaisesSigpipe)
{
    signal(SIGPIPE, SIG_DFL); // a SIGPIPE would end the test process
    Connected pair;
    connectPair(pair, "C");
    destructPipeCommChannel(&pair.client);
    // The odd start value proves that the read itself sets the count to 0 when the peer has gone.
    size_t count = 99;
    EXPECT_EQ(PIPE_BROKEN, readBytesPipeCommChannel(&pair.server, &count));
    EXPECT_EQ(0u, count);
    const uint8_t ack[] = {0xF0, 0x00, 0x00, 0x01, 0x01, 0xBD, 0xF1};
    // The peer's end is closed, so the kernel refuses the bytes immediately. The failure has to
    // come back as a result code, because the default signal action set above would kill the
    // process.
    EXPECT_EQ(PIPE_WRITE_FAILED, sendBytesPipeCommChannel(&pair.server, ack, sizeof ack));
    closePipeCommChannel(&pair.server);
    // With its own end closed the channel reports PIPE_READ_FAILED, while a peer that hung up gave
    // PIPE_BROKEN above. Callers can tell the two apart.
    EXPECT_EQ(PIPE_READ_FAILED, readBytesPipeCommChannel(&pair.server, &count)); // no connection
    destructPipeCommChannel(&pair.server);
}

TEST_F(PipeChannel, BytesFlowBothWaysAndReadsAreLimitedTo528)
{
    Connected pair;
    connectPair(pair, "B");
    // 1000 bytes do not fit one read of 528, so at least two reads are needed. The values repeat
    // after 256, so byte 528 holds 16 and a lost or doubled piece shows up in the comparison.
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(PIPE_SUCCESS, sendBytesPipeCommChannel(&pair.client, data.data(), data.size()));
    std::vector<uint8_t> got;
    // A stream socket keeps no message borders, so the number and size of the reads are not fixed.
    // The loop collects pieces until the total is reached.
    while (got.size() < data.size()) {
        size_t count = 0;
        ASSERT_EQ(PIPE_SUCCESS, readBytesPipeCommChannel(&pair.server, &count));
        // A successful read of 0 bytes would make this loop spin forever, so it counts as a
        // failure.
        ASSERT_GT(count, 0u);
        ASSERT_LE(count, static_cast<size_t>(PIPE_READ_BUFFER_SIZE));
        // The next read reuses readBuffer, so the bytes are copied out before the loop goes round.
        got.insert(got.end(), pair.server.readBuffer, pair.server.readBuffer + count);
    }
    EXPECT_EQ(data, got);
    const uint8_t reply[] = {1, 2, 3};
    ASSERT_EQ(PIPE_SUCCESS, sendBytesPipeCommChannel(&pair.server, reply, sizeof reply));
    size_t count = 0;
    ASSERT_EQ(PIPE_SUCCESS, readBytesPipeCommChannel(&pair.client, &count));
    EXPECT_EQ(3u, count);
    destroyPair(pair);
}

// Frames of 1500 bytes written while the reader takes small bites slowly:
// each arrives complete, exactly once, in order.
TEST_F(PipeChannel, LargeFramesToSlowReaderArriveCompleteAndOnce)
{
    Connected pair;
    connectPair(pair, "Slow");
    // A small send buffer makes the writer block and write in pieces.
    const int small = 4096;
    // The option is set on the server's descriptor because the server is the writer here. Linux
    // doubles the value for its own bookkeeping, which is still far below the 60000 bytes sent in
    // total.
    ASSERT_EQ(0, setsockopt(pair.server.fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small));
    constexpr int kFrames = 40;
    // This gives 1489 payload bytes, and the writer checks that the finished frame is exactly 1500
    // bytes long.
    constexpr uint16_t kPayload = 1500 - 7 - 4;
    auto writer = std::async(std::launch::async, [&] {
        std::vector<uint8_t> payload(kPayload);
        std::vector<uint8_t> frame(1600);
        for (int n = 0; n < kFrames; ++n) {
            for (size_t i = 0; i < payload.size(); ++i)
                payload[i] = static_cast<uint8_t>(n + i * 3);
            // The first payload byte carries the frame number. With 40 frames it stays below 256,
            // so the reader can compare it directly with its own counter.
            payload[0] = static_cast<uint8_t>(n);
            size_t length = 0;
            if (!prepareZephFrame(0x01, 0x04, payload.data(), kPayload, frame.data(), frame.size(), &length) || length != 1500)
                return -1;
            // This call may block while the reader lags behind. It must still deliver the rest of
            // the frame, since a partial send reported as success would break the parser's framing
            // on the other side.
            const int result = sendBytesPipeCommChannel(&pair.server, frame.data(), length);
            if (result != PIPE_SUCCESS)
                return result;
        }
        return 0;
    });

    std::vector<uint8_t> frame(2048);
    // The parser lives outside the read loop because a frame spans several reads. At 528 bytes a
    // read, 1500 bytes need at least three, and the parser carries its progress from one to the
    // next.
    ZephFrameParser parser;
    initZephFrameParser(&parser, frame.data(), static_cast<uint16_t>(frame.size()), false);
    int next = 0;
    int reads = 0;
    while (next < kFrames) {
        std::this_thread::sleep_for(2ms);
        size_t count = 0;
        ASSERT_EQ(PIPE_SUCCESS, readBytesPipeCommChannel(&pair.client, &count));
        ++reads;
        const uint8_t *cursor = pair.client.readBuffer;
        size_t remaining = count;
        // One read can hold the end of a frame and the start of the next. If reads are full, the
        // third brings the last 444 bytes of frame 0 and 84 bytes of frame 1, so parsing goes on
        // until the block is used up.
        while (remaining > 0) {
            const int result = parseZephFrame(&parser, &cursor, &remaining);
            if (result == ZEPH_PARSE_NEED_MORE)
                break;
            ASSERT_EQ(ZEPH_PARSE_FRAME_COMPLETE, result);
            ASSERT_EQ(1500u, parser.written);
            ASSERT_EQ(next, parser.payload[0]) << "frames arrive in order and once";
            ++next;
        }
    }
    EXPECT_EQ(0, writer.get());
    // 40 frames make 60000 bytes, and 60000 / 528 is 113 in whole numbers. Fewer reads would mean
    // that a read had exceeded the buffer size.
    EXPECT_GE(reads, kFrames * 1500 / PIPE_READ_BUFFER_SIZE);
    // On a connected channel PIPE_NO_CLIENT means that nothing became readable within the 200 ms.
    // A piece sent twice would be seen here.
    EXPECT_EQ(PIPE_NO_CLIENT, waitReadablePipeCommChannel(&pair.client, 200)) << "nothing beyond the frames";
    destroyPair(pair);
}

TEST_F(PipeChannel, WithoutServerNothingExistsAndOpenAnswers8AfterTwoSeconds)
{
    EXPECT_FALSE(serverPipeExisting("None"));
    PipeCommChannel client;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&client, "None"));
    const auto start = Clock::now();
    EXPECT_EQ(PIPE_NOT_OPENED, openPipeCommChannel(&client));
    // Ten tries have nine gaps between them, and 9 × 200 ms is 1800 ms. The bound therefore holds
    // whether or not a pause follows the last try.
    EXPECT_GE(msSince(start), 1800); // ten tries 200 ms apart
    destructPipeCommChannel(&client);
}

TEST_F(PipeChannel, ServerPipeExistingDoesNotConnectAndIgnoresStaleSocket)
{
    // A socket file left by a server that died.
    const std::string path = dir() + "/zephPipeStale";
    // The socket is made by hand, because destroying a channel would remove the file that this
    // test needs to leave behind.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(0, bind(stale, reinterpret_cast<sockaddr *>(&address), sizeof address));
    ASSERT_EQ(0, listen(stale, 1));
    EXPECT_TRUE(serverPipeExisting("Stale"));
    // Closing a Unix socket does not delete its file. From here on the path exists but nobody
    // listens, which is the state after a server has crashed.
    close(stale);
    EXPECT_FALSE(serverPipeExisting("Stale")) << "file without listener";

    PipeCommChannel server;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&server, "Stale"));
    EXPECT_EQ(PIPE_NO_CLIENT, pipeCommChannelWaitForClientConnect(&server, 1, 50)); // replaces the file
    EXPECT_TRUE(serverPipeExisting("Stale"));
    // If the check had made a connection, it would sit in the listener's queue and this wait would
    // return it as a client.
    EXPECT_EQ(PIPE_NO_CLIENT, pipeCommChannelWaitForClientConnect(&server, 1, 200))
        << "the existence check must not count as a client";

    PipeCommChannel client;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&client, "Stale"));
    // A real client must reach the new listener through the path that was stale before, which
    // shows that the file was really replaced.
    auto opened = std::async(std::launch::async, [&] { return openPipeCommChannel(&client); });
    EXPECT_EQ(PIPE_SUCCESS, pipeCommChannelWaitForClientConnect(&server, 1, 3000));
    EXPECT_EQ(PIPE_SUCCESS, opened.get());
    destructPipeCommChannel(&client);
    destructPipeCommChannel(&server);
    EXPECT_FALSE(serverPipeExisting("Stale"));
}

TEST_F(PipeChannel, ChannelsOfOneSuffixShareTheListenerUpToMaxInstances)
{
    PipeCommChannel servers[2];
    PipeCommChannel clients[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&servers[i], "Multi"));
        ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&clients[i], "Multi"));
    }
    // The pairs are connected one after the other. With a single client on its way at a time,
    // client i is sure to end up at server i, on which the byte check below relies.
    for (int i = 0; i < 2; ++i) {
        auto opened = std::async(std::launch::async, [&, i] { return openPipeCommChannel(&clients[i]); });
        ASSERT_EQ(PIPE_SUCCESS, pipeCommChannelWaitForClientConnect(&servers[i], 2, 3000));
        ASSERT_EQ(PIPE_SUCCESS, opened.get());
    }
    PipeCommChannel third;
    // Construction succeeds although both places are taken. The limit is applied in the wait,
    // which is also where the maximum is passed in.
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&third, "Multi"));
    EXPECT_EQ(PIPE_INSTANCE_NOT_CREATED, pipeCommChannelWaitForClientConnect(&third, 2, 50));

    // Each client talks to its own server channel.
    for (int i = 0; i < 2; ++i) {
        // The bytes are 0x10 and 0x11, so crossed connections would show as a wrong value.
        const uint8_t byte = static_cast<uint8_t>(0x10 + i);
        ASSERT_EQ(PIPE_SUCCESS, sendBytesPipeCommChannel(&clients[i], &byte, 1));
        size_t count = 0;
        ASSERT_EQ(PIPE_SUCCESS, readBytesPipeCommChannel(&servers[i], &count));
        EXPECT_EQ(byte, servers[i].readBuffer[0]);
    }
    // A closed slot can be waited on again; the socket stays until the last channel goes.
    closePipeCommChannel(&servers[0]);
    // The same call was refused with PIPE_INSTANCE_NOT_CREATED before. A timeout now shows that
    // closing servers[0] freed its place without destroying that channel.
    EXPECT_EQ(PIPE_NO_CLIENT, pipeCommChannelWaitForClientConnect(&third, 2, 50));
    for (int i = 0; i < 2; ++i) {
        destructPipeCommChannel(&servers[i]);
        destructPipeCommChannel(&clients[i]);
    }
    // The third channel has no client, yet its share in the listener is enough to keep the socket
    // alive after the other two servers are gone.
    EXPECT_TRUE(serverPipeExisting("Multi"));
    destructPipeCommChannel(&third);
    EXPECT_FALSE(serverPipeExisting("Multi"));
}

TEST_F(PipeChannel, DestroyEndsReadSendAndWaitBlockedInOtherThreads)
{
    Connected pair;
    connectPair(pair, "D");
    auto reader = std::async(std::launch::async, [&] {
        size_t count = 0;
        return readBytesPipeCommChannel(&pair.server, &count);
    });
    // The timeout confirms that the reader is still inside the call, so the destruction below
    // meets a blocked read and not one that has yet to start.
    EXPECT_EQ(std::future_status::timeout, reader.wait_for(100ms)) << "read blocks while nothing comes";
    destructPipeCommChannel(&pair.server);
    ASSERT_EQ(std::future_status::ready, reader.wait_for(5s));
    // The local end was destroyed, so the result is PIPE_READ_FAILED and not the PIPE_BROKEN that
    // a departing peer causes.
    EXPECT_EQ(PIPE_READ_FAILED, reader.get());
    closePipeCommChannel(&pair.server); // harmless after destruction
    destructPipeCommChannel(&pair.server);

    // A send blocked because the peer does not read.
    Connected second;
    connectPair(second, "D2");
    auto sender = std::async(std::launch::async, [&] {
        // 8 MiB is meant to exceed what the socket buffers take, so the send stalls with part of
        // the data written. The check after 200 ms confirms this.
        std::vector<uint8_t> big(8 << 20, 0x55);
        return sendBytesPipeCommChannel(&second.client, big.data(), big.size());
    });
    EXPECT_EQ(std::future_status::timeout, sender.wait_for(200ms));
    destructPipeCommChannel(&second.client);
    ASSERT_EQ(std::future_status::ready, sender.wait_for(5s));
    EXPECT_EQ(PIPE_WRITE_FAILED, sender.get());
    destructPipeCommChannel(&second.server);

    // A wait for a client.
    PipeCommChannel listener;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&listener, "D3"));
    auto waiter = std::async(std::launch::async, [&] { return pipeCommChannelWaitForClientConnect(&listener, 1, 30000); });
    EXPECT_EQ(std::future_status::timeout, waiter.wait_for(100ms));
    destructPipeCommChannel(&listener);
    // The wait was given 30 seconds, so an end within 5 seconds can only come from the
    // destruction.
    ASSERT_EQ(std::future_status::ready, waiter.wait_for(5s));
    EXPECT_EQ(PIPE_CONNECT_FAILED, waiter.get());
    EXPECT_FALSE(serverPipeExisting("D3"));
}

TEST_F(PipeChannel, InterruptEndsAWaitForAClientAndLeavesConnectionsAlone)
{
    PipeCommChannel listener;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&listener, "I"));
    auto waiter = std::async(std::launch::async, [&] { return pipeCommChannelWaitForClientConnect(&listener, 1, 30000); });
    EXPECT_EQ(std::future_status::timeout, waiter.wait_for(100ms));
    // Unlike destruction, the interrupt leaves the channel constructed, so it can still be called
    // and must still be destructed.
    interruptPipeCommChannelWait(&listener);
    ASSERT_EQ(std::future_status::ready, waiter.wait_for(5s));
    EXPECT_EQ(PIPE_CONNECT_FAILED, waiter.get());
    // Every later wait answers at once too, long before its time limit.
    EXPECT_EQ(PIPE_CONNECT_FAILED, pipeCommChannelWaitForClientConnect(&listener, 1, 30000));
    destructPipeCommChannel(&listener);
    interruptPipeCommChannelWait(&listener); // harmless after destruction

    // A connected channel still carries bytes both ways.
    Connected pair;
    connectPair(pair, "I2");
    // The interrupt concerns waits for a client, so reads and sends on this connected channel must
    // go on as if nothing had happened.
    interruptPipeCommChannelWait(&pair.server);
    const uint8_t ping[] = {1, 2, 3};
    ASSERT_EQ(PIPE_SUCCESS, sendBytesPipeCommChannel(&pair.client, ping, sizeof ping));
    size_t count = 0;
    ASSERT_EQ(PIPE_SUCCESS, readBytesPipeCommChannel(&pair.server, &count));
    EXPECT_EQ(count, sizeof ping);
    ASSERT_EQ(PIPE_SUCCESS, sendBytesPipeCommChannel(&pair.server, ping, sizeof ping));
    ASSERT_EQ(PIPE_SUCCESS, readBytesPipeCommChannel(&pair.client, &count));
    EXPECT_EQ(count, sizeof ping);
}

TEST_F(PipeChannel, PeerOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client under another user id";
    const std::string logPath = dir() + "/server.log";
    ASSERT_TRUE(openZephServerLog(logPath.c_str()));
    PipeCommChannel server;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&server, "Uid"));
    // This short wait is there to bind the socket. The child can then connect while the server is
    // not waiting, and the kernel holds the connection in the listen queue until the next wait
    // takes it.
    ASSERT_EQ(PIPE_NO_CLIENT, pipeCommChannelWaitForClientConnect(&server, 1, 10)); // socket now bound

    // The child writes one byte to this pipe once it is connected, so the parent does not start
    // the decisive wait too early.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it does not run the test program's exit handlers or flush
    // its copied output buffers. Each failing step has its own code: 10 for the capabilities, 11
    // for the ids, 12 for the connect, 13 for the pipe and 14 when the server did not close the
    // connection.
    if (child == 0) {
        // Keep the capabilities across the change of user id, so that the
        // private directory can still be searched; the socket credentials
        // then carry the new user id.
        if (prctl(PR_SET_SECUREBITS, SECBIT_NO_SETUID_FIXUP, 0, 0, 0) != 0)
            _exit(10);
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(11);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", server.socketPath);
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            _exit(12);
        const char go = 1;
        if (write(ready[1], &go, 1) != 1)
            _exit(13);
        // The time limit keeps the child from hanging if the server does not close the connection.
        // The receive then fails with another errno and the child exits with 14.
        timeval timeout{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char byte;
        const ssize_t n = recv(fd, &byte, 1, 0);
        // Both an orderly end of stream and a reset count as closed, since the kernel may report
        // either when a server drops a connection.
        _exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 14); // closed by the server
    }
    // The parent must give up its write end before reading. Otherwise a child that exits early
    // would not produce an end of file, and the read would block for good.
    close(ready[1]);
    char go = 0;
    const bool connected = read(ready[0], &go, 1) == 1;
    close(ready[0]);
    int status = 0;
    if (!connected) {
        waitpid(child, &status, 0);
        destructPipeCommChannel(&server);
        closeZephServerLog();
        // Code 10 means that the environment does not allow the setup, which says nothing about
        // the channel, so the test is skipped and not failed.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 10)
            GTEST_SKIP() << "cannot keep capabilities across setuid here (PR_SET_SECUREBITS refused)";
        FAIL() << "child could not connect, exit status " << WEXITSTATUS(status);
    }
    // A refused peer does not end the wait as a success. The call reports that no client came,
    // just as if nobody had connected.
    EXPECT_EQ(PIPE_NO_CLIENT, pipeCommChannelWaitForClientConnect(&server, 1, 1000)) << "peer refused";
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "peer saw its connection closed";
    // The log is closed before the file is read, so that the refusal line is complete on disk.
    closeZephServerLog();
    std::ifstream log(logPath);
    std::stringstream text;
    text << log.rdbuf();
    // The line must name the child's process id and its changed user id. This shows that the
    // identity comes from the connection and not from anything the child sent.
    EXPECT_NE(std::string::npos, text.str().find("Refused client process " + std::to_string(child) + " of user id 65534\n"))
        << text.str();

    // Clients of the server's own user are still served.
    PipeCommChannel client;
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&client, "Uid"));
    auto opened = std::async(std::launch::async, [&] { return openPipeCommChannel(&client); });
    EXPECT_EQ(PIPE_SUCCESS, pipeCommChannelWaitForClientConnect(&server, 1, 3000));
    EXPECT_EQ(PIPE_SUCCESS, opened.get());
    destructPipeCommChannel(&client);
    destructPipeCommChannel(&server);
}

TEST_F(PipeChannel, DirectoryWithWrongModeOwnerOrKindIsRefused)
{
    PipeCommChannel channel;
    ASSERT_EQ(0, chmod(dir().c_str(), 0755));
    EXPECT_EQ(PIPE_CONSTRUCT_FAILED, constructPipeCommChannel(&channel, "M"));
    EXPECT_FALSE(serverPipeExisting("M"));
    ASSERT_EQ(0, chmod(dir().c_str(), 0700));
    ASSERT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&channel, "M"));
    // Opened up after construction: the wait refuses to bind there.
    ASSERT_EQ(0, chmod(dir().c_str(), 0701));
    EXPECT_EQ(PIPE_INSTANCE_NOT_CREATED, pipeCommChannelWaitForClientConnect(&channel, 1, 50));
    EXPECT_EQ(PIPE_NOT_OPENED, openPipeCommChannel(&channel));
    // The mode is put back so that the channel is destructed under normal conditions and the owner
    // check below starts from a directory with the right mode.
    ASSERT_EQ(0, chmod(dir().c_str(), 0700));
    destructPipeCommChannel(&channel);

    if (geteuid() == 0) {
        // The mode is still 0700, so the owner is the sole reason for refusal. Ownership goes back
        // to root before the next part.
        ASSERT_EQ(0, chown(dir().c_str(), 65534, 65534));
        EXPECT_EQ(PIPE_CONSTRUCT_FAILED, constructPipeCommChannel(&channel, "M"));
        ASSERT_EQ(0, chown(dir().c_str(), 0, 0));
    } else {
        std::cout << "[ SKIPPED  ] wrong owner part: needs root\n";
    }

    const std::string link = dir() + "/link";
    const std::string inner = dir() + "/inner";
    ASSERT_EQ(0, mkdir(inner.c_str(), 0700));
    // The link points to a directory that would be accepted by itself, as the end of this test
    // shows. The refusal is therefore about the link.
    ASSERT_EQ(0, symlink(inner.c_str(), link.c_str()));
    setenv("XDG_RUNTIME_DIR", link.c_str(), 1);
    EXPECT_EQ(PIPE_CONSTRUCT_FAILED, constructPipeCommChannel(&channel, "M"));
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_EQ(PIPE_CONSTRUCT_FAILED, constructPipeCommChannel(&channel, "M"));
    setenv("XDG_RUNTIME_DIR", (dir() + "/missing").c_str(), 1);
    EXPECT_EQ(PIPE_CONSTRUCT_FAILED, constructPipeCommChannel(&channel, "M"));
    setenv("XDG_RUNTIME_DIR", (dir() + "/" + std::string(100, 'x')).c_str(), 1);
    EXPECT_EQ(PIPE_CONSTRUCT_FAILED, constructPipeCommChannel(&channel, "M")) << "path too long for a socket";
    // The variable is read anew at each construction, so a good value works at once after the bad
    // ones.
    setenv("XDG_RUNTIME_DIR", inner.c_str(), 1);
    EXPECT_EQ(PIPE_SUCCESS, constructPipeCommChannel(&channel, "M"));
    destructPipeCommChannel(&channel);
}

// The rules for the directory used without XDG_RUNTIME_DIR, checked on
// directories of the test's own.
TEST_F(PipeChannel, FallbackDirectoryRules)
{
    const std::string created = dir() + "/zephPipe-test";
    EXPECT_FALSE(zephPipePrivateDirectoryOk(created.c_str(), false)) << "missing";
    // The umask belongs to the whole process, so the old value is restored straight after the call
    // that creates the directory.
    const mode_t oldMask = umask(0077);
    EXPECT_TRUE(zephPipePrivateDirectoryOk(created.c_str(), true));
    umask(oldMask);
    struct stat st;
    ASSERT_EQ(0, lstat(created.c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777u);
    EXPECT_TRUE(zephPipePrivateDirectoryOk(created.c_str(), true)) << "existing is fine";

    const std::string open = dir() + "/open";
    ASSERT_EQ(0, mkdir(open.c_str(), 0700));
    // mkdir filters its mode through the umask, which could silently remove the group bits. chmod
    // sets 0770 exactly.
    ASSERT_EQ(0, chmod(open.c_str(), 0770));
    EXPECT_FALSE(zephPipePrivateDirectoryOk(open.c_str(), true));
    const std::string file = dir() + "/file";
    // The temporary stream is closed at the end of this statement, so the file exists when its
    // mode is set. Mode 0700 leaves the kind of file as the reason for refusal.
    std::ofstream(file) << "x";
    chmod(file.c_str(), 0700);
    EXPECT_FALSE(zephPipePrivateDirectoryOk(file.c_str(), true));
    const std::string link = dir() + "/link";
    ASSERT_EQ(0, symlink(created.c_str(), link.c_str()));
    EXPECT_FALSE(zephPipePrivateDirectoryOk(link.c_str(), true));
    if (geteuid() == 0) {
        // This comes last among the uses of the directory, because it is no longer acceptable
        // afterwards.
        ASSERT_EQ(0, chown(created.c_str(), 65534, 65534));
        EXPECT_FALSE(zephPipePrivateDirectoryOk(created.c_str(), true));
    }

    unsetenv("XDG_RUNTIME_DIR");
    char path[PIPE_PATH_SIZE];
    ASSERT_TRUE(zephPipeDirectory(path, sizeof path));
    // The effective user id is part of the name, so users do not compete for one directory. For
    // root the path is /tmp/zephPipe-0.
    EXPECT_EQ("/tmp/zephPipe-" + std::to_string(geteuid()), std::string(path));
}
