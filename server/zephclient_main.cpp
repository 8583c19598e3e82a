/*
 * zephclient: talks to a frame server from the command line.
 *
 *   zephclient [options] SUFFIX [FRAME...]
 *
 * Sends each FRAME (or each line of standard input when no FRAME is given) to
 * the server listening on zephPipe<SUFFIX> and prints every frame received as
 * one line: its bytes in hex, then context, type, length and, for an error
 * frame, the error text.
 */
#include <errno.h>
#include <getopt.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zephClient.h"
#include "zephFrameError.h"

// Command-line client that checks the frames given as arguments, connects, then exchanges frames
// with the server until a quiet period passes or the connection ends. Both ways of running, frames
// from arguments in main() and lines from standard input in runInteractive(), send through
// sendText() and receive through printFrames(). These share one static client, which must be
// connected before either is called. Connection loss is reported through a closed flag, except
// that a failed send ends the process inside sendText().
enum ExitCode {
    EXIT_OK = 0,
    EXIT_USAGE = 1,       /* bad option or frame text */
    EXIT_NO_SERVER = 2,   /* no server answers, or it could not be started */
    EXIT_CONNECTION = 3   /* sending failed or the server closed the connection */
};

// Keep this in step with the option table and the default of quietMs in main(), and with ExitCode;
// nothing ties them together.
static const char usageText[] =
    "Usage: zephclient [options] SUFFIX [FRAME...]\n"
    "Connects to the frame server listening on zephPipe<SUFFIX>, sends each FRAME\n"
    "(without FRAME arguments: each line of standard input) and prints every frame\n"
    "received, one per line.\n"
    "\n"
    "FRAME is either raw hex bytes, e.g. \"F0 00 00 01 01 BD F1\", or\n"
    "CONTEXT,TYPE[,PAYLOAD]: the context byte, the option/type byte (numbers, 0x for\n"
    "hex) and the payload in hex, e.g. \"1,4,616263\"; header and checksums are added.\n"
    "\n"
    "Options:\n"
    "  -r, --resource RES    start the server with RES (VID_PID_SERIAL, decimal ids)\n"
    "                        when none is listening on SUFFIX\n"
    "      --server PATH     server program to start (default: zephFrameServer beside\n"
    "                        this tool, else from PATH)\n"
    "      --frame-log ARG   frame log argument of a started server (default NULL)\n"
    "      --server-log ARG  server log argument of a started server (default NULL)\n"
    "  -t, --timeout MS      after the last frame sent, exit when no frame arrives\n"
    "                        for MS milliseconds (default 1000)\n"
    "  -V, --version         show the version\n"
    "  -h, --help            show this text\n"
    "\n"
    "Exit status: 0 done, 1 usage or frame text error, 2 no server answers,\n"
    "3 sending failed or the server closed the connection.\n";

#ifndef VELMORA_VERSION
// Any definition supplied by the build must be a quoted string literal, because -V joins it to its
// neighbours at compile time.
#define VELMORA_VERSION "unknown"
#endif

static ZephClient client; /* large: keep it off the stack */

// Monotonic time, so setting the system clock cannot stretch or cut the quiet period. Only
// differences between two results are meaningful.
static long long nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Prints every frame that is ready (waiting at most waitMs for the first).
 * Returns false when the connection ended; *received counts frames. */
static bool printFrames(int waitMs, int *received, bool *closed)
{
    int timeout = waitMs;
    for (;;) {
        ZephReceivedFrame frame;
        const int result = zephClientReceive(&client, &frame, timeout);
        if (result == ZEPH_ERROR_RESPONSE_TIMEOUT)
            return true;
        if (result == ZEPH_ERROR_NONE) {
            // The first call, with no buffer, only yields the text length; the extra byte holds
            // the terminating NUL for the second call.
            std::vector<char> line(zephFormatFrameLine(NULL, 0, &frame) + 1);
            zephFormatFrameLine(line.data(), line.size(), &frame);
            printf("%s\n", line.data());
            // When stdout is a pipe or file it is block buffered, so without the flush a reader
            // would see frames late.
            fflush(stdout);
            ++*received;
        } else if (result == ZEPH_ERROR_HEADER_FORMAT || result == ZEPH_ERROR_HEADER_CRC
                   || result == ZEPH_ERROR_PAYLOAD_CRC) {
            // A malformed frame is reported but not counted in *received, and the loop goes on
            // with the same connection.
            fprintf(stderr, "zephclient: dropped a malformed frame: %s\n",
                    zephFrameErrorToString(result));
        } else {
            *closed = true;
            // Every other error also ends the session, but a broken pipe gets no message here
            // because the callers print their own when closed is set.
            if (result != ZEPH_ERROR_PIPE_BROKEN)
                fprintf(stderr, "zephclient: reading from the server failed: %s\n",
                        zephFrameErrorToString(result));
            return false;
        }
        // Only the first receive may wait; later ones just drain what is ready, so the call
        // returns soon after a burst.
        timeout = 0;
    }
}

