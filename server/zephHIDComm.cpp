/*
 * Packs frames into fixed-size HID output reports, either from one complete buffer or from client
 * bytes that arrive in pieces. Both paths append to the same output buffer, which is sent whenever
 * it fills, and finish with a flush that pads the last report. The output mutex therefore covers
 * whole frames: writeBufferHIDCommChannel holds it within one call, while a ZephFramer takes it at
 * the start byte and gives it back in endFrame, possibly several calls later. When a report cannot
 * be sent, the stream is cleared before the mutex is released.
 */
#include "zephHIDComm.h"

#include <stdlib.h>
#include <string.h>

#include "crc.h"
#include "libUSBDriver.h"
#include "zephFrameError.h"

/* ---- channel ---- */

int checkHIDFeatureReport(const uint8_t *feature, size_t size, uint8_t *deviceInfo,
                          uint8_t *numContexts)
{
    if (feature == NULL || size <= 2)
        return HID_COMM_FEATURE_INVALID;
    if (crc8(feature, 0, 2) != feature[2])
        return HID_COMM_FEATURE_INVALID;
    // Both outputs are optional and are written only after the CRC has matched, so a failed check
    // leaves the caller's values as they were.
    if (deviceInfo != NULL)
        *deviceInfo = feature[0];
    if (numContexts != NULL)
        *numContexts = feature[1] > HID_COMM_MAX_CONTEXTS ? HID_COMM_MAX_CONTEXTS : feature[1];
    return HID_COMM_SUCCESS;
}

int constructHIDCommChannel(HIDCommChannel *channel, const char *resource)
{
    if (channel == NULL)
        return HID_COMM_RUNTIME_FAILED;
    // Null pointers and a false deviceOpen tell destructHIDCommChannel what there is to undo after
    // an early return.
    memset(channel, 0, sizeof *channel);
    if (!OS_createMutex(&channel->outputLock))
        return HID_COMM_RUNTIME_FAILED;
    if (openHID_Device(resource) != HID_RESULT_OK)
        return HID_COMM_OPEN_FAILED;
    // Set as soon as the open has succeeded, so the failing returns below still lead to
    // closeHID_Device on destruction.
    channel->deviceOpen = true;
    if (getHID_ReportSize(&channel->featureSize, &channel->inputSize, &channel->outputSize)
        != HID_RESULT_OK)
        return HID_COMM_REPORT_SIZES_FAILED;
    /* A report size of 0 leaves no room for a single byte of a frame. */
    if (channel->inputSize == 0 || channel->outputSize == 0)
        return HID_COMM_REPORT_SIZES_FAILED;
    // At least one byte is requested, because calloc may answer null for size 0 and that would
    // pass for a lack of memory. A feature size of 0 is then reported as HID_COMM_FEATURE_INVALID.
    channel->feature = static_cast<uint8_t *>(calloc(channel->featureSize > 0 ? channel->featureSize : 1, 1));
    channel->output = static_cast<uint8_t *>(calloc(channel->outputSize, 1));
    channel->input = static_cast<uint8_t *>(calloc(channel->inputSize, 1));
    if (channel->feature == NULL || channel->output == NULL || channel->input == NULL)
        return HID_COMM_RUNTIME_FAILED;
    if (channel->featureSize <= 2)
        return HID_COMM_FEATURE_INVALID;
    /* The transfer's outcome is not reported: a failed read leaves the zeroed
     * buffer, which the check below (and the caller's context count) judge. */
    readHID_FeatureReport(channel->feature);
    return checkHIDFeatureReport(channel->feature, channel->featureSize, &channel->deviceInfo,
                                 &channel->numContexts);
}

void destructHIDCommChannel(HIDCommChannel *channel)
{
    if (channel == NULL)
        return;
    if (channel->deviceOpen) {
        closeHID_Device();
        channel->deviceOpen = false;
    }
    free(channel->feature);
    free(channel->output);
    free(channel->input);
    channel->feature = NULL;
    channel->output = NULL;
    channel->input = NULL;
    OS_deleteMutex(&channel->outputLock);
}

void enterAtomarHIDCommChannelStream(HIDCommChannel *channel)
{
    OS_lockMutex(&channel->outputLock);
}

void leaveAtomarHIDCommChannelStream(HIDCommChannel *channel)
{
    OS_unlockMutex(&channel->outputLock);
}

/* Sends the output buffer as one report. */
static int sendOutputReport(HIDCommChannel *channel)
{
    return mapHIDReportResult(sendHID_OutputReport(channel->output));
}

int writeHIDCommChannelStreamStream(HIDCommChannel *channel, uint8_t byte)
{
    // outputPosition is below outputSize between calls, so the index is in range. With 64-byte
    // reports, the 64th byte goes to index 63 and triggers the send.
    channel->output[channel->outputPosition++] = byte;
    if (channel->outputPosition < channel->outputSize)
        return HID_COMM_SUCCESS;
    // Reset before the send, so that even after a failure the next byte goes to index 0 and not
    // past the end of the buffer.
    channel->outputPosition = 0;
    return sendOutputReport(channel);
}

