// The JQ63's PHY through the access layer on the thin-copper machine: its
// clause-45 registers (the page carrying the MMD device) reach the PHY on
// either open, with or without transmit and receive, since both opens bind
// the same register road.
#include <gtest/gtest.h>

#include "../topology_test_support.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel_adapter.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

class Jq63PhyTest : public TopologyHostTest {
protected:
    void SetUp() override { StartHost("sim/machines/thin-copper.topology"); }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    zkt::sim::GbeZv15Model &model() { return *static_cast<zkt::sim::GbeZv15Model *>(sim_->Function("03:00.0")->model()); }
    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(Jq63PhyTest, ClauseFortyFiveRegistersOnEitherOpen)
{
    struct Case {
        const char *name;
        INIT_FLAGS flags;
    };
    const Case cases[] = {{"without transmit and receive", 0x20000000u}, {"with them", 0xA0000000u}};
    u16 advertised = 0x00A0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DEVICE_LOCATION location = {};
        location.Bus = 3;
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, c.flags), ZEL_SUCCESS);
        EXPECT_EQ(zel::module0::HwOf(_ZelHandleToStructurePtr(handle_))->phy.ops.read_reg, tavo_read_phy_reg_qzt);
        model().phy().PokeMmd(7, 0x20, advertised);
        u16 value = 0;
        ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 7, 0x20, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, advertised) << "device 7 register 0x20, not a clause-22 register";
        ASSERT_EQ(ZelWritePhyRegister16Ex(handle_, 7, 0x20, 0x0080), ZEL_SUCCESS);
        EXPECT_EQ(model().phy().PeekMmd(7, 0x20), 0x0080);
        ASSERT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        handle_ = nullptr;
        advertised = 0x0020;
    }
}

} // namespace
} // namespace zkt::test
