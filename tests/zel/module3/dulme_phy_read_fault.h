// A PHY register whose reads fail for the 10-gigabit module tests: while it
// lives, the port's PHY read operation answers the OS layer's failure for that
// one device and register (as when the MDIO data register could not be read)
// and reads every other register as before.
#ifndef ZKT_TESTS_ZEL_MODULE3_DULME_PHY_READ_FAULT_H
#define ZKT_TESTS_ZEL_MODULE3_DULME_PHY_READ_FAULT_H

#include "zel/adapters/module3/shared/dulme_api.h"
#include "zel_status.h"

namespace zkt::test {

class FailedPhyRead {
public:
    FailedPhyRead(dulme_hw &hw, u32 device, u32 reg) : hw_(hw)
    {
        original_ = hw.phy.ops.read_reg;
        device_ = device;
        reg_ = reg;
        hw.phy.ops.read_reg = Read;
    }
    ~FailedPhyRead() { hw_.phy.ops.read_reg = original_; }
    FailedPhyRead(const FailedPhyRead &) = delete;
    FailedPhyRead &operator=(const FailedPhyRead &) = delete;

private:
    static s32 Read(dulme_hw *hw, u32 reg, u32 device, u16 *value)
    {
        if (device == device_ && reg == reg_)
            return (s32)ZEL_OS_IO_FAILURE;
        return original_(hw, reg, device, value);
    }
    dulme_hw &hw_;
    static inline s32 (*original_)(dulme_hw *, u32, u32, u16 *) = nullptr;
    static inline u32 device_ = 0, reg_ = 0;
};

} // namespace zkt::test

#endif
