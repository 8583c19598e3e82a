/*
 * Client side of the frame socket: it turns typed text into frames and received frames into
 * printable lines, launches the server program when asked, and exchanges frames with it.
 * zephClientConnect must come first; it prepares the parser and the channel that sending and
 * receiving share. Received bytes stay in the channel's read buffer, with pendingOffset and
 * pendingCount marking the part not yet parsed, so one read can serve several receive calls and
 * one frame can span several reads. zephClientClose ends the connection and may be repeated.
 */
#include "zephClient.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "zephFrameError.h"

/* ---- frames and texts ----------------------------------------------------- */

static int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Hex bytes with optional blanks or ':' between them. */
static bool parseHex(const char *text, uint8_t *out, size_t size, size_t *length, char *error,
                     size_t errorSize)
{
    size_t count = 0;
    // First digit of a byte still waiting for its partner, or -1 between bytes.
    int high = -1;
    for (const char *p = text; *p != '\0'; ++p) {
        // Separators may stand only between whole bytes: "0A:ff" gives 10 and 255, while "1 2"
        // fails because the 1 is still waiting.
        if (isspace((unsigned char)*p) || *p == ':') {
            if (high >= 0) {
                snprintf(error, errorSize, "odd number of hex digits before '%c'", *p == ':' ? ':' : ' ');
                return false;
            }
            continue;
        }
        const int value = hexValue(*p);
        if (value < 0) {
            snprintf(error, errorSize, "'%c' is not a hex digit", *p);
            return false;
        }
        if (high < 0) {
            high = value;
            continue;
        }
        // Tested when a byte is complete, so exactly size bytes are accepted and the next one
        // fails.
        if (count >= size) {
            snprintf(error, errorSize, "more than %zu bytes", size);
            return false;
        }
        // For "3F", high is 3 and value is 15, which gives 0x3F.
        out[count++] = (uint8_t)((high << 4) | value);
        high = -1;
    }
    if (high >= 0) {
        snprintf(error, errorSize, "odd number of hex digits");
        return false;
    }
    *length = count;
    return true;
}

static bool parseByteNumber(const char *text, uint8_t *value)
{
    while (isspace((unsigned char)*text))
        ++text;
    // strtoul would accept a minus sign and wrap the result into a large positive number, so the
    // sign is refused beforehand.
    if (*text == '\0' || *text == '-')
        return false;
    char *end = NULL;
    errno = 0;
    // Base 0 takes the base from the prefix: "16", "0x10" and "020" all give 16.
    const unsigned long number = strtoul(text, &end, 0);
    while (end != NULL && isspace((unsigned char)*end))
        ++end;
    // errno catches a number too large for unsigned long, and *end catches trailing characters or
    // text without any digits.
    if (errno != 0 || end == NULL || *end != '\0' || number > 0xFFu)
        return false;
    *value = (uint8_t)number;
    return true;
}

/* A number 0..255 given as the first `length` characters of `text`. */
static bool parseByteField(const char *text, size_t length, uint8_t *value)
{
    // strtoul needs a terminated string, and the field may end at a comma, so it is copied. Fields
    // of 32 or more characters are refused, blanks included.
    char field[32];
    if (length >= sizeof field)
        return false;
    memcpy(field, text, length);
    field[length] = '\0';
    return parseByteNumber(field, value);
}

