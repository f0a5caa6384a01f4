/* The 40-gigabit family's operations of the test table: the filler and its
 * supported-test list, the node set-up, default link settings, the link
 * poll and statistics, the loopback loop and its tests, and the external
 * loopback test. Also the device roles the family tells apart by PCI device
 * ID. */
#ifndef DORV_ULVO_D_H
#define DORV_ULVO_D_H

#include "dorv.h"
#include "zel_generic.h"

/* Device roles: the device IDs behind them are settings of this family. */
typedef struct _ULVO_DEVICE_ROLES {
    u16 BaseTA;
    u16 BaseTB;
    u16 QsmA;
    u16 QsmB;
    u16 PcsA;
    u16 PcsB;
    u16 Soc1G;
    u16 SocBaseT;
    u16 SocC;
} ULVO_DEVICE_ROLES;
extern const ULVO_DEVICE_ROLES UlvoDeviceRoles;
#define ULVO_DEVICE_BASET_A (UlvoDeviceRoles.BaseTA)
#define ULVO_DEVICE_BASET_B (UlvoDeviceRoles.BaseTB)
#define ULVO_DEVICE_QSM_A (UlvoDeviceRoles.QsmA)
#define ULVO_DEVICE_QSM_B (UlvoDeviceRoles.QsmB)
#define ULVO_DEVICE_PCS_A (UlvoDeviceRoles.PcsA)
#define ULVO_DEVICE_PCS_B (UlvoDeviceRoles.PcsB)
#define ULVO_DEVICE_SOC_1G (UlvoDeviceRoles.Soc1G)
#define ULVO_DEVICE_SOC_BASET (UlvoDeviceRoles.SocBaseT)
#define ULVO_DEVICE_SOC_C (UlvoDeviceRoles.SocC)

#define ULVO_D_MAC_TYPE_FIRST 0x50001u
#define ULVO_D_MAC_TYPE_SOC 0x50003u
#define ULVO_D_STATISTICS_BYTES 832u

/* Statuses of this family's tests. */
#define ULVO_ZERO_PACKETS_SENT 0xC86B701Cu
#define ULVO_EXTERNAL_LOOPBACK_FAILED 0xC86B7017u
#define ULVO_OPERATOR_TERMINATION 0x486B6004u
#define ULVO_STATISTICS_UNREADABLE 0x486B6004u
#define ULVO_AUTOLOAD_MISMATCH 0xC86B8032u

/* Small readings the family's files share: the device ID in the adapter
 * structure, the one the device information reports for the node's location
 * (0 when it cannot be read), and the capability flags. */
u16 _DorvUlvoAdapterDeviceId(_ADAPTER_NODE *node);
u16 _DorvUlvoInformationDeviceId(_ADAPTER_NODE *node);
u8 _DorvUlvoNparEnabled(_ADAPTER_NODE *node);
u32 _DorvUlvoFlex10Mode(_ADAPTER_NODE *node);
u8 _DorvUlvoIsQsm(u16 device_id);
/* The function's PF number. */
u32 _DorvUlvoPfNumber(_ADAPTER_NODE *node);

/* ---- Table, node set-up, link defaults, link poll, statistics ---- */
STATUS_CODE _DorvUlvoInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvUlvoAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags);
STATUS_CODE _DorvUlvoGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids);
STATUS_CODE _DorvUlvoGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
/* The same with another speed mask and message when the capabilities cannot
 * be read. */
STATUS_CODE _DorvUlvoDefaultLinkSettingsOr(_ADAPTER_NODE *node, LINK_SETTINGS *settings, u32 fallback_speeds,
                                           const char *message);
u8 _DorvUlvoPollForValidLink(_ADAPTER_NODE *node, _DORV_EVENT *stop, u32 timeout_ms, u8 ignore_link);
STATUS_CODE _DorvUlvoGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvUlvoGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvUlvoUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvUlvoAllocateHwStats(_ADAPTER_NODE *node);
/* The seven counters of the basic statistics record, in this order. */
typedef struct _ULVO_BASIC_STATS {
    u64 DroppedReceivePackets;
    u64 CrcErrors;
    u64 ErrorBytes;
    u64 GoodPacketsTransmitted;
    u64 GoodPacketsReceived;
    u64 TotalPacketsReceived;
    u64 TotalPacketsTransmitted;
} ULVO_BASIC_STATS;
STATUS_CODE _DorvUlvoGetBasicHwStats(_ADAPTER_NODE *node, void *basic);
/* The seven counters from a statistics record laid out as this family's in
 * its first 16 counters, with the VSI's unicast, multicast and broadcast
 * counts from the given indexes. */
