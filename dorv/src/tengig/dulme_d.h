/* The 10-gigabit family's operations of the test table: the filler and its
 * supported-test list, the node set-up, default link settings and
 * statistics, the register tests of the three MAC generations and the
 * EEPROM, shadow-RAM and NVM auto-load checks. Also the device roles the
 * family tells apart by PCI device ID, the loopback and external loopback
 * tests, the interrupt tests, the FIFO test with its memory-shorts and ECC
 * steps, and the fan, alarm, DMA-coalescing, mailbox and time-sync checks. */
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
/* The seven counters of the basic statistics record, in the library's order
   for every family: good transmits before good receives. */
typedef struct _DULME_BASIC_STATS {
    u64 MissedPackets;
    u64 CrcErrors;
    u64 SymbolErrors;
    u64 GoodPacketsTransmitted;
    u64 GoodPacketsReceived;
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

/* ---- Loopback ---- */
#define DULME_LOOPBACK_MODE_NOT_SET 0xC86B701Bu
#define DULME_ZERO_PACKETS_SENT 0xC86B701Cu
/* How often the engine restarts the adapter after a lost packet. */
u32 _DorvDulmeLoopbackRestartLimit(u64 packets_to_send);
STATUS_CODE _DorvDulmeLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                   u16 data_length, u8 *data, _DORV_EVENT *stop, u32 mode);
STATUS_CODE _DorvDulmeTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeTestPhyLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeTestTransceiverLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                              LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
/* The library's preconfigured record with this family's sizes and its limit
 * of missing packets (the iWARP cluster family starts from it too). */
_DORV_TXRX_PARAMETERS _DorvDulmePreconfiguredParameters();
STATUS_CODE _DorvDulmePerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, u8 extended,
                                                       _DORV_EVENT *stop);
STATUS_CODE _DorvDulmePreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmePreconfiguredExtendedLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop);
/* The request of test 8: packets per speed in the library's layout of the
   test's parameter, eleven counts for 10, 100, 1000, 2500, 5000, 10000,
   20000, 25000, 40000, 50000 and 100000 Mb/s, the layout the tool fills; the
   family runs the 10, 100, 1000 and 10000 Mb/s ones (the 10 Gb/s count is the
   sixth: read as the fifth, it was the tool's 5000 Mb/s count, always 0, and
   a 10 Gb/s port never ran its loopback). */
