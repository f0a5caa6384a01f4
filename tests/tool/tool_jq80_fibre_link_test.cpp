// The link test on the built-in host's JQ80 fibre port (card 4): the access
// layer reads a SerDes port's link from the PCS link status register 0x420C,
// so a pulled cable must take that register's link bit down with the MAC's
// STATUS; the test passes on the linked port, having seen the link, and fails
// with the link test's code while the cable is out.
#include "faulted_host_run.h"

namespace zkt::test {
namespace {

TEST(ToolJq80FibreLink, PassesLinkedAndFailsWithTheCablePulled)
{
    const FaultedHostRun linked = RunToolWithSettings("02:00.0", {}, "/CARD=4 /LINK");
    EXPECT_EQ(linked.status, 0) << linked.screen;
    EXPECT_NE(linked.screen.find("Link Test...PASSED"), std::string::npos) << linked.screen;
    EXPECT_NE(linked.debug.find("_DorvCheckForValidLinkState - link: TRUE"), std::string::npos);

    const FaultedHostRun pulled = RunToolWithSettings("02:00.0", {"fault-link 0:0:3600000"}, "/CARD=4 /LINK");
    EXPECT_EQ(pulled.status, 9) << pulled.screen;
    EXPECT_NE(pulled.screen.find("Link Test...FAILED"), std::string::npos) << pulled.screen;
    EXPECT_EQ(pulled.debug.find("link: TRUE"), std::string::npos) << "no link is seen while the cable is out";
}

} // namespace
} // namespace zkt::test
