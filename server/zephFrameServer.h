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
 *     device with ACK or error frames;
 *   - one signal thread takes SIGTERM and SIGINT (blocked in every other
 *     thread) and starts the shutdown.
 * The server ends 2 s after start when no client comes, about 2 s after its
 * last client has gone, on a start-up or listener failure, when a device
 * read fails, or on SIGTERM or SIGINT; always through the ordered shutdown,
 * which also removes the socket file. startServer then returns the error code
 * of the shutdown.
 *
 * Locks: contextsLock (slots, slot count, the distribution of one device
 * frame; taken before any pipeWriteLock), one pipeWriteLock per client, the
 * HID output section (never held together with the other two), and the log
 * locks of the logging module. No client can hold the others up for long:
 * every write to a client and every client frame are bounded in time (see
 * the two timeouts below).
 */
#ifndef ZEPH_FRAME_SERVER_H
#define ZEPH_FRAME_SERVER_H

#include <stdint.h>

#define ZEPH_SERVER_PARSE_BUFFER_SIZE 528
#define ZEPH_SERVER_LISTEN_TIMEOUT_MS 2000
#define ZEPH_SERVER_SLOT_POLL_MS 500

/* Longest time one write to a client may take. A client that has not taken
 * the bytes by then (it stopped reading and its socket queue is full) is
 * treated as a failed write: the device gets an error frame with
 * ZEPH_ERROR_WRITE_PIPE_TIMEOUT, and the client, whose stream may now end in
 * mid-frame, is disconnected and its slot freed. While the write waits, the
 * reader thread delivers nothing to the other clients, so this is also the
 * longest a stalled client holds them up. */
#define ZEPH_SERVER_CLIENT_WRITE_TIMEOUT_MS 2000

/* Longest time a client frame may hold the HID output section, from its
 * start byte to its last byte: well above any pause a working client makes
 * between the parts of one frame. A frame not complete by then is abandoned
 * like a failed output report (the device gets the all-0xFF feature report),
 * the client gets an error frame with ZEPH_ERROR_READ_PIPE_TIMEOUT and is
 * disconnected, and the output is free for the others. */
#define ZEPH_SERVER_CLIENT_FRAME_TIMEOUT_MS 2500

/*
 * Runs the server: `resource` names the device ("VID_PID_SERIAL", decimal
 * ids), `suffix` the socket and the instance lock, `frameLogPath` the frame
 * log (null: none), `serverLog` the server log ("NULL"/"null": standard
 * output without a stream, "stdout"/"STDOUT", or a file path). Returns when
 * the server has shut down, with the ZephFrameErrorCode of the first stop
 * request (ZEPH_ERROR_NONE for a signal or an instance already running
 * elsewhere; ZEPH_ERROR_RUNTIME when its state cannot even be set up); the
 * text of any other code is in the server log.
 * A process runs it once.
 */
int startServer(const char *resource, const char *suffix, const char *frameLogPath,
                const char *serverLog);

/* The server's state; startServer creates it and hands it to every thread it
 * starts.
 *
 * Shutdown: any thread may ask for the stop (the listener when it fails or no
 * client is left, the reader when the device fails, the signal thread); a
 * request only sets the stop flag, records the first code and wakes the
 * listener. The main thread then runs the one ordered shutdown: signal
 * thread, reader, client threads, device, logs, instance lock. */
struct FrameServer;

#endif
