/* The switch host interface family's operations of the test table: the
 * filler and its supported-test list, node set-up, default link settings and
 * statistics over the module's per-queue records, and the family's own tests
 * (flash pointers, loopback loop and loopback tests, preconfigured and
 * push-mode loopback, MSI-X over 256 vectors, the register script over 256
 * queues, the IPv4 checksum receive check). */
#ifndef DORV_PN40R_D_H
#define DORV_PN40R_D_H

#include "dorv.h"

#define PN40R_D_STATISTICS_BYTES 10368u
#define PN40R_D_STATS_QUEUES 128u
#define PN40R_D_LOOPBACK_SWITCH 6u

/* Statuses of this family's tests. */
#define PN40R_D_LOOPBACK_STATE_FAILED 0xC86B701Bu
#define PN40R_D_STATISTICS_UNREADABLE 0x486B6004u

/* ---- Table, node set-up, link defaults, statistics ---- */
STATUS_CODE _DorvPn40rInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvPn40rAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags);
STATUS_CODE _DorvPn40rGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids);
/* Whether the node's PEP reaches the switch's flash (its global register
 * window is mapped): the flash test is listed and runs only then. */
int _DorvPn40rReachesFlash(_ADAPTER_NODE *node);
STATUS_CODE _DorvPn40rGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
STATUS_CODE _DorvPn40rAllocateHwStats(_ADAPTER_NODE *node);
STATUS_CODE _DorvPn40rUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvPn40rGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvPn40rGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);
/* Fills a record of seven u64 counters laid out as ULVO_BASIC_STATS. */
STATUS_CODE _DorvPn40rGetBasicHwStats(_ADAPTER_NODE *node, void *basic);

/* ---- Device tests ---- */
/* 0xC86B8014 (not supported) on a PEP that reaches no flash. */
STATUS_CODE _DorvPn40rTestFlash(_ADAPTER_NODE *node);
STATUS_CODE _DorvPn40rTestMsiXInterrupts(_ADAPTER_NODE *node);
STATUS_CODE _DorvPn40rTestAdapterMsiXSingleInterrupt(_ADAPTER_NODE *node, u32 vector, u8 enabled);
STATUS_CODE _DorvPn40rTestAdapterRegisters(_ADAPTER_NODE *node, u32 *failed_address, _DORV_EVENT *stop);

/* ---- Loopback loop and loopback tests ---- */
STATUS_CODE _DorvPn40rLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                               u16 packet_type, u8 *packet_data, _DORV_EVENT *stop);
STATUS_CODE _DorvPn40rTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                   u16 packet_type, u8 *packet_data, _DORV_EVENT *stop, u32 mode);
/* The loopback test in the switch loopback mode (6). */
STATUS_CODE _DorvPn40rTestWpcLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                      u16 packet_type, u8 *packet_data, _DORV_EVENT *stop);
/* The flag is not read; the slot's form runs without segmentation. */
STATUS_CODE _DorvPn40rPerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 flag, u8 tso, _DORV_EVENT *stop);
STATUS_CODE _DorvPn40rPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 flag, _DORV_EVENT *stop);
STATUS_CODE _DorvPn40rTestPushMode(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE _DorvPn40rReceiveAndCheckIpv4Checksum(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  _DORV_EVENT *stop, u8 *checksum_good);

#endif
