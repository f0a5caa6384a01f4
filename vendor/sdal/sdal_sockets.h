// The socket calls of the remote client on both systems: the system's
// headers, the one-time start Windows sockets need, closing a socket, and
// the last socket error as an errno value (Windows keeps its own codes).
#ifndef SDAL_SOCKETS_H
#define SDAL_SOCKETS_H

#include <errno.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>

#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0 // a closed peer gives an error, never a signal
#endif

inline void sdal_socket_start(void)
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

inline int sdal_socket_close(int fd)
{
    return closesocket((SOCKET)fd);
}

inline int sdal_socket_error(void)
{
    switch (WSAGetLastError()) {
    case 0: return 0;
    case WSAEINTR: return EINTR;
    case WSAEBADF:
    case WSAENOTSOCK: return EBADF;
    case WSAEINVAL: return EINVAL;
    case WSAEADDRNOTAVAIL: return EADDRNOTAVAIL;
    case WSAENETUNREACH: return ENETUNREACH;
    case WSAETIMEDOUT: return ETIMEDOUT;
    case WSAECONNREFUSED: return ECONNREFUSED;
    case WSAEHOSTUNREACH: return EHOSTUNREACH;
    case WSAEISCONN: return EISCONN;
    case WSAECONNRESET: return ECONNRESET;
    default: return EIO;
    }
}
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline void sdal_socket_start(void) {}

inline int sdal_socket_close(int fd)
{
    return close(fd);
}

inline int sdal_socket_error(void)
{
    return errno;
}
#endif

#endif
