/*
 * Links local processes through Unix stream sockets in a private directory: servers listen, accept
 * and check clients, and clients connect with retries. Server channels with the same path share
 * one listening socket from a registry that counts attached channels and occupied instances. Each
 * channel has at most one connection, and blocking calls bracket their use of it with beginUse and
 * endUse. Closing shuts the socket down, waits until no user is left and only then closes the
 * descriptor. Destruction also signals an eventfd, since a thread waiting for a client has no
 * connection to shut down.
 */
#include "zephPipeComm.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "zephFrameServerLogger.h"

// Equal sizes mean that a path accepted by buildNames is not cut short when fillAddress copies it.
static_assert(PIPE_PATH_SIZE == sizeof(((struct sockaddr_un *)0)->sun_path),
              "socket path size must match sockaddr_un");

// Each failed try is followed by the delay, so ten tries give up after about two seconds.
#define OPEN_TRIES 10
#define OPEN_RETRY_DELAY_MS 200
#define MAX_LISTENERS 16

/* ---- time ---------------------------------------------------------------- */

static long long nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

static void sleepMs(int ms)
{
    // 1500 ms become 1 s and 500000000 ns. nanosleep writes the time left back into ts, so a sleep
    // broken by a signal goes on for the rest only.
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

/* ---- private directory and names ------------------------------------------ */

bool zephPipeDirectory(char *out, size_t size)
{
    if (out == NULL || size == 0)
        return false;
    const char *runtimeDir = getenv("XDG_RUNTIME_DIR");
    int n;
    if (runtimeDir != NULL && runtimeDir[0] != '\0')
        n = snprintf(out, size, "%s", runtimeDir);
    else
        n = snprintf(out, size, "/tmp/zephPipe-%u", (unsigned)geteuid());
    // snprintf answers the length it needed, so n >= size means the path was cut; it is refused,
    // as a cut path would name another directory.
    return n > 0 && (size_t)n < size;
}

bool zephPipePrivateDirectoryOk(const char *path, bool create)
{
    if (path == NULL || path[0] != '/')
        return false;
    // A failing mkdir is not judged here: the directory may exist already, and the lstat below
    // settles both cases.
    if (create && mkdir(path, 0700) == 0) {
        /* The umask may have taken bits away that the owner needs. */
        if (chmod(path, 0700) != 0)
            return false;
    }
    struct stat st;
    if (lstat(path, &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return false; /* also refuses a symbolic link */
    // A foreign owner is refused even when the mode fits, because the owner could change the mode
    // at any time.
    if (st.st_uid != geteuid())
        return false;
    // The mask covers group and others: 0700 passes, while 0750 leaves 0050 and fails.
    if ((st.st_mode & 0077) != 0)
        return false;
    return true;
}

// Decides whether the directory may be created: one named by XDG_RUNTIME_DIR has to exist already,
// and only the fallback under /tmp is made here. The test must stay the same as in
// zephPipeDirectory.
static bool usingRuntimeDir(void)
{
    const char *runtimeDir = getenv("XDG_RUNTIME_DIR");
    return runtimeDir != NULL && runtimeDir[0] != '\0';
}

/* Builds "zephPipe" + suffix (first 30 characters) and the socket path.
 * A suffix with '/' would leave the private directory and is refused. */
static bool buildNames(const char *suffix, char *pipeName, char *socketPath, char *directory,
                       size_t directorySize)
{
    if (suffix == NULL || strchr(suffix, '/') != NULL)
        return false;
    // A longer suffix is cut without an error, so two suffixes that agree in their first 30
    // characters name the same socket.
    snprintf(pipeName, PIPE_NAME_SIZE, "zephPipe%.*s", PIPE_SUFFIX_MAX, suffix);
    if (!zephPipeDirectory(directory, directorySize))
        return false;
    // Unlike the suffix, a path that is too long is refused, since the cut path would point to a
    // different file.
    const int n = snprintf(socketPath, PIPE_PATH_SIZE, "%s/%s", directory, pipeName);
    return n > 0 && n < PIPE_PATH_SIZE;
}

/* Directory part of the channel's socket path. */
static bool channelDirectory(const PipeCommChannel *channel, char *out, size_t size)
{
    const char *slash = strrchr(channel->socketPath, '/');
    if (slash == NULL)
        return false;
    const size_t length = (size_t)(slash - channel->socketPath);
    // A length of 0 means a socket directly under the root directory, such as "/x"; it is refused
    // along with a path that has no slash.
    if (length == 0 || length >= size)
        return false;
    memcpy(out, channel->socketPath, length);
    out[length] = '\0';
    return true;
}

// Repeated for each wait and each connect try, because the directory can change or vanish after
// construction. The fallback directory is created again if it is gone.
static bool channelDirectoryOk(const PipeCommChannel *channel)
{
    char directory[PIPE_PATH_SIZE];
    return channelDirectory(channel, directory, sizeof directory)
        && zephPipePrivateDirectoryOk(directory, !usingRuntimeDir());
}

static void fillAddress(struct sockaddr_un *address, const char *path)
{
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    snprintf(address->sun_path, sizeof address->sun_path, "%s", path);
}

/* ---- shared listening sockets ------------------------------------------------ */

struct ZephPipeListener {
    // Key of the slot. It counts only while refs is above 0; a slot with refs 0 is free.
    char path[PIPE_PATH_SIZE];
    int fd;
    int refs;      /* channels attached */
    int instances; /* channels waiting or connected */
    dev_t device;  /* identity of the socket file we bound */
    ino_t inode;
};

// Guards the table below and its counters. No function here holds it together with a channel's
// lock, so the two need no locking order.
static OS_Mutex registryLock = OS_MUTEX_INITIALIZER;
static ZephPipeListener listeners[MAX_LISTENERS];

static int bindListeningSocket(const char *path, int backlog, struct stat *bound)
{
    // Non-blocking, because a client can vanish between poll and accept4, and a blocking accept
    // would then wait past the deadline.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_un address;
    fillAddress(&address, path);
    if (bind(fd, (struct sockaddr *)&address, sizeof address) != 0) {
        // In the condition below errno is judged first, since lstat may overwrite it, and the
        // second bind runs only after unlink has removed the old file.
        struct stat st;
        /* A socket file left behind by a server that died is replaced; any
         * other kind of file is left alone. */
        if (errno != EADDRINUSE || lstat(path, &st) != 0 || !S_ISSOCK(st.st_mode)
            || unlink(path) != 0 || bind(fd, (struct sockaddr *)&address, sizeof address) != 0) {
            close(fd);
            return -1;
        }
    }
    // The mode is set before listen, and connects are refused until then, so no client gets in
    // while the mode still depends on the umask. The lstat records the identity that
    // detachListener compares later.
    if (chmod(path, 0600) != 0 || listen(fd, backlog) != 0 || lstat(path, bound) != 0) {
        unlink(path);
        close(fd);
        return -1;
    }
    return fd;
}

/* Attaches the channel to the listener of its path, creating it if needed. */
static bool attachListener(PipeCommChannel *channel, int backlog)
{
    // A channel stays attached from its first wait until it is destructed, so later waits reuse
    // the listener.
    if (channel->listener != NULL)
        return true;
    OS_lockMutex(&registryLock);
    ZephPipeListener *found = NULL;
    ZephPipeListener *freeSlot = NULL;
    for (int i = 0; i < MAX_LISTENERS; ++i) {
        if (listeners[i].refs > 0 && strcmp(listeners[i].path, channel->socketPath) == 0)
            found = &listeners[i];
        else if (listeners[i].refs == 0 && freeSlot == NULL)
            freeSlot = &listeners[i];
    }
    // The backlog counts only for the channel that creates the socket; those that attach later
    // share it as it is. With a full table or a failed bind, found stays NULL and the call fails.
    if (found == NULL && freeSlot != NULL) {
        struct stat bound;
        const int fd = bindListeningSocket(channel->socketPath, backlog, &bound);
        if (fd >= 0) {
            memset(freeSlot, 0, sizeof *freeSlot);
            snprintf(freeSlot->path, sizeof freeSlot->path, "%s", channel->socketPath);
            freeSlot->fd = fd;
            freeSlot->device = bound.st_dev;
            freeSlot->inode = bound.st_ino;
            found = freeSlot;
        }
    }
    if (found != NULL) {
        ++found->refs;
        channel->listener = found;
    }
    OS_unlockMutex(&registryLock);
    return found != NULL;
}

static void detachListener(PipeCommChannel *channel)
{
    OS_lockMutex(&registryLock);
    ZephPipeListener *listener = channel->listener;
    channel->listener = NULL;
    if (listener != NULL) {
        // Given back before the reference, because dropping the last reference clears the slot
        // with its counters.
        if (channel->holdsInstance && listener->instances > 0)
            --listener->instances;
        channel->holdsInstance = false;
        if (--listener->refs == 0) {
            struct stat st;
            /* Remove the socket file only if it is still the one we bound. */
            if (lstat(listener->path, &st) == 0 && st.st_dev == listener->device
                && st.st_ino == listener->inode)
                unlink(listener->path);
            close(listener->fd);
            memset(listener, 0, sizeof *listener);
            // The memset leaves 0 here, which is a valid descriptor number.
            listener->fd = -1;
        }
    }
    OS_unlockMutex(&registryLock);
}

static bool takeInstance(PipeCommChannel *channel, int maxInstances)
{
    bool ok = true;
    OS_lockMutex(&registryLock);
    // A channel that already holds an instance keeps it, so repeated waits count once. The limit
    // is the caller's at this moment: with 3 taken and a limit of 3, another channel is refused at
    // once and does not queue.
    if (!channel->holdsInstance) {
        if (channel->listener->instances >= maxInstances) {
            ok = false;
        } else {
            ++channel->listener->instances;
            channel->holdsInstance = true;
        }
    }
    OS_unlockMutex(&registryLock);
    return ok;
}

static void releaseInstance(PipeCommChannel *channel)
{
    OS_lockMutex(&registryLock);
    // holdsInstance makes sure the count falls once per instance taken; a second call changes
    // nothing.
    if (channel->holdsInstance && channel->listener != NULL && channel->listener->instances > 0)
        --channel->listener->instances;
    channel->holdsInstance = false;
    OS_unlockMutex(&registryLock);
}

/* ---- connection handling ------------------------------------------------------ */

/* Ends the channel's connection; I/O blocked in other threads returns first.
 * The channel lock is held. */
static void endConnectionLocked(PipeCommChannel *channel)
{
    if (channel->fd < 0)
        return;
    // From here on beginUse turns new users away, so busy can only fall and the wait below can
    // end.
    channel->closing = true;
    /* Wakes reads and sends blocked on this socket in other threads. Data
     * already sent stays queued for the peer. */
    shutdown(channel->fd, SHUT_RDWR);
    // Closing earlier would free the descriptor number for reuse while another thread is still in
    // recv or send with it. The calling thread must not be counted in busy itself, or it would
    // wait for itself.
    while (channel->busy > 0)
        OS_waitCondition(&channel->idle, &channel->lock);
    close(channel->fd);
    channel->fd = -1;
    // Opens the channel for the next connection, except after destruction, when it stays shut.
    channel->closing = channel->destroyed;
}

static void endConnection(PipeCommChannel *channel)
{
    OS_lockMutex(&channel->lock);
    endConnectionLocked(channel);
    OS_unlockMutex(&channel->lock);
}

/* Stores a new connection; false (and the socket is closed) when the channel
 * was destroyed meanwhile. */
static bool setConnection(PipeCommChannel *channel, int fd)
{
    OS_lockMutex(&channel->lock);
    // Ownership of fd passes to this function either way: it is stored or closed, and the caller
    // must not close it again.
    const bool ok = !channel->destroyed;
    if (ok)
        channel->fd = fd;
    else
        close(fd);
    OS_unlockMutex(&channel->lock);
    return ok;
}

/* Marks the calling thread as using the channel. With `needConnection`,
 * answers the socket (-1 when there is none); otherwise 0, or -1 when the
 * channel is destroyed. */
static int beginUse(PipeCommChannel *channel, bool needConnection)
{
    OS_lockMutex(&channel->lock);
    int fd = -1;
    // The check and the increment share one hold of the lock, so a closing thread either sees this
    // user in busy or has already set closing. Each successful call needs exactly one endUse.
    if (!channel->destroyed && !channel->closing && (!needConnection || channel->fd >= 0)) {
        fd = needConnection ? channel->fd : 0;
        ++channel->busy;
    }
    OS_unlockMutex(&channel->lock);
    return fd;
}

/* Ends the use; true when the connection was closed or the channel destroyed
 * meanwhile. */
static bool endUse(PipeCommChannel *channel)
{
    OS_lockMutex(&channel->lock);
    // Kept in a local, because after the unlock the closing thread may reset closing, and the
    // caller could no longer tell a local close from a lost peer.
    const bool closing = channel->closing || channel->destroyed;
    if (--channel->busy == 0)
        OS_wakeAllCondition(&channel->idle);
    OS_unlockMutex(&channel->lock);
    return closing;
}

/* ---- server side ------------------------------------------------------------- */

int constructPipeCommChannel(PipeCommChannel *channel, const char *suffix)
{
    if (channel == NULL)
        return PIPE_CONSTRUCT_FAILED;
    memset(channel, 0, sizeof *channel);
    // Minus one marks "none" for both descriptors, as the 0 from the memset would be a valid
    // number.
    channel->fd = -1;
    channel->wakeFd = -1;
    char directory[PIPE_PATH_SIZE];
    if (!buildNames(suffix, channel->pipeName, channel->socketPath, directory, sizeof directory))
        return PIPE_CONSTRUCT_FAILED;
    if (!zephPipePrivateDirectoryOk(directory, !usingRuntimeDir()))
        return PIPE_CONSTRUCT_FAILED;
    if (!OS_createMutex(&channel->lock))
        return PIPE_CONSTRUCT_FAILED;
    if (!OS_createCondition(&channel->idle)) {
        OS_deleteMutex(&channel->lock);
        return PIPE_CONSTRUCT_FAILED;
    }
    // Non-blocking, so that signalling a full counter, which happens under the channel lock,
    // returns at once.
    channel->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (channel->wakeFd < 0) {
        OS_deleteCondition(&channel->idle);
        OS_deleteMutex(&channel->lock);
        return PIPE_CONSTRUCT_FAILED;
    }
    // Set last, so a channel whose construction failed is refused by the other calls.
    channel->constructed = true;
    return PIPE_SUCCESS;
}

/* Accepts one client of this user within the deadline; the caller has
 * marked itself as using the channel. */
static int acceptClient(PipeCommChannel *channel, int timeoutMs)
{
    // The listener cannot go away meanwhile: destructPipeCommChannel detaches it only after the
    // users counted in busy are gone.
    const int listenFd = channel->listener->fd;
    const uid_t self = geteuid();
    // One deadline serves the whole call, so signals and refused clients do not extend it: of 500
    // ms with 200 ms gone, the next poll gets 300.
    const long long deadline = nowMs() + timeoutMs;
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0) {
            const long long left = deadline - nowMs();
            // Past the deadline poll still looks once without waiting, so a timeout of 0 can take
            // a client that is already queued.
            waitMs = left > 0 ? (int)left : 0;
        }
        struct pollfd pfds[2] = {{listenFd, POLLIN, 0}, {channel->wakeFd, POLLIN, 0}};
        const int ready = poll(pfds, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return PIPE_CONNECT_FAILED;
        }
        // Judged before the timeout and before the listening socket, so a wake-up wins even when a
        // client is waiting.
        if (pfds[1].revents != 0)
            return PIPE_CONNECT_FAILED; /* channel destroyed or wait interrupted */
        if (ready == 0)
            return PIPE_NO_CLIENT;
        // The accepted socket is blocking although the listening one is not, and
        // readBytesPipeCommChannel relies on that.
        const int fd = accept4(listenFd, NULL, NULL, SOCK_CLOEXEC);
        if (fd < 0) {
            // The client left before it could be accepted, or a signal came in; poll again with
            // the time that is left.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                continue;
            return PIPE_CONNECT_FAILED;
        }
        // The kernel recorded these ids when the peer connected; they do not come from anything
        // the client sends. A refused client is closed and the wait goes on.
        struct ucred peer;
        socklen_t peerSize = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peerSize != sizeof peer) {
            logZephFrameServer(0, "Refused client of unknown user id\n");
            close(fd);
            continue;
        }
        if (peer.uid != self) {
            logZephFrameServer(0, "Refused client process %d of user id %u\n", (int)peer.pid,
                               (unsigned)peer.uid);
            close(fd);
            continue;
        }
        return setConnection(channel, fd) ? PIPE_SUCCESS : PIPE_CONNECT_FAILED;
    }
}

