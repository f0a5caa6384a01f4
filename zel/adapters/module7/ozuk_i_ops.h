/* The 100-gigabit module's small operations: NVM configuration fields, the
 * alternate RAM, wake-up, I2C bytes, the identify LED and batches of switch
 * rules. The switch-rule operations have no slot: tests and callers reach
 * them here. */
#ifndef ZEL_MODULE7_OZUK_I_OPS_H
#define ZEL_MODULE7_OZUK_I_OPS_H

#include "ozuk_adapter.h"

struct ozuk_filter_request;
struct ozuk_filter_info;

STATUS_CODE _ZelOzukReadNvmConfig(ADAPTER_HANDLE handle, bool immediate, u32 field, u8 *buffer, u16 size, u16 *count);
STATUS_CODE _ZelOzukWriteNvmConfig(ADAPTER_HANDLE handle, bool immediate, u8 *buffer, u16 size, u16 count);
STATUS_CODE _ZelOzukReadNvmFeatureConfig(ADAPTER_HANDLE handle, u32 field, u8 *buffer, u16 size, u16 *count);
STATUS_CODE _ZelOzukReadNvmImmediateFields(ADAPTER_HANDLE handle, u32 field, u8 *buffer, u16 size, u16 *count);
STATUS_CODE _ZelOzukWriteNvmFeatureConfig(ADAPTER_HANDLE handle, u8 *buffer, u16 size, u16 count);
STATUS_CODE _ZelOzukWriteNvmImmediateFields(ADAPTER_HANDLE handle, u8 *buffer, u16 size, u16 count);
STATUS_CODE _ZelOzukGetAltRamSize(ADAPTER_HANDLE handle, u32 *size);
STATUS_CODE _ZelOzukReadAltRam32(ADAPTER_HANDLE handle, u32 address, u32 *value);
STATUS_CODE _ZelOzukWriteAltRam32(ADAPTER_HANDLE handle, u32 address, u32 value);
STATUS_CODE _ZelOzukReadAltRamMacAddress(ADAPTER_HANDLE handle, u8 *mac);
STATUS_CODE _ZelOzukGetWakeUpStatus(ADAPTER_HANDLE handle, u32 *cause);
STATUS_CODE _ZelOzukClearWakeUpStatus(ADAPTER_HANDLE handle);
STATUS_CODE _ZelOzukSetWakeUpFilters(ADAPTER_HANDLE handle, u32 filters);
STATUS_CODE _ZelOzukReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 *value);
STATUS_CODE _ZelOzukWriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 device, u8 value);
STATUS_CODE _ZelOzukReadI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 *value);
STATUS_CODE _ZelOzukWriteI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 value);
STATUS_CODE _ZelOzukBlinkAdapterLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval_ms);

/* The access layer's switch-rule request (36 bytes): the lookup data is
 * bytes 4-11 of the record (kind 0: MAC in 4-9; kind 1: MAC in 4-9, VLAN at
 * 10; kind 2: VLAN at 4; kind 3: ethertype at 4, MAC in 6-11). */
#define OZUK_RULE_MAC 0u
#define OZUK_RULE_MAC_VLAN 1u
#define OZUK_RULE_VLAN 2u
#define OZUK_RULE_ETH_MAC 3u
typedef struct _OZUK_SWITCH_RULE_REQUEST {
    u32 Kind;
    u8 Lookup[8];
    u32 ActionFlags;
    u32 Action;
    u32 Source;
    u32 ForwardId;
    u32 RuleIndex; /* out */
    s32 Status;    /* in and out */
} OZUK_SWITCH_RULE_REQUEST;
#ifdef __cplusplus
static_assert(sizeof(OZUK_SWITCH_RULE_REQUEST) == 36, "the switch-rule request is 36 bytes");
#endif

STATUS_CODE _ZelOzukFillFilterInfo(const OZUK_SWITCH_RULE_REQUEST *request, ozuk_filter_info *info);
STATUS_CODE _ZelOzukApplySwitchRules(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *requests, u32 count, u8 add);
STATUS_CODE _ZelOzukAddSwitchRules(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *requests, u32 count);
STATUS_CODE _ZelOzukRemoveSwitchRules(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *requests, u32 count);
STATUS_CODE _ZelOzukAddSwitchRule(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *request);
STATUS_CODE _ZelOzukRemoveSwitchRule(ADAPTER_HANDLE handle, OZUK_SWITCH_RULE_REQUEST *request);

#endif
