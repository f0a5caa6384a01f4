// The 10-gigabit module's transceiver and external loopback: the device
// rows' side-band sequences, the ZV58 and ZV59 analog front ends, the
// copper PHYs' external loopback.
#include "dulme_loopback_util.h"

using namespace zel::dulme;
using namespace zel::dulme::loopback;

namespace {

constexpr u32 kBit31Polls = 100;

// One side-band step of a sequence.
struct SbStep {
    u32 reg, target, set, clear;
    bool wait_bit31; // wait while bit 31 reads set afterwards
};

STATUS_CODE RunSteps(ADAPTER_HANDLE handle, dulme_hw *hw, const SbStep *steps, size_t count, bool checked)
{
    for (size_t i = 0; i < count; i++) {
        const SbStep &s = steps[i];
        STATUS_CODE status = SideBand(handle, hw, s.reg, s.target, s.set, s.clear);
        if (status != ZEL_SUCCESS && checked)
            return status;
        // The wait for bit 31 to clear is bounded: kBit31Polls reads 1 ms
        // apart; still set after them, a checked sequence ends with
        // ZEL_TIMEOUT_ERROR (an unchecked one goes on). A read that fails
        // saw nothing of the bit: a checked sequence ends with its status.
        if (!s.wait_bit31)
            continue;
        bool cleared = false;
        for (u32 poll = 0; poll < kBit31Polls && !cleared; poll++) {
            u32 value = 0;
            const u32 reg = s.reg + (hw->bus.lan_id ? 0x4000 : 0);
            status = ZelReadSideBandOxbrRegister32(handle, reg, s.target, &value);
            if (status != ZEL_SUCCESS && checked)
                return status;
            cleared = status != ZEL_SUCCESS || !(value & 0x80000000u);
            if (!cleared)
                ZelDelayMilliseconds(1);
        }
        if (!cleared && checked)
            return ZEL_TIMEOUT_ERROR;
    }
    return ZEL_SUCCESS;
}


// ZV59 analog registers: the page select, then the (register, value) pairs,
// all under the MAC-register resource. Returns the semaphore status.
struct AnalogWrite {
    u8 page; // 0: a register of the page selected last
    u8 reg, value;
};

s32 WriteAnalog(dulme_hw *hw, const char *line, const AnalogWrite *writes, size_t count)
{
    const s32 taken = dulme_acquire_swfw_semaphore(hw, kMacResource);
    if (taken != DULME_OK)
        return taken;
    ZelMaskedDebugPrint(kFlow, "%s", line);
    for (size_t i = 0; i < count; i++) {
        if (writes[i].page)
            (void)dulme_write_analog_reg8(hw, 1, writes[i].page);
        else
            (void)dulme_write_analog_reg8(hw, writes[i].reg, writes[i].value);
    }
    dulme_release_swfw_semaphore(hw, kMacResource);
    return DULME_OK;
}

// The ZV59 analog values for external loopback or the defaults, in order.
size_t Zv59AnalogValues(bool external, AnalogWrite *out)
{
    struct Group {
        u8 page;
        u8 first, step, count;
        u8 loop, normal;
    };
    static const Group kGroups[] = {
        {4, 121, 0, 1, 0x00, 0x34}, {0, 130, 0, 1, 0xFC, 0x18}, {7, 3, 0, 1, 0x40, 0xC0},
        {0, 7, 0, 1, 0x00, 0x80},   {0, 11, 4, 4, 0x20, 0xA0},  {0, 27, 0, 1, 0x00, 0x80},
        {0, 31, 4, 2, 0x20, 0xA0},  {0, 39, 0, 1, 0x00, 0x80},  {0, 43, 4, 5, 0x20, 0xA0},
        {13, 2, 3, 10, 0x08, 0x88}, {0, 32, 0, 1, 0x10, 0x90},  {0, 35, 3, 3, 0x18, 0x98},
    };
    size_t n = 0;
    for (const Group &g : kGroups) {
        if (g.page)
            out[n++] = {g.page, 0, 0};
        for (u8 i = 0; i < g.count; i++)
            out[n++] = {0, (u8)(g.first + i * g.step), external ? g.loop : g.normal};
    }
    return n;
}


} // namespace

