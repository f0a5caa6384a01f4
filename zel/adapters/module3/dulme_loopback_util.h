// Helpers of the 10-gigabit module's loopback code: its registers and
// device roles, MAC, PHY, side-band and analog bit changes, the clause-22
// copper PHY's external-loopback bit.
#ifndef ZEL_MODULE3_DULME_LOOPBACK_UTIL_H
#define ZEL_MODULE3_DULME_LOOPBACK_UTIL_H

#include <initializer_list>
#include <utility>

#include "dulme.h"
#include "dulme_adapter.h"
#include "dulme_device_ids.h"
#include "shared/dulme_api.h"
#include "zel_call_records.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_link_calls.h"

namespace zel::dulme::loopback {

inline constexpr u32 kFlow = 0x101000, kLinkReset = 0x1000;
inline constexpr STATUS_CODE kUnsupported = 0xC86A0003u;
inline constexpr u32 kMacControl = 0x4240, kMacLoopbackEnable = 0x4330, kAutoc = 0x42A0, kAutoc2 = 0x42A8,
              kLineControl = 0x42B8;
inline constexpr u32 kMacLoopbackBit = 0x8000, kAutocModes = 0xE000, kAutocForceUp = 0x1, kAutocRestart = 0x1000;
inline constexpr u32 kMacResource = 0x8;

// PHY registers (device, register).
inline constexpr u32 kPcsDevice = 3, kPmaDevice = 1, kAnDevice = 7, kVendorDevice = 30;
inline constexpr u32 kExternalLoopback = 0xE400, kPhyState = 0xC810, kSystemLoopback = 0xC47A, kWq72LoopbackControl = 0xC485;
inline constexpr u16 kPcsLoopback = 0x4000, kExternalBit = 0x8000, kSystemBits = 0x803;
// Clause-22 PHYs: control, page select, page 6 register 18 bit 3.
inline constexpr u32 kC22Control = 0, kC22Page = 22, kC22LoopbackReg = 18;

// The devices of the WQ72EM_a transceiver rows and the ZV59 roles.
inline constexpr u16 kWq72EmASfpNId = 0x2A71, kWq72EmAKrIds[] = {0x2A7C, 0x2A7A};
inline constexpr u16 kZv59ExternalLoopbackSfpId = 0x2A10, kZv59XauiId = 0x2A18;

inline bool IsSgmii(u16 id)
{
    return IsWq72EmASgmiiId(id);
}
inline bool IsKr(u16 id)
{
    return Contains(kWq72EmAKrIds, id);
}

inline u32 Mac(ADAPTER_HANDLE handle, u32 reg)
{
    u32 value = 0;
    ZelReadMacRegister32(handle, reg, &value);
    return value;
}

// A MAC register rewritten with the bits of `keep` it holds and `set`. A
// read that fails writes nothing (its other bits are not known) and answers
// its status.
inline STATUS_CODE RewriteMac(ADAPTER_HANDLE handle, u32 reg, u32 keep, u32 set)
{
    u32 value = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, reg, &value);
    if (status != ZEL_SUCCESS)
        return status;
    return ZelWriteMacRegister32(handle, reg, (value & keep) | set);
}

inline STATUS_CODE SetMac(ADAPTER_HANDLE handle, u32 reg, u32 set, u32 clear)
{
    return RewriteMac(handle, reg, ~clear, set);
}

inline bool IsCopperLike(const dulme_hw *hw)
{
    return hw->phy.type == dulme_phy_ext_1g_t || hw->phy.type == dulme_phy_fw;
}

inline bool From(const dulme_hw *hw, u32 type)
{
    return hw->mac.type >= type;
}

// A PHY register's bits set and cleared; the status of the read or write.
inline s32 PhyBits(dulme_hw *hw, u32 device, u32 reg, u16 set, u16 clear)
{
    u16 value = 0;
    const s32 status = dulme_read_phy_reg(hw, reg, device, &value);
    if (status != DULME_OK)
        return status;
    return dulme_write_phy_reg(hw, reg, device, (u16)((value & ~clear) | set));
}

// The side-band register of the port (offset + 0x4000 on LAN port 1 for
// target 0) with bits set and cleared.
inline STATUS_CODE SideBand(ADAPTER_HANDLE handle, dulme_hw *hw, u32 reg, u32 target, u32 set, u32 clear)
{
    if (target == 0 && hw->bus.lan_id)
        reg += 0x4000;
    u32 value = 0;
    STATUS_CODE status = ZelReadSideBandOxbrRegister32(handle, reg, target, &value);
    if (status != ZEL_SUCCESS)
        return status;
    return ZelWriteSideBandOxbrRegister32(handle, reg, target, (value & ~clear) | set);
}


// A side-band register written with one value (no read first unless asked).
inline STATUS_CODE SideBandWrite(ADAPTER_HANDLE handle, dulme_hw *hw, u32 reg, u32 value, bool read_first)
{
    reg += hw->bus.lan_id ? 0x4000 : 0;
    if (read_first) {
        u32 old = 0;
        const STATUS_CODE status = ZelReadSideBandOxbrRegister32(handle, reg, 0, &old);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZelWriteSideBandOxbrRegister32(handle, reg, 0, value);
}


inline void ResetPipeline(dulme_hw *hw)
{
    (void)dulme_reset_pipeline_ZV59(hw);
}

// An analog register's bits set and cleared through the access layer's path.
// A read-modify-write of an analog register; a read that fails writes
// nothing and answers its status.
inline STATUS_CODE AnalogBits(ADAPTER_HANDLE handle, u32 reg, u8 set, u8 clear)
{
    u8 value = 0;
    const STATUS_CODE status = _ZelDulmeReadAnalogReg8(handle, reg, &value);
    if (status != ZEL_SUCCESS)
        return status;
    return _ZelDulmeWriteAnalogReg8(handle, reg, (u8)((value & ~clear) | set));
}

inline DULME_PRIVATE *Block(ADAPTER_STRUCTURE *adapter)
{
    return PrivateOf(adapter);
}


// Page 6 register 18 bit 3 of a clause-22 copper PHY: read (into *set),
// set or cleared, the page register restored; the status of the restore.
enum class C22Op { Read, Set, Clear };
inline s32 C22ExternalBit(dulme_hw *hw, C22Op op, bool *set = nullptr)
{
    u16 page = 0, value = 0;
    (void)dulme_read_phy_reg(hw, kC22Page, 0, &page);
    (void)dulme_write_phy_reg(hw, kC22Page, 0, 6);
    (void)dulme_read_phy_reg(hw, kC22LoopbackReg, 0, &value);
    if (op == C22Op::Read && set)
        *set = (value & 0x8) != 0;
    else if (op != C22Op::Read)
        (void)dulme_write_phy_reg(hw, kC22LoopbackReg, 0, op == C22Op::Set ? value | 0x8 : value & ~0x8);
    return dulme_write_phy_reg(hw, kC22Page, 0, page);
}


} // namespace zel::dulme::loopback

#endif
