// The reader under an address-space limit. It has a program of its own because a
// sanitizer's shadow memory does not fit such a limit: the test command runs it in the
// optimized build (scripts/test-release.sh); in a sanitizer build it is skipped.
#include "../datafile_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace datafile_fixture;
using DataFileReader::Result;

// A file too large for the memory left is reported as such, and not as a crash.
TEST(DataFileMemory, AnAllocationFailureIsReportedAsOutOfMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    DataFileFormat::SettingsBlock b = block();
    b.loggingControl = 0;
    LoggedData many;
    for (int i = 1; i <= 400000; ++i) {
        for (int ch = FIRST_CHANNEL; ch <= LAST_CHANNEL; ++ch)
            many.series[ch].append(QPointF(10.0 * i, 21.5));
        many.remarks.append(QString());
    }
    const QByteArray file = dataFile(b, many);
    ASSERT_TRUE(read(file).accepted()) << "the file itself is sound";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for little more than what the process holds now.
        long pages = 0;
        FILE *statm = fopen("/proc/self/statm", "r");
        if (!statm || fscanf(statm, "%ld", &pages) != 1)
            _exit(3);
        fclose(statm);
        const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (16 << 20);
        const rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(3);
        const Result r = read(file);
        _exit(r.status == Result::OutOfMemory ? 0 : r.accepted() ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the reader did not survive the allocation failure";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
