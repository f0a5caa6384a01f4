// The first 10-gigabit statistics: the register view (one 64-bit entry per
// read-to-clear statistics register) and the counter view (low/high pairs
// folded into one entry), both accumulated in the family record.
#include <string.h>

#include "kzv5x.h"
#include "zel_generic.h"

using namespace zel::kzv5x;

namespace {

constexpr u32 kCounterBytes = DULM_COUNTER_VIEW * 8;   // 336
constexpr u32 kRegisterBytes = DULM_REGISTER_VIEW * 8; // 480
constexpr u32 kFailureEntry = 13, kFailureRegister = 0x2068, kFailureView = 22;

u32 ReadStat(ADAPTER_HANDLE handle, u32 offset)
{
    u32 value = 0;
    if (ZelReadMacRegister32(handle, offset, &value) != ZEL_SUCCESS)
        value = 0;
    return value;
}

// Counter-view entry of a register-view entry, and whether the register is
// the high half of a pair (entries 0-8 and 17-25 are pairs).
struct CounterPlace {
    u32 entry;
    bool high;
    bool pair;
};

CounterPlace CounterOf(u32 register_entry)
{
    const u32 offset = dulm_stat_register(register_entry);
    if (offset <= 0x2044)
        return {(offset - 0x2000) / 8, (offset & 4) != 0, true};
    if (offset <= 0x2080)
        return {9 + (offset - 0x2048) / 8, false, false};
    if (offset <= 0x2144)
        return {17 + (offset - 0x2100) / 8, (offset & 4) != 0, true};
    if (offset == 0x2148)
        return {26, false, false};
    if (offset == 0x2150)
        return {27, false, false};
    return {28 + (offset - 0x2170) / 8, false, false};
}

// Reads register-view entries [first, end), adding each to both views (a
// pair's halves together).
void ReadEntries(ADAPTER_HANDLE handle, dulm_hw *hw, u32 first, u32 end)
{
    u32 low = 0;
    for (u32 i = first; i < end; i++) {
        const u32 value = ReadStat(handle, dulm_stat_register(i));
        hw->register_view[i] += value;
        const CounterPlace place = CounterOf(i);
        if (!place.pair)
            hw->counter_view[place.entry] += value;
        else if (!place.high)
            low = value;
        else
            hw->counter_view[place.entry] += (u64)low | (u64)value << 32;
    }
}

} // namespace

STATUS_CODE _ZelKzv5xUpdateTxRxStatistics(ADAPTER_HANDLE handle, u8 transmit, u8 receive)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (transmit == 1)
        ReadEntries(handle, hw, 26, 28);
    if (receive == 1)
        ReadEntries(handle, hw, 0, 2);
    return ZEL_SUCCESS;
}

u32 _ZelKzv5xGetHwStatFailures(ADAPTER_HANDLE handle)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return 0;
    const u32 value = ReadStat(handle, kFailureRegister);
    hw->register_view[kFailureView] += value;
    hw->counter_view[kFailureEntry] += value;
    return (u32)hw->counter_view[kFailureEntry];
}

STATUS_CODE _ZelKzv5xGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 size)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzv5xUpdateTxRxStatistics(handle, 1, 1);
    _ZelKzv5xGetHwStatFailures(handle);
    ReadEntries(handle, hw, 2, kFailureView);
    ReadEntries(handle, hw, kFailureView + 1, 26);
    ReadEntries(handle, hw, 28, DULM_REGISTER_VIEW);
    if (!buffer)
        return ZEL_INVALID_PARAMETER;
    if (size == kCounterBytes)
        memcpy(buffer, hw->counter_view, kCounterBytes);
    else if (size == kRegisterBytes)
        memcpy(buffer, hw->register_view, kRegisterBytes);
    else
        return ZEL_NOT_ENOUGH_SPACE;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzv5xClearAdapterStatistics(ADAPTER_HANDLE handle)
{
    dulm_hw *hw = ValidHw(handle);
    if (!hw)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulm_clear_hw_cntrs(hw);
    memset(hw->register_view, 0, sizeof(hw->register_view));
    memset(hw->counter_view, 0, sizeof(hw->counter_view));
    return ZEL_SUCCESS;
}
