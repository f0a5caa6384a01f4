// The ZV14 board whose shared code is set up without its PHY (the second
// revision's copper board): opened for transmit and receive, it reads the PHY's
// identity itself, takes the PHY acquire and release away, and with the
// Quillon M88 PHY that board carries uses the M88 polarity check, which
// then reads the polarity the simulated cable has. The board named for this
// before was a fibre board to the shared code, and the identity compared one
// the ZV14 PHY set-up refuses, so the check was never chosen; the open
// without transmit and receive, and another ZV14 board, choose nothing.
#include <gtest/gtest.h>

#include "../topology_test_support.h"
#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_phy_copper.h"
#include "zel/adapters/module0/shared/tavo_phy_ids.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

std::string Zv14Host(const char *device, u32 phy_id)
{
    char text[768];
    std::snprintf(text, sizeof text,
                  "function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n"
                  "  capability pcie root-port speed 2 width 4 slot 1\n"
                  "function 01:00.0\n  ids 0x1e5a %s 0x1e5a 0x0001\n  class 0x020000\n  bar 0 mem32 128K\n"
                  "  bar 2 io 32\n  capability pm\n  model gigabit\n  setting nvm spi16\n  setting phy-id 0x%08x\n"
                  "  setting config-done on\n  setting mac-address 02:5a:1e:00:14:01\n",
                  device, phy_id);
    return text;
}

class Zv14OpenTest : public TopologyHostTest {
protected:
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    STATUS_CODE Open(INIT_FLAGS flags)
    {
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        return ZelInitializeAdapter(location, nullptr, &handle_, flags);
    }
    tavo_hw *Hw() { return zel::module0::HwOf(_ZelHandleToStructurePtr(handle_)); }
    zkt::sim::GigabitModel &Model() { return *static_cast<zkt::sim::GigabitModel *>(sim_->Function("01:00.0")->model()); }
    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(Zv14OpenTest, TheBoardsM88PhyGetsTheM88PolarityCheck)
{
    StartHostFromText(Zv14Host("0x1210", TAVO_PHY_ID_M88_CD0));
    ASSERT_EQ(Open(0xA0000000u), ZEL_SUCCESS);
    tavo_hw *hw = Hw();
    EXPECT_EQ(hw->phy.id, (u32)TAVO_PHY_ID_M88_CD0) << "the identity read by the open itself";
    EXPECT_EQ(hw->phy.ops.check_polarity, tavo_check_polarity_m88);
    EXPECT_EQ(hw->phy.ops.acquire, nullptr);
    EXPECT_EQ(hw->phy.ops.release, nullptr);
    // The check reads the M88 specific status: the cable's polarity.
    for (bool reversed : {true, false}) {
        Model().phy().SetCable(50, reversed);
        hw->phy.polarity_reversed = !reversed;
        ASSERT_EQ(tavo_check_polarity(hw), TAVO_OK);
        EXPECT_EQ(hw->phy.polarity_reversed != 0, reversed);
    }
}

TEST_F(Zv14OpenTest, NoPolarityCheckIsChosenOutsideThatBranch)
{
    const struct {
        const char *device;
        u32 phy_id;
        INIT_FLAGS flags;
    } kCases[] = {
        {"0x1210", TAVO_PHY_ID_M88_CD0, 0x20000000u}, // not opened for transmit and receive
        {"0x1201", TAVO_PHY_ID_M88_CD0, 0xA0000000u}, // the fibre server board: no PHY
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.phy_id) + " " + std::to_string(c.flags));
        StartHostFromText(Zv14Host(c.device, c.phy_id));
        EXPECT_EQ(Open(c.flags), ZEL_SUCCESS);
        if (handle_) {
            EXPECT_NE(Hw()->phy.ops.check_polarity, tavo_check_polarity_m88);
        }
        if (handle_) {
            EXPECT_NE(Hw()->phy.ops.acquire, nullptr) << "the PHY acquire stays";
        }
        if (handle_)
            ZelReleaseAdapter(handle_);
        handle_ = nullptr;
        StopHost();
    }
}

} // namespace
} // namespace zkt::test