void _DorvUlvoFillBasicStats(const u64 *counters, u32 vsi_rx_unicast, u32 vsi_tx_unicast, ULVO_BASIC_STATS *out);

/* ---- Receive-descriptor checks of the generic offload tests ---- */
/* The first frame pending on the current receive queue (16384-byte buffer,
 * 200 polls) when it is the test's own: its write-back; 0xC86B7014 without
 * the buffer, a frame, or when the frame is another's. */
STATUS_CODE _DorvUlvoReceiveOwnFrame(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, _DORV_EVENT *stop,
                                     ZEL_DESCRIPTOR *descriptor);
STATUS_CODE _DorvUlvoReceiveAndCheckIpv4Checksum(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                 _DORV_EVENT *stop, u8 *checksum_good);
/* The second argument (the write-back's first quad word) is not read. */
STATUS_CODE _DorvUlvoCheckSctpInRxDesc(_ADAPTER_NODE *node, u64 unused, u64 word1, u32 expected_crc, u8 *packet,
                                       u32 pass);

/* ---- Loopback ---- */
STATUS_CODE _DorvUlvoLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                              u16 packet_type, u8 *packet_data, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                  u16 packet_type, u8 *packet_data, _DORV_EVENT *stop, u32 mode);
STATUS_CODE _DorvUlvoTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                     LINK_SETTINGS *settings, u16 packet_type, u8 *packet_data, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoTestPhyLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                     LINK_SETTINGS *settings, u16 packet_type, u8 *packet_data, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoTestTransceiverLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                             LINK_SETTINGS *settings, u16 packet_type, u8 *packet_data,
                                             _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoTestVsiLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                     LINK_SETTINGS *settings, u16 packet_type, u8 *packet_data, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoTestPcsPhyLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                        LINK_SETTINGS *settings, u16 packet_type, u8 *packet_data,
                                        _DORV_EVENT *stop);
/* The loop of a family that differs only in the lock-step destination (null:
 * the adapter's own address, read at the start), in setting the sent count
 * to the received count after every restart, and in the loop's name its
 * entry line gives. */
typedef struct _ULVO_LOOP_STYLE {
    u8 *Destination;
    u8 SentFromReceived;
    const char *Name;
} ULVO_LOOP_STYLE;
STATUS_CODE _DorvUlvoLoopbackStyled(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                    u16 packet_type, u8 *packet_data, _DORV_EVENT *stop, const ULVO_LOOP_STYLE *style);
/* The number of restarts the loop allows for a count. */
u32 _DorvUlvoLoopbackRetryLimit(u64 packets_to_send);
STATUS_CODE _DorvUlvoPerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 use_phy, u8 tso, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 use_phy, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoPreconfiguredExtendedLoopbackTest(_ADAPTER_NODE *node, u8 use_phy, _DORV_EVENT *stop);

/* ---- Batched lock-step (an entry point; the table keeps the generic one) ---- */
STATUS_CODE _DorvUlvoTestTransmitAndReceiveLockStep(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                    u8 *destination, u16 data_length, u8 *data, _DORV_EVENT *stop);

/* ---- EEPROM, shadow RAM, registers, FIFO ---- */
STATUS_CODE _DorvUlvoTestEeprom(_ADAPTER_NODE *node);
STATUS_CODE _DorvUlvoTestShadowRam(_ADAPTER_NODE *node);
STATUS_CODE _DorvUlvoTestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_register_tested, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoTestAdapterRegistersAq(_ADAPTER_NODE *node);
STATUS_CODE _DorvUlvoTestPhyRegisters(_ADAPTER_NODE *node, _DORV_EVENT *stop);
/* Address = page << 16 | register; the values truncated to 16 bits; the
 * entry's other fields stay as the caller zeroed them. */
void _DorvUlvoFillTestRegisterMatrixEntry(u16 page, u16 reg, u32 expected, u32 mask, u32 write_value, u8 write_first,
                                          struct _DORV_REGISTER_MATRIX_ENTRY *entry);
STATUS_CODE _DorvUlvoTestFifo(_ADAPTER_NODE *node, _DORV_EVENT *stop);

/* ---- Interrupts and the QSM PHY's temperature alarm ---- */
STATUS_CODE _DorvUlvoTestAdapterInterrupt(_ADAPTER_NODE *node);
/* Exercises the vectors; always 0xC86A2026 (0xC86B8002 without memory). */
STATUS_CODE _DorvUlvoTestAdapterMsiXInterrupts(_ADAPTER_NODE *node);
STATUS_CODE _DorvUlvoQsmTemperatureThresholdTest(_ADAPTER_NODE *node);

