/*
 * Operating-system wrappers of the frame server: mutexes and conditions (the
 * one kind of lock every module of the server uses), threads, sleeps and the
 * instance lock that keeps a second server of the same name from starting.
 *
 * The instance lock is an exclusive flock() on a lock file in the private
 * directory of the socket channel (see zephPipeComm.h): $XDG_RUNTIME_DIR, or
 * /tmp/zephPipe-<uid>. It is taken without waiting. The kernel drops it when
 * the holder closes it or dies, so a crashed server never blocks the next one.
 * The lock file itself stays in place (removing it would let two servers lock
 * two different files of the same name).
 */
#ifndef ZEPH_OS_POSIX_H
#define ZEPH_OS_POSIX_H

#include <pthread.h>
#include <stdbool.h>
#include <stddef.h>

/* ---- mutexes and conditions ---- */

typedef struct OS_Mutex {
    pthread_mutex_t mutex;
    bool created;
} OS_Mutex;

/* A mutex of static storage, ready without OS_createMutex. */
#define OS_MUTEX_INITIALIZER {PTHREAD_MUTEX_INITIALIZER, true}

/* False when the mutex cannot be created. */
bool OS_createMutex(OS_Mutex *mutex);
/* Destroys a created mutex (no one may hold it); harmless on one not created. */
void OS_deleteMutex(OS_Mutex *mutex);
void OS_lockMutex(OS_Mutex *mutex);
void OS_unlockMutex(OS_Mutex *mutex);

typedef struct OS_Condition {
    pthread_cond_t condition;
    bool created;
} OS_Condition;

#define OS_CONDITION_INITIALIZER {PTHREAD_COND_INITIALIZER, true}

bool OS_createCondition(OS_Condition *condition);
void OS_deleteCondition(OS_Condition *condition);
/* Releases `mutex` (held by the caller) while waiting; holds it again on
 * return. Wakes may be spurious: wait in a loop over the awaited state. */
void OS_waitCondition(OS_Condition *condition, OS_Mutex *mutex);
void OS_wakeAllCondition(OS_Condition *condition);

/* ---- threads ---- */

typedef void (*OS_ThreadFunction)(void *argument);

typedef struct OS_Thread {
    pthread_t id;
    bool valid;   /* started and not yet joined */
} OS_Thread;

/* Starts `function(argument)` on a new thread; false when it cannot start. */
bool OS_createThread(OS_Thread *thread, OS_ThreadFunction function, void *argument);
/* Waits until the thread has ended and forgets it. Does nothing for a thread
 * that is not valid or for the calling thread itself. */
void OS_joinThread(OS_Thread *thread);
/* True when `thread` is valid and is the calling thread. */
bool OS_isCurrentThread(const OS_Thread *thread);

/* Sleeps at least `ms` milliseconds. */
void OS_sleep(unsigned int ms);

/* ---- instance lock ---- */

/* Characters of the suffix used in the lock name: as many as the socket name
 * uses (PIPE_SUFFIX_MAX), so that two servers that would share a socket also
 * share the lock and the second one stops instead of taking over the first
 * one's socket. */
#define OS_INSTANCE_NAME_MAX 30

enum OS_InstanceLockResult {
    OS_INSTANCE_TAKEN = 0,
    OS_INSTANCE_HELD_ELSEWHERE = 1, /* another open lock file of that name holds it */
    OS_INSTANCE_FAILED = 2
};

typedef struct OS_InstanceLock {
    int fd;      /* -1 while not created */
} OS_InstanceLock;

/* Opens (creating it when needed, mode 0600) the lock file "Sem" + the first
 * OS_INSTANCE_NAME_MAX characters of `suffix` in the private directory. False when the directory
 * is refused, the suffix holds a '/', or the file cannot be opened. */
bool OS_createInstanceLock(OS_InstanceLock *lock, const char *suffix);
/* Tries to take the lock without waiting. */
int OS_tryInstanceLock(OS_InstanceLock *lock);
/* Closes the lock file, which gives the lock up. */
void OS_closeInstanceLock(OS_InstanceLock *lock);

/* Path of the lock file for `suffix` (not checked); false when it does not fit. */
bool OS_instanceLockPath(const char *suffix, char *out, size_t size);

#endif
