#include "zephFrameServer.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <new>

#include "libUSBDriver.h"
#include "osPosix.h"
#include "zephFrame.h"
#include "zephFrameError.h"
#include "zephFrameServerLogger.h"
#include "zephHIDComm.h"
#include "zephPipeComm.h"

namespace {

/* Context number of server log lines that belong to no client. */
constexpr int kMainContext = 0;
constexpr int kReaderContext = 255;

constexpr int kShutdownPolls = 100;
constexpr unsigned kShutdownPollMs = 10;

struct ServerContext {
    FrameServer *server = nullptr;
    bool inUse = false;               /* slot taken by the listener or a client; contextsLock */
    std::atomic<bool> active{false};  /* the context thread is serving */
    std::atomic<bool> dropped{false}; /* a write to the client failed: it gets no more frames */
    uint8_t contextId = 0;            /* 1 << slot */
    OS_Mutex pipeWriteLock{};
    PipeCommChannel pipe{};
    bool pipeConstructed = false;
    OS_Thread thread{};               /* joined by whoever reuses the slot, or the shutdown */
};

}  // namespace

struct FrameServer {
    OS_Mutex contextsLock{};
    OS_Thread readerThread{};
    OS_Thread signalThread{};         /* waits for SIGTERM and SIGINT */
    std::atomic<bool> signalWatchEnds{false};
    OS_InstanceLock instanceSemaphore{-1};
    std::atomic<bool> terminate{false};
    std::atomic<bool> readerExited{false};
    HIDCommChannel hid{};
    bool hidConstructed = false;
    bool serverLogOpened = false;
    bool frameLoggerOpened = false;
    uint8_t slotsInUse = 0;           /* contextsLock */
    ServerContext *contexts = nullptr;
    uint8_t numContexts = 0;
    uint8_t parseBuffer[ZEPH_SERVER_PARSE_BUFFER_SIZE] = {};
    FrameServerLogger frameLogger{};

    /* Shutdown coordination: the first closeServerWithError does the work;
     * when another thread runs it, it waits for the listener to stop before
     * releasing what the listener uses, and the main thread waits for it. */
    OS_Mutex closeLock{};
    OS_Condition closeChanged{};
    bool closeStarted = false;
    bool closeDone = false;
    bool listenerStopped = false;
};