int pipeCommChannelWaitForClientConnect(PipeCommChannel *channel, int maxInstances, int timeoutMs)
{
    if (channel == NULL || !channel->constructed || maxInstances < 1)
        return PIPE_INSTANCE_NOT_CREATED;
    // This has to come before beginUse: it waits for busy to reach zero and would otherwise wait
    // for this very thread.
    endConnection(channel);
    if (beginUse(channel, false) < 0)
        return PIPE_INSTANCE_NOT_CREATED;
    int result = PIPE_INSTANCE_NOT_CREATED;
    // The order matters, because takeInstance needs the listener that attachListener sets.
    if (channelDirectoryOk(channel) && attachListener(channel, maxInstances)
        && takeInstance(channel, maxInstances)) {
        result = acceptClient(channel, timeoutMs);
        // On success the instance stays with the channel until closePipeCommChannel or destruction
        // gives it back.
        if (result != PIPE_SUCCESS)
            releaseInstance(channel);
    }
    endUse(channel);
    return result;
}

int readBytesPipeCommChannel(PipeCommChannel *channel, size_t *count)
{
    if (count != NULL)
        *count = 0;
    if (channel == NULL || !channel->constructed || count == NULL)
        return PIPE_READ_FAILED;
    const int fd = beginUse(channel, true);
    if (fd < 0)
        return PIPE_READ_FAILED;
    ssize_t n;
    do {
        // Blocks until at least one byte is there. A stream keeps no message boundaries, so the
        // bytes may be part of a frame or several frames. The next read overwrites the buffer.
        n = recv(fd, channel->readBuffer, sizeof channel->readBuffer, 0);
    } while (n < 0 && errno == EINTR);
    // Saved first, because the lock calls in endUse may change errno.
    const int error = errno;
    const bool closing = endUse(channel);
    // Bytes that were received are handed over even if the channel has begun to close.
    if (n > 0) {
        *count = (size_t)n;
        return PIPE_SUCCESS;
    }
    // A local shutdown also makes recv answer 0; without this test it would be reported as
    // PIPE_BROKEN, as if the peer had left.
    if (closing)
        return PIPE_READ_FAILED;
    if (n == 0 || error == ECONNRESET || error == EPIPE)
        return PIPE_BROKEN;
    return PIPE_READ_FAILED;
}

