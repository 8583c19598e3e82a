/*
 * Local stream channel between the frame server and its clients.
 *
 * A channel is one end of a Unix domain stream socket. The server's socket is
 * named "zephPipe" followed by the name suffix (its first 30 characters) and
 * lives in a private directory:
 *   - $XDG_RUNTIME_DIR when it is set: it must be an absolute path to a
 *     directory (not a link) owned by this user and closed to group and others;
 *     otherwise the channel refuses to work (no fallback);
 *   - else /tmp/zephPipe-<uid>, created with mode 0700 when missing and refused
 *     when it is a link, not a directory, not owned by this user, or open to
 *     group or others.
 * The socket file gets mode 0600. The server accepts only peers running under
 * its own user id; any other peer is closed at once, logged, and counts as no
 * client.
 *
 * One listening socket serves all server channels of one suffix in a process.
 * It is bound at the first wait (a stale socket file is replaced) and closed
 * and removed when the last channel using it is destructed.
 *
 * All operations block their caller. A read or a send blocked in one thread is
 * ended by closePipeCommChannel() or destructPipeCommChannel() in another.
 * Sending never raises SIGPIPE.
 */
#ifndef ZEPH_PIPE_COMM_H
#define ZEPH_PIPE_COMM_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "osPosix.h"

/* Pipe results (mapped to frame error codes by mapZephPipeError()). */
enum PipeCommResult {
    PIPE_SUCCESS = 0,
    PIPE_CONSTRUCT_FAILED = 1,    /* bad parameters or private directory refused */
    PIPE_READ_FAILED = 2,         /* read failed, or the channel was closed/destroyed meanwhile */
    PIPE_WRITE_FAILED = 3,
    PIPE_INSTANCE_NOT_CREATED = 4,/* listening socket could not be set up, or too many instances */
    PIPE_CONNECT_FAILED = 5,
    PIPE_NO_CLIENT = 6,           /* no client within the timeout (also: no data in time) */
    PIPE_BROKEN = 7,              /* peer closed or reset the connection */
    PIPE_NOT_OPENED = 8,          /* client could not reach a server */
    PIPE_WRITE_TIMEOUT = 9        /* a bounded write could not finish in time */
};

#define PIPE_READ_BUFFER_SIZE 528
#define PIPE_SUFFIX_MAX 30
#define PIPE_NAME_SIZE (8 + PIPE_SUFFIX_MAX + 1)   /* "zephPipe" + suffix + NUL */
#define PIPE_PATH_SIZE 108                         /* sizeof(sockaddr_un::sun_path) */

struct ZephPipeListener;

typedef struct PipeCommChannel {
    int fd;                         /* connected socket, -1 when none */
    int wakeFd;                     /* signalled to end a wait: destruction, interruption */
    bool constructed;
    bool destroyed;
    bool holdsInstance;             /* server side: counted against maxInstances */
    bool closing;                   /* a close/destroy is ending the I/O in progress */
    int busy;                       /* threads inside a wait, read or send */
    OS_Mutex lock;                  /* guards fd, busy, closing, destroyed */
    OS_Condition idle;              /* signalled when busy drops to 0 */
    struct ZephPipeListener *listener; /* server side, from the first wait on */
    uint8_t readBuffer[PIPE_READ_BUFFER_SIZE];
    char pipeName[PIPE_NAME_SIZE];  /* "zephPipe" + suffix */
    char socketPath[PIPE_PATH_SIZE];
} PipeCommChannel;

/* ---- server side ---- */

/* Builds the name and path for `suffix` and checks the private directory
 * (creating the /tmp one when needed): PIPE_SUCCESS or PIPE_CONSTRUCT_FAILED. */
int constructPipeCommChannel(PipeCommChannel *channel, const char *suffix);

