// Statistics, the identification LED and the adapter's identity on the
// 10-gigabit module: the two statistics readers (ZV58 and the others) that
// add the clear-on-read counters into the 200-counter block, clearing,
// LED toggle and blink, the part number as a number and as text.
#include <string.h>

#include "dulme_device_ids.h"
#include "dulme_queue.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

using namespace zel::dulme;

namespace {

constexpr STATUS_CODE kTooSmall = 0xC86A0002u, kNvmUnreadable = 0xC86A2029u;
constexpr u32 kLedControl = 0x200;
constexpr u32 kBlockBytes = DULME_STATISTICS_WORDS * 8;

// How a cell of the table is read: a 32-bit register, a 64-bit pair (low
// first), the high register of a pair alone, or not at all.
enum class Read : u8 { One, Pair, High, None };
struct Cell {
    u32 offset, step;
    Read read;
};
struct StatRow {
    u32 counter, count;
    Cell other, zv58;
};
constexpr Cell One(u32 offset, u32 step = 4)
{
    return {offset, step, Read::One};
}
constexpr StatRow kRows[] = {
    {1, 1, One(0x4004), One(0x4004)},
    {2, 1, One(0x4008), One(0x4008)},
    {3, 1, One(0x4010), One(0x4010)},
    {5, 8, One(0x3FA0), One(0x3FA0)},
    {13, 1, One(0x4034), One(0x4034)},
    {14, 1, One(0x4038), One(0x4038)},
    {15, 1, One(0x4040), One(0x4040)},
    {16, 1, One(0x3F60), One(0x3F60)},
    {17, 1, One(0x41A4), One(0xCF60)},
    {18, 1, One(0x3F68), One(0x3F68)},
    {19, 1, One(0x41A8), One(0xCF68)},
    {20, 8, One(0x3F00), One(0x3F00)},
    {28, 8, One(0x4140), One(0xCF00)},
    {36, 8, One(0x3F20), One(0x3F20)},
    {44, 8, One(0x4160), One(0xCF20)},
    {52, 6, One(0x405C), One(0x405C)},
    {58, 1, One(0x4074), One(0x4074)},
    {59, 1, One(0x4078), One(0x4078)},
    {60, 1, One(0x407C), One(0x407C)},
    {61, 1, One(0x4080), One(0x4080)},
    {62, 1, {0x4088, 0, Read::Pair}, {0x408C, 0, Read::High}},
    {63, 1, {0x4090, 0, Read::Pair}, {0x4094, 0, Read::High}},
    {64, 8, One(0x3FC0), One(0x3FC0)},
    {72, 6, One(0x40A4), One(0x40A4)},
    {78, 1, One(0xCF90), One(0xCF90)},
    {79, 1, {0x40C0, 0, Read::Pair}, {0x40C4, 0, Read::High}},
    {82, 8, One(0x40D8), One(0x40D8)},
    {90, 1, One(0x4120), One(0x4120)},
    {91, 16, One(0x1030, 0x40), One(0x1030, 0x40)},
    {107, 16, One(0x6030, 0x40), One(0x6030, 0x40)},
    {123, 16, One(0x1034, 0x40), One(0x1034, 0x40)},
    {139, 16, One(0x8700, 8), One(0x6034, 0x40)},
};

u64 ReadCell(ADAPTER_STRUCTURE *adapter, const Cell &cell, u32 k)
{
    const u32 offset = cell.offset + cell.step * k;
    switch (cell.read) {
    case Read::One:
    case Read::High:
        return Reg(adapter, offset);
    case Read::Pair: {
        const u64 low = Reg(adapter, offset);
        return low | (u64)Reg(adapter, offset + 4) << 32;
    }
    case Read::None:
        break;
    }
    return 0;
}

// The reader; `zv58` picks the ZV58 column and its subtractions (a ZV58 of
// revision 0 takes the common column but the ZV58 cell of the per-queue
// transmitted bytes).
STATUS_CODE ReadStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length, bool zv58)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!buffer || length < kBlockBytes)
        return kTooSmall;
    _ZelDulmeUpdateTxRxStatistics(handle, 1, 1);
    _ZelDulmeGetHwStatFailures(handle);
    u64 *counters = PrivateOf(adapter)->Statistics;
    const bool rev0 = CodeOf(adapter) == 0x30001 && adapter->RevisionId == 0;
    u64 missed_sum = 0, broadcast = 0;
    for (const StatRow &row : kRows) {
        const Cell &cell = zv58 || (rev0 && row.counter == 139) ? row.zv58 : row.other;
        for (u32 k = 0; k < row.count; k++) {
            const u64 value = ReadCell(adapter, cell, k);
            counters[row.counter + k] += value;
            if (row.counter == 5)
                missed_sum += value;
            if (row.counter == 59)
                broadcast = value;
        }
        if (!zv58)
            continue;
        if (row.counter == 5)
            counters[4] += missed_sum;
        if (row.counter == 58 && counters[58] >= missed_sum)
            counters[58] -= missed_sum;
        if (row.counter == 60 && counters[60] >= broadcast)
            counters[60] -= broadcast;
    }
    if (CodeOf(adapter) == 0x30003 && !HwOf(adapter)->mac.slow_platform) {
        u16 low = 0, high = 0;
        ZelReadPhyRegister16Ex(handle, 3, 0xE820, &low);
        ZelReadPhyRegister16Ex(handle, 3, 0xE821, &high);
        counters[194] += (u32)low | (u32)high << 16;
        ZelReadPhyRegister16Ex(handle, 3, 59408, &low);
        ZelReadPhyRegister16Ex(handle, 3, 59409, &high);
        counters[195] += (u32)low | (u32)(high & 0x1F) << 16;
    }
    memcpy(buffer, counters, kBlockBytes);
    return ZEL_SUCCESS;
}