typedef struct _DULME_EXTERNAL_LOOPBACK_COUNTS {
    u32 Packets10M;
    u32 Packets100M;
    u32 Packets1G;
    u32 Unused2500M;
    u32 Unused5G;
    u32 Packets10G;
    u32 UnusedAbove10G[5];
} DULME_EXTERNAL_LOOPBACK_COUNTS;
STATUS_CODE _DorvDulmeExternalLoopbackTest(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmePerformExternalLoopback(_ADAPTER_NODE *node, u32 speed_mbps, u32 packets, char *message,
                                              _DORV_EVENT *stop);

/* ---- Interrupts: MSI and MSI-X ---- */
STATUS_CODE _DorvDulmeTestAdapterInterrupt(_ADAPTER_NODE *node);
STATUS_CODE _DorvDulmeTestMsiXInterrupts(_ADAPTER_NODE *node);
STATUS_CODE _DorvZV59TestMsiXInterrupts(_ADAPTER_NODE *node);
STATUS_CODE _DorvZV58TestMsiXInterrupts(_ADAPTER_NODE *node);
/* With setup 1 saves the MSI-X table (2048 bytes: 128 entries at most) and
 * programs it from the node's vectors; with 0 writes the saved table back. */
STATUS_CODE _DorvDulmeSetupAndRestoreMsix(_ADAPTER_NODE *node, u32 *save_area, u8 setup);
/* Masks every cause and clears what was pending. */
void _DorvDulmeClearInterruptMask(ADAPTER_HANDLE handle);
/* The 32 bytes of causes the MSI test raises, one per cause bit. */
void _DorvDulmeDetermineInterruptBits(_ADAPTER_NODE *node, u8 *enabled_causes);

/* ---- Fan, hardware alarm, DMA coalescing, mailbox, time sync ---- */
#define DULME_FAN_FAILED 0xC86B8018u
#define DULME_OVERHEATED 0xC86B8019u
#define DULME_TIMESYNC_FAILED 0xC86B8017u
/* 0, 0xC86B8018, or 0xC86A0003 on a port that is not the fan-equipped one. */
STATUS_CODE _DorvDulmeTestFanFailure(_ADAPTER_NODE *node);
/* By PHY type: the fan test, the PHY's over-temperature alarm, or the
 * adapter's overheating report; 0xC86A0003 where none applies. */
STATUS_CODE _DorvDulmeCheckHwAlarm(_ADAPTER_NODE *node, void *unused);
/* The transmit test with coalescing on; DMACR is written back after it. */
STATUS_CODE _DorvWQ72TestDmac(_ADAPTER_NODE *node);
/* One word through VF 0's mailbox: 0, or 0xC86B7014 when it does not come back. */
STATUS_CODE _DorvDulmeTestIovMailbox(_ADAPTER_NODE *node, _ADAPTER_NODE *unused, _DORV_EVENT *stop);
STATUS_CODE _DorvWQ72TestTimeSyncSupportinHw(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                             void *link_settings, _DORV_EVENT *stop);

/* ---- FIFO: the generic pattern test, memory shorts, ECC ---- */
STATUS_CODE _DorvDulmeTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeTestMemoryShorts(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE _DorvDulmeTestEcc(_ADAPTER_NODE *node, _DORV_EVENT *stop);

/* ---- Queues: multiple receive queues, DCE arbiters, NFS ---- */
/* The ZV58's pools and traffic classes; from the ZV59 on VMDq pools with
 * RSS inside them: 0, 0x486B701A for a packet missing on its queue,
 * 0xC86B7010 without receive addresses or pools, 0xC86A0002. */
STATUS_CODE _DorvDulmeTestMultipleRxQueues(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                           void *link_settings, _DORV_EVENT *stop, _ADAPTER_NODE *unused);
STATUS_CODE _DorvZV59TestMultipleRxQueues(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                          void *link_settings, _DORV_EVENT *stop, _ADAPTER_NODE *unused);
STATUS_CODE _DorvZV59TestDceArbiters(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                     _DORV_EVENT *stop, _ADAPTER_NODE *unused);
STATUS_CODE _DorvDulmeTestNfsPacketIdentification(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  void *link_settings, _DORV_EVENT *stop, _ADAPTER_NODE *unused);

/* ---- Hooks of the generic offload tests, FCoE transmit CRC ---- */
/* Programs every 5-tuple filter of the port (priorities 1 to 7 in turn);
 * the status of ZelSetTupleParams. */
STATUS_CODE _DorvDulmeConfigureTupleFiltersForTest(_ADAPTER_NODE *node, void *tuple_parameters);
/* One flow-director filter steering tunnelled frames to `queue`, the others
 * disabled: 0; 1 without flow-director filters or when the access layer
 * refuses them; 0xC86A0002 without memory. */
STATUS_CODE _DorvWQ72ConfigureFiltersForTunneledPackets(_ADAPTER_NODE *node, u32 queue, void *parameters);
/* The SCTP verdict of an advanced receive descriptor: the inserted CRC when
 * the port offloads SCTP CRCs on transmit, else the error bit against the
 * pass; 0 or 0x486B701A. */
STATUS_CODE _DorvDulmeValidateSctpTxRxOffload(_ADAPTER_NODE *node, u64 word0, u64 word1, u32 expected_crc,
                                              u8 *packet, u32 pass);
/* Receives this test's packet with its legacy descriptor: 0 with
 * *checksum_good from the IPv4 error bit, 0x486B701A when the checksum was
 * not computed, 0xC86B7014 when nothing came. */
STATUS_CODE _DorvDulmeReceiveAndCheckIpv4Checksum(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  _DORV_EVENT *stop, u8 *checksum_good);
/* FCoE frames sent without their FC CRC must come back with the one the
 * port appended: 0, 0x486B701A or 0xC86A0002. */
STATUS_CODE _DorvDulmeTestFcoeTxCrcOffload(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                           void *link_settings, _DORV_EVENT *stop);

#endif
