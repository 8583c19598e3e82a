/*
 * Formats the lines of a process-wide server log and of per-logger frame logs, both timed from one
 * monotonic clock. The server log's stream is static state behind a static mutex, while each frame
 * logger carries its own file, mutex and record buffer. Received frames and the server's own ACK
 * or NACK become a line in one call; a client frame is collected first, as header, then payload
 * pieces, then the line. That record has room for one frame and its lock is released between the
 * steps, so callers must not interleave two frames.
 */
#include "zephFrameServerLogger.h"

#include <stdarg.h>
#include <string.h>
#include <time.h>

#include "crc.h"
#include "zephFrame.h"

/* ---- process clock ---------------------------------------------------- */

static long long monotonicMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

static long long processStartMs = 0;

/* Runs when the program is loaded, so the clock counts from process start. */
__attribute__((constructor)) static void startProcessClock(void)
{
    // Zero doubles as "not started", so a start time already taken by an earlier call is kept.
    if (processStartMs == 0)
        processStartMs = monotonicMs();
}

long zephProcessClockMs(void)
{
    // Covers a call from another load-time initialiser that runs before startProcessClock; such a
    // first call answers about 0.
    if (processStartMs == 0)
        startProcessClock();
    return (long)(monotonicMs() - processStartMs);
}

/* ---- server log ------------------------------------------------------- */

static OS_Mutex logLock = OS_MUTEX_INITIALIZER;
static FILE *serverLog = NULL;   /* NULL: standard output */
static bool serverLogIsFile = false;

bool openZephServerLog(const char *choice)
{
    // Closing first restores the standard output default, so the early returns below need not set
    // anything.
    closeZephServerLog();
    if (choice == NULL)
        return false;
    if (strcmp(choice, "NULL") == 0 || strcmp(choice, "null") == 0)
        return true;
    if (strcmp(choice, "stdout") == 0 || strcmp(choice, "STDOUT") == 0) {
        OS_lockMutex(&logLock);
        // serverLogIsFile stays false here, which keeps closeZephServerLog from closing stdout.
        serverLog = stdout;
        OS_unlockMutex(&logLock);
        return true;
    }
    // Opened outside the lock, so threads that log meanwhile are not held up by the file system;
    // their lines go to standard output until the swap below.
    FILE *file = fopen(choice, "w");
    if (file == NULL)
        return false;
    OS_lockMutex(&logLock);
    serverLog = file;
    serverLogIsFile = true;
    OS_unlockMutex(&logLock);
    return true;
}

void closeZephServerLog(void)
{
    OS_lockMutex(&logLock);
    if (serverLogIsFile && serverLog != NULL)
        fclose(serverLog);
    serverLog = NULL;
    serverLogIsFile = false;
    OS_unlockMutex(&logLock);
}

void logZephFrameServer(int context, const char *format, ...)
{
    // Taken before the lock, so a thread that has to wait still records when its event happened.
    // Lines of different threads can therefore appear slightly out of time order.
    const long t = zephProcessClockMs();
    OS_lockMutex(&logLock);
    FILE *out = serverLog != NULL ? serverLog : stdout;
    fprintf(out, "[t:%ld]Context<%d>: ", t, context);
    // A null format leaves the bare prefix. No newline is added in either case, so the format has
    // to end with one.
    if (format != NULL) {
        va_list args;
        va_start(args, format);
        vfprintf(out, format, args);
        va_end(args);
    }
    fflush(out);
    OS_unlockMutex(&logLock);
}

/* ---- frame log -------------------------------------------------------- */

bool initFrameServerLogger(FrameServerLogger *logger, const char *path)
{
    if (logger == NULL)
        return false;
    // With a null path, file stays NULL, which the log functions test before they use the lock;
    // that lock is not created in this case.
    memset(logger, 0, sizeof *logger);
    if (path == NULL)
        return true;
    logger->file = fopen(path, "w");
    if (logger->file == NULL)
        return false;
    if (!OS_createMutex(&logger->lock)) {
        fclose(logger->file);
        logger->file = NULL;
        return false;
    }
    logger->start = zephProcessClockMs();
    return true;
}

void closeFrameServerLogger(FrameServerLogger *logger)
{
    if (logger == NULL)
        return;
    if (logger->file != NULL) {
        OS_lockMutex(&logger->lock);
        fclose(logger->file);
        logger->file = NULL;
        OS_unlockMutex(&logger->lock);
    }
    OS_deleteMutex(&logger->lock);
}

static char contextClass(uint8_t context)
{
    // Compared first, so this context is shown as 'B' whatever testIfMultiframe would answer for
    // it.
    if (context == ZEPH_CONTEXT_ALL)
        return 'B';
    return testIfMultiframe(context) ? 'M' : 'D';
}

