/* The 10-gigabit family's operations of the test table: the filler and its
 * supported-test list, the node set-up, default link settings and
 * statistics, the register tests of the three MAC generations and the
 * EEPROM, shadow-RAM and NVM auto-load checks. Also the device roles the
 * family tells apart by PCI device ID, and the FIFO test with its memory-shorts
 * and ECC steps. */
#ifndef DORV_DULME_D_H
#define DORV_DULME_D_H

#include "dorv.h"

/* Device roles: the device IDs behind them are settings of this family. */
typedef struct _DULME_DEVICE_ROLES {
    u16 Fan;             /* fan-failure test; the alarm check runs it */
    u16 Thermal;         /* the alarm check reads the PHY's over-temperature state */
    u16 ExtLoopback;     /* lists external loopback whatever its media */
    u16 NoTimeSyncA;     /* never lists time sync */
    u16 NoTimeSyncB;
    u16 PhyLoopbackA;    /* lists PHY loopback at the end */
    u16 PhyLoopbackB;
} DULME_DEVICE_ROLES;
extern const DULME_DEVICE_ROLES DulmeDeviceRoles;
#define DULME_DEVICE_FAN (DulmeDeviceRoles.Fan)
#define DULME_DEVICE_THERMAL (DulmeDeviceRoles.Thermal)
#define DULME_DEVICE_EXT_LOOPBACK (DulmeDeviceRoles.ExtLoopback)
#define DULME_DEVICE_NO_TIMESYNC_A (DulmeDeviceRoles.NoTimeSyncA)
#define DULME_DEVICE_NO_TIMESYNC_B (DulmeDeviceRoles.NoTimeSyncB)
#define DULME_DEVICE_PHY_LOOPBACK_A (DulmeDeviceRoles.PhyLoopbackA)
#define DULME_DEVICE_PHY_LOOPBACK_B (DulmeDeviceRoles.PhyLoopbackB)

/* Small readings every file of the family shares: the MAC type code, the
 * shared code's PHY type and slow-part flag (0 without the module's record). */
u32 _DorvDulmeMacType(_ADAPTER_NODE *node);
u32 _DorvDulmePhyType(_ADAPTER_NODE *node);
u8 _DorvDulmeIsSlowPart(_ADAPTER_NODE *node);
/* The module's shared-code record of the node's adapter, or null. */
struct dulme_hw *_DorvDulmeHw(_ADAPTER_NODE *node);

/* ---- Table, node set-up, link defaults, statistics ---- */
STATUS_CODE _DorvDulmeInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvDulmeAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags);
STATUS_CODE _DorvDulmeGetSupportedTests(_ADAPTER_NODE *node, u32 *capacity, u32 *ids);
STATUS_CODE _DorvDulmeGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
STATUS_CODE _DorvDulmeAllocateHwStats(_ADAPTER_NODE *node);
STATUS_CODE _DorvDulmeGetIeeeStats(_ADAPTER_NODE *node, void *ieee);
STATUS_CODE _DorvDulmeGetBasicHwStats(_ADAPTER_NODE *node, void *basic);
STATUS_CODE _DorvDulmeUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvDulmeGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvDulmeGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);
/* The module's statistics record: 200 counters. */
#define DULME_STATS_BYTES 1600u
/* The seven counters of the basic statistics record, in this order. */
typedef struct _DULME_BASIC_STATS {
    u64 MissedPackets;
    u64 CrcErrors;
    u64 SymbolErrors;
    u64 GoodPacketsReceived;
    u64 GoodPacketsTransmitted;
    u64 TotalPacketsReceived;
    u64 TotalPacketsTransmitted;
} DULME_BASIC_STATS;

/* ---- Register tests ---- */
STATUS_CODE _DorvDulmeTestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing_offset, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeZV59TestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing_offset, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeWQ70TestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing_offset, _DORV_EVENT *stop);

/* ---- EEPROM, shadow RAM, NVM auto-load ---- */
STATUS_CODE _DorvDulmeTestEeprom(_ADAPTER_NODE *node);
STATUS_CODE _DorvDulmeTestEepromWrite(_ADAPTER_NODE *node);
STATUS_CODE _DorvWQ70TestShadowRam(_ADAPTER_NODE *node);
STATUS_CODE _DorvWQ72emVerifyNvmAutoload(_ADAPTER_NODE *node, _DORV_EVENT *stop);

/* ---- FIFO: the generic pattern test, memory shorts, ECC ---- */
STATUS_CODE _DorvDulmeTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeTestMemoryShorts(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeTestEcc(_ADAPTER_NODE *node, _DORV_EVENT *stop);

#endif
