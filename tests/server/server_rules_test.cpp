// Rules of the frame server that need no device: the feature report check,
// the mapping of channel results to frame error codes, and the instance lock.
#include "crc.h"
#include "osPosix.h"
#include "zephFrameError.h"
#include "zephFrameServer.h"
#include "zephHIDComm.h"
#include "zephTestRuntimeDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Builds a report with a valid CRC over its first two bytes; any bytes after the third stay zero.
// The size must be at least 3, since the third byte is written without a check.
std::vector<uint8_t> feature(uint8_t deviceByte, uint8_t contexts, size_t size = 3)
{
    std::vector<uint8_t> out(size, 0);
    out[0] = deviceByte;
    out[1] = contexts;
    out[2] = crc8(out.data(), 0, 2);
    return out;
}

TEST(FeatureReport, TakesDeviceByteAndContextsCappedAtSeven)
{
    struct Case {
        uint8_t contexts;
        uint8_t expected;
    };
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{7, 7}, Case{8, 7}, Case{0xFF, 7}, Case{0, 0}}) {
        // Eight bytes rather than three, to show that a longer report passes and that its CRC
        // still covers only the first two bytes.
        const std::vector<uint8_t> report = feature(0x5A, c.contexts, 8);
        uint8_t deviceInfo = 0;
        // 99 is no possible result, so a check that forgot to write the count would be noticed,
        // even in the case that expects 0.
        uint8_t contexts = 99;
        ASSERT_EQ(checkHIDFeatureReport(report.data(), report.size(), &deviceInfo, &contexts),
                  HID_COMM_SUCCESS)
            << int(c.contexts);
        EXPECT_EQ(deviceInfo, 0x5A);
        EXPECT_EQ(contexts, c.expected) << int(c.contexts);
    }
}

TEST(FeatureReport, RefusesWrongCrcAndReportsOfTwoBytesOrLess)
{
    std::vector<uint8_t> report = feature(1, 3);
    report[2] ^= 0x01;
    uint8_t deviceInfo = 7;
    uint8_t contexts = 7;
    EXPECT_EQ(checkHIDFeatureReport(report.data(), report.size(), &deviceInfo, &contexts),
              HID_COMM_FEATURE_INVALID);
    EXPECT_EQ(deviceInfo, 7);  // untouched
    const std::vector<uint8_t> good = feature(1, 3);
    // The bytes are valid and only the stated length is too short. The next line does the reverse:
    // a plausible length with no report.
    EXPECT_EQ(checkHIDFeatureReport(good.data(), 2, nullptr, nullptr), HID_COMM_FEATURE_INVALID);
    EXPECT_EQ(checkHIDFeatureReport(nullptr, 3, nullptr, nullptr), HID_COMM_FEATURE_INVALID);
    // A zeroed report (a feature read that failed) is well-formed: 0 contexts.
    const std::vector<uint8_t> zeros(3, 0);
    // Passes because the CRC of two zero bytes is zero, matching the third byte. The count goes
    // from 7 to 0, so the value was really written.
    EXPECT_EQ(checkHIDFeatureReport(zeros.data(), zeros.size(), &deviceInfo, &contexts),
              HID_COMM_SUCCESS);
    EXPECT_EQ(contexts, 0);
}

TEST(ServerCodes, ChannelResultsMapToFrameErrorCodes)
{
    // Pairs of channel result and frame error code, written as plain numbers so that renumbering
    // either set makes the test fail. 6 and -1 share code 8.
    const int expected[][2] = {{0, 0}, {1, 21}, {2, 22}, {3, 23}, {4, 1}, {5, 24}, {6, 8}, {-1, 8}};
    for (const auto &pair : expected)
        EXPECT_EQ(mapHIDCommError(pair[0]), pair[1]) << pair[0];
}

class InstanceLock : public PrivateRuntimeDir {};