/* Writes one frame line; the caller holds the logger's lock. `bytes` holds
 * `count` bytes following the header: payload, then the 4 CRC bytes. */
static void writeFrameLine(FrameServerLogger *logger, const char *direction,
                           const uint8_t header[7], const uint8_t *bytes, size_t count)
{
    FILE *out = logger->file;
    const long t = zephProcessClockMs() - logger->start;
    // The length is little-endian: header bytes 0x02, 0x01 give 0x0102, or 258.
    const uint16_t length = (uint16_t)(header[1] | (header[2] << 8));
    const uint8_t context = header[3];
    const uint8_t optionType = header[4];
    const char cls = contextClass(context);

    /* Control frames (types 0-3) have a short form. */
    static const char *const controlNames[FRAME_TYPE_FIRST_DATA] = {"NACK", " ACK", "CLER", " ERR"};
    // Only the low four bits select the name: 0x81 is type 1 and prints as " ACK".
    const uint8_t type = optionType & 0x0Fu;
    if (type < FRAME_TYPE_FIRST_DATA)
        fprintf(out, "{t:%ld} <%s %c %s c:0x%02x>", t, direction, cls, controlNames[type], context);
    else
        fprintf(out, "{t:%ld}<<%s %c le:%d o/t:0x%02x c:0x%02x s:0x%02x>>", t, direction, cls,
                (int)length, optionType, context, header[5]);
    // The last four bytes are split off as the CRC: a count of 7 prints 3 payload bytes and takes
    // the CRC from offset 3.
    if (length != 0 && count > ZEPH_FRAME_CRC_SIZE && bytes != NULL) {
        const size_t payloadCount = count - ZEPH_FRAME_CRC_SIZE;
        for (size_t i = 0; i < payloadCount; ++i)
            fprintf(out, "0x%02x, ", bytes[i]);
        const uint8_t *crc = bytes + payloadCount;
        fprintf(out, "| CRC32: 0x%02x, 0x%02x, 0x%02x, 0x%02x|\n", crc[0], crc[1], crc[2], crc[3]);
    } else {
        fputc('\n', out);
    }
    fflush(out);
}

void logAckFrame(FrameServerLogger *logger, uint8_t context, bool ack)
{
    if (logger == NULL || logger->file == NULL)
        return;
    const uint8_t optionType = ack ? FRAME_TYPE_ACK : FRAME_TYPE_NACK;
    // Built just so that writeFrameLine can be reused; nothing is sent from here. The CRC-8 covers
    // bytes 0 to 4, start byte included.
    uint8_t header[7] = {ZEPH_FRAME_START, 0, 0, context, optionType, 0, ZEPH_FRAME_END};
    header[5] = crc8(header, 0, 5);
    OS_lockMutex(&logger->lock);
    writeFrameLine(logger, "OUT", header, NULL, 0);
    OS_unlockMutex(&logger->lock);
}

void logInFrame(FrameServerLogger *logger, const uint8_t header[7], const uint8_t *payload,
                size_t length)
{
    if (logger == NULL || logger->file == NULL || header == NULL)
        return;
    OS_lockMutex(&logger->lock);
    writeFrameLine(logger, " IN", header, payload, length);
    OS_unlockMutex(&logger->lock);
}

void logOutFrameHeader(FrameServerLogger *logger, const uint8_t header[7])
{
    if (logger == NULL || logger->file == NULL || header == NULL)
        return;
    OS_lockMutex(&logger->lock);
    memcpy(logger->outHeader, header, sizeof logger->outHeader);
    // Resetting the count is enough to discard an earlier record, since writeFrameLine reads no
    // further than outCount.
    logger->outCount = 0;
    OS_unlockMutex(&logger->lock);
}

bool logOutFramePayload(FrameServerLogger *logger, const uint8_t *bytes, size_t count)
{
    if (logger == NULL || logger->file == NULL)
        return true;
    if (bytes == NULL && count > 0)
        return false;
    OS_lockMutex(&logger->lock);
    // The strict comparison caps the record at 1023 bytes: 1000 + 23 fits, 1000 + 24 does not. A
    // piece that does not fit is dropped whole.
    const bool fits = (size_t)logger->outCount + count < FRAME_LOGGER_OUT_BYTES;
    if (fits && count > 0) {
        memcpy(logger->outBytes + logger->outCount, bytes, count);
        logger->outCount = (uint16_t)(logger->outCount + count);
    }
    OS_unlockMutex(&logger->lock);
    return fits;
}

void logOutRecFrame(FrameServerLogger *logger)
{
    if (logger == NULL || logger->file == NULL)
        return;
    OS_lockMutex(&logger->lock);
    // Writing does not empty the record; the next logOutFrameHeader does.
    writeFrameLine(logger, "OUT", logger->outHeader, logger->outBytes, logger->outCount);
    OS_unlockMutex(&logger->lock);
}
