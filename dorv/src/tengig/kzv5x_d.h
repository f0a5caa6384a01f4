/* The first 10-gigabit family's tests: its table filler and readings, the
 * register pattern test over the family's register table, the interrupt test
 * and propagation check over the legacy interrupt registers, the EEPROM test
 * and MAC loopback. */
#ifndef DORV_KZV5X_D_H
#define DORV_KZV5X_D_H

#include "dorv.h"
#include "dorv_register_tests.h"

#define KZV5X_D_STATS_BYTES 336u
#define KZV5X_D_MODULE_STATS_BYTES 480u

/* The legacy interrupt registers. */
#define KZV5X_D_ICR 0x80u
#define KZV5X_D_ICS 0x88u
#define KZV5X_D_IMS 0x90u
#define KZV5X_D_IMC 0x98u

#define KZV5X_D_REGISTER_ROWS 17u
extern const DORV_PATTERN_REGISTER_ROW Global_kzv5xRegTestMatrix[KZV5X_D_REGISTER_ROWS];

STATUS_CODE _DorvKzv5xInitFuncPointers(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzv5xGetSupportedTests(_ADAPTER_NODE *node, u32 *count, u32 *ids);
STATUS_CODE _DorvKzv5xAdapterSpecificInit(_ADAPTER_NODE *node, u32 init_flags);
STATUS_CODE _DorvKzv5xGetDefaultLinkSettings(_ADAPTER_NODE *node, LINK_SETTINGS *settings);
STATUS_CODE _DorvKzv5xAllocateHwStats(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzv5xGetIeeeStats(_ADAPTER_NODE *node, void *ieee);
STATUS_CODE _DorvKzv5xUpdateTxStats(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters);
STATUS_CODE _DorvKzv5xGetTotalBytesReceived(_ADAPTER_NODE *node, u64 *bytes);
STATUS_CODE _DorvKzv5xGetTotalBytesTransmitted(_ADAPTER_NODE *node, u64 *bytes);

STATUS_CODE _DorvKzv5xTestAdapterRegisters(_ADAPTER_NODE *node, u32 *failing_offset, _DORV_EVENT *stop);
/* The causes the interrupt test raises on a MAC type, as a bit mask. */
u32 _DorvKzv5xInterruptCauses(u32 mac_type);
STATUS_CODE _DorvKzv5xTestAdapterInterrupt(_ADAPTER_NODE *node);
u8 _DorvKzv5xTestInterruptPropagation(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzv5xTestEeprom(_ADAPTER_NODE *node);

STATUS_CODE _DorvKzv5xLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters, LINK_SETTINGS *settings,
                               u16 data_length, u8 *data, _DORV_EVENT *stop);
STATUS_CODE _DorvKzv5xTestMacLoopback(_ADAPTER_NODE *node, _DORV_TXRX_PARAMETERS *parameters,
                                      LINK_SETTINGS *settings, u16 data_length, u8 *data, _DORV_EVENT *stop);

#endif
