/* The gigabit family's operations of the test table: the filler and its
 * supported-test list, the node set-up, default link settings and
 * statistics, the loopback engine and the loopback tests, the external
 * loopback tests, the time-aware shaping engine and the small hooks the
 * generic offload tests call. Also the device roles the family tells apart
 * by PCI device ID. */
#ifndef DORV_KZQ6X_D_H
#define DORV_KZQ6X_D_H

#include "dorv.h"

/* Device roles: the device IDs behind them are settings of this family. */
typedef struct _KZQ6X_DEVICE_ROLES {
    u16 Zv20Serdes; /* lists external loopback and TDR whatever its media */
    u16 Zv13Rvm;    /* the one part that can carry the management firmware */
    u16 Zv15Cb;     /* circuit-breaker diagnostics always enabled */
    u16 Jq40A;      /* register test enables the management rows */
    u16 Jq40B;
    u16 YorskmanPhyIdHigh; /* PHY register 2 of a powered Yorskman PHY */
} KZQ6X_DEVICE_ROLES;
extern const KZQ6X_DEVICE_ROLES Kzq6xDeviceRoles;
#define KZQ6X_DEVICE_ZV20_SERDES (Kzq6xDeviceRoles.Zv20Serdes)
#define KZQ6X_DEVICE_ZV13_RVM (Kzq6xDeviceRoles.Zv13Rvm)
#define KZQ6X_DEVICE_ZV15_CB (Kzq6xDeviceRoles.Zv15Cb)
#define KZQ6X_DEVICE_JQ40_A (Kzq6xDeviceRoles.Jq40A)
#define KZQ6X_DEVICE_JQ40_B (Kzq6xDeviceRoles.Jq40B)
#define KZQ6X_YORSKMAN_PHY_ID_HIGH (Kzq6xDeviceRoles.YorskmanPhyIdHigh)

/* Statuses of this family's tests. */
#define KZQ6X_LOOPBACK_MODE_NOT_SET 0xC86B701Bu
#define KZQ6X_ZERO_PACKETS_SENT 0xC86B701Cu
#define KZQ6X_EXTERNAL_LOOPBACK_FAILED 0xC86B7017u
#define KZQ6X_OPERATOR_TERMINATION 0x486B6004u
#define KZQ6X_QAV_1Q_FAILED 0xC86B8025u
#define KZQ6X_QAV_2Q_FAILED 0xC86B8026u
#define KZQ6X_QAV_PRIORITY_FAILED 0xC86B8027u
#define KZQ6X_QAV_FETCH_FAILED 0xC86B8028u
#define KZQ6X_YKH_FLASH_CONFIG_ERROR 0xC86B701Eu
#define KZQ6X_OVERHEATED 0xC86B8019u
#define KZQ6X_RVM_DIAGNOSTIC_FAILED 0xC86B800Eu
#define KZQ6X_RVM_NOT_POSSIBLE 0xC86B800Fu
#define KZQ6X_RVM_BIST_FAILED 0xC86B8010u
#define KZQ6X_THERMAL_ALARM_FAILED 0xC86B8021u
#define KZQ6X_SHADOW_RAM_FAILED 0xC86B8023u
#define KZQ6X_CB_TEST_FAILED 0xC86B701Du
#define DORV_PHY_REGISTER_TEST_FAILED 0xC86B8011u
#define DORV_PHY_WRITE_FAILED 0xC86B8013u

/* Small readings every file of the family shares: the MAC type code, the
 * shared code's PHY type and special-device flag (0 without the module's
 * record), and both traffic units on or off. */
u32 _DorvKzq6xMacType(_ADAPTER_NODE *node);
u32 _DorvKzq6xPhyType(_ADAPTER_NODE *node);
u8 _DorvKzq6xIsSpecialDevice(_ADAPTER_NODE *node);
void _DorvKzq6xSetUnits(_ADAPTER_NODE *node, u8 on);
/* A MAC register of the node's adapter (0 when it cannot be read). */
u32 _DorvKzq6xReadRegister(_ADAPTER_NODE *node, u32 offset);
void _DorvKzq6xWriteRegister(_ADAPTER_NODE *node, u32 offset, u32 value);

/* ---- Table, node set-up, link defaults, statistics ---- */
STATUS_CODE _DorvKzq6xInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq6xAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags);
STATUS_CODE _DorvKzq6xGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids);
STATUS_CODE _DorvKzq6xGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
STATUS_CODE _DorvKzq6xAllocateHwStats(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq6xGetBasicHwStats(_ADAPTER_NODE *node, void *basic);
STATUS_CODE _DorvKzq6xGetIeeeStats(_ADAPTER_NODE *node, void *ieee);
STATUS_CODE _DorvKzq6xUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvKzq6xGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvKzq6xGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);
/* The seven counters of the basic statistics record, in the library's order
   for every family: good transmits before good receives. */
