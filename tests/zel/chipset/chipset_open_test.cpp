// The chipset LAN function of the default simulated machine (0001:00:19.0)
// opened through the gigabit module itself: the family's set-up, reset and
// init, the link coming up through the family's link check, and a receive
// address reaching the PHY's copy.
#include "../linux/os_linux_support.h"
#include "chipset_test_support.h"
#include "../debug_capture_support.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel_link_calls.h"

namespace zkt::test {
namespace {

class DefaultMachineChipsetTest : public SimulatedOsTest {
protected:
    static constexpr INIT_FLAGS kOpenFlags = KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM | KZQ6X_FLAG_PHY_RESET;

    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        SimulatedOsTest::TearDown();
    }
    zkt::sim::GbeChipsetModel &model()
    {
        return *static_cast<zkt::sim::GbeChipsetModel *>(sim().Function("0001:00:19.0")->model());
    }
    tavo_hw &hw() { return *zel::module0::HwOf(_ZelHandleToStructurePtr(handle_)); }

    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(DefaultMachineChipsetTest, OpensResetsAndLinksUp)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelInitializeAdapter(Location(0, 0x19, 0, 1), nullptr, &handle_, kOpenFlags), ZEL_SUCCESS);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->MacType & 0xFFFF, 57u);
    EXPECT_EQ(hw().mac.type, tavo_wkh_twq);
    EXPECT_EQ(hw().phy.type, tavo_phy_zv17_c);
    EXPECT_EQ(hw().mac.ops.check_for_link, tavo_check_for_copper_link_ykh8lan);

    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    sim().clock.Advance(5000 * kMillisecond);
    LINK_STATE state = {};
    state.Size = sizeof(state);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x20u) << "1000 full";
    hw().mac.get_link_status = true;
    EXPECT_EQ(tavo_check_for_link(&hw()), TAVO_OK);
    EXPECT_FALSE(hw().mac.get_link_status);
    EXPECT_NE(model().registers().Peek(TAVO_YKH_LTR_VALUES) & 0x80008000u, 0u) << "latency reported with link";

    // The station address reaches the PHY's wake-up copy.
    u8 address[6] = {0x02, 0x5A, 0x1E, 0x00, 0x19, 0x42};
    ASSERT_EQ(tavo_rar_set(&hw(), address, 0), TAVO_OK);
    tavo_copy_rx_addrs_to_phy_ykh8lan(&hw());
    EXPECT_EQ(model().chipset_phy().Wakeup(16), 0x5A02);
    EXPECT_EQ(model().chipset_phy().Wakeup(17), 0x001E);
    EXPECT_EQ(model().chipset_phy().Wakeup(18), 0x4219);
    EXPECT_EQ(model().chipset_phy().Wakeup(19), 0x8000);
    EXPECT_EQ(model().registers().Peek(TAVO_EXTCNF_CTRL) & TAVO_EXTCNF_CTRL_SWFLAG, 0u);
}

TEST_F(DefaultMachineChipsetTest, WakeUpWindowAccessesAreLoggedWithThePhyReads)
{
    // The wake-up page's accesses, writes as well as reads and failures,
    // are one trace: a user following the window's traffic with the PHY
    // read class sees each of them.
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    ASSERT_EQ(ZelInitializeAdapter(Location(0, 0x19, 0, 1), nullptr, &handle_, kOpenFlags), ZEL_SUCCESS);
    hw().phy.type = tavo_phy_yqd; // the PHY kind whose page 800 is the wake-up window
    std::string lines = CaptureDebug(ZEL_DEBUG_PHY_READS, [&] {
        EXPECT_EQ(_ZelKzq6xWritePhyRegister16Ex(handle_, 800, 16, 0x1234), ZEL_SUCCESS);
    });
    EXPECT_NE(lines.find("Write PHY Register Page 800, offset 0x00000010 = 0x1234\n"), std::string::npos) << lines;
    EXPECT_EQ(model().chipset_phy().Wakeup(16), 0x1234);
    u16 value = 0;
    lines = CaptureDebug(ZEL_DEBUG_PHY_READS, [&] {
        EXPECT_EQ(_ZeIKzq6xReadPhyRegister16Ex(handle_, 800, 16, &value), ZEL_SUCCESS);
    });
    EXPECT_EQ(value, 0x1234);
    EXPECT_NE(lines.find("Read PHY Register Page 800, offset 0x00000010 = 0x1234\n"), std::string::npos) << lines;
}

} // namespace
} // namespace zkt::test
