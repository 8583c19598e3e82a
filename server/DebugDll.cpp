#include "DebugDll.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "osPosix.h"

#define DEBUG_NAME_SIZE 259
#define DEBUG_PATH_SIZE 260
#define DEBUG_LINE_SIZE 1024

/* The lock lives for the whole process, so a message racing with
 * closeLogFile() never touches a destroyed lock. */
static OS_Mutex debugLock = OS_MUTEX_INITIALIZER;
static bool firstCall = true;
static char firstVariableName[DEBUG_NAME_SIZE] = "not valid";
static char logFilePath[DEBUG_PATH_SIZE] = "not valid";
static FILE *logFile = NULL;
static bool enabled = false;
static bool possible = false;
static char lineBuffer[DEBUG_LINE_SIZE];

/* Reads the variable into the path and opens the file; the lock is held. */
static int openFromVariable(const char *variableName)
{
    const char *path = getenv(variableName);
    if (path == NULL || path[0] == '\0')
        return DEBUG_LOG_NO_VARIABLE;
    if (strlen(path) >= DEBUG_PATH_SIZE)
        return DEBUG_LOG_FAILED;
    snprintf(logFilePath, sizeof logFilePath, "%s", path);
    FILE *file = fopen(logFilePath, "w");
    if (file == NULL)
        return DEBUG_LOG_FAILED;
    logFile = file;
    fprintf(logFile, "\nOpened logfile: %s\n", logFilePath);
    return DEBUG_LOG_OPENED;
}

int initLogFile(const char *variableName)
{
    if (variableName == NULL)
        return DEBUG_LOG_NO_VARIABLE;
    OS_lockMutex(&debugLock);
    int result;
    if (firstCall) {
        firstCall = false;
        snprintf(firstVariableName, sizeof firstVariableName, "%s", variableName);
        result = openFromVariable(variableName);
    } else if (possible && enabled) {
        fprintf(logFile, "\nLogfile already opened, attempt to open again with environment variable: %s\n",
                variableName);
        fflush(logFile);
        result = DEBUG_LOG_FAILED;
        OS_unlockMutex(&debugLock);
        return result;
    } else {
        /* A file left open while logging was disabled is closed first. */
        if (logFile != NULL) {
            fclose(logFile);
            logFile = NULL;
            possible = false;
        }
        result = openFromVariable(variableName);
        if (result == DEBUG_LOG_OPENED) {
            fprintf(logFile, "\nRemark: This call to initLogFile was NOT the first call.");
            fprintf(logFile, "\nFirst call had environment name: %s.\n", firstVariableName);
        }
    }
    if (result == DEBUG_LOG_OPENED) {
        fflush(logFile);
        possible = true;
        enabled = true;
    }
    OS_unlockMutex(&debugLock);
    return result;
}

void closeLogFile(void)
{
    OS_lockMutex(&debugLock);
    if (logFile != NULL) {
        if (enabled)
            fprintf(logFile, "\n\nNormal close of logfile: %s\n", logFilePath);
        fclose(logFile);
        logFile = NULL;
    }
    enabled = false;
    possible = false;
    OS_unlockMutex(&debugLock);
}

void enableLogging(bool on)
{
    OS_lockMutex(&debugLock);
    enabled = on && possible;
    OS_unlockMutex(&debugLock);
}

bool isLoggingEnabled(void)
{
    OS_lockMutex(&debugLock);
    const bool result = enabled;
    OS_unlockMutex(&debugLock);
    return result;
}

bool isLoggingPossible(void)
{
    OS_lockMutex(&debugLock);
    const bool result = possible;
    OS_unlockMutex(&debugLock);
    return result;
}

void debug_vprintf(const char *format, va_list arguments)
{
    if (format == NULL)
        return;
    OS_lockMutex(&debugLock);
    if (enabled && logFile != NULL) {
        vsnprintf(lineBuffer, sizeof lineBuffer, format, arguments);
        fputs(lineBuffer, logFile);
        fflush(logFile);
    }
    OS_unlockMutex(&debugLock);
}

void debug_printf(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    debug_vprintf(format, arguments);
    va_end(arguments);
}

const char *printLogFileName(void)
{
    return logFilePath;
}