namespace {

constexpr SbStep kSfpNApply[] = {
    {0x420C, 0, 0x400, 0x20000700, false}, {0x5054, 0, 0x40, 0, false},
    {0x5054, 0, 0x80000000u, 0, true},     {0x5900, 0, 0x80000000u, 0, false},
    {0x4100, 0, 0x600, 0, false},          {0x5054, 0, 0x80000000u, 0, true},
    {0x5900, 0, 0x80000000u, 0, false},    {0x4228, 0, 0x8, 0, false},
    {0x420C, 0, 0x400, 0x20000700, false}, {0x4010, 0, 0x800, 0, false},
    {0x4B00, 0, 0x4, 0, false},            {0x4294, 0, 0x80, 0, false},
    {0x4224, 0, 0x400000, 0, false},
};
constexpr SbStep kSfpNRevert[] = {
    {0x4228, 0, 0, 0x8, false},   {0x420C, 0, 0x20000000, 0x700, false}, {0x4010, 0, 0, 0x800, false},
    {0x4B00, 0, 0, 0x4, false},   {0x4294, 0, 0, 0x80, false},           {0x4224, 0, 0, 0x400000, false},
};
constexpr SbStep kSgmiiApply[] = {{0x4010, 0, 0x400, 0, false}, {0x5900, 0, 0x1, 0, false}};
constexpr SbStep kSgmiiRevert[] = {{0x4010, 0, 0, 0x400, false}, {0x5900, 0, 0, 0x1, false}};
constexpr SbStep kKrXApply[] = {
    {0x420C, 0, 0x400, 0x20000700, false}, {0x4B00, 0, 0x4, 0, false},   {0x4E08, 0, 0x20000, 0, false},
    {0x4100, 0, 0x600, 0, false},          {0x4010, 0, 0x800, 0, false}, {0x4C18, 0, 0x40, 0, false},
    {0x420C, 0, 0x80000000u, 0, false},
};
constexpr SbStep kKrXRevert[] = {
    {0x420C, 0, 0x20000000, 0x700, false}, {0x4B00, 0, 0, 0x4, false},   {0x4E08, 0, 0, 0x20000, false},
    {0x4100, 0, 0, 0x600, false},          {0x4010, 0, 0, 0x800, false}, {0x4C18, 0, 0, 0x40, false},
    {0x420C, 0, 0x80000000u, 0, false},
};

template <size_t N> STATUS_CODE Run(ADAPTER_HANDLE handle, dulme_hw *hw, const SbStep (&steps)[N], bool checked)
{
    return RunSteps(handle, hw, steps, N, checked);
}

// The kx4 PHY's two registers: target 2 register 0x4C and target 1 0x4000
// (0x8000 on port 1).
void Kx4Loopback(ADAPTER_HANDLE handle, dulme_hw *hw, bool on)
{
    u32 value = 0;
    if (ZelReadSideBandOxbrRegister32(handle, 0x4C, 2, &value) == ZEL_SUCCESS)
        ZelWriteSideBandOxbrRegister32(handle, 0x4C, 2, (value & ~(on ? 0x20000F00u : 0xF00u)) | (on ? 0xB00 : 0x20000000));
    const u32 reg = hw->bus.lan_id ? 0x8000 : 0x4000;
    if (ZelReadSideBandOxbrRegister32(handle, reg, 1, &value) == ZEL_SUCCESS)
        ZelWriteSideBandOxbrRegister32(handle, reg, 1, on ? value | 0x20 : value & ~0x20u);
}

} // namespace

