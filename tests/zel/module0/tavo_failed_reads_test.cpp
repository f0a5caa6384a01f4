// The shared gigabit code over registers it cannot read (the EEPROM
// control, the extended device control, the host interface): the bits it
// sets or clears go over the value read, so a read that fails writes nothing
// and, where the routine has a status, answers the failure.
#include <functional>

#include "kzq6x_test_support.h"
#include "zel/adapters/module0/shared/tavo_api.h"

namespace zkt::test {
namespace {

using TavoFailedReads = GbeAdapterTest;

constexpr s32 kNoStatus = 1; // the routine answers nothing

// The EEPROM control register holds the pin states and the part's size bits
// besides the request, and the extended device control holds the link mode
// besides the reload bit. Written as the routine's bits over 0, the port
// would lose its EEPROM pins or its link mode; the request and its
// withdrawal, the pins of an access and the reload leave such a register as
// it is, and the acquire and the readying answer the failure.
TEST_F(TavoFailedReads, NvmAccessLeavesARegisterItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const auto as_microwire = [](tavo_hw *hw, const std::function<s32(tavo_hw *)> &call) {
        const tavo_nvm_type saved = hw->nvm.type;
        hw->nvm.type = tavo_nvm_eeprom_microwire;
        const s32 status = call(hw);
        hw->nvm.type = saved;
        return status;
    };
    struct Case {
        const char *what;
        u32 reg;
        u32 before;
        s32 expected;
        std::function<s32(tavo_hw *)> call;
    };
    const Case cases[] = {
        {"acquire", TAVO_EECD, 0x00000302u, TAVO_E_NVM, tavo_acquire_nvm_generic},
        {"release", TAVO_EECD, 0x00000342u, kNoStatus,
         [](tavo_hw *hw) {
             tavo_release_nvm_generic(hw);
             return kNoStatus;
         }},
        {"stop, Microwire", TAVO_EECD, 0x00000306u, kNoStatus,
         [&](tavo_hw *hw) {
             return as_microwire(hw, [](tavo_hw *h) {
                 tavo_stop_nvm(h);
                 return kNoStatus;
             });
         }},
        {"ready, Microwire", TAVO_EECD, 0x00000305u, TAVO_E_NVM,
         [&](tavo_hw *hw) { return as_microwire(hw, tavo_ready_nvm_eeprom); }},
        {"reload", TAVO_CTRL_EXT, 0x10000088u, kNoStatus,
         [](tavo_hw *hw) {
             tavo_reload_nvm_generic(hw);
             return kNoStatus;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs().Poke(c.reg, c.before);
        const u32 before = regs().Peek(c.reg);
        model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read,
                                                zkt::sim::Faults::kEvery);
        EXPECT_EQ(c.call(&hw()), c.expected);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg), before);
    }
}

// The host interface: a command is started by the command bit set over the
// interface control as read, and a write starting inside a dword keeps the
// bytes before it. Neither is written over a value that could not be read
// (the interface switched off, the bytes zeroed); the write answers the
// failure instead.
TEST_F(TavoFailedReads, HostInterfaceLeavesWhatItCannotRead)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    hw().mac.mng_subsystem_valid = true;
    u8 payload[5] = {0xC0, 0xA8, 0x01, 0x2A, 0x99};
    struct Case {
        const char *what;
        u32 reg;
        u32 before;
        u32 skip; // reads of the register that go through first
        std::function<s32(tavo_hw *)> call;
    };
    const Case cases[] = {
        {"DHCP information, the command bit", TAVO_HICR, TAVO_HICR_EN, 2,
         [&](tavo_hw *hw) { return tavo_mng_write_dhcp_info_generic(hw, payload, sizeof(payload)); }},
        {"unaligned write, the bytes before it", TAVO_HOST_IF + 8, 0xDDCCBBAAu, 0,
         [&](tavo_hw *hw) {
             u8 sum = 0;
             return tavo_mng_host_if_write_generic(hw, payload, 2, 9, &sum);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        regs().Poke(c.reg, c.before);
        const u32 before = regs().Peek(c.reg);
        model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read, 1, c.skip);
        EXPECT_EQ(c.call(&hw()), TAVO_E_HOST_COMMAND);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg), before);
    }
}

} // namespace
} // namespace zkt::test
