/* The iWARP cluster family's tests: its table filler and readings, the
 * EEPROM checksum and section signatures, the loopback engine to the
 * broadcast address with PHY loopback, external and preconfigured loopback,
 * the bulk same-packet transmit and receive over the module's work and
 * completion queues, and the link check of the MAC's XAUI status. */
#ifndef DORV_VANQ_D_H
#define DORV_VANQ_D_H

#include "dorv.h"

#define VANQ_D_STATS_BYTES 152u
#define VANQ_D_EEPROM_FAILED 0xC86B8006u
#define VANQ_D_EEPROM_SECTIONS 5u

/* The request of test 8: packets per speed (the family runs only the 1 Gb/s
 * count, at the port's one speed). */
typedef struct _VANQ_EXTERNAL_LOOPBACK_COUNTS {
    u32 Packets10M;
    u32 Packets100M;
    u32 Packets1G;
    u32 Unused;
    u32 Packets10G;
} VANQ_EXTERNAL_LOOPBACK_COUNTS;

/* ---- Table, readings and statistics ---- */
STATUS_CODE _DorvVanqInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvVanqGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids);
STATUS_CODE _DorvVanqAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags);
STATUS_CODE _DorvVanqAllocateHwStats(_ADAPTER_NODE *node);
STATUS_CODE _DorvVanqUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvVanqGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvVanqGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);
/* The module's port select (second port when non-zero), its PHY-present
 * flag and its interface kind (1: the SerDes interface). */
u8 _DorvVanqPort(_ADAPTER_NODE *node);
u8 _DorvVanqHasPhy(_ADAPTER_NODE *node);
u32 _DorvVanqInterfaceKind(_ADAPTER_NODE *node);

/* ---- EEPROM and link ---- */
STATUS_CODE _DorvVanqTestEeprom(_ADAPTER_NODE *node);
/* 1 when the port's XAUI lanes are aligned and in sync, else 0. */
u8 _DorvVanqPollForValidLink(_ADAPTER_NODE *node);

/* ---- Loopback ---- */
STATUS_CODE _DorvVanqLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                              u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvVanqTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                  u16 data_length, u8 *data, _DORV_EVENT *stop, u32 mode);
STATUS_CODE _DorvVanqTestPhyLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                     LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvVanqPerformExternalLoopback(_ADAPTER_NODE *node, u32 speed_mbps, u32 packets, char *message,
                                             _DORV_EVENT *stop);
STATUS_CODE _DorvVanqExternalLoopbackTest(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop);
STATUS_CODE _DorvVanqPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop);

/* ---- Bulk same-packet transmit and receive ---- */
STATUS_CODE _DorvVanqTransmitAndReceiveSamePacket(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop);

#endif
