/*
 * Serves a single connection from setup to teardown in one blocking call. Each chunk read from the
 * channel goes through one parser that lives as long as the connection, so a frame may span
 * several reads. A failed read or send, or a "bye", ends the loop, and the count of answers so far
 * is returned.
 */
#include "zephEchoServer.h"

#include <string.h>

#include "zephFrame.h"
#include "zephPipeComm.h"

int runZephEchoServer(const char *suffix, int waitMs)
{
    static PipeCommChannel channel; // one echo server per process
    if (constructPipeCommChannel(&channel, suffix) != PIPE_SUCCESS)
        return -1;
    if (pipeCommChannelWaitForClientConnect(&channel, 1, waitMs) != PIPE_SUCCESS) {
        destructPipeCommChannel(&channel);
        return -1;
    }
    uint8_t frame[1024];
    ZephFrameParser parser;
    initZephFrameParser(&parser, frame, sizeof frame, true);
    int answered = 0;
    bool open = true;
    while (open) {
        size_t count = 0;
        if (readBytesPipeCommChannel(&channel, &count) != PIPE_SUCCESS)
            break;
        const uint8_t *cursor = channel.readBuffer;
        size_t remaining = count;
        // The parser moves `cursor` and `remaining` on, so several frames in one chunk are
        // answered in turn.
        while (open && remaining > 0) {
            if (parseZephFrame(&parser, &cursor, &remaining) != ZEPH_PARSE_FRAME_COMPLETE)
                continue;
            uint8_t answer[ZEPH_ERROR_FRAME_MAX_SIZE];
            size_t length = 0;
            // The length is checked first, so memcmp never compares beyond a shorter payload.
            const bool payloadIs = parser.length == 3;
            if (payloadIs && memcmp(parser.payload, "bye", 3) == 0) {
                open = false;
                break;
            }
            if (payloadIs && memcmp(parser.payload, "err", 3) == 0)
                prepareZephErrorFrame(parser.context, 26, answer, sizeof answer, &length);
            else
                prepareZephACKFrame(parser.context, 1, answer, sizeof answer, &length);
            if (sendBytesPipeCommChannel(&channel, answer, length) != PIPE_SUCCESS) {
                open = false;
                break;
            }
            ++answered;
        }
    }
    destructPipeCommChannel(&channel);
    return answered;
}