int flushHIDCommChannelStream(HIDCommChannel *channel)
{
    // A frame that ended exactly on a report boundary has already been sent by its last byte;
    // without this test a report of zeros would follow it.
    if (channel->outputPosition == 0)
        return HID_COMM_SUCCESS;
    // Behind the position the buffer still holds bytes of the previous report, which would
    // otherwise go out again as the tail of this one.
    memset(channel->output + channel->outputPosition, 0,
           (size_t)(channel->outputSize - channel->outputPosition));
    channel->outputPosition = 0;
    return sendOutputReport(channel);
}

void clearHIDCommChannelStream(HIDCommChannel *channel)
{
    channel->outputPosition = 0;
    memset(channel->output, 0, channel->outputSize);
    if (channel->feature == NULL || channel->featureSize == 0)
        return;
    // This overwrites the report read at construction; deviceInfo and numContexts were copied out
    // of it by then.
    memset(channel->feature, 0xFF, channel->featureSize);
    writeHID_FeatureReport(channel->feature);
}

int writeBufferHIDCommChannel(HIDCommChannel *channel, const uint8_t *bytes, size_t count)
{
    if (channel == NULL || channel->output == NULL || (bytes == NULL && count > 0))
        return HID_COMM_RUNTIME_FAILED;
    enterAtomarHIDCommChannelStream(channel);
    channel->outputPosition = 0;
    memset(channel->output, 0, channel->outputSize);
    int result = HID_COMM_SUCCESS;
    // With 64-byte reports and a count of 70, the loop sends one full report and the flush sends
    // the other 6 bytes with 58 zeros.
    for (size_t i = 0; i < count && result == HID_COMM_SUCCESS; ++i)
        result = writeHIDCommChannelStreamStream(channel, bytes[i]);
    if (result == HID_COMM_SUCCESS)
        result = flushHIDCommChannelStream(channel);
    // Done while the section is still held, so no other frame can get between the broken one and
    // the signal to drop it.
    if (result != HID_COMM_SUCCESS)
        clearHIDCommChannelStream(channel);
    leaveAtomarHIDCommChannelStream(channel);
    return result;
}

/* ---- framer ---- */

bool initZephFramer(ZephFramer *framer, uint8_t contextId, HIDCommChannel *channel)
{
    if (framer == NULL)
        return false;
    // Zero is FRAMER_IDLE. A framer must not be initialised again inside a frame, as it would
    // forget that it holds the output section.
    memset(framer, 0, sizeof *framer);
    framer->contextId = contextId;
    framer->channel = channel;
    return true;
}

bool zephFramerInFrame(const ZephFramer *framer)
{
    return framer != NULL && framer->state != FRAMER_IDLE;
}

// Applied only to the two header fields that are rewritten; the other header bytes arrive with the
// client's own escapes.
static bool needsEscape(uint8_t value)
{
    return value == ZEPH_FRAME_START || value == ZEPH_FRAME_END || value == ZEPH_FRAME_ESCAPE;
}

/* Ends the frame in progress: idle, section released. */
static int endFrame(ZephFramer *framer, int result)
{
    HIDCommChannel *channel = framer->channel;
    // The clear has to come before the release below: afterwards, the all-0xFF report could hit a
    // frame that another writer has just begun.
    if (result == FRAMER_HID_WRITE_FAILED || result == FRAMER_HEADER_MALFORMED)
        clearHIDCommChannelStream(channel);
    framer->state = FRAMER_IDLE;
    framer->escapePending = false;
    leaveAtomarHIDCommChannelStream(channel);
    return result;
}

void abandonZephFrame(ZephFramer *framer)
{
    // A client lost in the middle of a frame would otherwise keep the output section and block the
    // other writers.
    if (zephFramerInFrame(framer))
        endFrame(framer, FRAMER_HID_WRITE_FAILED);
}

