// The IEEE set-up of a 100-megabit port end to end: the library routes a
// node of access-layer module 1 to the 100 Mb/s routine, whose register-17
// bits reach the simulated controller's PHY through the module's MDI control
// register.
#include <cstdio>
#include <string>

#include "dorv_ieee.h"
#include "dorv_test_support.h"
#include "sim/core/simulation.h"
#include "sim/kzq7x/kzq7x_model.h"
#include "zel/adapters/module1/kzq7x.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

class IeeeKzq7xTest : public SimulatedHostFixture {
protected:
    _ADAPTER_NODE *OpenPort()
    {
        char head[200];
        std::snprintf(head, sizeof(head), "function 0005:00:00.0\n  ids 0x%04x 0x7A21 0x%04x 0x0001\n  revision 0x08\n",
                      zel::kzq7x::kVendorId, zel::kzq7x::kVendorId);
        StartHost(std::string(head) +
                  "  class 0x020000\n  bar 0 mem32 4K\n  bar 1 io 32\n  bar 2 mem32 128K\n  model kzq7x\n");
        return OpenNode(Location(0, 0, 0, 5));
    }
    static zkt::sim::Kzq7xModel &Model()
    {
        return *static_cast<zkt::sim::Kzq7xModel *>(zkt::sim::Current()->Function("0005:00:00.0")->model());
    }
};

TEST_F(IeeeKzq7xTest, SettingsReachRegister17)
{
    const struct {
        u32 setting;
        STATUS_CODE status;
        u16 set, clear;
    } kCases[] = {
        // Forced 100 Mb/s with 4B/5B and scrambler bypassed: bits 15, 14
        // and 11 set, the 10 Mb/s force bit 1 clear.
        {10, ZEL_SUCCESS, 0xC800, 0x0002},
        // A test mode the 100 Mb/s PHY does not have.
        {15, DORV_TEST_MODE_NOT_SUPPORTED, 0x0000, 0x0000},
    };
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.setting);
        _ADAPTER_NODE *node = OpenPort();
        // A forced 10 Mb/s left from before: bit 1 set.
        ASSERT_EQ(ZelWritePhyRegister16(node->AdapterHandle, 17, 0x0002), ZEL_SUCCESS);
        ASSERT_EQ(Model().phy_register(17) & 0x0002, 0x0002);
        IEEE_ADAPTER_SETTINGS settings = {};
        EXPECT_EQ(IeeeSetupTest(node, c.setting, &settings), c.status);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(settings.ForceLink, 1u);
            EXPECT_EQ(settings.SpeedDuplex, 8u);
            EXPECT_EQ(Model().phy_register(17) & c.set, c.set);
            EXPECT_EQ(Model().phy_register(17) & c.clear, 0);
        }
        TearDown();
    }
}

// The one-call runs answer a mode that could not be set up with its set-up
// status (the port is still stopped): a 100 Mb/s port has no setting 15, and
// a clean stop does not make the refused run a pass.
TEST_F(IeeeKzq7xTest, OneCallRunsAnswerARefusedSetUp)
{
    _ADAPTER_NODE *node = OpenPort();
    _DORV_EVENT stop = 1;
    EXPECT_EQ(DorvPerformIeeeTest(node, 15, &stop, 0, 0, 0), DORV_TEST_MODE_NOT_SUPPORTED);
    stop = 1;
    EXPECT_EQ(DorvPerformIeeeHssTest(node, 15, 0, 0, &stop), DORV_TEST_MODE_NOT_SUPPORTED);
}

} // namespace
} // namespace zkt::test