typedef struct _KZQ6X_BASIC_STATS {
    u64 MissedPackets;
    u64 CrcErrors;
    u64 SymbolErrors;
    u64 GoodPacketsTransmitted;
    u64 GoodPacketsReceived;
    u64 TotalPacketsReceived;
    u64 TotalPacketsTransmitted;
} KZQ6X_BASIC_STATS;
/* The module's accumulated counter of a statistics register (0 for one this
 * family does not read) out of a 672-byte statistics block. */
u64 _DorvKzq6xStatistic(const void *block, u32 register_offset);

/* ---- Loopback ---- */
STATUS_CODE _DorvKzq6xLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq6xTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                   u16 data_length, u8 *data, _DORV_EVENT *stop, u32 mode);
STATUS_CODE _DorvKzq6xTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq6xTestPhyLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq6xTestTransceiverLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                              LINK_SETTINGS *settings, u16 data_length, u8 *data,
                                              _DORV_EVENT *stop);
STATUS_CODE _DorvKzq6xPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq6xPreconfiguredExtendedLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq6xPerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, u8 extended,
                                                       _DORV_EVENT *stop);
STATUS_CODE _DorvWkhPerformPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, u8 extended,
                                                     _DORV_EVENT *stop);
void _DorvKzq6xSetPba(_ADAPTER_NODE *node, u8 max);
/* The record the preconfigured loopback tests run with (integrated 1 for
 * the integrated-LAN random sizes). */
_DORV_TXRX_PARAMETERS _DorvKzq6xPreconfiguredParameters(_ADAPTER_NODE *node, u8 integrated);
/* The retry limit R and round limit N of the loopback engine for a count. */
u32 _DorvKzq6xLoopbackRetryLimit(u64 packets_to_send);
u32 _DorvKzq6xLoopbackRoundLimit(u64 packets_to_send);

/* ---- External loopback ---- */
/* The request of test 8: packet counts at 10, 100, 1000 and 2500 Mb/s. */
typedef struct _KZQ6X_EXTERNAL_LOOPBACK_REQUEST {
    u32 Packets10;
    u32 Packets100;
    u32 Packets1000;
    u32 Packets2500;
} KZQ6X_EXTERNAL_LOOPBACK_REQUEST;
STATUS_CODE _DorvKzq6xSetupExternalLoopback(_ADAPTER_NODE *node, u32 speed_mbps, _DORV_TXRX_PARAMETERS *unused);
STATUS_CODE _DorvKzq6xPerformExternalLoopback(_ADAPTER_NODE *node, u32 speed_mbps, u32 packet_count, char *text,
                                              _DORV_EVENT *stop);
STATUS_CODE _DorvKzq6xExternalLoopbackTest(_ADAPTER_NODE *node, void *request, char *text, _DORV_EVENT *stop);
STATUS_CODE _DorvJQ63ExternalLoopbackTest(_ADAPTER_NODE *node, void *request, char *text, _DORV_EVENT *stop);

/* ---- Hooks of the generic offload tests, mailbox and coalescing ---- */
STATUS_CODE _DorvKzq6xReceiveAndCheckIpv4Checksum(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                                  _DORV_EVENT *stop, u8 *checksum_good);
STATUS_CODE _DorvKzq6xValidateSctpTxRxOffload(_ADAPTER_NODE *node, u64 word0, u64 word1, u32 expected_crc,
                                              u8 *packet, u32 pass_flag);
STATUS_CODE _DorvKzq6xConfigureTupleFiltersForTest(_ADAPTER_NODE *node, void *tuple_parameters);
STATUS_CODE _DorvKzq6xTestIovMailbox(_ADAPTER_NODE *node, _ADAPTER_NODE *unused, _DORV_EVENT *stop);
STATUS_CODE _DorvJQ40TestDmac(_ADAPTER_NODE *node);

/* ---- Register tests ---- */
/* The pattern-table register test of the older parts (the failing row's
 * offset, or 0xFFFFFFFF, in last_offset) and the reset-value test of ZV15
 * and later; both end with the PHY register test on copper ports. */
STATUS_CODE _DorvKzq6xTestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_offset, _DORV_EVENT *stop);
STATUS_CODE _DorvKZV15TestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_offset, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq6xTestPhyRegisters(_ADAPTER_NODE *node);
/* The 19-row reset-value matrix as the node's MAC type checks it. */
void _DorvKZV15BuildRegisterMatrix(_ADAPTER_NODE *node, struct _DORV_REGISTER_MATRIX_ENTRY *rows);

/* ---- NVM tests ---- */
/* The chipset LPC bridges whose configuration dword 0x3C holds the SPI base
 * (PCI device IDs, settings of this family, under the maker's vendor ID). */
