/* The 100-megabit family's tests: its table filler and readings, the
 * register self-test, interrupt, EEPROM and modem tests, the cipher query,
 * the loopback engine with MAC, PHY, external and preconfigured loopback, and
 * the IP-security test of the controllers with a security engine. */
#ifndef DORV_KZQ7X_D_H
#define DORV_KZQ7X_D_H

#include "dorv.h"
#include "dorv_register_tests.h"

#define KZQ7X_D_STATS_BYTES 184u
#define KZQ7X_D_NO_MODEM 0xC86B800Du
#define KZQ7X_D_IPSEC_FAILED 0xC86B800Bu
#define KZQ7X_D_PACKET_TOO_LARGE 0xC86A2022u
#define KZQ7X_D_LINK_LOST 0xC86A2008u

/* The two integrated PHYs that loop back in the MAC where other ports loop
 * back in the PHY (identifiers as ZelGetPhyId gives them). */
typedef struct _KZQ7X_PHY_ROLES {
    u32 NoLoopbackA;
    u32 NoLoopbackB;
} KZQ7X_PHY_ROLES;
extern const KZQ7X_PHY_ROLES Kzq7xPhyRoles;
#define KZQ7X_PHY_NO_LOOPBACK_A (Kzq7xPhyRoles.NoLoopbackA)
#define KZQ7X_PHY_NO_LOOPBACK_B (Kzq7xPhyRoles.NoLoopbackB)

/* The request of test 8: packets at 10 and at 100 Mb/s. */
typedef struct _KZQ7X_EXTERNAL_LOOPBACK_COUNTS {
    u32 Packets10M;
    u32 Packets100M;
} KZQ7X_EXTERNAL_LOOPBACK_COUNTS;

/* ---- Table, readings and statistics ---- */
STATUS_CODE _DorvKzq7xInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq7xGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids);
STATUS_CODE _DorvKzq7xAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags);
STATUS_CODE _DorvKzq7xGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
STATUS_CODE _DorvKzq7xAllocateHwStats(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq7xGetIeeeStats(_ADAPTER_NODE *node, void *ieee);
STATUS_CODE _DorvKzq7xUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvKzq7xGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvKzq7xGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);
/* The controller revision the access layer keeps for the adapter. */
u8 _DorvKzq7xRevision(_ADAPTER_NODE *node);
/* The port's PHY is one of the two that loop back in the MAC. */
u8 _DorvKzq7xIsNoLoopbackPhy(_ADAPTER_NODE *node);

/* ---- Device tests ---- */
STATUS_CODE _DorvKzq7xTestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq7xTestAdapterInterrupt(_ADAPTER_NODE *node);
u8 _DorvKzq7xTestInterruptPropagation(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq7xTestEeprom(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq7xTestForModem(_ADAPTER_NODE *node);
/* The flash test's family step: "not supported" without an identified flash. */
STATUS_CODE _DorvKzq7xTestFlash(_ADAPTER_NODE *node);
u32 _DorvKzq7xIsDesSupported(_ADAPTER_NODE *node, u32 cipher, u32, u32, u32, u32);

/* ---- Loopback ---- */
STATUS_CODE _DorvKzq7xLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq7xTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq7xTestPhyLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq7xTestExternalLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                           LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq7xPerformExternalLoopback(_ADAPTER_NODE *node, u32 speed_mbps, u32 packets, char *message,
                                              _DORV_EVENT *stop);
STATUS_CODE _DorvKzq7xExternalLoopbackTest(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop);
STATUS_CODE _DorvKzq7xPreconfiguredLoopbackTest(_ADAPTER_NODE *node, u8 phy_flag, _DORV_EVENT *stop);

/* ---- IP security ---- */
/* Capability of byte 0x1D: 20 none, 21 DES and 3DES, 22 DES only. */
#define KZQ7X_IPSEC_NONE 20u
#define KZQ7X_IPSEC_DES_3DES 21u
#define KZQ7X_IPSEC_DES_ONLY 22u
u32 _DorvKzq7xIsIpSecTestable(_ADAPTER_NODE *node);
/* The test over a data table in the security-test format (null: the
 * controller's own table by revision). */
STATUS_CODE _DorvKzq7xTestIpSecurity(_ADAPTER_NODE *node, const u8 *data);
/* Copies a frame (at most 1518 bytes) into a command block, keeping its link
 * word; a longer frame is cut and answers 0xC86A2022. */
STATUS_CODE _DorvKzq7xTransmitIpSecFrame(_ADAPTER_NODE *node, u8 *block, const u8 *frame, u32 length);

/* The two security test tables and their sizes. */
extern const u8 TiverlIPSecData[];
extern const u32 TiverlIPSecDataBytes;
extern const u8 CrowHollowIPSecData[];
extern const u32 CrowHollowIPSecDataBytes;
/* The configure map the security test runs with. */
extern const u8 Global_TestIpsecConfigData[32];

#endif
