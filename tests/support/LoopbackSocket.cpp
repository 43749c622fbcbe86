/*
 * Gives tests plain IPv4 TCP helpers to open a listener, find a free port and probe for listeners
 * or queued connections. Failures come back as -1, 0 or false. Only ListenOnLoopback hands out a
 * descriptor, which its caller must close.
 */
#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

int ListenOnLoopback(int &port, int backlog, const char *host, int wantedPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    ::inet_pton(AF_INET, host, &addr.sin_addr);
    addr.sin_port = htons(static_cast<uint16_t>(wantedPort));
    socklen_t len = sizeof addr;
    // With wantedPort 0 the system picks a free port at bind, and getsockname reads it back into
    // addr.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

int UnusedLoopbackPort()
{
    int port = 0;
    const int fd = ListenOnLoopback(port);
    if (fd >= 0)
        ::close(fd);
    // Still 0 if listening failed. Nothing reserves the port once the socket is closed.
    return port;
}

bool LoopbackPortTaken(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // A listener accepts at once on loopback; nothing there refuses at once.
    const bool taken = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return taken;
}

bool ConnectionWaiting(int listeningSocket)
{
    pollfd waiting{listeningSocket, POLLIN, 0};
    if (::poll(&waiting, 1, 0) != 1)
        return false;
    // SOCK_NONBLOCK covers only the accepted socket, so the poll above is what avoids waiting
    // here. Accepting uses the connection up: two queued clients give true, true, then false.
    const int client = ::accept4(listeningSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0)
        return false;
    ::close(client);
    return true;
}