// Takes two forms, told apart by the first comma. Without one, the text is the hex of a whole
// frame and is passed on without a check of its header or checksums. With one, it is context,type
// or context,type,payload, and prepareZephFrame builds the frame: "1,2,0A FF" means context 1,
// type 2 and two payload bytes. On failure, out may already hold partly decoded bytes.
bool zephParseFrameText(const char *text, uint8_t *out, size_t size, size_t *length,
                        char *error, size_t errorSize)
{
    // Takes the messages when the caller wants none, so the code below can write to error without
    // testing it.
    char ignored[1];
    if (error == NULL) {
        error = ignored;
        errorSize = sizeof ignored;
    }
    if (error != NULL && errorSize > 0)
        error[0] = '\0';
    if (text == NULL || out == NULL || length == NULL) {
        snprintf(error, errorSize, "missing parameter");
        return false;
    }
    const char *comma = strchr(text, ',');
    if (comma == NULL) {
        if (!parseHex(text, out, size, length, error, errorSize))
            return false;
        if (*length == 0) {
            snprintf(error, errorSize, "no bytes");
            return false;
        }
        return true;
    }

    uint8_t context = 0;
    if (!parseByteField(text, (size_t)(comma - text), &context)) {
        snprintf(error, errorSize, "context is not a number 0..255");
        return false;
    }
    const char *typeText = comma + 1;
    const char *secondComma = strchr(typeText, ',');
    // Without a second comma the type runs to the end of the text and the payload is empty. An
    // empty payload after a second comma is accepted too, unlike empty text in the raw form.
    const size_t typeLength = secondComma != NULL ? (size_t)(secondComma - typeText) : strlen(typeText);
    uint8_t optionType = 0;
    if (!parseByteField(typeText, typeLength, &optionType)) {
        snprintf(error, errorSize, "type is not a number 0..255");
        return false;
    }

    /* The payload is decoded behind the room a header may need, then moved
     * to follow the header actually written. */
    if (size < ZEPH_FRAME_MAX_HEADER_SIZE) {
        snprintf(error, errorSize, "frame does not fit in %zu bytes", size);
        return false;
    }
    uint8_t *payload = out + ZEPH_FRAME_MAX_HEADER_SIZE;
    size_t payloadLength = 0;
    if (secondComma != NULL
        && !parseHex(secondComma + 1, payload, size - ZEPH_FRAME_MAX_HEADER_SIZE, &payloadLength,
                     error, errorSize))
        return false;
    // Must precede the cast to uint16_t below, which would turn 65536 into 0.
    if (payloadLength > 0xFFFFu) {
        snprintf(error, errorSize, "payload longer than 65535 bytes");
        return false;
    }
    if (!prepareZephFrame(context, optionType, payload, (uint16_t)payloadLength, out, size, length)) {
        snprintf(error, errorSize, "frame does not fit in %zu bytes", size);
        return false;
    }
    return true;
}

static const char *typeName(uint8_t type)
{
    switch (type) {
    case FRAME_TYPE_NACK:
        return "(NACK)";
    case FRAME_TYPE_ACK:
        return "(ACK)";
    case FRAME_TYPE_CLOSE_CONTEXT:
        return "(CLOSE)";
    case FRAME_TYPE_ERROR:
        return "(ERROR)";
    default:
        return "";
    }
}

// Works like snprintf: returns the full length without the terminator even when out is NULL or too
// small, so a caller can measure first and then allocate one byte more. A result >= size means the
// line was cut.
size_t zephFormatFrameLine(char *out, size_t size, const ZephReceivedFrame *frame)
{
    if (frame == NULL)
        return 0;
    size_t total = 0;
    /* Appends to out as far as it fits and counts the full length. */
#define APPEND(...)                                                                       \
    do {                                                                                  \
        const int n_ = snprintf(out != NULL && total < size ? out + total : NULL,         \
                                out != NULL && total < size ? size - total : 0, __VA_ARGS__); \
        if (n_ > 0)                                                                       \
            total += (size_t)n_;                                                          \
    } while (0)

    if (out != NULL && size > 0)
        out[0] = '\0';
    // The blank goes before each byte but the first, so three bytes take 2 + 3 + 3 = 8 characters.
    for (size_t i = 0; i < frame->size; ++i)
        APPEND(i == 0 ? "%02X" : " %02X", frame->bytes[i]);
    APPEND("  context=0x%02x type=%u%s", frame->context, frame->type, typeName(frame->type));
    if (frame->option != 0)
        APPEND(" option=%u", frame->option);
    APPEND(" length=%u", frame->length);
    // The first payload byte of an error frame is taken as the code, so an empty payload must not
    // reach this branch.
    if (frame->type == FRAME_TYPE_ERROR && frame->length > 0 && frame->payload != NULL) {
        const uint8_t code = frame->payload[0];
        const char *text = zephFrameErrorToString(code);
        APPEND(" error=%u \"%s\"", code, text != NULL ? text : "unknown error code");
    }
#undef APPEND
    return total;
}

/* ---- connection ----------------------------------------------------------------- */

/* Where the server program is: beside this program if it is there. */
static void defaultServerProgram(char *out, size_t size)
{
    char self[PATH_MAX];
    // readlink adds no terminator; one byte is held back for the one written below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        char *slash = strrchr(self, '/');
        if (slash != NULL) {
            *slash = '\0';
            const int written = snprintf(out, size, "%s/zephFrameServer", self);
            // A path that was cut or cannot be executed is passed over in favour of the bare name.
            if (written > 0 && (size_t)written < size && access(out, X_OK) == 0)
                return;
        }
    }
    // With no slash in the name, execvp searches PATH for it.
    snprintf(out, size, "zephFrameServer");
}

