/*
 * zephFrameServer VID_PID_SERIAL SUFFIX FRAMELOG SERVERLOG
 *
 *   VID_PID_SERIAL  the device: vendor id, product id (decimal) and serial
 *                   number joined by underscores
 *   SUFFIX          appended to the socket name "zephPipe" and to the instance
 *                   lock name "Sem"
 *   FRAMELOG        frame log file, or NULL / null for none
 *   SERVERLOG       NULL / null or stdout / STDOUT: standard output;
 *                   anything else: a file, created or truncated
 *
 * With any other number of arguments the program prints its usage and version
 * to standard error and ends at once with exit code 0, touching no file, socket
 * or lock. Otherwise it serves until it shuts down, whatever the reason, and ends
 * with exit code 1.
 */
#include <stdio.h>
#include <string.h>

#include "zephFrameServer.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

static const char usageText[] =
    "Usage: zephFrameServer VID_PID_SERIAL SUFFIX FRAMELOG SERVERLOG\n"
    "  VID_PID_SERIAL  the device: vendor id and product id (decimal) and serial\n"
    "                  number joined by underscores, e.g. 4617_23041_ABC123\n"
    "  SUFFIX          appended to the socket name zephPipe\n"
    "  FRAMELOG        frame log file, or NULL for none\n"
    "  SERVERLOG       NULL or stdout for standard output, else a file\n";

int main(int argc, char **argv)
{
    if (argc != 5) {
        fputs(usageText, stderr);
        fputs("zephFrameServer " VELMORA_VERSION "\n", stderr);
        return 0;
    }
    const char *frameLog = argv[3];
    if (strcmp(frameLog, "NULL") == 0 || strcmp(frameLog, "null") == 0)
        frameLog = nullptr;
    startServer(argv[1], argv[2], frameLog, argv[4]);
    return 1;
}