namespace {

/* What the calling thread is to the server; each thread of the server sets
 * it when it starts. */
enum class ServerThread { Other, Main, Reader, Signals };
thread_local ServerThread t_serverThread = ServerThread::Other;

/* Writes bytes to a client under its pipeWriteLock, bounded in time. A
 * client whose write fails (it has gone, or stopped reading and left the
 * stream cut in mid-frame) is dropped: it gets no more frames and its
 * connection is shut down, which ends its context thread's read. */
int writeToClient(ServerContext &context, const uint8_t *bytes, size_t length)
{
    OS_lockMutex(&context.pipeWriteLock);
    const int sent = sendBytesPipeCommChannelWithin(&context.pipe, bytes, length,
                                                    ZEPH_SERVER_CLIENT_WRITE_TIMEOUT_MS);
    if (sent != PIPE_SUCCESS) {
        context.dropped = true;
        abortPipeCommChannel(&context.pipe);
    }
    OS_unlockMutex(&context.pipeWriteLock);
    if (sent == PIPE_WRITE_TIMEOUT)
        logZephFrameServer(context.contextId, "Client stopped reading, disconnected\n");
    return sent;
}

/* Sends an error frame to a client; the outcome is not used. */
void sendClientErrorFrame(ServerContext &context, uint8_t code)
{
    uint8_t frame[ZEPH_ERROR_FRAME_MAX_SIZE];
    size_t length = 0;
    if (prepareZephErrorFrame(context.contextId, code, frame, sizeof frame, &length))
        writeToClient(context, frame, length);
}

void sendDeviceErrorFrame(FrameServer &server, uint8_t context, uint8_t code)
{
    uint8_t frame[ZEPH_ERROR_FRAME_MAX_SIZE];
    size_t length = 0;
    if (prepareZephErrorFrame(context, code, frame, sizeof frame, &length))
        writeBufferHIDCommChannel(&server.hid, frame, length);
}

void sendDeviceAck(FrameServer &server, uint8_t context)
{
    uint8_t frame[ZEPH_CONTROL_FRAME_MAX_SIZE];
    size_t length = 0;
    if (prepareZephACKFrame(context, 1, frame, sizeof frame, &length))
        writeBufferHIDCommChannel(&server.hid, frame, length);
}

/* ---- context thread ---- */

void handleContextThread(void *argument)
{
    if (argument == nullptr) {
        logZephFrameServer(kMainContext, "Missing thread argument\n");
        return;
    }
    ServerContext &context = *static_cast<ServerContext *>(argument);
    FrameServer &server = *context.server;
    const int id = context.contextId;
    logZephFrameServer(id, "Start to serve context\n");
    ZephFramer framer;
    initZephFramer(&framer, context.contextId, &server.hid);
    context.dropped = false;
    context.active = true;

    /* While a frame holds the output section, the client must finish it in
     * time; frameStartMs is when the frame took the section. */
    long frameStartMs = 0;
    bool serving = true;
    while (serving) {
        if (zephFramerInFrame(&framer)) {
            const long left = frameStartMs + ZEPH_SERVER_CLIENT_FRAME_TIMEOUT_MS - zephProcessClockMs();
            if (left <= 0
                || waitReadablePipeCommChannel(&context.pipe, (int)left) == PIPE_NO_CLIENT) {
                if (server.terminate) {
                    logZephFrameServer(id, "HID reader termination request\n");
                    break;
                }
                abandonZephFrame(&framer);
                logZephFrameServer(id, "Client frame not completed in time\n");
                sendClientErrorFrame(context, ZEPH_ERROR_READ_PIPE_TIMEOUT);
                break;
            }
        }
        size_t count = 0;
        const int read = readBytesPipeCommChannel(&context.pipe, &count);
        if (server.terminate) {
            logZephFrameServer(id, "HID reader termination request\n");
            break;
        }
        if (read == PIPE_READ_FAILED || read == PIPE_BROKEN) {
            logZephFrameServer(id, "Client disconnected\n");
            break;
        }
        if (read != PIPE_SUCCESS) {
            logZephFrameServer(id, "Read pipe error %d!\n", read);
            continue;
        }
        const uint8_t *cursor = context.pipe.readBuffer;
        size_t remaining = count;
        while (serving && remaining > 0) {
            const bool wasInFrame = zephFramerInFrame(&framer);
            const int result = streamZephFrameToHIDReports(&framer, &cursor, &remaining);
            if (!wasInFrame && zephFramerInFrame(&framer))
                frameStartMs = zephProcessClockMs();
            if (result == FRAMER_INPUT_USED_UP)
                continue;
            if (server.terminate) {
                serving = false;
                break;
            }
            if (result == FRAMER_FRAME_WRITTEN) {
                logZephFrameServer(id, "HID zeph frame written. Type: %d Length: %d\n",
                                   framer.header[4], framer.header[1] | (framer.header[2] << 8));
            } else if (result == FRAMER_HEADER_MALFORMED) {
                sendClientErrorFrame(context, ZEPH_ERROR_HEADER_FORMAT);
                logZephFrameServer(id, "Received Zeph frame header malformed\n");
            } else {
                sendClientErrorFrame(context, ZEPH_ERROR_WRITE_HID);
                logZephFrameServer(id, "Could not send HID report\n");
            }
        }
    }

    /* A client gone in the middle of a frame: the device drops the part it
     * has, and the output is free for the others. */
    abandonZephFrame(&framer);
    logZephFrameServer(id, "Released context\n");
    context.active = false;
    closePipeCommChannel(&context.pipe);
    OS_lockMutex(&server.contextsLock);
    if (context.inUse)
        --server.slotsInUse;
    context.inUse = false;
    OS_unlockMutex(&server.contextsLock);
}

/* ---- reader thread ---- */

/* Hands a complete device frame to every serving client it addresses. */
void distributeFrame(FrameServer &server, const ZephFrameParser &parser)
{
    logZephFrameServer(kReaderContext, "HID received zeph frame. Context: %d Type: %d Length: %d\n",
                       parser.context, parser.type, parser.length);
    logInFrame(&server.frameLogger, parser.header, parser.payload,
               parser.length > 0 ? (size_t)parser.length + ZEPH_FRAME_CRC_SIZE : 0);

    int failedCode = ZEPH_ERROR_NONE;
    OS_lockMutex(&server.contextsLock);
    for (int j = 0; j < server.numContexts; ++j) {
        ServerContext &context = server.contexts[j];
        if ((parser.context & context.contextId) == 0 || !context.active || context.dropped)
            continue;
        const int sent = writeToClient(context, server.parseBuffer, parser.written);
        if (sent != PIPE_SUCCESS && failedCode == ZEPH_ERROR_NONE) {
            failedCode = mapZephPipeError(sent);
            logZephFrameServer(kMainContext, "Forwarding frame caused an error %d\n", sent);
        }
    }
    OS_unlockMutex(&server.contextsLock);

    if (failedCode != ZEPH_ERROR_NONE) {
        sendDeviceErrorFrame(server, parser.context, (uint8_t)failedCode);
        logZephFrameServer(kReaderContext, "HID distributing frame failed\n");
    } else if (testIfMultiframe(parser.context)) {
        logZephFrameServer(kReaderContext, "Ack the frame already!\n");
        sendDeviceAck(server, parser.context);
        logAckFrame(&server.frameLogger, parser.context, true);
    }
}

void readHIDThread(void *argument)
{
    t_serverThread = ServerThread::Reader;
    FrameServer &server = *static_cast<FrameServer *>(argument);
    ZephFrameParser parser;
    initZephFrameParser(&parser, server.parseBuffer, sizeof server.parseBuffer, false);
    HIDCommChannel &hid = server.hid;

    while (!server.terminate) {
        /* A short report leaves zeros behind it, never the previous report. */
        memset(hid.input, 0, hid.inputSize);
        const int read = readHID_InputReport(hid.input);
        if (read == HID_RESULT_TIMEOUT)
            continue;
        if (server.terminate)
            break;
        if (read != HID_RESULT_OK) {
            server.readerExited = true;
            closeServerWithError(&server, ZEPH_ERROR_READ_HID);
            break;
        }
        const uint8_t *cursor = hid.input;
        size_t remaining = hid.inputSize;
        while (remaining > 0) {
            const int result = parseZephFrame(&parser, &cursor, &remaining);
            if (server.terminate)
                break;
            switch (result) {
            case ZEPH_PARSE_FRAME_COMPLETE:
                distributeFrame(server, parser);
                break;
            case ZEPH_PARSE_HEADER_FORMAT:
                sendDeviceErrorFrame(server, parser.context, ZEPH_ERROR_HEADER_FORMAT);
                logZephFrameServer(kReaderContext, "ZephFrame header invalid\n");
                break;
            case ZEPH_PARSE_HEADER_CRC:
                sendDeviceErrorFrame(server, parser.context, ZEPH_ERROR_HEADER_CRC);
                logZephFrameServer(kReaderContext, "HID header CRC error\n");
                break;
            case ZEPH_PARSE_PAYLOAD_CRC:
                sendDeviceErrorFrame(server, parser.context, ZEPH_ERROR_PAYLOAD_CRC);
                logZephFrameServer(kReaderContext, "HID payload CRC error\n");
                break;
            default:
                break;
            }
        }
    }
    server.readerExited = true;
    logZephFrameServer(kReaderContext, "HID reader thread exit\n");
}

/* ---- signals ---- */

/* The signals that end the server. They are blocked in every thread of the
 * server (threads inherit the mask), so only the signal thread takes them. */
void shutdownSignals(sigset_t *set)
{
    sigemptyset(set);
    sigaddset(set, SIGTERM);
    sigaddset(set, SIGINT);
}

void watchSignals(void *argument)
{
    t_serverThread = ServerThread::Signals;
    FrameServer &server = *static_cast<FrameServer *>(argument);
    sigset_t set;
    shutdownSignals(&set);
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    if (server.signalWatchEnds)
        return;
    logZephFrameServer(kMainContext, "Terminated by signal %d\n", signal);
    closeServerWithError(&server, ZEPH_ERROR_NONE);
}

/* Ends the signal thread unless it is the caller (it ends by itself then). */
void stopSignalWatch(FrameServer &server)
{
    if (!server.signalThread.valid || OS_isCurrentThread(&server.signalThread))
        return;
    server.signalWatchEnds = true;
    pthread_kill(server.signalThread.id, SIGTERM);
}

/* ---- listener ---- */

int listenForClients(FrameServer &server)
{
    for (;;) {
        if (server.terminate)
            return closeServerWithError(&server, ZEPH_ERROR_NONE);
        ServerContext *slot = nullptr;
        OS_lockMutex(&server.contextsLock);
        for (int j = 0; j < server.numContexts && slot == nullptr; ++j) {
            if (!server.contexts[j].inUse) {
                slot = &server.contexts[j];
                slot->inUse = true;
                ++server.slotsInUse;
            }
        }
        OS_unlockMutex(&server.contextsLock);
        if (slot == nullptr) {
            OS_sleep(ZEPH_SERVER_SLOT_POLL_MS);
            continue;
        }
        /* The slot's previous client thread has let the slot go; let it end. */
        OS_joinThread(&slot->thread);

        logZephFrameServer(kMainContext, "Start to listen\n");
        int result;
        for (;;) {
            result = pipeCommChannelWaitForClientConnect(&slot->pipe, server.numContexts,
                                                         ZEPH_SERVER_LISTEN_TIMEOUT_MS);
            if (result != PIPE_NO_CLIENT)
                break;
            OS_lockMutex(&server.contextsLock);
            const bool noClient = server.slotsInUse == 1;
            OS_unlockMutex(&server.contextsLock);
            if (noClient)
                return closeServerWithError(&server, ZEPH_ERROR_CONNECT_PIPE_TIMEOUT);
        }
        if (result != PIPE_SUCCESS)
            return closeServerWithError(&server, mapZephPipeError(result));
        if (server.terminate)
            return closeServerWithError(&server, ZEPH_ERROR_NONE);
        logZephFrameServer(kMainContext, "Create new context for listener\n");
        if (!OS_createThread(&slot->thread, handleContextThread, slot))
            return closeServerWithError(&server, ZEPH_ERROR_RUNTIME);
    }
}

int countActiveContexts(FrameServer &server)
{
    int active = 0;
    OS_lockMutex(&server.contextsLock);
    for (int j = 0; j < server.numContexts; ++j)
        active += server.contexts[j].active ? 1 : 0;
    OS_unlockMutex(&server.contextsLock);
    return active;
}

}  // namespace