int sendBytesPipeCommChannelWithin(PipeCommChannel *channel, const uint8_t *data, size_t length,
                                   int timeoutMs)
{
    if (channel == NULL || !channel->constructed || (data == NULL && length > 0))
        return PIPE_WRITE_FAILED;
    const int fd = beginUse(channel, true);
    if (fd < 0)
        return PIPE_WRITE_FAILED;
    const long long deadline = nowMs() + timeoutMs;
    size_t done = 0;
    int result = PIPE_SUCCESS;
    while (done < length) {
        // MSG_NOSIGNAL turns a lost peer into EPIPE, where SIGPIPE would end the process by
        // default. MSG_DONTWAIT makes a full queue return at once, so that the deadline below can
        // apply on a blocking socket.
        const ssize_t n = send(fd, data + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            // send may take only a part: if 600 of 1000 bytes went, the next round sends 400 from
            // offset 600.
            done += (size_t)n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            result = PIPE_WRITE_FAILED;
            break;
        }
        /* The peer's queue is full: wait until it takes bytes, or the time
         * is up. A shutdown by another thread wakes the wait too. */
        int waitMs = -1;
        if (timeoutMs >= 0) {
            // The clock is consulted only when the queue is full, so even a timeout of 0 sends
            // whatever fits.
            const long long left = deadline - nowMs();
            if (left <= 0) {
                // The first `done` bytes have been sent by now and their number is not reported,
                // so the peer's stream may end in the middle of a frame.
                result = PIPE_WRITE_TIMEOUT;
                break;
            }
            waitMs = (int)left;
        }
        struct pollfd pfd = {fd, POLLOUT, 0};
        // The returned events are not examined: after a hangup or an error, the next send fails
        // and names the cause.
        if (poll(&pfd, 1, waitMs) < 0 && errno != EINTR) {
            result = PIPE_WRITE_FAILED;
            break;
        }
    }
    endUse(channel);
    return result;
}

