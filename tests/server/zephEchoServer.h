// A minimal frame server for client tests: accepts one client on the socket
// of a suffix and answers every complete frame with an ACK for the frame's
// context; a data frame whose payload is "err" is answered with error frame
// 26 instead, and one whose payload is "bye" makes the server close the
// connection.
#ifndef ZEPH_ECHO_SERVER_H
#define ZEPH_ECHO_SERVER_H

// Serves one client; returns the number of frames answered, or -1 when no
// client came within waitMs or the socket could not be set up.
int runZephEchoServer(const char *suffix, int waitMs);

#endif
