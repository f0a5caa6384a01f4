// The IEEE test modes of a 10 GbE port: the MAC's SerDes pattern generator
// (link control, pattern control and the two pattern words) with the
// analog registers of the high-speed serial lane, the copper PHY's test-mode
// registers, and their clearing.
#include "dorv_ieee.h"
#include "ieee_copper_modes.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

using namespace dorv::ieee;

constexpr u32 kLinkControl = 0x42A0, kPatternControl = 0x42B8, kPattern0 = 0x42C4, kPattern1 = 0x42C8;
constexpr u32 kPrbsControl = 0x42F0;
constexpr u32 kGeneratorBits = 0xE0000000u, kGeneratorShift = 29;
constexpr u32 kPlatformCopperMac = 0x30004;
constexpr u32 kSettleMs = 250;

// The pattern words of the settings that use the generator's pattern mode
// 100 with fixed words.
struct PatternWords {
    u32 setting;
    u32 p0, p1;
};
constexpr PatternWords kPatternWords[] = {
    {64, 0x00FFFFFF, 0xFFF}, {65, 0, 0}, {66, 0x0FAAAB05, 0x155}, {67, 0x0FAC14FA, 0x305},
};

// The bits changed in an analog register as read; one that could not be
// read is not written (its other bits would go).
void ModifyAnalog(ADAPTER_HANDLE handle, u32 bank, u32 reg, u8 clear, u8 set)
{
    if (u8 value = 0; ZelReadAnalogReg8(handle, bank, reg, &value) == ZEL_SUCCESS)
        ZelWriteAnalogReg8(handle, bank, reg, (u8)((value & ~clear) | set));
    ZelDelayMilliseconds(1);
}

struct Generator {
    u32 a, t, p0, p1;
    void Mode(u32 mode)
    {
        a |= 1;
        t = (t & ~kGeneratorBits) | mode << kGeneratorShift;
    }
};

// The square wave (and the low-frequency pattern on a KR link): through the
// analog transmit lane; bit 7 of (1, 0x03) is kept.
void SquareWave(ADAPTER_HANDLE handle, Generator *g, u8 low_bits)
{
    g->t |= 1u << 31;
    ModifyAnalog(handle, 3, 0x00, 0, 0x20);
    // Bit 7 of a register that could not be read is not known: nothing is
    // written over it.
    if (u8 value = 0; ZelReadAnalogReg8(handle, 1, 0x03, &value) == ZEL_SUCCESS)
        ZelWriteAnalogReg8(handle, 1, 0x03, (u8)((value & 0x80) | low_bits));
}

void SetupPattern(ADAPTER_HANDLE handle, u32 setting, const IEEE_ADAPTER_SETTINGS *settings)
{
    // The generator's words are written back as read with the pattern's
    // bits: a word that could not be read would go back as 0 (the link
    // control's mode among them), so none is written.
    Generator g = {};
    u32 *const words[] = {&g.a, &g.t, &g.p0, &g.p1};
    const u32 offsets[] = {kLinkControl, kPatternControl, kPattern0, kPattern1};
    for (u32 i = 0; i < 4; i++) {
        if (ZelReadMacRegister32(handle, offsets[i], words[i]) != ZEL_SUCCESS)
            return;
    }
    const u32 mode = ZelGetLinkMode(handle);
    const bool kr = mode == ZEL_LINK_MODE(KR_10G);
    switch (setting) {
    case 53:
        g.Mode(4);
        ZelWriteMacRegister32(handle, kPatternControl, g.t);
        ZelDelayMilliseconds(1);
        g.Mode(7);
        break;
    case 54:
        g.Mode(6);
        break;
    case 55:
        if (kr) {
            SquareWave(handle, &g, 0x08);
        } else {
            g.Mode(4);
            g.p0 = 0x307C1F07;
            g.p1 = 0x307;
        }
        break;
    case 56:
        if (kr || mode == ZEL_LINK_MODE(SFI_10G)) {
            SquareWave(handle, &g, 0x01);
        } else {
            g.Mode(4);
            g.p0 = 0x15555555;
            g.p1 = 0x155;
        }
        break;
    case 57:
        SquareWave(handle, &g, 0x08);
        break;
    case 59:
    case 60:
        g.t |= 1u << 31;
        ModifyAnalog(handle, 2, 0x13, 0, setting == 59 ? 0x58 : 0x18);
        ModifyAnalog(handle, 3, 0x00, 0x20, 0);
        ModifyAnalog(handle, 1, 0x1E, 0x30, 0);
        break;
    case 62:
        g.t |= 1u << 31;
        ModifyAnalog(handle, 2, 0x13, 0x18, 0);
        ModifyAnalog(handle, 3, 0x00, 0x20, 0);
        ModifyAnalog(handle, 1, 0x1E, 0x30, 0x20);
        if (u32 prbs = 0; ZelReadMacRegister32(handle, kPrbsControl, &prbs) == ZEL_SUCCESS)
            ZelWriteMacRegister32(handle, kPrbsControl, prbs | 1u << 19);
        ZelDelayMilliseconds(1);
        break;
    case 68:
        g.Mode(4);
        if (settings->FifoPattern[0])
            g.p0 = settings->FifoPattern[0];
        if (settings->FifoPattern[1])
            g.p1 = settings->FifoPattern[1];
        break;
    default:
        for (const PatternWords &row : kPatternWords) {
            if (row.setting == setting) {
                g.Mode(4);
                g.p0 = row.p0;
                g.p1 = row.p1;
            }
        }
        break;
    }
    ZelWriteMacRegister32(handle, kLinkControl, g.a);
    ZelDelayMilliseconds(1);
    ZelWriteMacRegister32(handle, kPatternControl, g.t);
    ZelDelayMilliseconds(1);
    ZelWriteMacRegister32(handle, kPattern0, g.p0);
    ZelDelayMilliseconds(1);
    ZelWriteMacRegister32(handle, kPattern1, g.p1);
}

