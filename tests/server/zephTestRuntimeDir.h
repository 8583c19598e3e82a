// Gives each socket test its own private runtime directory, so tests never
// meet each other or a real server, even when run in parallel.
#ifndef ZEPH_TEST_RUNTIME_DIR_H
#define ZEPH_TEST_RUNTIME_DIR_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

class PrivateRuntimeDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zephsock-XXXXXX"; // short: socket paths are limited to 107 bytes
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
        ASSERT_EQ(0, chmod(dir_.c_str(), 0700));
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        if (!dir_.empty())
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    const std::string &dir() const { return dir_; }

private:
    std::string dir_;
};

#endif
