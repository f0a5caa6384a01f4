// Bypass adapters: the action of each power or watchdog event and the
// watchdog settings in the bypass controller's page-0 word, the walk and
// clearing of its event log in the controller's EEPROM, and the controller's
// in-circuit programming pins recorded when function 1 opens.
#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_status.h"

using namespace zel::dulme;

namespace {

constexpr u32 kEventCount = 6, kKeep = 4, kLastIndex = 7;
constexpr u32 kWatchdogEnable = 0x4000, kWatchdogIndexMask = 0x70000;
constexpr u32 kLogPointerWrite = 0xA0000100u, kLogPointerRead = 0x80000100u, kLogByteWrite = 0xA0010000u;
constexpr u32 kLogEntries = 44, kLogEntryBytes = 5;
constexpr u32 kEntryValid = 1u << 26, kEntryEnd = 1u << 27;
constexpr STATUS_CODE kBadSetting = 1, kLogReadFailed = 0xC86A2029u;

// The first bit of an event's 2-bit field: event 0 at bits 1:0, events 1-5
// from bit 4 on.
u32 FieldShift(u32 event)
{
    return event == 0 ? 0 : 2 + 2 * event;
}

dulme_hw *BypassHw(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? HwOf(adapter) : nullptr;
}

// Page-0 fields through the verified write: 0, or 1 for any failure.
STATUS_CODE SetPage0(ADAPTER_HANDLE handle, u32 mask, u32 bits)
{
    dulme_hw *hw = BypassHw(handle);
    if (!hw)
        return kBadSetting;
    return dulme_bypass_set(hw, 0, mask, bits) == DULME_OK ? ZEL_SUCCESS : kBadSetting;
}

STATUS_CODE ReadPage0(ADAPTER_HANDLE handle, u32 *word)
{
    dulme_hw *hw = BypassHw(handle);
    if (!hw || dulme_bypass_rw(hw, 0, word) != DULME_OK)
        return ZEL_CONFIGURATION_FAILED;
    return ZEL_SUCCESS;
}

struct LogEntry {
    u32 address;
    u32 word;
};

} // namespace

STATUS_CODE _ZelDulmeSetBypassMode(ADAPTER_HANDLE handle, u32 event, u32 action)
{
    if (event >= kEventCount || action > kKeep)
        return kBadSetting;
    const u32 value = action == kKeep ? 0 : action;
    const u32 shift = FieldShift(event);
    return SetPage0(handle, 3u << shift, value << shift);
}

STATUS_CODE _ZelDulmeSetBypassWatchdogTimer(ADAPTER_HANDLE handle, u32 index)
{
    if (index > kLastIndex)
        return kBadSetting;
    return SetPage0(handle, kWatchdogIndexMask, index << 16);
}

STATUS_CODE _ZelDulmeEnableBypassWatchdogTimer(ADAPTER_HANDLE handle, u8 enable)
{
    return SetPage0(handle, kWatchdogEnable, enable ? kWatchdogEnable : 0);
}