int sendBytesPipeCommChannel(PipeCommChannel *channel, const uint8_t *data, size_t length)
{
    // A negative timeout means no deadline: the call can block for as long as the peer does not
    // read and the connection stays up.
    return sendBytesPipeCommChannelWithin(channel, data, length, -1);
}

void abortPipeCommChannel(PipeCommChannel *channel)
{
    if (channel == NULL || !channel->constructed)
        return;
    OS_lockMutex(&channel->lock);
    // The descriptor stays open and closing is not set, so a blocked read ends with PIPE_BROKEN,
    // and the connection still has to be closed by another call.
    if (channel->fd >= 0)
        shutdown(channel->fd, SHUT_RDWR);
    OS_unlockMutex(&channel->lock);
}

/* Signals the wake counter; the channel lock is held. */
static void wakeWaitsLocked(PipeCommChannel *channel)
{
    const uint64_t one = 1;
    if (write(channel->wakeFd, &one, sizeof one) < 0) {
        /* The counter can only be full if it was signalled already. */
    }
}

void interruptPipeCommChannelWait(PipeCommChannel *channel)
{
    if (channel == NULL || !channel->constructed)
        return;
    OS_lockMutex(&channel->lock);
    // Destruction closes wakeFd, so it must not be written to afterwards. The counter is not read
    // back, so a signal stays in force and also ends a wait that begins later.
    if (!channel->destroyed)
        wakeWaitsLocked(channel);
    OS_unlockMutex(&channel->lock);
}

