/* The 100-gigabit family's operations of the test table: the filler and its
 * supported-test list, node set-up, default link settings and statistics,
 * time to link, the responder, the loopback loop with the MAC and external
 * loopback tests, the register test, the NVM checksum test and the MSI
 * test. */
#ifndef DORV_OZUK_D_H
#define DORV_OZUK_D_H

#include "dorv.h"

#define OZUK_D_STATISTICS_BYTES 808u

/* Statuses of this family's tests. */
#define OZUK_D_STATISTICS_UNREADABLE 0x486B6004u
#define OZUK_D_ZERO_PACKETS_SENT 0xC86B701Cu
#define OZUK_D_REGISTER_TEST_FAILED 0xC86B8001u
#define OZUK_D_LOOPBACK_SETUP_FAILED 0xC86B8003u
#define OZUK_D_EXTERNAL_LOOPBACK_FAILED 0xC86B8005u
#define OZUK_D_NVM_TEST_FAILED 0xC86B8006u
#define OZUK_D_FLASH_OWNERSHIP_REFUSED 0xC86A0008u
#define OZUK_D_LOOPBACK_FAILED 0xC86B7015u

STATUS_CODE _DorvOzukInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvOzukAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags);
STATUS_CODE _DorvOzukGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids);
STATUS_CODE _DorvOzukGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
STATUS_CODE _DorvOzukGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvOzukGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvOzukUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvOzukAllocateHwStats(_ADAPTER_NODE *node);
/* Seven counters in the order of the 40-gigabit family's basic record. */
STATUS_CODE _DorvOzukGetBasicHwStats(_ADAPTER_NODE *node, void *basic);

STATUS_CODE _DorvOzukTestTimeToLink(_ADAPTER_NODE *node, LINK_SETTINGS *settings, _DORV_EVENT *option, u32 *result);
STATUS_CODE _DorvOzukTestResponder(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                   _DORV_EVENT *stop);

STATUS_CODE _DorvOzukLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                              u16 packet_type, u8 *packet_data, _DORV_EVENT *stop);
/* The family's loop in a loopback mode between a start and a stop of the
 * adapter; the link is reset and the adapter stopped even when the start
 * failed (0xC86B7015). */
STATUS_CODE _DorvOzukTestLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                                  u16 packet_type, u8 *packet_data, _DORV_EVENT *stop, u32 mode);
STATUS_CODE _DorvOzukTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                     LINK_SETTINGS *settings, u16 packet_type, u8 *packet_data, _DORV_EVENT *stop);
/* `counts`: the 40-gigabit family's per-speed record (ulvo_d.h). */
STATUS_CODE _DorvOzukTestExternalLoopback(_ADAPTER_NODE *node, void *counts, char *message, _DORV_EVENT *stop);

STATUS_CODE _DorvOzukTestAdapterRegisters(_ADAPTER_NODE *node, u32 *last_register_tested, _DORV_EVENT *stop);
STATUS_CODE _DorvOzukTestEeprom(_ADAPTER_NODE *node);
/* The MSI test: 0, or 0xC86B8002 (no MSI page, or the registers do not show
 * the software interrupt as they should). */
STATUS_CODE _DorvOzukTestAdapterInterrupt(_ADAPTER_NODE *node);

#endif
