// The IEEE test modes of a 40 GbE port: copper PHY test modes through the
// external PHY's registers (the PHY taken from the firmware meanwhile) and
// the SerDes patterns of the TESK pattern generator, and their clearing.
#include <iterator>

#include "dorv_ieee.h"
#include "dorv_ieee_ulvo.h"
#include "ieee_copper_modes.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

using namespace dorv::ieee;

constexpr u32 kIeeeUlvoPatternWords = 0x980C, kClearedWords = 10, kLoadedWords = 6;
constexpr u32 kLaneEnable = 0x9808, kIeeeUlvoPrbsControl = 0x9838, kWordCount = 0x989C, kGeneratorStart = 0x98A0;
constexpr u32 kPortPattern = 0xC100, kPortSpan = 0x800;
constexpr u32 kLanes = 8, kLaneSpan = 0x1000, kLaneOverride = 0xA04, kLaneMode = 0x814;
constexpr u32 kIeeeUlvoSettleMs = 250;

// The fixed patterns: the word count and up to six words.
struct FixedPattern {
    u32 setting;
    u32 count;
    u32 words[6];
};
constexpr FixedPattern kFixedPatterns[] = {
    {55, 5, {0x07C1F07C, 0x1F07C1F0, 0x7C1F07C1, 0xF07C1F07, 0xC1F07C1F, 0}},
    {56, 2, {0xAAAAAAAA, 0xAAAAAAAA}},
    {57, 2, {0xFF00FF00, 0xFF00FF00}},
    {64, 2, {0xFFFFFFFF, 0xFFFFFFFF}},
    {65, 2, {0, 0}},
    {66, 5, {0x3F333815, 0x553F3338, 0x15553F33, 0x3815553F, 0x33381555, 0}},
    {67, 5, {0xFAC14FAC, 0x14FAC14F, 0xAC14FAC1, 0x4FAC14FA, 0xC14FAC14, 0}},
    {72, 4, {0xFFFFFFFF, 0xFFFFFFFF}},
    {73, 8, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
};

class Tesk {
public:
    explicit Tesk(ADAPTER_HANDLE handle) : handle_(handle) {}
    void Set(u32 address, u32 high, u32 low, u32 value) const { _IeeeUlvoWriteTesk(handle_, address, high, low, value); }

private:
    ADAPTER_HANDLE handle_;
};

void EnableLanes(const Tesk &tesk, u32 link_mode)
{
    if (link_mode == ZEL_LINK_MODE(XAUI_10G_NO_AN))
        tesk.Set(kLaneEnable, 15, 8, 0xFF);
    else
        tesk.Set(kLaneEnable, 7, 0, 0xFF);
}

// Settings 53-73: the TESK pattern generator.
void IeeeUlvoSetupPattern(ADAPTER_HANDLE handle, u32 setting, const IEEE_ADAPTER_SETTINGS *settings, u32 link_mode)
{
    const Tesk tesk(handle);
    for (u32 i = 0; i < kClearedWords; i++)
        tesk.Set(kIeeeUlvoPatternWords + 4 * i, 31, 0, 0);
    const u32 port = kPortPattern + _IeeeUlvoFunctionOf(handle) * kPortSpan;
    tesk.Set(port, 31, 29, 0);
    if (setting == 53 || setting == 54) {
        tesk.Set(port, 24, 24, 0);
        tesk.Set(port, 30, 29, setting == 53 ? 3 : 2);
        tesk.Set(port, 31, 31, 1);
        return;
    }
    if (setting >= 58 && setting <= 63) {
        static constexpr u32 kPrbsKinds[] = {7, 0, 1, 2, 3, 4};
        tesk.Set(kIeeeUlvoPrbsControl, 7, 5, 2);
        tesk.Set(kIeeeUlvoPrbsControl, 4, 2, kPrbsKinds[setting - 58]);
        tesk.Set(kIeeeUlvoPrbsControl, 0, 0, 1);
        tesk.Set(kGeneratorStart, 0, 0, 1);
        EnableLanes(tesk, link_mode);
        tesk.Set(kGeneratorStart, 0, 0, 1);
        return;
    }
    FixedPattern pattern = {setting, 0, {}};
    if (setting == 68) {
        const s32 count = settings->FifoPatternCount;
        pattern.count = count <= 0 ? 0 : count > (s32)kLoadedWords ? kLoadedWords : (u32)count;
        for (u32 i = 0; i < pattern.count; i++)
            pattern.words[i] = settings->FifoPattern[i];
    } else {
        for (const FixedPattern &row : kFixedPatterns)
            if (row.setting == setting)
                pattern = row;
    }
    if (pattern.count == 0)
        return;
    tesk.Set(kWordCount, 15, 12, pattern.count);
    for (u32 i = 0; i < kLoadedWords; i++)
        tesk.Set(kIeeeUlvoPatternWords + 4 * i, 31, 0, pattern.words[i]);
    tesk.Set(kIeeeUlvoPrbsControl, 6, 6, 1);
    tesk.Set(kGeneratorStart, 2, 1, 0);
    EnableLanes(tesk, link_mode);
    tesk.Set(kGeneratorStart, 0, 0, 1);
    tesk.Set(kIeeeUlvoPrbsControl, 0, 0, 0);
    tesk.Set(kGeneratorStart, 0, 0, 1);
}

// The test bits set into an MMD register as read: one that could not be
// read is not written (its other bits would go), and its read's failure is
// the answer.
STATUS_CODE SetTestBits(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 keep, u16 bits)
{
    STATUS_CODE read = ZEL_SUCCESS;
    const u16 value = (u16)((ReadMmd(handle, device, reg, &read) & keep) | bits);
    if (read != ZEL_SUCCESS)
        return read;
    ZelDelayMilliseconds(kIeeeUlvoSettleMs);
    return ZelWritePhyRegister16Ex(handle, device, reg, value);
}

// Settings 10-30 on the copper or Quillon PHY.
STATUS_CODE SetupCopper(ADAPTER_HANDLE handle, u32 setting, u16 vendor)
{
    const bool copper = IsCopperVendor(vendor);
    if (setting >= 20 && setting <= 30)
        return SetTestBits(handle, 1, 0x0084, 0xFFFF, CopperTestModeWord(setting));
    if (setting >= 10 && setting <= 14) {
        if (!copper)
            return ZEL_SUCCESS;
        return SetTestBits(handle, 29, 0xC501, (u16)~3u, FastEthernetTestBits(setting));
    }
    if (setting >= 15 && setting <= 19) {
        if (vendor == kRoles.quillonVendor) {
            u16 value = 0;
            if (const STATUS_CODE read = ZelReadPhyRegister16(handle, 9, &value); read != ZEL_SUCCESS)
                return read;
            value = (u16)((value & ~0xE000u) | GigabitTestBits(setting));
            _IeeeUlvoSetPhyManage(handle, 0);
            u16 control = 0;
            if (const STATUS_CODE read = ZelReadPhyRegister16(handle, 16, &control); read != ZEL_SUCCESS)
                return read;
            ZelWritePhyRegister16(handle, 16, (u16)(control | 0x0400));
            ZelWritePhyRegister16(handle, 0, 0x9140);
            ZelDelayMilliseconds(kIeeeUlvoSettleMs);
            return ZelWritePhyRegister16(handle, 9, value);
        }
        if (copper)
            return SetTestBits(handle, 29, 0xC501, (u16)~0xE000u, GigabitTestBits(setting));
    }
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _IeeeUlvoSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    if (!node || !settings)
        return 1;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    settings->TxRxState = 0;
    settings->TestMode = setting;
    u32 id = 0;
    ZelGetPhyId(handle, &id);
    const u16 vendor = (u16)(id >> 16);
    const bool copper = IsCopperVendor(vendor);
    const u32 link_mode = ZelGetLinkMode(handle);
    _IeeeUlvoDisableTestBits(node);
    // A pattern sent in another link mode than the one asked for tests
    // nothing: a mode that cannot be forced ends the set-up.
    if (link_mode != settings->LinkMode) {
        const STATUS_CODE forced = _IeeeUlvoForceLinkMode(handle, settings->LinkMode, _IeeeUlvoFunctionOf(handle));
        if (forced != ZEL_SUCCESS)
            return forced;
    }
    if (copper)
        _IeeeUlvoSetPhyManage(handle, 1);
    STATUS_CODE result = ZEL_SUCCESS;
    if (setting >= 53 && setting <= 73)
        IeeeUlvoSetupPattern(handle, setting, settings, link_mode);
    else
        result = setting < 10 ? DORV_TEST_MODE_NOT_SUPPORTED : SetupCopper(handle, setting, vendor);
    if (copper)
        _IeeeUlvoSetPhyManage(handle, 0);
    return result;
}

STATUS_CODE _IeeeUlvoDisableTestBits(_ADAPTER_NODE *node)
{
    if (!node)
        return 1;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    u32 id = 0;
    STATUS_CODE result = ZelGetPhyId(handle, &id);
    const u16 vendor = (u16)(id >> 16);
    if (IsCopperVendor(vendor)) {
        _IeeeUlvoSetPhyManage(handle, 0);
        STATUS_CODE read = ZEL_SUCCESS;
        const u16 speed_bits = ReadMmd(handle, 29, 0xC501, &read);
        if (read == ZEL_SUCCESS)
            ZelWritePhyRegister16Ex(handle, 29, 0xC501, (u16)(speed_bits & 0x1FFC));
        result = ModifyMmd(handle, 1, 0x0084, 0xFC00, 0);
    } else if (vendor == kRoles.quillonVendor) {
        _IeeeUlvoSetPhyManage(handle, 1);
        // A register that could not be read keeps its bits: none is written
        // from 0, or from the other register's value.
        u16 value = 0;
        if (ZelReadPhyRegister16(handle, 9, &value) == ZEL_SUCCESS)
            ZelWritePhyRegister16(handle, 9, (u16)(value & ~0xE000u));
        if (ZelReadPhyRegister16(handle, 16, &value) == ZEL_SUCCESS)
            ZelWritePhyRegister16(handle, 16, (u16)(value & ~0x0400u));
        const STATUS_CODE status = ZelWritePhyRegister16(handle, 0, 0x9140);
        _IeeeUlvoSetPhyManage(handle, 1);
        return status;
    }
    const Tesk tesk(handle);
    tesk.Set(kWordCount, 15, 12, 0);
    tesk.Set(kIeeeUlvoPrbsControl, 7, 5, 0);
    tesk.Set(kLaneEnable, 23, 0, 0);
    tesk.Set(kIeeeUlvoPrbsControl, 0, 0, 0);
    tesk.Set(kGeneratorStart, 0, 0, 0);
    tesk.Set(kPortPattern + _IeeeUlvoFunctionOf(handle) * kPortSpan, 31, 29, 0);
    for (u32 lane = 0; lane < kLanes; lane++) {
        tesk.Set(lane * kLaneSpan + kLaneOverride, 0, 0, 0);
        tesk.Set(lane * kLaneSpan + kLaneMode, 18, 0, 0);
    }
    _IeeeUlvoSetPhyManage(handle, 1);
    return result;
}