TEST_F(InstanceLock, SecondHolderIsRefusedUntilTheFirstCloses)
{
    OS_InstanceLock first;
    OS_InstanceLock second;
    // Creating only prepares the lock, so both calls succeed; OS_tryInstanceLock() decides who
    // holds it. Both holders live in one process, so the lock must tell them apart, which POSIX
    // record locks owned by the process would not do.
    ASSERT_TRUE(OS_createInstanceLock(&first, "7A"));
    ASSERT_TRUE(OS_createInstanceLock(&second, "7A"));
    EXPECT_EQ(OS_tryInstanceLock(&first), OS_INSTANCE_TAKEN);
    EXPECT_EQ(OS_tryInstanceLock(&second), OS_INSTANCE_HELD_ELSEWHERE);

    OS_InstanceLock other;
    ASSERT_TRUE(OS_createInstanceLock(&other, "7B"));
    EXPECT_EQ(OS_tryInstanceLock(&other), OS_INSTANCE_TAKEN);

    OS_closeInstanceLock(&first);
    // The same object may try again after a refusal; it need not be created anew.
    EXPECT_EQ(OS_tryInstanceLock(&second), OS_INSTANCE_TAKEN);
    OS_closeInstanceLock(&second);
    OS_closeInstanceLock(&other);

    struct stat st;
    // The file outlives all its holders and is readable and writable by its owner only. The mask
    // drops the file type bits from the mode.
    ASSERT_EQ(stat((dir() + "/Sem7A").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InstanceLock, NameKeepsTheCharactersOfTheSuffixThatTheSocketNameKeeps)
{
    // Of the 70 characters only the first 30 go into the file name, after "Sem".
    const std::string suffix(70, 'x');
    char path[256];
    ASSERT_TRUE(OS_instanceLockPath(suffix.c_str(), path, sizeof path));
    EXPECT_EQ(std::string(path), dir() + "/Sem" + std::string(30, 'x'));

    // Two long suffixes that differ only past the socket name's length compete
    // for one lock, as they would for one socket.
    OS_InstanceLock first;
    OS_InstanceLock second;
    ASSERT_TRUE(OS_createInstanceLock(&first, (std::string(30, 'y') + "one").c_str()));
    ASSERT_TRUE(OS_createInstanceLock(&second, (std::string(30, 'y') + "two").c_str()));
    EXPECT_EQ(OS_tryInstanceLock(&first), OS_INSTANCE_TAKEN);
    EXPECT_EQ(OS_tryInstanceLock(&second), OS_INSTANCE_HELD_ELSEWHERE);
    OS_closeInstanceLock(&first);
    OS_closeInstanceLock(&second);
}

TEST_F(InstanceLock, RefusesSlashInSuffixAndADirectoryOpenToOthers)
{
    OS_InstanceLock lock;
    EXPECT_FALSE(OS_createInstanceLock(&lock, "../x"));
    // A refused create leaves fd at -1, so no descriptor is held.
    EXPECT_EQ(lock.fd, -1);
    // Mode 0755 lets other users read and enter the directory, which is enough for a refusal. The
    // suffix is now a good one, so only the directory can be the cause.
    ASSERT_EQ(chmod(dir().c_str(), 0755), 0);
    EXPECT_FALSE(OS_createInstanceLock(&lock, "7A"));
    // The refusal comes before the file is created.
    EXPECT_EQ(access((dir() + "/Sem7A").c_str(), F_OK), -1);
    // Trying a lock that was never created reports a failure, not that another instance holds it.
    EXPECT_EQ(OS_tryInstanceLock(&lock), OS_INSTANCE_FAILED);
}

TEST(OsThreads, JoinWaitsForTheThreadAndForgetsIt)
{
    std::atomic<int> value{0};
    OS_Thread thread;
    ASSERT_TRUE(OS_createThread(
        &thread,
        [](void *argument) {
            // The delay makes a join that does not wait read 0 instead of 42. The thread writes to
            // a local variable of the test, so it must have ended before the test returns.
            OS_sleep(20);
            static_cast<std::atomic<int> *>(argument)->store(42);
        },
        &value));
    EXPECT_TRUE(thread.valid);
    EXPECT_FALSE(OS_isCurrentThread(&thread));
    OS_joinThread(&thread);
    EXPECT_EQ(value.load(), 42);
    // Joining clears the flag, which marks the thread as no longer there to be joined.
    EXPECT_FALSE(thread.valid);
    OS_joinThread(&thread);  // harmless once joined
}

}  // namespace
