// Stand-in for zephFrameServer in client tool tests: takes the server's four
// arguments, records them in the file named by ZEPH_FAKE_SERVER_RECORD (if
// set) and serves one client with the echo server.
#include <stdio.h>
#include <stdlib.h>

#include "zephEchoServer.h"

int main(int argc, char **argv)
{
    if (argc != 5)
        return 0;
    const char *record = getenv("ZEPH_FAKE_SERVER_RECORD");
    if (record != NULL) {
        FILE *file = fopen(record, "w");
        if (file != NULL) {
            fprintf(file, "%s %s %s %s\n", argv[1], argv[2], argv[3], argv[4]);
            fclose(file);
        }
    }
    return runZephEchoServer(argv[2], 5000) < 0 ? 1 : 0;
}
