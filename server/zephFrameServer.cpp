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

/* stopCode before any stop was requested. */
constexpr int kNoStopRequested = -1;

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
    /* Set by the first stop request; every thread ends when it sees it. */
    std::atomic<bool> terminate{false};
    /* The code of the first stop request, which startServer returns. */
    std::atomic<int> stopCode{kNoStopRequested};
    HIDCommChannel hid{};
    bool hidConstructed = false;
    bool serverLogOpened = false;
    bool frameLoggerOpened = false;
    uint8_t slotsInUse = 0;           /* contextsLock */
    ServerContext *contexts = nullptr;
    uint8_t numContexts = 0;
    uint8_t parseBuffer[ZEPH_SERVER_PARSE_BUFFER_SIZE] = {};
    FrameServerLogger frameLogger{};
};

namespace {

/* Asks the server to stop with `code` (a ZephFrameErrorCode, logged unless it
 * is ZEPH_ERROR_NONE); only the first request counts. Any thread may call it:
 * it only sets the stop flag and wakes the listener, whose thread then runs
 * the ordered shutdown. */
void requestServerStop(FrameServer &server, int code)
{
    int none = kNoStopRequested;
    if (server.stopCode.compare_exchange_strong(none, code) && code != ZEPH_ERROR_NONE) {
        const char *text = zephFrameErrorToString(code);
        logZephFrameServer(kMainContext, "%s\n", text != nullptr ? text : "");
    }
    server.terminate = true;
    /* The listener waits for a client on one of the slots' channels; the
     * contexts exist before any other thread starts and go only after all
     * of them have ended. */
    for (int j = 0; j < server.numContexts; ++j) {
        if (server.contexts[j].pipeConstructed)
            interruptPipeCommChannelWait(&server.contexts[j].pipe);
    }
}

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
            requestServerStop(server, ZEPH_ERROR_READ_HID);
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
    FrameServer &server = *static_cast<FrameServer *>(argument);
    sigset_t set;
    shutdownSignals(&set);
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    if (server.signalWatchEnds)
        return;
    logZephFrameServer(kMainContext, "Terminated by signal %d\n", signal);
    requestServerStop(server, ZEPH_ERROR_NONE);
}

/* Ends the signal thread (at once when it still waits for a signal) and
 * waits for it. */
void stopSignalWatch(FrameServer &server)
{
    if (!server.signalThread.valid)
        return;
    server.signalWatchEnds = true;
    pthread_kill(server.signalThread.id, SIGTERM);
    OS_joinThread(&server.signalThread);
}

/* ---- listener ---- */

/* Takes clients into free slots until a stop is requested: by the listener
 * itself when it fails or when no client is left, by the reader thread when
 * the device fails, or by the signal thread. */
void listenForClients(FrameServer &server)
{
    while (!server.terminate) {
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
            if (result != PIPE_NO_CLIENT || server.terminate)
                break;
            OS_lockMutex(&server.contextsLock);
            const bool noClient = server.slotsInUse == 1;
            OS_unlockMutex(&server.contextsLock);
            if (noClient) {
                requestServerStop(server, ZEPH_ERROR_CONNECT_PIPE_TIMEOUT);
                return;
            }
        }
        /* A stop request ends the wait; what the wait answered then does
         * not matter. */
        if (server.terminate)
            return;
        if (result != PIPE_SUCCESS) {
            requestServerStop(server, mapZephPipeError(result));
            return;
        }
        logZephFrameServer(kMainContext, "Create new context for listener\n");
        if (!OS_createThread(&slot->thread, handleContextThread, slot)) {
            requestServerStop(server, ZEPH_ERROR_RUNTIME);
            return;
        }
    }
}

/* ---- start-up and shutdown, both on the main thread ---- */

/* Opens the logs and the device, builds the client slots and starts the
 * reader and signal threads. False, with a stop requested, when anything
 * fails; the shutdown releases whatever was set up. */
