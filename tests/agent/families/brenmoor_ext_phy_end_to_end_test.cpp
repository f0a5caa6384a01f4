// The 40-gigabit module's PHY register path over TCP: RMII on the second
// port, given a QSM PHY, reaches the PHY through the access layer (the
// family's own routing off) — over the firmware's PHY-register command from
// API 1.9, over the MAC's MDIO registers before.
#include <string>

#include "brenmoor_tcp_support.h"

namespace {

using brenmoor_tcp::BrenmoorFamilyEndToEnd;

class BrenmoorExtPhyEndToEnd : public BrenmoorFamilyEndToEnd {
protected:
    // The second port as a QSM device with its PHY on the capabilities'
    // MDIO interface.
    void LaunchQsm(const std::string &settings)
    {
        ASSERT_NO_FATAL_FAILURE(Launch("  setting ext-phy qsm\n  setting mdio-interface 1\n" + settings,
                                       "0x1e5a 0x4e11 0x1e5a 0x0001\n  interrupt 2"));
    }
};

TEST_F(BrenmoorExtPhyEndToEnd, RmiiReadsTheExternalPhyThroughTheModule)
{
    struct Case {
        const char *settings;
        bool firmware_path;
    };
    for (const Case &c : {Case{"", true}, Case{"  setting api-version 1.8\n  setting firmware-version 5.0\n", false}}) {
        ASSERT_NO_FATAL_FAILURE(LaunchQsm(c.settings));
        ASSERT_NE(Command("ADD 2").find("Added To Active List"), std::string::npos);
        ASSERT_EQ(Command("ADMINQ OFF").find("Error"), std::string::npos);
        NewLog();
        EXPECT_EQ(Command("RMII 2 D:1"), "0000002b\r\nOK\r\n") << c.settings;
        EXPECT_EQ(Command("RMII 3 D:1"), "00000b61\r\nOK\r\n") << c.settings;
        const std::string log = NewLog();
        EXPECT_EQ(log.find("0x0629") != std::string::npos, c.firmware_path) << log;
        Stop();
    }
}

} // namespace
