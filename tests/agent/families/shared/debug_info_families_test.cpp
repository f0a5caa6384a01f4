// DI over TCP on the simulated devices of every family whose adapter holds
// PHY objects and that a simulated device reaches: after the class name
// comes the current PHY's link-status record, which no link-status component
// fills, so it is the empty object on a PHY that has the component, whatever
// the link, and absent on one that has none (the MeroPhy and YSKA PHYs). The
// current PHY decides it: on the Quenwick copper board the external YSKA PHY
// is current and no record follows, though the internal PHY has one.
#include <string>
#include <vector>

#include "../brenmoor_tcp_support.h"
#include "../drummet_family_support.h"
#include "../family_tcp_support.h"
#include "../kestrolm_family_support.h"
#include "../marlowen_family_support.h"
#include "../palmgate_family_support.h"
#include "../tirhaven_family_support.h"
#include "kestrolm_config.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/halvik/copper_board_topology.h"

namespace zkt::test {
namespace {

using DebugInfoOfTheFamilies = FamilyTcpTest;

TEST_F(DebugInfoOfTheFamilies, LinkStatusRecordFollowsTheCurrentPhy)
{
    const std::string emptyRecord = "{\r\n}\r\n";
    struct Case {
        const char *device;
        std::string topology;
        int slot;
        const char *className;
        bool record;
        bool linkDown = false; // the case's point: STATUS reports the link down
    };
    const Case cases[] = {
        {"KestrolmDE, Ravesk PHY", KestrolmTopology(0x2A60), 1, "Adapter_KestrolmDE", true},
        {"KestrolmDE, MeroPhy PHY", KestrolmTopology(kestrolm_config::kMeroPhyDeviceId), 1, "Adapter_KestrolmDE",
         false},
        {"Drummet", DrummetTopology(), 1, "Adapter_Drummet", true},
        {"Marlowen", MarlowenTopology(), 1, "Adapter_Marlowen", true},
        {"Tirhaven", TirhavenTopology(), 1, "Adapter_Tirhaven", true},
        {"PalmgateNS without external PHY", PalmgateBoard(0, {"mac-port 2", "muxed yes"}), 1, "Adapter_PalmgateNS",
         true},
        {"PalmgateNS with a QLLN PHY", PalmgateBoard(0, {"port-module 0:18:0x1B", "phy-node 0x22:0x31"}), 1,
         "Adapter_PalmgateNS", true},
        {"Quenwick copper board", sim::CopperBoardTopology(true), 2, "Adapter_Quenwick", false},
        {"Quenwick board without the copper PHY", sim::CopperBoardTopology(false), 2, "Adapter_Quenwick", true},
        {"Brenmoor with its link down", sim::BrenmoorDefaultTopology() + "  setting link-up no\n", 2,
         "Adapter_Brenmoor", true, true},
        {"Brenmoor with an OSML PHY",
         sim::BrenmoorDefaultTopology() + "  setting ext-phy osml\n  setting mdio-interface 1\n", 2,
         "Adapter_Brenmoor", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_NO_FATAL_FAILURE(StartOn(c.topology));
        const std::string slot = std::to_string(c.slot);
        const std::string added = Command("ADD " + slot);
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
        if (c.linkDown) {
            EXPECT_EQ(Command("STATUS:" + slot).rfind("LINK:DOWN\r\n", 0), 0u);
        }
        const std::string debug = Command("DI:" + slot);
        const std::string tail = std::string("\r\nClass Name: ") + c.className + "\r\n" +
                                 (c.record ? emptyRecord : "") + "OK\r\n";
        ASSERT_GE(debug.size(), tail.size()) << debug;
        EXPECT_EQ(debug.substr(debug.size() - tail.size()), tail) << debug;
        EXPECT_EQ(debug.rfind("Ethernet Address: ", 0), 0u) << debug;
        Quit();
    }
}

} // namespace
} // namespace zkt::test