int closeServerWithError(FrameServer *serverPointer, int code)
{
    if (serverPointer == nullptr)
        return code;
    FrameServer &server = *serverPointer;
    const bool onMain = t_serverThread == ServerThread::Main;
    const bool onReader = t_serverThread == ServerThread::Reader;
    /* Taking closeLock also waits until the main thread has started the
     * reader and signal threads (it starts them under this lock). */
    OS_lockMutex(&server.closeLock);
    if (server.closeStarted) {
        if (onMain) {
            server.listenerStopped = true;
            OS_wakeAllCondition(&server.closeChanged);
            while (!server.closeDone)
                OS_waitCondition(&server.closeChanged, &server.closeLock);
            OS_unlockMutex(&server.closeLock);
            /* The reader or the signal thread ran the shutdown and is about
             * to end. */
            OS_joinThread(&server.readerThread);
            OS_joinThread(&server.signalThread);
            return code;
        }
        OS_unlockMutex(&server.closeLock);
        return code;
    }
    server.closeStarted = true;
    if (onMain)
        server.listenerStopped = true;
    OS_unlockMutex(&server.closeLock);

    if (code != ZEPH_ERROR_NONE) {
        const char *text = zephFrameErrorToString(code);
        logZephFrameServer(kMainContext, "%s\n", text != nullptr ? text : "");
    }

    logZephFrameServer(kReaderContext, "Wait for HID reader to terminate\n");
    server.terminate = true;
    if (!onReader && server.readerThread.valid) {
        for (int i = 0; i < kShutdownPolls && !server.readerExited; ++i)
            OS_sleep(kShutdownPollMs);
        if (server.readerExited)
            OS_joinThread(&server.readerThread);
    }
    logZephFrameServer(kReaderContext, "HID reader terminated\n");

    logZephFrameServer(kReaderContext, "Wait for context handler to terminate\n");
    if (server.contextsLock.created && server.contexts != nullptr) {
        OS_lockMutex(&server.contextsLock);
        for (int j = 0; j < server.numContexts; ++j) {
            if (server.contexts[j].pipeConstructed)
                destructPipeCommChannel(&server.contexts[j].pipe);
        }
        OS_unlockMutex(&server.contextsLock);
        for (int i = 0; i < kShutdownPolls && countActiveContexts(server) > 0; ++i)
            OS_sleep(kShutdownPollMs);
    }
    if (!onMain) {
        OS_lockMutex(&server.closeLock);
        while (!server.listenerStopped)
            OS_waitCondition(&server.closeChanged, &server.closeLock);
        OS_unlockMutex(&server.closeLock);
    }
    /* A reader still inside a report read (or waiting for a client's frame
     * to finish) ends within one read now that the clients are gone; the
     * contexts and the device may go only after it. */
    if (!onReader)
        OS_joinThread(&server.readerThread);
    if (server.contexts != nullptr) {
        for (int j = 0; j < server.numContexts; ++j) {
            OS_joinThread(&server.contexts[j].thread);
            OS_deleteMutex(&server.contexts[j].pipeWriteLock);
        }
        delete[] server.contexts;
        server.contexts = nullptr;
    }
    logZephFrameServer(kReaderContext, "Context handler terminated\n");

    if (server.hidConstructed) {
        destructHIDCommChannel(&server.hid);
        server.hidConstructed = false;
    }
    logZephFrameServer(kMainContext, "Server will terminate now\n");

    if (server.serverLogOpened)
        closeZephServerLog();
    if (server.frameLoggerOpened)
        closeFrameServerLogger(&server.frameLogger);
    OS_deleteMutex(&server.contextsLock);
    OS_closeInstanceLock(&server.instanceSemaphore);

    stopSignalWatch(server);
    if (onMain)
        OS_joinThread(&server.signalThread);
    OS_lockMutex(&server.closeLock);
    server.closeDone = true;
    OS_wakeAllCondition(&server.closeChanged);
    OS_unlockMutex(&server.closeLock);
    return code;
}

