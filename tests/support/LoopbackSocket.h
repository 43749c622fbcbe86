#pragma once

// A TCP socket listening on 127.0.0.1 at a free port (address reuse, close-on-exec). Answers the
// socket with its port, or -1 (port untouched) when none could be had. The caller closes it.
int ListenOnLoopback(int &port, int backlog = 16);

// A loopback port on which nothing listens (for refused connections).
int UnusedLoopbackPort();

// Whether something already listens on 127.0.0.1 at this port (a fixed port of a real peer).
bool LoopbackPortTaken(int port);
