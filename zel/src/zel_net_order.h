// Host and network byte order (htonl, ntohl, htons, ntohs) on every target.
#ifndef ZEL_NET_ORDER_H
#define ZEL_NET_ORDER_H

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <arpa/inet.h>
#endif

#endif