/* ---- Port VLAN ---- */
/* 4096 packets in switch loopback, each under one filtered VLAN id that it
 * must come back tagged with; at ids 50, 100, ... a packet under the next
 * port tag must not come back. 0, a receive status, 0x486B7020, 0xC86B7022,
 * 0xC86B7024 or 0xC86B7012. */
STATUS_CODE _DorvUlvoTestPortVlan(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                  _DORV_EVENT *stop);

/* ---- Virtual functions ---- */
/* The IOV test: a ten-byte message from VF 0 to the PF and back; 0 or
 * 0xC86B8031. The VF is closed again on every path. */
STATUS_CODE _DorvUlvoTestIov(_ADAPTER_NODE *node, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoTestIovMailbox(_ADAPTER_NODE *node);
/* Eight frames from VF 1's transmit queue to VF 2's receive queue in MAC
 * loopback: 0, 0xC86B8031 or 0xC86B7014; both VFs closed on every path. */
STATUS_CODE _DorvUlvoTestVfToVfCommunication(_ADAPTER_NODE *node, _DORV_EVENT *stop);
/* Not offered by this family: 0xC86A0003. */
STATUS_CODE _DorvUlvoTestVfToPfCommunication(_ADAPTER_NODE *node, _DORV_EVENT *stop);

/* ---- Protocol engine ---- */
/* Engine up, the adapter's address added to its ARP table and removed,
 * engine down: 0, 0xC86A2001 or 0xC86B6009. */
STATUS_CODE _DorvUlvoPreconfiguredPeBasicTest(_ADAPTER_NODE *node);
/* Five 1024-byte buffers sent from queue 1 into queue 2's registered memory
 * and compared: 0, 0xC86A2001 or 0xC86B6009. Tags, connections and engine
 * are released on every path. */
STATUS_CODE _DorvUlvoPreconfiguredIwarpLoopbackTest(_ADAPTER_NODE *node, void *unused);

/* ---- Filter set-ups of the generic VMDq and tunnel tests ---- */
/* Enable 1: ten MAC/VLAN filters (the counts written back); otherwise the
 * `address_count` filters removed. 0 or 0xC86B7024. */
STATUS_CODE _DorvUlvoSetupVMDqForTest(_ADAPTER_NODE *node, u32 *address_count, u32 *pools, u32 *queues_per_pool,
                                      u8 *pool_stride, u8 enable);
STATUS_CODE _DorvUlvoConfigureFiltersForTunneledPackets(_ADAPTER_NODE *node, u32 unused, void *unused_record);
STATUS_CODE _DorvUlvoCleeanUpFiltersForTunneledPackets(_ADAPTER_NODE *node, u32 unused, void *unused_record);

STATUS_CODE _DorvUlvoTestWakeUpFilters(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, void *link_settings,
                                       _DORV_EVENT *stop, _ADAPTER_NODE *unused);

/* ---- Entry points outside the table: admin queue, NVM auto-load ---- */
STATUS_CODE _DorvUlvoTestAdminQueue(_ADAPTER_NODE *node);
STATUS_CODE _DorvUlvoVerifyNvmAutoLoadModule(ADAPTER_HANDLE handle, u16 pointer_word);
/* Reset type 5 verifies the module of word 0x3B, 6 that of 0x3C; others 1. */
STATUS_CODE _DorvUlvoVerifyNvmAutoLoad(ADAPTER_HANDLE handle, u32 reset_type);
STATUS_CODE _DorvUlvoTestResetAndCheckNvmAutoLoad(_ADAPTER_NODE *node);

/* ---- External loopback ---- */
/* The per-speed packet counts of test 8 (the first word is not used). */
typedef struct _ULVO_EXTERNAL_LOOPBACK_COUNTS {
    u32 Unused;
    u32 Packets100M;
    u32 Packets1G;
    u32 Packets2500M;
    u32 Packets5G;
    u32 Packets10G;
    u32 PacketsBit100;
    u32 Packets25G;
    u32 Packets40G;
    u32 Packets50G;
    u32 Packets100G;
} ULVO_EXTERNAL_LOOPBACK_COUNTS;
#define ULVO_EXTERNAL_MESSAGE_BYTES 80u
STATUS_CODE _DorvUlvoExternalLoopbackTest(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop);
STATUS_CODE _DorvUlvoPerformExternalLoopback(_ADAPTER_NODE *node, u32 speed_bit, u32 packet_count, char *message,
                                             _DORV_EVENT *stop);
/* The speed in Mb/s a speed bit stands for in messages (0 for none). */
u32 _DorvUlvoSpeedMbps(u32 speed_bit);

#endif