// Returns false only for text that does not parse. A failed send exits the process with
// EXIT_CONNECTION, so callers need not handle it.
static bool sendText(const char *text)
{
    // Two hex digits make one byte, so half the text length covers the bytes spelled out, and the
    // rest leaves room for an added header and checksums. "1,4,616263" has 10 characters, giving 5
    // bytes plus that room for a 3-byte payload.
    std::vector<uint8_t> bytes(strlen(text) / 2 + ZEPH_FRAME_MAX_HEADER_SIZE + ZEPH_FRAME_CRC_SIZE + 1);
    size_t length = 0;
    char error[128];
    if (!zephParseFrameText(text, bytes.data(), bytes.size(), &length, error, sizeof error)) {
        fprintf(stderr, "zephclient: bad frame \"%s\": %s\n", text, error);
        return false;
    }
    const int result = zephClientSendRaw(&client, bytes.data(), length);
    if (result != ZEPH_ERROR_NONE) {
        fprintf(stderr, "zephclient: sending failed: %s\n", zephFrameErrorToString(result));
        exit(EXIT_CONNECTION);
    }
    return true;
}

// '#' counts only as the first character after blanks: "  # note" is skipped, while "1,4 # note"
// goes to the frame parser whole. Accepting '\r' lets empty lines of CRLF input pass as blank.
static bool blankOrComment(const std::string &line)
{
    for (char c : line) {
        if (c == '#')
            return true;
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    }
    return true;
}

