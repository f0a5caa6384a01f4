/* RSS data of the access layer: the hash key the family modules program and
 * the test rows whose expected hashes are computed with it. */
#ifndef ZEL_RSS_DATA_H
#define ZEL_RSS_DATA_H

#include "zel_types.h"

#define ZEL_RSS_KEY_BYTES 52u
#define ZEL_RSS_TEST_ROWS 88u

/* Hash types an adapter reports for a hashed packet. */
#define ZEL_RSS_TYPE_TCP_IPV4 1u
#define ZEL_RSS_TYPE_IPV4 2u
#define ZEL_RSS_TYPE_TCP_IPV6 3u
#define ZEL_RSS_TYPE_IPV6 5u

/* One RSS test row. IPv4 rows: 12 zero bytes, then the address as a
 * host-order u32; IPv6 rows: four u32 words. */
typedef struct _ZEL_RSS_TEST_ROW {
    u8 SourceAddress[16];
    u8 DestinationAddress[16];
    u16 SourcePort;
    u16 DestinationPort;
    u32 ExpectedHash;
    u32 ExpectedHashType; /* ZEL_RSS_TYPE_* */
} ZEL_RSS_TEST_ROW;

#ifdef __cplusplus
static_assert(sizeof(ZEL_RSS_TEST_ROW) == 44, "an RSS test row is 44 bytes");
extern "C" {
#endif

/* The key; the adapters take its first 40 bytes. */
extern const u8 ZelRssRandomKey[ZEL_RSS_KEY_BYTES];
/* Rows 0-45 IPv4 (23 of type 1, then 23 of type 2), rows 46-87 IPv6 (23 of
 * type 3, then 19 of type 5). */
extern const ZEL_RSS_TEST_ROW Global_ZelRssTestTable[ZEL_RSS_TEST_ROWS];

#ifdef __cplusplus
}
#endif

#endif