bool setUpServer(FrameServer &server, const char *resource, const char *suffix,
                 const char *frameLogPath, const char *serverLog)
{
    if (!OS_createInstanceLock(&server.instanceSemaphore, suffix)) {
        requestServerStop(server, ZEPH_ERROR_RUNTIME);
        return false;
    }
    const int taken = OS_tryInstanceLock(&server.instanceSemaphore);
    if (taken != OS_INSTANCE_TAKEN) {
        fputs("Sem signaled\n", stdout);
        fflush(stdout);
        requestServerStop(server, taken == OS_INSTANCE_HELD_ELSEWHERE ? ZEPH_ERROR_NONE
                                                                      : ZEPH_ERROR_RUNTIME);
        return false;
    }

    server.serverLogOpened = true;
    openZephServerLog(serverLog);
    server.frameLoggerOpened = true;
    initFrameServerLogger(&server.frameLogger, frameLogPath);
    if (!OS_createMutex(&server.contextsLock)) {
        requestServerStop(server, ZEPH_ERROR_RUNTIME);
        return false;
    }

    logZephFrameServer(kMainContext, "Try to open server for %s\n", resource);
    server.hidConstructed = true;
    const int opened = constructHIDCommChannel(&server.hid, resource);
    if (opened != HID_COMM_SUCCESS) {
        requestServerStop(server, mapHIDCommError(opened));
        return false;
    }
    server.hid.frameLogger = &server.frameLogger;
    logZephFrameServer(kMainContext, "HID device report sizes IN/OUT/FEATURE [Bytes](%d,%d,%d)\n",
                       server.hid.inputSize, server.hid.outputSize, server.hid.featureSize);
    /* No slot could ever be taken: the server would only wait for its idle
     * timeout. */
    if (server.hid.numContexts == 0) {
        logZephFrameServer(kMainContext, "HID device announces no client contexts\n");
        requestServerStop(server, ZEPH_ERROR_HID_FEATURE_REPORT);
        return false;
    }

    server.contexts = new (std::nothrow) ServerContext[server.hid.numContexts];
    if (server.contexts == nullptr) {
        requestServerStop(server, ZEPH_ERROR_RUNTIME);
        return false;
    }
    server.numContexts = server.hid.numContexts;
    for (int j = 0; j < server.numContexts; ++j) {
        ServerContext &context = server.contexts[j];
        context.server = &server;
        context.contextId = (uint8_t)(1u << j);
        if (!OS_createMutex(&context.pipeWriteLock)) {
            requestServerStop(server, ZEPH_ERROR_RUNTIME);
            return false;
        }
        const int constructed = constructPipeCommChannel(&context.pipe, suffix);
        if (constructed != PIPE_SUCCESS) {
            requestServerStop(server, mapZephPipeError(constructed));
            return false;
        }
        context.pipeConstructed = true;
    }

    /* A signal that came during start-up is taken as soon as the signal
     * thread runs. */
    if (!OS_createThread(&server.readerThread, readHIDThread, &server)
        || !OS_createThread(&server.signalThread, watchSignals, &server)) {
        requestServerStop(server, ZEPH_ERROR_RUNTIME);
        return false;
    }
    return true;
}

/* The one ordered shutdown: the threads first (signal watch, reader, client
 * threads), then the device, the logs and the instance lock. Runs once, on
 * the main thread, after the listener has stopped; releases only what was
 * set up. */
void shutDownServer(FrameServer &server)
{
    server.terminate = true;
    /* From here on no other thread can request a stop. */
    stopSignalWatch(server);

    logZephFrameServer(kReaderContext, "Wait for HID reader to terminate\n");
    /* A reader handing a frame to a client that does not read would wait for
     * the write bound; ending the connections ends such a write at once, and
     * every client thread's read with it. */
    for (int j = 0; j < server.numContexts; ++j) {
        if (server.contexts[j].pipeConstructed)
            abortPipeCommChannel(&server.contexts[j].pipe);
    }
    /* The reader sees the stop flag within one report read. */
    OS_joinThread(&server.readerThread);
    logZephFrameServer(kReaderContext, "HID reader terminated\n");

    logZephFrameServer(kReaderContext, "Wait for context handler to terminate\n");
    if (server.contexts != nullptr) {
        for (int j = 0; j < server.numContexts; ++j) {
            if (server.contexts[j].pipeConstructed)
                destructPipeCommChannel(&server.contexts[j].pipe);
        }
        for (int j = 0; j < server.numContexts; ++j) {
            OS_joinThread(&server.contexts[j].thread);
            OS_deleteMutex(&server.contexts[j].pipeWriteLock);
        }
        delete[] server.contexts;
        server.contexts = nullptr;
        server.numContexts = 0;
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
}

}  // namespace

int startServer(const char *resource, const char *suffix, const char *frameLogPath,
                const char *serverLog)
{
    std::unique_ptr<FrameServer> server(new (std::nothrow) FrameServer);
    if (!server)
        return ZEPH_ERROR_RUNTIME;
    /* Blocked before any thread starts (libusb's too), so that every thread
     * inherits the mask and only the signal thread takes them. */
    sigset_t signals;
    shutdownSignals(&signals);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (setUpServer(*server, resource, suffix, frameLogPath, serverLog))
        listenForClients(*server);
    shutDownServer(*server);
    return server->stopCode;
}
