/*
 * The frame server: owns one USB HID device and shares it among up to seven
 * client processes connected over the local socket channel.
 *
 * Threads:
 *   - the main thread starts everything, then listens for clients;
 *   - one context thread per connected client streams the client's frames to
 *     the device, tagged with the client's context bit;
 *   - one reader thread reads the device's input reports and hands every
 *     frame to the clients whose context bits it carries, answering the
 *     device with ACK or error frames.
 * The server ends 2 s after start when no client comes, about 2 s after its
 * last client has gone, on a start-up or listener failure, or when a device
 * read fails; startServer then returns the error code of the shutdown.
 *
 * Locks: contextsLock (slots, slot count, the distribution of one device
 * frame; taken before any pipeWriteLock), one pipeWriteLock per client, the
 * HID output section (never held together with the other two), and the log
 * locks of the logging module.
 */
#ifndef ZEPH_FRAME_SERVER_H
#define ZEPH_FRAME_SERVER_H

#include <stdint.h>

#define ZEPH_SERVER_PARSE_BUFFER_SIZE 528
#define ZEPH_SERVER_LISTEN_TIMEOUT_MS 2000
#define ZEPH_SERVER_SLOT_POLL_MS 500

/*
 * Runs the server: `resource` names the device ("VID_PID_SERIAL", decimal
 * ids), `suffix` the socket and the instance lock, `frameLogPath` the frame
 * log (null: none), `serverLog` the server log ("NULL"/"null": standard
 * output without a stream, "stdout"/"STDOUT", or a file path). Returns when
 * the server has shut down, with the code passed to closeServerWithError
 * (ZEPH_ERROR_RUNTIME when its state cannot even be set up).
 * A process runs it once.
 */
int startServer(const char *resource, const char *suffix, const char *frameLogPath,
                const char *serverLog);

/* The server's state; startServer creates it and hands it to every thread it
 * starts. */
struct FrameServer;

/*
 * Shuts the server down in order (reader, context threads, device, logs,
 * instance lock) and returns `code` (a ZephFrameErrorCode), whose text is
 * logged unless it is ZEPH_ERROR_NONE. Only the first call does the work. A
 * later call from the main thread waits until the shutdown is complete; from
 * any other thread it returns at once.
 */
int closeServerWithError(FrameServer *server, int code);

#endif