void closePipeCommChannel(PipeCommChannel *channel)
{
    if (channel == NULL || !channel->constructed)
        return;
    // The instance is given back only after the connection has ended; in the other order another
    // channel could connect too early and exceed the limit. The listener stays attached.
    endConnection(channel);
    releaseInstance(channel);
}

void destructPipeCommChannel(PipeCommChannel *channel)
{
    if (channel == NULL || !channel->constructed)
        return;
    OS_lockMutex(&channel->lock);
    if (channel->destroyed) {
        OS_unlockMutex(&channel->lock);
        return;
    }
    // Final: the lock is not deleted here and constructed stays true, so a late call can still
    // take the lock and is then refused because of this flag.
    channel->destroyed = true;
    channel->closing = true;
    if (channel->fd >= 0)
        shutdown(channel->fd, SHUT_RDWR);
    // The shutdown above reaches threads in recv, send or poll on the connection; this one reaches
    // a thread in acceptClient.
    wakeWaitsLocked(channel);
    // Needed although endConnectionLocked waits too: without a connection that function returns at
    // once, while a thread in acceptClient may still be polling wakeFd, which is closed below.
    while (channel->busy > 0)
        OS_waitCondition(&channel->idle, &channel->lock);
    endConnectionLocked(channel);
    close(channel->wakeFd);
    channel->wakeFd = -1;
    OS_unlockMutex(&channel->lock);
    // By now no user of the listener is left on this channel, and the channel lock is free before
    // registryLock is taken.
    detachListener(channel);
}

