#pragma once

// A TCP socket listening on 127.0.0.1 at a free port (address reuse, close-on-exec). Answers the
// socket with its port, or -1 (port untouched) when none could be had. The caller closes it.
// host: another loopback address (127.x.y.z); wantedPort: that port rather than a free one.
int ListenOnLoopback(int &port, int backlog = 16, const char *host = "127.0.0.1", int wantedPort = 0);

// Whether a connection reached a listening socket that nobody accepts from (it waits in the
// socket's queue); takes it off the queue.
bool ConnectionWaiting(int listeningSocket);

// A loopback port on which nothing listens (for refused connections).
int UnusedLoopbackPort();

// Whether something already listens on 127.0.0.1 at this port (a fixed port of a real peer).
bool LoopbackPortTaken(int port);