namespace {

// The ZV59 front end's loopback bits (page 4: register 0x86 bit 1, register
// 0 bit 0) under the MAC-register resource; the semaphore status.
s32 Zv59FrontEnd(dulme_hw *hw, bool on)
{
    const s32 taken = dulme_acquire_swfw_semaphore(hw, kMacResource);
    if (taken != DULME_OK)
        return taken;
    (void)dulme_write_analog_reg8(hw, 1, 4);
    // Each bit is set or cleared in the register as read: one that could not
    // be read is left as it is (written from nothing its other bits would
    // be cleared).
    for (auto [reg, bit] : {std::pair<u32, u8>{0x86, 0x2}, {0, 0x1}}) {
        u8 value = 0;
        if (dulme_read_analog_reg8(hw, reg, &value) == DULME_OK)
            (void)dulme_write_analog_reg8(hw, reg, on ? (u8)(value | bit) : (u8)(value & ~bit));
    }
    dulme_release_swfw_semaphore(hw, kMacResource);
    return DULME_OK;
}

// The WQ72EM_a KR rows: apply and revert.
STATUS_CODE Wq72EmAKr(ADAPTER_HANDLE handle, dulme_hw *hw, bool on)
{
    STATUS_CODE status = on ? SideBand(handle, hw, 0x5054, 0, 0x40, 0) : SideBand(handle, hw, 0x4010, 0, 0, 0x400);
    if (status == ZEL_SUCCESS)
        status = on ? SideBand(handle, hw, 0x4010, 0, 0x400, 0) : SideBandWrite(handle, hw, 0x5900, 0x254, false);
    if (status == ZEL_SUCCESS)
        status = on ? SideBandWrite(handle, hw, 0x5900, 1, true) : SideBand(handle, hw, 0x4100, 0, 0x400, 0);
    if (status == ZEL_SUCCESS)
        status = on ? SideBand(handle, hw, 0x4100, 0, 0x600, 0) : SideBand(handle, hw, 0x5054, 0, 0, 0x60);
    return status;
}

// Transceiver loopback applied (on) or reverted, by the device rows in order.
STATUS_CODE Transceiver(ADAPTER_HANDLE handle, bool on)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    const u16 id = hw->device_id;
    const bool em_a = hw->mac.type == kMacWq72EmA;
    u32 &word = Block(adapter)->LoopbackMode;
    if (hw->mac.type == kMacZv58) {
        ZelMaskedDebugPrint(kFlow, on ? "Setting up Drovel loopback\n" : "Clearing Drovel loopback\n");
        // An analog access that fails ends the change with its status and
        // leaves the mode word as it was.
        STATUS_CODE status = AnalogBits(handle, 0x24, on ? 0x1 : 0, on ? 0 : 0x1);
        if (status == ZEL_SUCCESS)
            status = AnalogBits(handle, 7, on ? 0x10 : 0, on ? 0 : 0x10);
        if (status != ZEL_SUCCESS)
            return status;
        word = on ? 3 : 0;
        return ZEL_SUCCESS;
    }
    if (em_a && id == kWq72EmASfpNId)
        return on ? Run(handle, hw, kSfpNApply, true) : Run(handle, hw, kSfpNRevert, true);
    if (em_a && IsSgmii(id))
        return on ? Run(handle, hw, kSgmiiApply, true) : Run(handle, hw, kSgmiiRevert, true);
    if (em_a && IsKr(id))
        return Wq72EmAKr(handle, hw, on);
    if (hw->mac.type == kMacZv59) {
        ZelMaskedDebugPrint(kFlow, on ? "Setting up Ruzo loopback\n" : "Clearing Ruzo loopback\n");
        s32 taken = DULME_OK;
        if (on) {
            SetMac(handle, kAutoc, 0x7000, 0x8000);
            ResetPipeline(hw);
            taken = Zv59FrontEnd(hw, true);
        } else {
            taken = Zv59FrontEnd(hw, false);
            (void)RewriteMac(handle, kAutoc, ~kAutocModes, (hw->mac.orig_autoc & kAutocModes) | kAutocRestart);
            ResetPipeline(hw);
        }
        ZelMaskedDebugPrint(kFlow, on ? "Applied transceiver loopback mode.\n" : "Cleared transceiver loopback mode.\n");
        word = on ? 3 : 0;
        return (STATUS_CODE)taken;
    }
    if (hw->mac.type == kMacWq72EmX && hw->phy.type == dulme_phy_kr) {
        (void)(on ? Run(handle, hw, kKrXApply, false) : Run(handle, hw, kKrXRevert, false));
        if (on)
            word = 3;
        return ZEL_SUCCESS;
    }
    if (hw->phy.type == dulme_phy_kx4) {
        Kx4Loopback(handle, hw, on);
        if (on)
            word = 3;
        return ZEL_SUCCESS;
    }
    return kUnsupported;
}

} // namespace

STATUS_CODE _ZelDulmeApplyTranscieverLoopbackMode(ADAPTER_HANDLE handle)
{
    return Transceiver(handle, true);
}

STATUS_CODE _ZelDulmeRevertTranscieverLoopbackMode(ADAPTER_HANDLE handle)
{
    return Transceiver(handle, false);
}

namespace {

const char *StateText(dulme_hw *hw, u32 wanted)
{
    u16 state = 0;
    (void)dulme_read_phy_reg(hw, kPhyState, kAnDevice, &state);
    return ((state >> 9) & 0x1F) == wanted ? "" : "NOT";
}


} // namespace