/* Waits up to timeoutMs (negative: no limit) for a client of this user (the
 * listening socket is set up on first use): PIPE_SUCCESS connected;
 * PIPE_INSTANCE_NOT_CREATED when the listening socket cannot be set up, the
 * channel is destroyed, or maxInstances channels already hold a connection or
 * wait; PIPE_CONNECT_FAILED when accepting fails or the channel is destroyed
 * during the wait; PIPE_NO_CLIENT when no client comes in time. A connection
 * still open on the channel is closed first. */
int pipeCommChannelWaitForClientConnect(PipeCommChannel *channel, int maxInstances, int timeoutMs);

/* Reads up to PIPE_READ_BUFFER_SIZE bytes into readBuffer, without time
 * limit: PIPE_SUCCESS with *count bytes read (at least 1), PIPE_BROKEN when the
 * peer closed or reset the connection, PIPE_READ_FAILED on any other failure,
 * including a channel without connection or one closed or destroyed by
 * another thread during the read. */
int readBytesPipeCommChannel(PipeCommChannel *channel, size_t *count);

/* Writes all `length` bytes, without time limit: PIPE_SUCCESS, or
 * PIPE_WRITE_FAILED when not all could be written (peer gone, no connection,
 * channel closed meanwhile). */
int sendBytesPipeCommChannel(PipeCommChannel *channel, const uint8_t *data, size_t length);

/* As sendBytesPipeCommChannel, but gives up when the peer has not taken all
 * bytes within timeoutMs (negative: no limit): PIPE_WRITE_TIMEOUT. The bytes
 * written before are then in the stream, so a frame may be cut short. */
int sendBytesPipeCommChannelWithin(PipeCommChannel *channel, const uint8_t *data, size_t length,
                                   int timeoutMs);

/* Shuts the connection down without waiting: a read or send in progress in
 * another thread returns with a failure, and so does every later one, until
 * the owner closes the channel. Does nothing without a connection. */
void abortPipeCommChannel(PipeCommChannel *channel);

/* For a server that stops: a wait for a client blocked in another thread
 * answers PIPE_CONNECT_FAILED at once, and so does every later wait on the
 * channel. Reads, sends and the connection itself are left alone. */
void interruptPipeCommChannelWait(PipeCommChannel *channel);

/* Ends the connection (data already sent stays readable by the peer). The
 * channel stays constructed; the next wait takes a new client. */
void closePipeCommChannel(PipeCommChannel *channel);

/* Ends the connection and gives up the channel's share of the listening
 * socket. A wait, read or send blocked in another thread returns at once. The
 * record's lock stays valid until its memory is released, so calls that race
 * with destruction (close, read, send, destruct) are harmless no-ops. */
void destructPipeCommChannel(PipeCommChannel *channel);

/* ---- client side ---- */

/* Connects to the server of the channel's suffix: tries 10 times, 200 ms
 * apart: PIPE_SUCCESS connected, PIPE_NOT_OPENED not reached. */
int openPipeCommChannel(PipeCommChannel *channel);

/* True when a server is listening on the socket of `suffix`. Never connects
 * (a connection would count as a client). */
bool serverPipeExisting(const char *suffix);

/* Waits up to timeoutMs (negative: no limit) until a read would not block:
 * PIPE_SUCCESS data or end of stream ready, PIPE_NO_CLIENT nothing in time,
 * PIPE_READ_FAILED failure. */
int waitReadablePipeCommChannel(PipeCommChannel *channel, int timeoutMs);

/* ---- helpers, exposed for tests ---- */

/* Checks that `path` is a private directory of this user: a directory, not a
 * link, owned by the effective user id, no group/other permissions. With
 * `create`, a missing directory is created with mode 0700 first. */
bool zephPipePrivateDirectoryOk(const char *path, bool create);

/* Writes the private directory for sockets into `out`: $XDG_RUNTIME_DIR or
 * /tmp/zephPipe-<uid>. False when it does not fit. Does not check it. */
bool zephPipeDirectory(char *out, size_t size);

#endif