// Forks twice, so that the server is a grandchild, and reports success once the exec has worked.
// That says the program was launched, not that its socket is ready.
int zephClientStartServer(const ZephServerStart *start, const char *suffix)
{
    if (start == NULL || start->resource == NULL || suffix == NULL)
        return ZEPH_ERROR_PARAMETER;
    char program[PATH_MAX];
    if (start->program != NULL)
        snprintf(program, sizeof program, "%s", start->program);
    else
        defaultServerProgram(program, sizeof program);
    // The order is the one the server's main expects. The text "NULL" stands for no frame log and,
    // as the server log, for standard output, which is /dev/null for a server launched here. The
    // casts only fit execvp's parameter type; the strings are not changed.
    char *const argv[] = {
        program,
        (char *)start->resource,
        (char *)suffix,
        (char *)(start->frameLog != NULL ? start->frameLog : "NULL"),
        (char *)(start->serverLog != NULL ? start->serverLog : "NULL"),
        NULL,
    };

    /* The exec outcome comes back through a pipe that closes on success. */
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return ZEPH_ERROR_START_SERVER;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return ZEPH_ERROR_START_SERVER;
    }
    if (child == 0) {
        /* Intermediate child: a new session, then the server in a grandchild so
         * that the server is never this process's zombie. */
        close(report[0]);
        setsid();
        const pid_t server = fork();
        // The intermediate child exits at once, which orphans the server so that another process
        // reaps it. Exit code 1 tells the parent that the second fork failed.
        if (server != 0)
            _exit(server < 0 ? 1 : 0);
        const int devNull = open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
            // If the standard descriptors were closed, open may itself have returned 0, 1 or 2,
            // which must then stay open.
            if (devNull > 2)
                close(devNull);
        }
        // Returns only on failure; errno is then sent through the pipe.
        execvp(program, argv);
        const int error = errno;
        if (write(report[1], &error, sizeof error) < 0) {
        }
        _exit(127);
    }
    // While this process held its own write end, the read below could never see the end of the
    // pipe.
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execError = 0;
    ssize_t n;
    do {
        n = read(report[0], &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // A successful exec closes the last write end and read returns 0, while a failed one delivers
    // the bytes of errno. So n > 0 alone marks the failure, and the value itself is not used.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || n > 0)
        return ZEPH_ERROR_START_SERVER;
    return ZEPH_ERROR_NONE;
}

int zephClientConnect(ZephClient *client, const char *suffix, const ZephServerStart *start)
{
    if (client == NULL || suffix == NULL)
        return ZEPH_ERROR_PARAMETER;
    // The flags are reset before anything can fail, so zephClientClose can be called after any
    // later failure. They are overwritten without a look at their old values, so a client still
    // connected must be closed before it connects again.
    client->constructed = false;
    client->connected = false;
    client->pendingOffset = 0;
    client->pendingCount = 0;
    initZephFrameParser(&client->parser, client->frame, (uint16_t)ZEPH_CLIENT_FRAME_CAPACITY, false);
    if (constructPipeCommChannel(&client->channel, suffix) != PIPE_SUCCESS)
        return ZEPH_ERROR_RUNTIME;
    client->constructed = true;
    int result = ZEPH_ERROR_NONE;
    // A server is launched only when the caller supplied start data and none is found for this
    // suffix.
    if (start != NULL && !serverPipeExisting(suffix))
        result = zephClientStartServer(start, suffix);
    if (result == ZEPH_ERROR_NONE)
        result = mapZephPipeError(openPipeCommChannel(&client->channel));
    if (result != ZEPH_ERROR_NONE) {
        // The channel is already constructed here, so the close releases it; a failed connect
        // leaves nothing for the caller to free.
        zephClientClose(client);
        return result;
    }
    client->connected = true;
    return ZEPH_ERROR_NONE;
}

int zephClientSendRaw(ZephClient *client, const uint8_t *data, size_t length)
{
    if (client == NULL || (data == NULL && length > 0))
        return ZEPH_ERROR_PARAMETER;
    if (!client->connected)
        return ZEPH_ERROR_WRITE_PIPE;
    return mapZephPipeError(sendBytesPipeCommChannel(&client->channel, data, length));
}

int zephClientSendFrame(ZephClient *client, uint8_t context, uint8_t optionType,
                        const uint8_t *payload, uint16_t length)
{
    // Computed as size_t, because the largest payload, 65535 bytes, plus header and checksum would
    // not fit in 16 bits.
    const size_t size = ZEPH_FRAME_MAX_HEADER_SIZE + (size_t)length + ZEPH_FRAME_CRC_SIZE;
    uint8_t *frame = (uint8_t *)malloc(size);
    if (frame == NULL)
        return ZEPH_ERROR_RUNTIME;
    size_t frameLength = 0;
    // Stays the answer when prepareZephFrame refuses the input; otherwise the send result replaces
    // it.
    int result = ZEPH_ERROR_PARAMETER;
    if (prepareZephFrame(context, optionType, payload, length, frame, size, &frameLength))
        result = zephClientSendRaw(client, frame, frameLength);
    free(frame);
    return result;
}

// Parses bytes left from earlier reads first and waits on the socket only when they are used up.
// The parser keeps a partly received frame in the client, so a call that times out in mid-frame
// loses nothing and the next call goes on from there. A negative timeout waits without limit, and
// 0 takes only what is already there.
int zephClientReceive(ZephClient *client, ZephReceivedFrame *frame, int timeoutMs)
{
    if (client == NULL || frame == NULL)
        return ZEPH_ERROR_PARAMETER;
    if (!client->connected)
        return ZEPH_ERROR_READ_PIPE;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // One fixed end time for the whole call, on a clock that changes of the system time do not
    // move. Frame pieces that trickle in therefore do not extend the wait.
    const long long deadline = (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000 + timeoutMs;
    for (;;) {
        if (client->pendingCount > 0) {
            const uint8_t *cursor = client->channel.readBuffer + client->pendingOffset;
            size_t remaining = client->pendingCount;
            const int result = parseZephFrame(&client->parser, &cursor, &remaining);
            // Stored before the result is examined, so that after a frame or an error the next
            // call resumes right behind the bytes consumed.
            client->pendingOffset = (size_t)(cursor - client->channel.readBuffer);
            client->pendingCount = remaining;
            switch (result) {
            case ZEPH_PARSE_FRAME_COMPLETE: {
                const ZephFrameParser *p = &client->parser;
                // bytes and payload point into the parser's memory and are not copies, so the
                // caller must finish with them before the next receive on this client.
                frame->bytes = p->buffer;
                frame->size = p->written;
                frame->context = p->context;
                frame->option = p->option;
                frame->type = p->type;
                frame->length = p->length;
                frame->payload = p->payload;
                return ZEPH_ERROR_NONE;
            }
            case ZEPH_PARSE_HEADER_FORMAT:
                // The connection stays up after a format or checksum error, and bytes still
                // pending are parsed by the next call.
                return ZEPH_ERROR_HEADER_FORMAT;
            case ZEPH_PARSE_HEADER_CRC:
                return ZEPH_ERROR_HEADER_CRC;
            case ZEPH_PARSE_PAYLOAD_CRC:
                return ZEPH_ERROR_PAYLOAD_CRC;
            default:
                break; /* input used up */
            }
        }
        int waitMs = -1;
        if (timeoutMs >= 0) {
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long left = deadline - ((long long)now.tv_sec * 1000 + now.tv_nsec / 1000000);
            // With a timeout of 500 ms and 200 ms gone, 300 remain. Past the deadline the wait is
            // 0, which still picks up data that has already arrived.
            waitMs = left > 0 ? (int)left : 0;
        }
        const int ready = waitReadablePipeCommChannel(&client->channel, waitMs);
        if (ready == PIPE_NO_CLIENT)
            return ZEPH_ERROR_RESPONSE_TIMEOUT;
        if (ready != PIPE_SUCCESS)
            return ZEPH_ERROR_READ_PIPE;
        size_t count = 0;
        // Refills readBuffer from its beginning, so it may run only when no bytes are pending; the
        // loop gets here only then.
        const int read = readBytesPipeCommChannel(&client->channel, &count);
        if (read != PIPE_SUCCESS)
            return mapZephPipeError(read);
        client->pendingOffset = 0;
        client->pendingCount = count;
    }
}

// A poll on the descriptor does not show bytes already read into the buffer. A caller that polls
// must check this first and call zephClientReceive while it is true, or a buffered frame could sit
// unnoticed until more data arrives.
bool zephClientHasPending(const ZephClient *client)
{
    return client != NULL && client->pendingCount > 0;
}

int zephClientPollFd(const ZephClient *client)
{
    if (client == NULL || !client->connected)
        return -1;
    // The descriptor still belongs to the channel: it is for polling, and the caller must not
    // close it.
    return client->channel.fd;
}

void zephClientClose(ZephClient *client)
{
    if (client == NULL || !client->constructed)
        return;
    destructPipeCommChannel(&client->channel);
    // Clearing the flag makes a second close do nothing, and clearing connected below makes later
    // sends and receives fail with an error code.
    client->constructed = false;
    client->connected = false;
    client->pendingCount = 0;
}
