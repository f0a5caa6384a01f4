/* The IPsec security-association tables of the 10-gigabit module: the
 * software association record, the table commands behind the index
 * registers, adding and deleting receive associations, the transmit update,
 * the enable bits and the association counts. */
#ifndef ZEL_MODULE3_DULME_IPSEC_H
#define ZEL_MODULE3_DULME_IPSEC_H

#include "zel_adapter.h"

/* One association of the adapter's software table (56 bytes). */
typedef struct _DULME_IPSEC_SA {
    u32 Key[4];
    u32 Salt;
    u32 IpAddress[4]; /* IPv6; IPv4 in word 3 */
    u32 Spi;
    u32 Mode; /* 0 AH, 1 ESP authentication, 2 ESP with decryption */
    u8 Reserved[8];
    u8 Action; /* 0 add, 1 delete */
    u8 Ipv6;
    u8 Padding[2];
} DULME_IPSEC_SA;

#define DULME_IPSEC_MAX_SA 1024u
#define DULME_IPSEC_IP_ENTRIES 128u
#define DULME_IPSEC_SELECT_IP 2u
#define DULME_IPSEC_SELECT_SPI 4u
#define DULME_IPSEC_SELECT_KEY 6u

void _ZelDulmeIpSecStoreTxSaTableEntry(ADAPTER_HANDLE handle, u32 index);
void _ZelDulmeIpSecStoreRxSaTableEntry(ADAPTER_HANDLE handle, u32 index, u32 select);
void _ZelDulmeIpSecLoadRxSaTableEntry(ADAPTER_HANDLE handle, u32 index, u32 select);
STATUS_CODE _ZelDulmeIpSecUpdateTxSaTable(ADAPTER_HANDLE handle, u32 index);
STATUS_CODE _ZelDulmeIpSecAddRxSaTableEntry(ADAPTER_HANDLE handle, u32 *ip_used, DULME_IPSEC_SA *sa);
STATUS_CODE _ZelDulmeIpSecDeleteRxSaTableEntry(ADAPTER_HANDLE handle, u32 *ip_used, DULME_IPSEC_SA *sa);
STATUS_CODE _ZelDulmeIpSecUpdateHwRxSpiTable(ADAPTER_HANDLE handle, const DULME_IPSEC_SA *sa, u32 index);
STATUS_CODE _ZelDulmeIpSecUpdateHwRxKeyTable(ADAPTER_HANDLE handle, const DULME_IPSEC_SA *sa, u32 index, u8 clear);
u32 _ZelDulmeIpSecGetAvailableSpiTableEntry(ADAPTER_HANDLE handle);
void _ZelDulmeIpSecSetEnableBit(ADAPTER_HANDLE handle, u8 transmit, u8 receive);
u32 _ZelDulmeGetIpSecMaxSaCount(ADAPTER_HANDLE handle);
u32 _ZelDulmeGetUsedSaCount(ADAPTER_HANDLE handle);

#endif