STATUS_CODE _ZelDulmeApplyExternalLoopbackMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    DULME_PRIVATE *block = Block(adapter);
    if (ZelGetMediaType(handle) == 1) {
        ZelMaskedDebugPrint(kFlow, "Setting external loopback for fiber\n");
        STATUS_CODE result = ZEL_SUCCESS;
        if (hw->mac.type == kMacZv59 && hw->device_id == kZv59ExternalLoopbackSfpId) {
            const u32 autoc2 = Mac(handle, kAutoc2);
            u64 layers = 0;
            result = ZelGetSupportedPhysicalLayerType(handle, &layers);
            if (result == ZEL_SUCCESS && (autoc2 & 0x30000) == 0x20000 && (layers == 0x40 || layers == 0x10)) {
                AnalogWrite writes[40];
                const size_t n = Zv59AnalogValues(true, writes);
                const s32 taken = WriteAnalog(hw, "Applying analog settings for external loopback\n", writes, n);
                if (taken == DULME_OK)
                    ResetPipeline(hw);
                result = (STATUS_CODE)taken;
            }
        }
        ZelMaskedDebugPrint(kFlow, "Applied external loopback mode.\n");
        block->LoopbackMode = 4;
        return result;
    }
    if (IsCopperLike(hw)) {
        (void)C22ExternalBit(hw, C22Op::Set);
        block->LoopbackMode = 4;
        return ZEL_SUCCESS;
    }
    if (hw->mac.type == kMacZv59 && hw->device_id == kZv59XauiId) {
        ZelMaskedDebugPrint(kFlow, "Setting external loopback for XAUI\n");
        ZelMaskedDebugPrint(kFlow, "Applied external loopback mode.\n");
        block->LoopbackMode = 4;
        return ZEL_SUCCESS;
    }
    if (hw->mac.type == kMacWq70 || hw->mac.type == kMacWq72) {
        ZelMaskedDebugPrint(kFlow, "Setting external loopback for copper\n");
        const STATUS_CODE result = (STATUS_CODE)PhyBits(hw, kPmaDevice, kExternalLoopback, kExternalBit, 0);
        if (result == ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kFlow, "Applied external loopback mode.\n");
            ZelMaskedDebugPrint(kFlow, "External loopback mode %s established.\n", StateText(hw, 4));
            block->LoopbackMode = 4;
        }
        if (hw->mac.type == kMacWq72) {
            for (u32 i = 0; i < 200; i++) {
                LINK_STATE state = {};
                (void)ZelGetLinkState(handle, &state);
                if (state.LinkEstablished)
                    break;
                ZelDelayMicroseconds(100);
            }
            (void)dulme_write_phy_reg(hw, kWq72LoopbackControl, kPcsDevice, 0x14);
        }
        return result;
    }
    if (hw->mac.type == kMacWq72EmX) {
        ZelMaskedDebugPrint(kFlow, "Setting external loopback for Backplane\n");
        ZelMaskedDebugPrint(kFlow, "Applied external loopback mode.\n");
        block->LoopbackMode = 4;
        return ZEL_SUCCESS;
    }
    if (hw->phy.type == dulme_phy_ext_t) {
        // No step covers this adapter: set the PHY's external-loopback bit,
        // the one the revert clears.
        block->LoopbackMode = 4;
        return (STATUS_CODE)PhyBits(hw, kPmaDevice, kExternalLoopback, kExternalBit, 0);
    }
    return kUnsupported;
}

STATUS_CODE _ZelDulmeRevertExternalLoopbackMode(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    dulme_hw *hw = HwOf(adapter);
    DULME_PRIVATE *block = Block(adapter);
    if (hw->mac.type == kMacWq70 || hw->mac.type == kMacWq72) {
        if (hw->mac.type == kMacWq72)
            (void)dulme_write_phy_reg(hw, kWq72LoopbackControl, kPcsDevice, 0);
        (void)PhyBits(hw, kPmaDevice, kExternalLoopback, 0, kExternalBit);
        ZelMaskedDebugPrint(kFlow, "Cleared external loopback mode.\n");
        ZelDelayMilliseconds(2000);
        ZelMaskedDebugPrint(kFlow, "PHY state %s moved to autonegotiation.\n", StateText(hw, 2));
        block->LoopbackMode = 0;
        return ZEL_SUCCESS;
    }
    if (IsCopperLike(hw)) {
        block->LoopbackMode = 0;
        return (STATUS_CODE)C22ExternalBit(hw, C22Op::Clear);
    }
    if (hw->mac.type == kMacZv59) {
        AnalogWrite writes[40];
        const size_t n = Zv59AnalogValues(false, writes);
        const s32 taken = WriteAnalog(hw, "Applying default analog settings\n", writes, n);
        if (taken == DULME_OK)
            ResetPipeline(hw);
        ZelMaskedDebugPrint(kFlow, "Cleared external loopback mode.\n");
        block->LoopbackMode = 0;
        return (STATUS_CODE)taken;
    }
    if (hw->phy.type == dulme_phy_ext_t)
        return (STATUS_CODE)PhyBits(hw, kPmaDevice, kExternalLoopback, 0, kExternalBit);
    return kUnsupported;
}

