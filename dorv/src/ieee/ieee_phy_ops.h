// Small PHY and MAC register steps of the IEEE test-mode routines: reads,
// writes, bit changes, the Lodric indirect port and the Skarn debug port.
#ifndef DORV_IEEE_PHY_OPS_H
#define DORV_IEEE_PHY_OPS_H

#include "dorv_ieee.h"
#include "ieee_roles.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_status.h"
#include "zel_txrx_calls.h"

namespace dorv::ieee {

// A kept value in the record-fill table.
inline constexpr u32 kKeep = 0xFFFFFFFFu;

class PhyOps {
public:
    explicit PhyOps(_ADAPTER_NODE *node) : handle_(node->AdapterHandle) {}
    ADAPTER_HANDLE handle() const { return handle_; }
    u16 Read(u32 reg) const
    {
        u16 value = 0;
        ZelReadPhyRegister16(handle_, reg, &value);
        return value;
    }
    STATUS_CODE Write(u32 reg, u16 value) const { return ZelWritePhyRegister16(handle_, reg, value); }
    STATUS_CODE WriteEx(u32 reg, u16 value) const { return ZelWritePhyRegister16Ex(handle_, 0, reg, value); }
    // Read, clear and set bits, write back.
    STATUS_CODE Modify(u32 reg, u16 clear, u16 set) const
    {
        return Write(reg, (u16)((Read(reg) & ~clear) | set));
    }
    // Sets or clears bits by a 1/2 choice of the settings record; other
    // values leave them.
    static u16 Choose(u16 value, u32 choice, u16 bits)
    {
        if (choice == 1)
            return value | bits;
        if (choice == 2)
            return value & (u16)~bits;
        return value;
    }
    STATUS_CODE ModifyMac(u32 offset, u32 clear, u32 set) const
    {
        u32 value = 0;
        ZelReadMacRegister32(handle_, offset, &value);
        return ZelWriteMacRegister32(handle_, offset, (value & ~clear) | set);
    }
    u32 PhyId() const
    {
        u32 id = 0;
        ZelGetPhyId(handle_, &id);
        return id;
    }
    u16 Vendor() const { return (u16)(PhyId() >> 16); }
    static void WaitMs(u32 ms) { ZelDelayMilliseconds(ms); }

private:
    ADAPTER_HANDLE handle_;
};

} // namespace dorv::ieee

#endif
