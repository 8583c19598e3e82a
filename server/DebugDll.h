/*
 * Debug log shared by the frame modules and their clients: a file named by an
 * environment variable, opened on request. Messages are written only while
 * logging is enabled; each message is flushed at once.
 */
#ifndef ZEPH_DEBUG_DLL_H
#define ZEPH_DEBUG_DLL_H

#include <stdarg.h>
#include <stdbool.h>

/* Results of initLogFile(). */
enum DebugLogResult {
    DEBUG_LOG_OPENED = 0,
    DEBUG_LOG_NO_VARIABLE = 1, /* the variable is not set, or empty */
    DEBUG_LOG_FAILED = 2       /* the file cannot be created, its path is longer than
                                  259 characters, or a log file is open and enabled */
};

/*
 * Opens the file named by the environment variable `variableName` and enables
 * logging; answers a DebugLogResult.
 */
int initLogFile(const char *variableName);
/* Writes the closing line and closes the log file; logging is off afterwards. */
void closeLogFile(void);
/* Turns logging on or off; it can only be on while a log file is open. */
void enableLogging(bool on);
bool isLoggingEnabled(void);
/* True while a log file is open. */
bool isLoggingPossible(void);
/* Writes a message (at most 1023 characters) when logging is enabled. */
void debug_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void debug_vprintf(const char *format, va_list arguments);
/* Path of the log file, "not valid" before one was named. */
const char *printLogFileName(void);

#endif