namespace {

int runServer(FrameServer &server, const char *resource, const char *suffix,
              const char *frameLogPath, const char *serverLog)
{
    t_serverThread = ServerThread::Main;
    /* Blocked before any thread starts (libusb's too), so that every thread
     * inherits the mask and only the signal thread takes them. */
    sigset_t signals;
    shutdownSignals(&signals);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (!OS_createInstanceLock(&server.instanceSemaphore, suffix))
        return closeServerWithError(&server, ZEPH_ERROR_RUNTIME);
    const int taken = OS_tryInstanceLock(&server.instanceSemaphore);
    if (taken != OS_INSTANCE_TAKEN) {
        fputs("Sem signaled\n", stdout);
        fflush(stdout);
        return closeServerWithError(&server, taken == OS_INSTANCE_HELD_ELSEWHERE ? ZEPH_ERROR_NONE
                                                                        : ZEPH_ERROR_RUNTIME);
    }

    server.serverLogOpened = true;
    openZephServerLog(serverLog);
    server.frameLoggerOpened = true;
    initFrameServerLogger(&server.frameLogger, frameLogPath);
    if (!OS_createMutex(&server.contextsLock))
        return closeServerWithError(&server, ZEPH_ERROR_RUNTIME);

    logZephFrameServer(kMainContext, "Try to open server for %s\n", resource);
    server.hidConstructed = true;
    const int opened = constructHIDCommChannel(&server.hid, resource);
    if (opened != HID_COMM_SUCCESS)
        return closeServerWithError(&server, mapHIDCommError(opened));
    server.hid.frameLogger = &server.frameLogger;
    logZephFrameServer(kMainContext, "HID device report sizes IN/OUT/FEATURE [Bytes](%d,%d,%d)\n",
                       server.hid.inputSize, server.hid.outputSize, server.hid.featureSize);
    /* No slot could ever be taken: the server would only wait for its idle
     * timeout. */
    if (server.hid.numContexts == 0) {
        logZephFrameServer(kMainContext, "HID device announces no client contexts\n");
        return closeServerWithError(&server, ZEPH_ERROR_HID_FEATURE_REPORT);
    }

    server.contexts = new (std::nothrow) ServerContext[server.hid.numContexts];
    if (server.contexts == nullptr)
        return closeServerWithError(&server, ZEPH_ERROR_RUNTIME);
    server.numContexts = server.hid.numContexts;
    for (int j = 0; j < server.numContexts; ++j) {
        ServerContext &context = server.contexts[j];
        context.server = &server;
        context.contextId = (uint8_t)(1u << j);
        if (!OS_createMutex(&context.pipeWriteLock))
            return closeServerWithError(&server, ZEPH_ERROR_RUNTIME);
        const int constructed = constructPipeCommChannel(&context.pipe, suffix);
        if (constructed != PIPE_SUCCESS)
            return closeServerWithError(&server, mapZephPipeError(constructed));
        context.pipeConstructed = true;
    }

    server.readerExited = false;
    /* Both threads may start the shutdown; it waits until both exist. A
     * signal that came during start-up is taken now. */
    OS_lockMutex(&server.closeLock);
    const bool started = OS_createThread(&server.readerThread, readHIDThread, &server)
                         && OS_createThread(&server.signalThread, watchSignals, &server);
    OS_unlockMutex(&server.closeLock);
    if (!started)
        return closeServerWithError(&server, ZEPH_ERROR_RUNTIME);

    return listenForClients(server);
}

}  // namespace

int startServer(const char *resource, const char *suffix, const char *frameLogPath,
                const char *serverLog)
{
    std::unique_ptr<FrameServer> server(new (std::nothrow) FrameServer);
    if (!server)
        return ZEPH_ERROR_RUNTIME;
    if (!OS_createMutex(&server->closeLock) || !OS_createCondition(&server->closeChanged)) {
        OS_deleteMutex(&server->closeLock);
        return ZEPH_ERROR_RUNTIME;
    }
    const int code = runServer(*server, resource, suffix, frameLogPath, serverLog);
    OS_deleteCondition(&server->closeChanged);
    OS_deleteMutex(&server->closeLock);
    return code;
}