/* Reads frames from standard input while printing what arrives. */
static int runInteractive(int quietMs)
{
    std::string pending;
    bool inputOpen = true;
    bool closed = false;
    int received = 0;
    int status = EXIT_OK;
    long long quietSince = nowMs();
    while (!closed) {
        // Data the client already holds would not make poll() report the socket readable, so it is
        // drained before any wait.
        if (zephClientHasPending(&client)) {
            if (!printFrames(0, &received, &closed))
                break;
            continue;
        }
        // While input is open the wait has no limit; the quiet period matters only after end of
        // input. With quietMs 1000 and 400 ms gone since quietSince, the wait is 600 ms.
        int waitMs = -1;
        if (!inputOpen) {
            const long long left = quietSince + quietMs - nowMs();
            if (left <= 0)
                break;
            waitMs = (int)left;
        }
        // poll() ignores a negative descriptor and leaves its revents at 0, so a finished standard
        // input cannot wake the loop again and again.
        struct pollfd pfds[2] = {{zephClientPollFd(&client), POLLIN, 0},
                                 {inputOpen ? 0 : -1, POLLIN, 0}};
        const int ready = poll(pfds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            perror("zephclient: poll");
            return EXIT_CONNECTION;
        }
        // Any event counts, not just POLLIN: a hangup or error must reach printFrames(), which
        // turns it into the end of the session.
        if (pfds[0].revents != 0) {
            const int before = received;
            if (!printFrames(0, &received, &closed))
                break;
            // Only a complete, valid frame restarts the quiet period.
            if (received != before)
                quietSince = nowMs();
        }
        if (inputOpen && pfds[1].revents != 0) {
            char chunk[4096];
            const ssize_t n = read(0, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            // End of input and a read error are treated alike. A last line without a newline is
            // still sent, and the quiet period starts afresh so its answer has the full time to
            // arrive.
            if (n <= 0) {
                inputOpen = false;
                if (!pending.empty() && !blankOrComment(pending) && !sendText(pending.c_str()))
                    status = EXIT_USAGE;
                pending.clear();
                quietSince = nowMs();
                continue;
            }
            pending.append(chunk, (size_t)n);
            size_t end;
            // One read may bring several lines or part of one. From "1,4\n2," the loop sends "1,4"
            // and keeps "2," for the next chunk.
            while ((end = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                // A bad line does not stop the session; it only makes the final status EXIT_USAGE,
                // unless the connection is lost.
                if (!blankOrComment(line) && !sendText(line.c_str()))
                    status = EXIT_USAGE;
            }
            quietSince = nowMs();
        }
    }
    if (closed) {
        fprintf(stderr, "zephclient: the server closed the connection\n");
        return EXIT_CONNECTION;
    }
    return status;
}

int main(int argc, char **argv)
{
    // 'S', 'F' and 'L' are just return values for the long options; being absent from the short
    // option string, -S, -F and -L are rejected.
    static const struct option options[] = {
        {"resource", required_argument, NULL, 'r'},
        {"server", required_argument, NULL, 'S'},
        {"frame-log", required_argument, NULL, 'F'},
        {"server-log", required_argument, NULL, 'L'},
        {"timeout", required_argument, NULL, 't'},
        {"version", no_argument, NULL, 'V'},
        {"help", no_argument, NULL, 'h'},
        {NULL, 0, NULL, 0},
    };
    ZephServerStart start = {NULL, NULL, NULL, NULL};
    int quietMs = 1000;
    int option;
    // The leading '+' stops parsing at the first non-option, so options must come before SUFFIX
    // and everything after it is taken as a frame.
    while ((option = getopt_long(argc, argv, "+r:t:hV", options, NULL)) != -1) {
        switch (option) {
        case 'r':
            start.resource = optarg;
            break;
        case 'S':
            start.program = optarg;
            break;
        case 'F':
            start.frameLog = optarg;
            break;
        case 'L':
            start.serverLog = optarg;
            break;
        case 't': {
            char *end = NULL;
            const long value = strtol(optarg, &end, 10);
            // Rejects text without digits, trailing characters as in "10x", and values outside 0
            // to 3600000, which also keeps the cast to int exact. Numbers too big for long
            // saturate in strtol() and fail the range check.
            if (end == optarg || *end != '\0' || value < 0 || value > 3600000) {
                fprintf(stderr, "zephclient: bad timeout \"%s\"\n", optarg);
                return EXIT_USAGE;
            }
            quietMs = (int)value;
            break;
        }
        case 'h':
            fputs(usageText, stdout);
            return EXIT_OK;
        case 'V':
            fputs("zephclient " VELMORA_VERSION "\n", stdout);
            return EXIT_OK;
        default:
            fputs(usageText, stderr);
            return EXIT_USAGE;
        }
    }
    if (optind >= argc) {
        fputs(usageText, stderr);
        return EXIT_USAGE;
    }
    const char *suffix = argv[optind++];

    /* Check every frame given on the command line before connecting. */
    for (int i = optind; i < argc; ++i) {
        // The parsed bytes are thrown away, since sendText() parses again; this pass ensures that
        // a bad third frame stops the run before the first is sent.
        std::vector<uint8_t> bytes(strlen(argv[i]) / 2 + ZEPH_FRAME_MAX_HEADER_SIZE + ZEPH_FRAME_CRC_SIZE + 1);
        size_t length = 0;
        char error[128];
        if (!zephParseFrameText(argv[i], bytes.data(), bytes.size(), &length, error, sizeof error)) {
            fprintf(stderr, "zephclient: bad frame \"%s\": %s\n", argv[i], error);
            return EXIT_USAGE;
        }
    }

    // Without -r no start settings are passed, so --server, --frame-log and --server-log have no
    // effect on their own.
    const int connected = zephClientConnect(&client, suffix, start.resource != NULL ? &start : NULL);
    if (connected != ZEPH_ERROR_NONE) {
        const char *reason = zephFrameErrorToString(connected);
        if (connected == ZEPH_ERROR_START_SERVER)
            fprintf(stderr, "zephclient: could not start the frame server for zephPipe%s (%s)\n",
                    suffix, reason);
        else
            fprintf(stderr, "zephclient: no frame server answers on zephPipe%s (%s)\n", suffix,
                    reason);
        return EXIT_NO_SERVER;
    }

    int status;
    if (optind < argc) {
        bool closed = false;
        int received = 0;
        for (int i = optind; i < argc && !closed; ++i) {
            // The result can be ignored because the same text already parsed above. Answers ready
            // by now are printed without waiting, so an answer may appear only after later frames
            // were sent.
            sendText(argv[i]);
            printFrames(0, &received, &closed);
        }
        // Each pass that prints a frame earns another full wait. With 1000 ms and frames arriving
        // after 300 and 1100 ms, both are printed and the loop ends at about 2100 ms.
        while (!closed) {
            const int before = received;
            printFrames(quietMs, &received, &closed);
            if (received == before)
                break;
        }
        if (closed)
            fprintf(stderr, "zephclient: the server closed the connection\n");
        status = closed ? EXIT_CONNECTION : EXIT_OK;
    } else {
        status = runInteractive(quietMs);
    }
    zephClientClose(&client);
    return status;
}
