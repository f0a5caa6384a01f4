// Host and network byte order (htonl, ntohl, htons, ntohs) on every target.
#ifndef ZEL_NET_ORDER_H
#define ZEL_NET_ORDER_H

#if defined(_WIN32)
// windows.h may already have brought the older socket header, which declares
// them as well (the newer one would then warn of the order).
#if !defined(_WINSOCKAPI_)
#include <winsock2.h>
#endif
#else
#include <arpa/inet.h>
#endif

#endif
