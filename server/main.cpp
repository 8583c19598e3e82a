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
 * With any other number of arguments the program ends at once with exit code
 * 0. Otherwise it serves until it shuts down, whatever the reason, and ends
 * with exit code 1.
 */
#include <string.h>

#include "zephFrameServer.h"

int main(int argc, char **argv)
{
    if (argc != 5)
        return 0;
    const char *frameLog = argv[3];
    if (strcmp(frameLog, "NULL") == 0 || strcmp(frameLog, "null") == 0)
        frameLog = nullptr;
    startServer(argv[1], argv[2], frameLog, argv[4]);
    return 1;
}
