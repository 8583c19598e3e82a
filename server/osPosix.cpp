/*
 * Thin wrappers over pthreads, nanosleep and flock for the rest of the server. A wrapped object
 * carries its own state (a created or valid flag, or a descriptor that is -1 when closed), which
 * the create calls set and the delete, join and close calls test and reset, so that cleanup after
 * a failed or repeated step does nothing. The instance lock goes in order: create opens the file,
 * try takes the lock, close gives it up.
 */
#include "osPosix.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "zephPipeComm.h"

static_assert(OS_INSTANCE_NAME_MAX == PIPE_SUFFIX_MAX,
              "the instance lock name keeps as much of the suffix as the socket name");

/* ---- mutexes and conditions ---- */

bool OS_createMutex(OS_Mutex *mutex)
{
    if (mutex == NULL)
        return false;
    mutex->created = pthread_mutex_init(&mutex->mutex, NULL) == 0;
    return mutex->created;
}

void OS_deleteMutex(OS_Mutex *mutex)
{
    if (mutex == NULL || !mutex->created)
        return;
    pthread_mutex_destroy(&mutex->mutex);
    mutex->created = false;
}

void OS_lockMutex(OS_Mutex *mutex)
{
    pthread_mutex_lock(&mutex->mutex);
}

void OS_unlockMutex(OS_Mutex *mutex)
{
    pthread_mutex_unlock(&mutex->mutex);
}

bool OS_createCondition(OS_Condition *condition)
{
    if (condition == NULL)
        return false;
    condition->created = pthread_cond_init(&condition->condition, NULL) == 0;
    return condition->created;
}

void OS_deleteCondition(OS_Condition *condition)
{
    if (condition == NULL || !condition->created)
        return;
    pthread_cond_destroy(&condition->condition);
    condition->created = false;
}

void OS_waitCondition(OS_Condition *condition, OS_Mutex *mutex)
{
    pthread_cond_wait(&condition->condition, &mutex->mutex);
}

void OS_wakeAllCondition(OS_Condition *condition)
{
    pthread_cond_broadcast(&condition->condition);
}

/* ---- threads ---- */

namespace {

// Heap carrier for function and argument, needed because pthread_create passes one pointer and
// expects a function that returns a pointer.
struct ThreadStart {
    OS_ThreadFunction function;
    void *argument;
};

void *threadEntry(void *raw)
{
    // Copied and freed before the function runs, so the carrier does not live as long as the
    // thread.
    ThreadStart start = *static_cast<ThreadStart *>(raw);
    delete static_cast<ThreadStart *>(raw);
    start.function(start.argument);
    return nullptr;
}

}  // namespace

bool OS_createThread(OS_Thread *thread, OS_ThreadFunction function, void *argument)
{
    if (thread == NULL || function == NULL)
        return false;
    thread->valid = false;
    ThreadStart *start = new (std::nothrow) ThreadStart{function, argument};
    if (start == nullptr)
        return false;
    // On success the new thread owns start and frees it; on failure threadEntry never runs, so it
    // is freed here.
    if (pthread_create(&thread->id, NULL, threadEntry, start) != 0) {
        delete start;
        return false;
    }
    thread->valid = true;
    return true;
}

void OS_joinThread(OS_Thread *thread)
{
    // A thread that joined itself would wait for its own end.
    if (thread == NULL || !thread->valid || pthread_equal(thread->id, pthread_self()))
        return;
    pthread_join(thread->id, NULL);
    thread->valid = false;
}

bool OS_isCurrentThread(const OS_Thread *thread)
{
    return thread != NULL && thread->valid && pthread_equal(thread->id, pthread_self());
}

void OS_sleep(unsigned int ms)
{
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in ts, so the loop sleeps only the rest. For
    // 1500 ms, ts begins as 1 s and 500000000 ns.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

/* ---- instance lock ---- */

bool OS_instanceLockPath(const char *suffix, char *out, size_t size)
{
    if (suffix == NULL || out == NULL)
        return false;
    char directory[PIPE_PATH_SIZE];
    if (!zephPipeDirectory(directory, sizeof directory))
        return false;
    const int n = snprintf(out, size, "%s/Sem%.*s", directory, OS_INSTANCE_NAME_MAX, suffix);
    // snprintf returns the full length wanted, so n >= size means that the path was cut.
    return n > 0 && (size_t)n < size;
}

bool OS_createInstanceLock(OS_InstanceLock *lock, const char *suffix)
{
    if (lock == NULL)
        return false;
    // Set before the checks, so that OS_closeInstanceLock is harmless after a failure.
    lock->fd = -1;
    // A '/' would make the name point into another directory.
    if (suffix == NULL || strchr(suffix, '/') != NULL)
        return false;
    char directory[PIPE_PATH_SIZE];
    if (!zephPipeDirectory(directory, sizeof directory))
        return false;
    /* The /tmp fallback directory is created here when missing, as the socket
     * channel does; $XDG_RUNTIME_DIR must exist already. */
    const char *runtimeDir = getenv("XDG_RUNTIME_DIR");
    const bool create = runtimeDir == NULL || runtimeDir[0] == '\0';
    if (!zephPipePrivateDirectoryOk(directory, create))
        return false;
    char path[PIPE_PATH_SIZE + 64];
    if (!OS_instanceLockPath(suffix, path, sizeof path))
        return false;
    // O_NOFOLLOW refuses a symbolic link as the file's last path component. O_CLOEXEC keeps an
    // exec'd program from inheriting the descriptor and holding the lock on.
    lock->fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    return lock->fd >= 0;
}

int OS_tryInstanceLock(OS_InstanceLock *lock)
{
    if (lock == NULL || lock->fd < 0)
        return OS_INSTANCE_FAILED;
    int rc;
    do {
        rc = flock(lock->fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return OS_INSTANCE_TAKEN;
    // EWOULDBLOCK means that another open of the file holds the lock, even one made by this same
    // process.
    return errno == EWOULDBLOCK ? OS_INSTANCE_HELD_ELSEWHERE : OS_INSTANCE_FAILED;
}

void OS_closeInstanceLock(OS_InstanceLock *lock)
{
    if (lock == NULL || lock->fd < 0)
        return;
    close(lock->fd);
    lock->fd = -1;
}