/* One header byte c (not a pending escape's 0xFE): 0 go on, or a result. */
static int takeHeaderByte(ZephFramer *framer, uint8_t c)
{
    HIDCommChannel *channel = framer->channel;
    // Counts header bytes without their escapes, so the positions 3 and 5 hold however many
    // escapes the client sent.
    const uint32_t index = framer->index;
    bool ok = true;
    if (index == 3 || index == 5) {
        /* Context and header CRC are replaced; their escapes are made anew. */
        c = index == 3 ? framer->contextId : framer->crc;
        // A CRC that comes out as 0xF1, the end marker, is sent as 0xFE 0xF1.
        if (needsEscape(c))
            ok = writeHIDCommChannelStreamStream(channel, ZEPH_FRAME_ESCAPE) == HID_COMM_SUCCESS;
    }
    framer->header[index] = c;
    if (ok)
        ok = writeHIDCommChannelStreamStream(channel, c) == HID_COMM_SUCCESS;
    if (!ok)
        return endFrame(framer, FRAMER_HID_WRITE_FAILED);
    // Each byte is added with the CRC so far as the initial value, escapes left out. At index 5
    // the value therefore covers bytes 0 to 4, including the replaced context.
    framer->crc = crc8(&c, framer->crc, 1);
    framer->index = index + 1;
    if (framer->index < ZEPH_FRAME_HEADER_SIZE)
        return FRAMER_INPUT_USED_UP;

    // Part of a bad header may already have left in a full report by now; the clear in endFrame
    // makes the device drop it.
    if (framer->header[6] != ZEPH_FRAME_END)
        return endFrame(framer, FRAMER_HEADER_MALFORMED);
    logOutFrameHeader(channel->frameLogger, framer->header);
    const uint16_t length = (uint16_t)(framer->header[1] | (framer->header[2] << 8));
    if (length == 0) {
        const int flushed = flushHIDCommChannelStream(channel);
        if (flushed != HID_COMM_SUCCESS)
            return endFrame(framer, FRAMER_HID_WRITE_FAILED);
        endFrame(framer, FRAMER_FRAME_WRITTEN);
        logOutRecFrame(channel->frameLogger);
        return FRAMER_FRAME_WRITTEN;
    }
    framer->state = FRAMER_PAYLOAD;
    // A length of 10 gives 14 bytes to pass. The sum is 32 bits wide, so the largest length,
    // 65535, does not wrap.
    framer->toPass = (uint32_t)length + ZEPH_FRAME_CRC_SIZE;
    framer->index = 0;
    return FRAMER_INPUT_USED_UP;
}

int streamZephFrameToHIDReports(ZephFramer *framer, const uint8_t **cursor, size_t *remaining)
{
    if (framer == NULL || framer->channel == NULL || cursor == NULL || *cursor == NULL
        || remaining == NULL)
        return FRAMER_INPUT_USED_UP;
    HIDCommChannel *channel = framer->channel;
    while (*remaining > 0) {
        // The byte is consumed before it is handled, so a return from inside the loop leaves the
        // cursor at the first byte not yet looked at.
        const uint8_t c = **cursor;
        ++*cursor;
        --*remaining;

        switch (framer->state) {
        case FRAMER_IDLE:
            if (c != ZEPH_FRAME_START)
                break;
            // This can block until another client's frame or a writeBufferHIDCommChannel call has
            // finished.
            enterAtomarHIDCommChannelStream(channel);
            framer->state = FRAMER_HEADER;
            framer->escapePending = false;
            memset(framer->header, 0, sizeof framer->header);
            framer->header[0] = ZEPH_FRAME_START;
            framer->crc = crc8(&c, 0, 1);
            framer->index = 1;
            if (writeHIDCommChannelStreamStream(channel, c) != HID_COMM_SUCCESS)
                return endFrame(framer, FRAMER_HID_WRITE_FAILED);
            break;

        case FRAMER_HEADER: {
            // A second 0xFE directly after the first is data, and the pending flag lets it through
            // to takeHeaderByte.
            if (c == ZEPH_FRAME_ESCAPE && !framer->escapePending) {
                framer->escapePending = true;
                // An escape before the context or CRC is withheld, because it belongs to the
                // client's value and the replacement may not need one.
                const bool replaced = framer->index == 3 || framer->index == 5;
                if (!replaced && writeHIDCommChannelStreamStream(channel, c) != HID_COMM_SUCCESS)
                    return endFrame(framer, FRAMER_HID_WRITE_FAILED);
                break;
            }
            framer->escapePending = false;
            const int result = takeHeaderByte(framer, c);
            if (result != FRAMER_INPUT_USED_UP)
                return result;
            break;
        }

        case FRAMER_PAYLOAD:
            // Payload bytes are counted, not parsed: marker values have no meaning here, as toPass
            // alone decides where the frame ends.
            if (writeHIDCommChannelStreamStream(channel, c) != HID_COMM_SUCCESS)
                return endFrame(framer, FRAMER_HID_WRITE_FAILED);
            logOutFramePayload(channel->frameLogger, &c, 1);
            // With toPass 14, the 14th byte raises index to 14 and ends the frame.
            if (++framer->index < framer->toPass)
                break;
            logOutRecFrame(channel->frameLogger);
            if (flushHIDCommChannelStream(channel) != HID_COMM_SUCCESS)
                return endFrame(framer, FRAMER_HID_WRITE_FAILED);
            return endFrame(framer, FRAMER_FRAME_WRITTEN);

        default:
            framer->state = FRAMER_IDLE;
            break;
        }
    }
    return FRAMER_INPUT_USED_UP;
}
