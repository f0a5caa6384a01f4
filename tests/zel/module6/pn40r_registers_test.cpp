// The family's register access: register window and BAR4 window numbering,
// the limits, the BAR4 check and the register-set address.
#include "pn40r_test_support.h"

namespace zkt::test {
namespace {

class Pn40rRegistersTest : public Pn40rHostTest {
protected:
    std::string Topology() override
    {
        return Pn40rDefaultTopology() +
               Pn40rFunction("000a:00:00.0", PN40R_PF_DEVICE_ID, "  setting bar4 off\n") +
               Pn40rFunction("000b:00:00.0", PN40R_PF_DEVICE_ID, "  setting alt-mode on\n");
    }
};

TEST_F(Pn40rRegistersTest, WindowNumbersAndLimits)
{
    Model(kPf).SetReg(0x000FFFFF, 0xA5A50001);
    Model(kPf).SetReg(0x1234, 0x00C0FFEE);
    Model(kPf).SetBar4(0x40, 0xB4B40002);
    const ADAPTER_HANDLE handle = Open(kPf);
    struct Case {
        u32 reg;
        STATUS_CODE status;
        u32 value;
    } cases[] = {
        {0x1234, ZEL_SUCCESS, 0x00C0FFEE},
        {0x000FFFFF, ZEL_SUCCESS, 0xA5A50001},           // byte offset 0x3FFFFC, the last word
        {0x00100000, PN40R_INVALID_MAC_REGISTER, 0},    // byte offset 0x400000
        {0x80000010, ZEL_SUCCESS, 0xB4B40002},           // BAR4 word 0x10
        {0x80FFFFFF, ZEL_SUCCESS, 0},                    // BAR4 byte offset 0x3FFFFFC
        {0x81000000, PN40R_INVALID_MAC_REGISTER, 0},    // BAR4 byte offset 0x4000000
    };
    for (const Case &c : cases) {
        u32 value = 0xDEAD;
        EXPECT_EQ(ZelReadMacRegister32(handle, c.reg, &value), c.status) << std::hex << c.reg;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(value, c.value) << std::hex << c.reg;
        }
    }
    EXPECT_EQ(_ZelPn40rReadMacRegister32(handle, 0x10, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteMacRegister32(handle, 0x80000020, 0x77), ZEL_SUCCESS);
    EXPECT_EQ(Model(kPf).bar4(0x80), 0x77u);
    EXPECT_EQ(ZelWriteMacRegister32(handle, 0x00100000, 1), PN40R_INVALID_MAC_REGISTER);
}

TEST_F(Pn40rRegistersTest, Bar4NeedsTheFlagAndFollowsTheAlternateMode)
{
    // Without BAR4 the number is refused and the window is never touched.
    const ADAPTER_HANDLE plain = Open("000a:00:00.0");
    EXPECT_EQ(Family("000a:00:00.0").bar4_available, 0);
    Model("000a:00:00.0").SetBar4(0xC, 9);
    u32 value = 0;
    EXPECT_EQ(ZelReadMacRegister32(plain, 0x80000003, &value), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(ZelWriteMacRegister32(plain, 0x80000003, 1), ZEL_FEATURE_NOT_ENABLED);
    EXPECT_EQ(Model("000a:00:00.0").bar4_writes(), 0u);

    // The alternate mode takes the index itself as the byte offset.
    const std::string alt = "000b:00:00.0";
    Model(alt).SetBar4(3, 0x33);
    Model(alt).SetBar4(0xC, 0xCC);
    hw_switch_host &hw = Initialised(alt);
    EXPECT_EQ(hw.alt_mode, 1);
    EXPECT_EQ(Family(alt).bar4_available, 1);
    EXPECT_EQ(ZelReadMacRegister32(Open(alt), 0x80000003, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x33u);
    // A 32-bit register must lie wholly inside the window: at byte offsets
    // 0x3FFFFFD to 0x3FFFFFF it would reach past the window's end.
    for (u32 index : {0x3FFFFFDu, 0x3FFFFFFu}) {
        EXPECT_EQ(ZelReadMacRegister32(Open(alt), 0x80000000u | index, &value), PN40R_INVALID_MAC_REGISTER)
            << std::hex << index;
        EXPECT_EQ(ZelWriteMacRegister32(Open(alt), 0x80000000u | index, 1), PN40R_INVALID_MAC_REGISTER)
            << std::hex << index;
    }
    EXPECT_EQ(ZelReadMacRegister32(Open(alt), 0x83FFFFFC, &value), ZEL_SUCCESS) << "the last whole register";
    EXPECT_EQ(Family(kPf).bar4_available, 1);
    EXPECT_EQ(ZelReadMacRegister32(Open(kPf), 0x80000003, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0u) << "without the alternate mode word 3 is byte offset 12";
}

TEST_F(Pn40rRegistersTest, RegisterSetAddress)
{
    const ADAPTER_HANDLE handle = Open(kPf);
    u64 physical = 1;
    EXPECT_EQ(ZelGetRegisterSetAddress(handle, &physical), _ZelHandleToStructurePtr(handle)->RegisterBase);
    EXPECT_EQ(physical, _ZelHandleToStructurePtr(handle)->RegisterBasePhysical);
    physical = 1;
    EXPECT_EQ(_ZelPn40rGetRegisterSetAddress(nullptr, &physical), nullptr);
    EXPECT_EQ(physical, 0u);
}

} // namespace
} // namespace zkt::test