// LED index 2, or 0 on the embedded adapters but the WQ72EM_a ports with
// one of the listed PHY IDs.
bool Led2Phy(ADAPTER_STRUCTURE *adapter, u32 phy_id)
{
    return CodeOf(adapter) == 0x30006 && phy_id >= kLed2PhyIdFirst && phy_id <= kLed2PhyIdLast;
}

} // namespace

STATUS_CODE _ZelDulmeGetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length)
{
    return ReadStatistics(handle, buffer, length, false);
}

STATUS_CODE _ZelDulmeZV58GetAdapterStatistics(ADAPTER_HANDLE handle, void *buffer, u32 length)
{
    return ReadStatistics(handle, buffer, length, true);
}

STATUS_CODE _ZelDulmeClearAdapterStatistics(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    (void)dulme_clear_hw_cntrs(HwOf(adapter));
    memset(PrivateOf(adapter)->Statistics, 0, kBlockBytes);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeToggleAdapterLed(ADAPTER_HANDLE handle, u8 on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_SUCCESS;
    u32 phy_id = 0;
    if (_ZelDulmeGetPhyId(handle, &phy_id) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    const u32 code = CodeOf(adapter);
    const u32 index = code <= 0x30004 || Led2Phy(adapter, phy_id) ? 2 : 0;
    dulme_hw *hw = HwOf(adapter);
    (void)(on ? dulme_led_on(hw, index) : dulme_led_off(hw, index));
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeBlinkAdapterLed(ADAPTER_HANDLE handle, u32 seconds, u32 interval)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    u32 phy_id = 0;
    _ZelDulmeGetPhyId(handle, &phy_id);
    const u32 led_offset = Led2Phy(adapter, phy_id) ? 2 : 0;
    // The LED controls are changed and restored over their values as read:
    // one that could not be read is neither changed nor restored (written
    // from nothing the other LEDs' modes would be lost); the blink goes on.
    u32 saved = 0;
    const bool led_read = ZelReadMacRegister32(adapter, kLedControl, &saved) == ZEL_SUCCESS;
    const u32 code = CodeOf(adapter);
    if (led_read) {
        if (code == 0x30003)
            SetReg(adapter, kLedControl, (saved & ~0xFFu) | 0x4E);
        else if (code == 0x30002 && adapter->DeviceId == kBlinkLed1SfpId)
            SetReg(adapter, kLedControl, (saved & ~0xFF00u) | 0x4E00);
    }
    bool nerida = Contains(kNeridaPhyIds, adapter->DeviceId);
    u16 phy_led = 0;
    if (nerida) {
        nerida = ZelReadPhyRegister16Ex(handle, 30, 0xC430 + led_offset, &phy_led) == ZEL_SUCCESS;
        if (nerida)
            ZelWritePhyRegister16Ex(handle, 30, 0xC430 + led_offset, 0);
    }
    if (seconds && interval) {
        bool on = true;
        u64 elapsed = 0;
        do {
            ZelToggleAdapterLed(handle, on ? 1 : 0);
            on = !on;
            ZelDelayMilliseconds(interval);
            elapsed += interval;
        } while (elapsed < (u64)seconds * 1000);
    }
    const STATUS_CODE status = ZelToggleAdapterLed(handle, 0);
    if (led_read)
        SetReg(adapter, kLedControl, saved);
    if (nerida)
        ZelWritePhyRegister16Ex(handle, 30, 0xC430 + led_offset, phy_led);
    return status;
}

STATUS_CODE _ZelDulmeReadPartNumber(ADAPTER_HANDLE handle, u32 *number)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!number)
        return ZEL_INVALID_PARAMETER;
    return dulme_read_pba_num(HwOf(adapter), number) == DULME_OK ? ZEL_SUCCESS : kNvmUnreadable;
}

STATUS_CODE _ZelDulmeReadPartNumberString(ADAPTER_HANDLE handle, char *text, u32 *length)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!length)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = HwOf(adapter);
    const s32 status = dulme_read_pba_string(hw, reinterpret_cast<u8 *>(text), *length);
    if (status == DULME_OK)
        return ZEL_SUCCESS;
    if (status == DULME_OP_ABSENT)
        return ZEL_NOT_IMPLEMENTED;
    if (status != DULME_ERR_NO_ROOM)
        return kNvmUnreadable;
    // The size the text needs: 11 for the legacy form, 2 x length - 1 for a
    // block (read into a buffer large enough for any block).
    const u32 most = 2u * 0xFFFFu;
    u8 *scratch = static_cast<u8 *>(ZelAllocateMemory(most));
    u32 needed = 11;
    if (scratch && dulme_read_pba_string(hw, scratch, most) == DULME_OK)
        needed = (u32)strnlen(reinterpret_cast<const char *>(scratch), most) + 1;
    ZelFreeMemory(scratch);
    *length = needed;
    return kTooSmall;
}