#define KZQ6X_LPC_BRIDGE_COUNT 4
extern const u16 Kzq6xLpcBridgeDeviceIds[KZQ6X_LPC_BRIDGE_COUNT];
STATUS_CODE _DorvKzq6xTestEeprom(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq6xTestFlash(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq6xTestEepromWrite(_ADAPTER_NODE *node);
STATUS_CODE _DorvKZV14TestEepromConfiguration(_ADAPTER_NODE *node);
/* The chipset's VSCC value, or 0xFFFFFFFF when it cannot be read. */
u32 _DorvKzq6xReadVsccRegister(_ADAPTER_NODE *node);
STATUS_CODE _DorvValidateYkhNvmConfig(_ADAPTER_NODE *node);
STATUS_CODE _DorvJQ40TestShadowRam(_ADAPTER_NODE *node);

/* ---- Interrupt tests ---- */
/* flags[b] 1 for each ICR cause b the MAC type can raise. */
void _DorvKzq6xDetermineInterruptBits(u32 mac_type, u8 *flags);
void _DorvKzq6xClearInterruptMask(ADAPTER_HANDLE handle);
u8 _DorvKzq6xTestInterruptOnAdapter(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq6xTestAdapterInterrupt(_ADAPTER_NODE *node);
u8 _DorvKzq6xTestInterruptPropagation(ADAPTER_HANDLE handle);
STATUS_CODE _DorvKzq6xTestAdapterMsiXInterrupts(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq6xTestMsiXInterrupts(_ADAPTER_NODE *node);
STATUS_CODE _DorvKZV14TestMsiXInterrupts(_ADAPTER_NODE *node);
STATUS_CODE _DorvKZV15TestMsiXInterrupts(_ADAPTER_NODE *node);
STATUS_CODE _DorvKZV16TestMsiXInterrupts(_ADAPTER_NODE *node);
/* save 1: the table's entries into the 2048-byte area and the node's vectors
 * programmed; save 0: the entries written back. */
STATUS_CODE _DorvKzq6xSetupAndRestoreMsix(_ADAPTER_NODE *node, u32 *save_area, u8 save);

/* ---- Management firmware ---- */
STATUS_CODE _DorvKzq6xTestFirmwareInterface(_ADAPTER_NODE *node);
u8 _DorvKzq6xIsDeviceIdRvmCapable(u16 device_id);
STATUS_CODE _DorvKzq6xGetRvmFirmwareCodes(_ADAPTER_NODE *node, u32 *codes);
STATUS_CODE _DorvKzq6xRunRvmSelfTest(_ADAPTER_NODE *node, u32 *result);
STATUS_CODE _DorvKzq6xTestRvm(_ADAPTER_NODE *node);
/* The report: state (0 not implemented, 1 passed, 2 failed), code, firmware
 * error code; the last two arguments are not used. */
STATUS_CODE _DorvKzq6xGetRvmStatus(_ADAPTER_NODE *node, u32 *state, u32 *code, u32 *firmware_codes, u32, u32);

/* ---- Yorskman PHY power ---- */
/* 0, 0xC86A0003 (another PHY) or 0xC86B8011. */
STATUS_CODE _DorvKzq6xTestPhyPowerDown(_ADAPTER_NODE *node);
/* prepare 1: link up, EDPD off, soft reset; otherwise the disconnect check:
 * 0, 0xC86A0003, 0xC86A2008 (no link while preparing) or 0xC86B8011. */
STATUS_CODE _DorvKzq6xTestLinkDisconnect(_ADAPTER_NODE *node, u8 prepare);

/* ---- Thermal alarms (JQ80, JQ84) ---- */
STATUS_CODE _DorvKzq6xTestOverheatingAlarms(_ADAPTER_NODE *node);

/* ---- Circuit breaker (integrated LANs, ZV15) ---- */
/* TRUE when the block can be used: the integrated LANs keep both enable
 * bits written, the ZV15 has it on its CB device or by 0x5B84 bit 3. */
u8 _DorvIsCBDiagnosticEnabled(ADAPTER_HANDLE handle);
/* Program (transmit filter 1: both filters on, 0: both off) or clear the
 * two IPv4 filters through a register map with its entry stride in bytes. */
void _EnableCBFilter(ADAPTER_HANDLE handle, const u32 *map, u32 stride, u8 transmit_filter);
void _DisableCBFilter(ADAPTER_HANDLE handle, const u32 *map, u32 stride);
/* 0, 0xC86B701D, 0xC86B8014 or the transfer status of a round. */
STATUS_CODE _DorvKZV15TestCircuitBreakerFilter(_ADAPTER_NODE *node);
/* 0 or 0xC86B8001 (the 36 rows of the ZV15's block). */
STATUS_CODE _DorvKZV15TestCircuitBreakerRegisters(ADAPTER_HANDLE handle);

/* ---- Time-aware shaping ---- */
STATUS_CODE _DorvJQ40QavTestsEngine(_ADAPTER_NODE *node, u32 test_id, void *option, _DORV_EVENT *stop);

#endif