STATUS_CODE _ZelDulmeGetBypassMode(ADAPTER_HANDLE handle, u32 event, u32 *action)
{
    u32 word = 0;
    const STATUS_CODE status = ReadPage0(handle, &word);
    if (status != ZEL_SUCCESS)
        return status;
    if (event >= kEventCount || !action)
        return kBadSetting;
    const u32 value = word >> FieldShift(event) & 3;
    *action = value == 0 && event != 0 ? kKeep : value;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetBypassWatchdogSettings(ADAPTER_HANDLE handle, u8 *enabled, u32 *index)
{
    u32 word = 0;
    const STATUS_CODE status = ReadPage0(handle, &word);
    if (status != ZEL_SUCCESS)
        return status;
    if (enabled)
        *enabled = (word & kWatchdogEnable) ? 1 : 0;
    if (index)
        *index = (word & kWatchdogIndexMask) >> 16;
    return ZEL_SUCCESS;
}

// The walk starts at the newest entry and goes back (index 0 wraps to 43)
// while entries are valid and not the end marker. A cleared entry has its
// valid bit (bit 2 of byte 3) reset, so the next walk ends there.
STATUS_CODE _ZelDulmeClearBypassLog(ADAPTER_HANDLE handle)
{
    static const char kExchangeFailed[] = "Error in _ZelDulmeClearBypassLog: dulme_bypass_rw() failed ";
    static const char kReadFailed[] = "Error in _ZelDulmeClearBypassLog: dulme_bypass_rd_eep() failed ";
    dulme_hw *hw = BypassHw(handle);
    u32 pointer = 0;
    if (!hw || dulme_bypass_rw(hw, kLogPointerWrite, &pointer) != DULME_OK ||
        dulme_bypass_rw(hw, kLogPointerRead, &pointer) != DULME_OK) {
        ZelMaskedDebugPrint(0x40, "%s", kExchangeFailed);
        return ZEL_CONFIGURATION_FAILED;
    }
    const u32 base = pointer & 0xFF;
    u32 index = (pointer >> 20) & 0xFF;
    LogEntry kept[kLogEntries - 1];
    u32 count = 0;
    STATUS_CODE result = ZEL_SUCCESS;
    for (u32 walked = 0; walked < kLogEntries - 1; walked++) {
        const u32 address = base + kLogEntryBytes * index;
        u32 word = 0;
        for (u32 byte = 0; byte < 4; byte++) {
            u8 value = 0;
            if (dulme_bypass_rd_eep(hw, address + byte, &value) != DULME_OK) {
                ZelMaskedDebugPrint(0x40, "%s", kReadFailed);
                result = kLogReadFailed;
            }
            word |= (u32)value << (8 * byte);
        }
        u8 fifth = 0;
        if (dulme_bypass_rd_eep(hw, address + 4, &fifth) != DULME_OK) {
            ZelMaskedDebugPrint(0x40, "%s", kReadFailed);
            return kLogReadFailed;
        }
        if ((word & kEntryEnd) || !(word & kEntryValid))
            break;
        kept[count++] = LogEntry{address, word};
        index = index == 0 ? kLogEntries - 1 : index - 1;
    }
    if (result != ZEL_SUCCESS || count == 0)
        return result;
    for (u32 i = count; i-- > 0;) {
        const u32 byte3 = kept[i].word >> 24 & ~((kEntryValid | kEntryEnd) >> 24);
        u32 status = 0;
        if (dulme_bypass_rw(hw, kLogByteWrite | ((kept[i].address + 3) << 8 & 0xFFFF) | byte3, &status) != DULME_OK) {
            ZelMaskedDebugPrint(0x40, "%s", kExchangeFailed);
            return ZEL_CONFIGURATION_FAILED;
        }
    }
    return ZEL_SUCCESS;
}

void _ZelDulmeIcspDetectRegister(ADAPTER_STRUCTURE *adapter)
{
    struct PinSet {
        u32 code;
        ZEL_ICSP_PIN pins[3];
    };
    static const PinSet kPinSets[] = {
        {0x30002, {{0x20, 0x1, 0x100}, {0x20, 0x80, 0x8000}, {0x20, 0x40, 0x4000}}},
        {0x30003, {{0x20, 0x8, 0x800}, {0x20, 0x2, 0x200}, {0x20, 0x1, 0x100}}},
    };
    if (!adapter || !Contains(kBypassIds, adapter->DeviceId) || ZEL_LOCATION_FUNCTION(adapter->Location) != 1)
        return;
    for (const PinSet &set : kPinSets) {
        if (set.code != CodeOf(adapter))
            continue;
        for (u32 i = 0; i < 3; i++)
            adapter->IcspPins.Pin[i] = set.pins[i];
        adapter->IcspPins.Present = 1;
    }
}