/* ---- client side ----------------------------------------------------------- */

static int connectOnce(const char *path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_un address;
    fillAddress(&address, path);
    /* Non-blocking so that a server whose backlog is full counts as a failed
     * try instead of blocking the client indefinitely. */
    if (connect(fd, (struct sockaddr *)&address, sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Back to blocking mode, because readBytesPipeCommChannel expects recv to wait for data.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int openPipeCommChannel(PipeCommChannel *channel)
{
    if (channel == NULL || !channel->constructed)
        return PIPE_NOT_OPENED;
    endConnection(channel);
    for (int attempt = 0; attempt < OPEN_TRIES; ++attempt) {
        // A failed check counts as a failed try and does not end the loop, so the directory may
        // still turn up while the client waits.
        if (channelDirectoryOk(channel)) {
            const int fd = connectOnce(channel->socketPath);
            if (fd >= 0)
                return setConnection(channel, fd) ? PIPE_SUCCESS : PIPE_NOT_OPENED;
        }
        sleepMs(OPEN_RETRY_DELAY_MS);
    }
    return PIPE_NOT_OPENED;
}

/* True when /proc/net/unix lists a listening socket bound to the file `st`
 * describes. Answers `fallback` when the table cannot be read. */
static bool listeningSocketAt(const char *path, const struct stat *target, bool fallback)
{
    FILE *table = fopen("/proc/net/unix", "re");
    if (table == NULL)
        return fallback;
    const char *base = strrchr(path, '/');
    base = base != NULL ? base + 1 : path;
    char line[512];
    bool found = false;
    /* Columns: Num RefCount Protocol Flags Type St Inode Path */
    while (!found && fgets(line, sizeof line, table) != NULL) {
        unsigned long flags = 0;
        unsigned type = 0, state = 0;
        int pathStart = 0;
        // %n stores where the path begins but is not counted in the result, so 3 is the full
        // number. The table's heading line yields fewer and is skipped.
        if (sscanf(line, "%*s %*s %*s %lx %x %x %*u %n", &flags, &type, &state, &pathStart) < 3
            || pathStart == 0)
            continue;
        const unsigned long acceptConnections = 0x10000; /* socket is listening */
        // Accepted connections are listed with the listener's path as well, so the path alone
        // would not prove that anyone still listens.
        if ((flags & acceptConnections) == 0 || type != SOCK_STREAM)
            continue;
        char *listed = line + pathStart;
        listed[strcspn(listed, "\n")] = '\0';
        // Drops sockets without a name and abstract ones, which are listed with '@'. It also
        // guarantees that the strrchr below finds a slash.
        if (listed[0] != '/')
            continue;
        const char *listedBase = strrchr(listed, '/') + 1;
        // Comparing the file name first limits the lstat below to likely entries.
        if (strcmp(listedBase, base) != 0)
            continue;
        struct stat st;
        // The server may have bound the file under another spelling of the path; device and inode
        // then still show that it is the same file.
        if (strcmp(listed, path) == 0
            || (lstat(listed, &st) == 0 && st.st_dev == target->st_dev && st.st_ino == target->st_ino))
            found = true;
    }
    fclose(table);
    return found;
}

bool serverPipeExisting(const char *suffix)
{
    char pipeName[PIPE_NAME_SIZE];
    char socketPath[PIPE_PATH_SIZE];
    char directory[PIPE_PATH_SIZE];
    if (!buildNames(suffix, pipeName, socketPath, directory, sizeof directory))
        return false;
    // Asking must not create the directory, hence false.
    if (!zephPipePrivateDirectoryOk(directory, false))
        return false;
    struct stat st;
    // The answer is found without connecting, since a listening server would accept a trial
    // connection as a client.
    if (lstat(socketPath, &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    /* The file alone may be left over from a server that died; the kernel's
     * socket table tells whether anyone listens on it. */
    return listeningSocketAt(socketPath, &st, true);
}

int waitReadablePipeCommChannel(PipeCommChannel *channel, int timeoutMs)
{
    if (channel == NULL || !channel->constructed)
        return PIPE_READ_FAILED;
    const int fd = beginUse(channel, true);
    if (fd < 0)
        return PIPE_READ_FAILED;
    const long long deadline = nowMs() + timeoutMs;
    int result;
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0) {
            const long long left = deadline - nowMs();
            waitMs = left > 0 ? (int)left : 0;
        }
        struct pollfd pfd = {fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A hangup or socket error also makes poll return and counts as PIPE_SUCCESS here; the
        // read that follows then reports it. PIPE_NO_CLIENT stands for the timeout.
        if (ready < 0 || (pfd.revents & POLLNVAL))
            result = PIPE_READ_FAILED;
        else if (ready == 0)
            result = PIPE_NO_CLIENT;
        else
            result = PIPE_SUCCESS;
        break;
    }
    const bool closing = endUse(channel);
    // A close during the wait overrides the poll result, because the socket that looked readable
    // may be gone.
    return closing ? PIPE_READ_FAILED : result;
}