// Settings 15-19: the 1000BASE-T bits, in MMD 29 register 0xC501 of a copper
// PHY or MMD 30 register 0x013B of the others.
STATUS_CODE SetupGigabit(ADAPTER_HANDLE handle, u32 setting, bool copper)
{
    const u32 device = copper ? 29 : 30, reg = copper ? 0xC501 : 0x013B;
    if (!copper)
        ZelWritePhyRegister16Ex(handle, device, reg, 0x8000);
    return ModifyMmd(handle, device, reg, 0xE000, GigabitTestBits(setting));
}

// Settings 20-52: the speed of the test (2.5G and 5G select their field in
// MMD 7 register 0xC400 and MMD 1 register 0xC412), then the test-mode word.
STATUS_CODE SetupBaseT(ADAPTER_HANDLE handle, u32 setting)
{
    u16 provisioning = 0, pma = 0;
    if (setting >= 31 && setting <= 41) {
        provisioning = 0x0400;
        pma = 0x8000;
    } else if (setting >= 42) {
        provisioning = 0x0800;
        pma = 0x4000;
    }
    ModifyMmd(handle, 7, 0xC400, 0x0C00, provisioning);
    ModifyMmd(handle, 1, 0xC412, 0xC000, pma);
    const u16 value = (u16)(ReadMmd(handle, 1, 0x0084) | CopperTestModeWord(setting));
    ZelDelayMilliseconds(kSettleMs);
    return ZelWritePhyRegister16Ex(handle, 1, 0x0084, value);
}

} // namespace

STATUS_CODE _IeeeDulmeSetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    if (!node || !settings)
        return 1;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 mac = ZelGetMacType(handle);
    u32 id = 0;
    ZelGetPhyId(handle, &id);
    const bool copper = IsCopperVendor((u16)(id >> 16));
    settings->TxRxState = 0;
    settings->TestMode = setting;
    _IeeeDulmeDisableTestBits(node);
    if (setting >= 53 && setting <= 68) {
        SetupPattern(handle, setting, settings);
        return ZEL_SUCCESS;
    }
    if (setting >= 15 && setting <= 19)
        return SetupGigabit(handle, setting, copper);
    if (setting >= 20 && setting <= 52)
        return SetupBaseT(handle, setting);
    if (setting >= 10 && setting <= 14) {
        if (!copper)
            return ZEL_SUCCESS;
        ModifyMmd(handle, 29, 0xC501, 0x0003, FastEthernetTestBits(setting));
        return mac == kPlatformCopperMac ? ZEL_SUCCESS : DORV_TEST_MODE_NOT_SUPPORTED;
    }
    return setting < 10 ? DORV_TEST_MODE_NOT_SUPPORTED : ZEL_SUCCESS;
}

STATUS_CODE _IeeeDulmeDisableTestBits(_ADAPTER_NODE *node)
{
    if (!node)
        return 1;
    const ADAPTER_HANDLE handle = node->AdapterHandle;
    const u32 mac = ZelGetMacType(handle);
    u32 id = 0;
    ZelGetPhyId(handle, &id);
    const u16 vendor = (u16)(id >> 16);
    const bool copper = IsCopperVendor(vendor);
    if (vendor != kNeridaVendor && vendor != kTnVendor && mac != kPlatformCopperMac) {
        // A word that could not be read is left as it is, not cleared to 0.
        u32 value = 0;
        if (ZelReadMacRegister32(handle, kLinkControl, &value) == ZEL_SUCCESS)
            ZelWriteMacRegister32(handle, kLinkControl, value & ~1u);
        if (ZelReadMacRegister32(handle, kPatternControl, &value) == ZEL_SUCCESS)
            ZelWriteMacRegister32(handle, kPatternControl, value & ~kGeneratorBits);
    }
    STATUS_CODE result = ZEL_SUCCESS;
    if (copper) {
        ModifyMmd(handle, 29, 0xC501, 0xE003, 0);
        STATUS_CODE status = ZEL_SUCCESS;
        const u16 value = ReadMmd(handle, 1, 0x0084, &status);
        if (status == ZEL_SUCCESS)
            status = ZelWritePhyRegister16Ex(handle, 1, 0x0084, (u16)(value & ~0xFC00u));
        result = status;
    } else if (vendor == kTnVendor) {
        ModifyMmd(handle, 30, 0x013B, 0xE000, 0);
    }
    if (copper && mac != kPlatformCopperMac) {
        ModifyMmd(handle, 1, 0, 0, 0x8000);
        ZelDelayMilliseconds(500);
    }
    ZelDelayMilliseconds(300);
    return result;
}
