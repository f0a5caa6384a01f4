// The gigabit open of a ZV20 on each register path: the mapped window, the
// PCI configuration window (the memory BAR unusable) and the OS network
// driver, with and without transmit and receive. Without a mapped window the shared code's own set-up
// refuses the record, so the open installs its tables itself; every path then
// reads the EEPROM, the PHY and the link as the mapped one does. A set-up
// that fails fails the open, and the access layer keeps no entry for it.
#include <gtest/gtest.h>

#include "../topology_test_support.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/shared/tavo_zv15.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kZv20PhyId = 0x0E5A0DA0u;

class OpenPathsTest : public TopologyHostTest {
protected:
    void SetUp() override
    {
        StartHost("tests/zel/module0/open_paths.topology");
        // The driver reaches the port's registers below its NVM.
        sim_->netdrivers.Nvm(sim_->Function("01:00.0")->address()).nvm_base = 0x20000;
    }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    zkt::sim::GbeZv15Model &model() { return *static_cast<zkt::sim::GbeZv15Model *>(sim_->Function("01:00.0")->model()); }
    STATUS_CODE Open(INIT_FLAGS flags)
    {
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        return ZelInitializeAdapter(location, nullptr, &handle_, flags);
    }
    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(OpenPathsTest, EveryRegisterPathReadsTheEepromPhyAndLink)
{
    struct Case {
        const char *name;
        INIT_FLAGS flags;
        bool memory_window;
        INIT_FLAGS path; // register-path bits after the open
    };
    const Case cases[] = {
        {"mapped", 0x20000000u, true, 0},
        {"mapped, transmit and receive", 0xA0000000u, true, 0},
        {"configuration window", 0x20000002u, false, 0x2},
        {"configuration window, transmit and receive", 0xA0000002u, false, 0x2},
        {"network driver", 0x20002000u, true, 0x2000},
    };
    const u16 word0 = model().eeprom().Word(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model().SetMemoryWindow(c.memory_window);
        ASSERT_EQ(Open(c.flags), ZEL_SUCCESS);
        EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->RegisterBase != nullptr, c.memory_window);
        EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->InitFlags & 0x2006u, c.path);
        u16 word = 0;
        EXPECT_EQ(ZelReadEeprom16(handle_, 0, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, word0);
        u32 id = 0;
        EXPECT_EQ(ZelGetPhyId(handle_, &id), ZEL_SUCCESS);
        EXPECT_EQ(id, kZv20PhyId);
        sim_->clock.Advance(3000000000ull);
        LINK_STATE state = {};
        state.Size = sizeof(state);
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        EXPECT_EQ(state.LinkEstablished, 1);
        EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        handle_ = nullptr;
    }
}

// A PHY of the M88 class that this family is not fitted with: the family
// binds nothing for it, and an open for transmit and receive, whose set-up
// needs the PHY, fails and leaves no entry taken: an open that answered 0
// here would hand out an adapter whose shared code cannot reach its PHY.
// Without transmit and receive the port still opens.
TEST_F(OpenPathsTest, ASetUpThatFailsFailsTheOpen)
{
    model().phy().SetId(0x0E5A0C30u);
    model().SetMemoryWindow(false);
    EXPECT_EQ(Open(0xA0000002u), ZEL_ADAPTER_INIT_FAILED);
    EXPECT_EQ(handle_, nullptr);
    for (ADAPTER_HANDLE open : Global_ZelAdapters)
        EXPECT_EQ(open, nullptr);
    ASSERT_EQ(Open(0x20000002u), ZEL_SUCCESS);
    tavo_hw *hw = zel::module0::HwOf(_ZelHandleToStructurePtr(handle_));
    EXPECT_EQ(hw->phy.id, 0x0E5A0C30u);
    EXPECT_EQ(tavo_bind_phy_zv15(hw), TAVO_E_PHY);
    hw->phy.id = 0x01410CC0u; // one the family lists
    EXPECT_EQ(tavo_bind_phy_zv15(hw), TAVO_OK);
    EXPECT_EQ(hw->phy.type, tavo_phy_m88);
}

} // namespace
} // namespace zkt::test
