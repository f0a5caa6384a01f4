// External PHYs of the 40-gigabit port over TCP: RMII on the second port,
// given a QSM PHY, reaches the PHY through the access layer (the family's
// own routing off) — over the firmware's PHY-register command from API 1.9,
// over the MAC's MDIO registers before; and a port with an OSML PHY, added
// and driven by the structured commands.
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

// ADD of the second port with an OSML PHY behind its MDIO master: the
// family identifies the PHY and builds it; the structured LINK, SYSTEM and
// RX commands reach the PHY's registers (read back with RMII) over TCP.
TEST_F(BrenmoorFamilyEndToEnd, OsmlPhyAddedAndDrivenOverTcp)
{
    ASSERT_NO_FATAL_FAILURE(Launch("  setting ext-phy osml\n  setting mdio-interface 1\n"));
    const std::string added = Command("ADD 2");
    EXPECT_NE(added.find("PhyID: 0x002B0B44\r\n"), std::string::npos) << added;
    EXPECT_NE(added.find("Added To Active List"), std::string::npos) << added;
    // The PCS set-up of 10G-SFI puts mode 3 into the lane's mode register.
    EXPECT_EQ(Command("SNIVA LINK SET-PCS-CONFIG 10G NA NA BASE-R 10G-SFI PHY:OSML"), "OK\r\n");
    const std::string mode = Command("RMII 0xF000 D:3");
    ASSERT_EQ(mode.size(), 14u) << mode; // eight digits, the line end and "OK"
    EXPECT_EQ(std::stoul(mode.substr(0, 8), nullptr, 16) & 7, 3u) << mode;
    EXPECT_EQ(Command("SNIVA LINK SET-PMD 10G PHY:OSML"), "OK\r\n");
    const std::string status = Command("SNIVA LINK GET-STATUS PHY:OSML");
    EXPECT_NE(status.find("\"CURRENT-LINK-MODE\":\"10G-SFI\""), std::string::npos) << status;
    EXPECT_NE(status.find("\"FEC-MODE\":\"OFF\""), std::string::npos) << status;
    // A local fault the PHY latched shows in the interrupt monitor.
    EXPECT_EQ(Command("SNIVA SYSTEM GET-INTERRUPTS").find("\"LOCAL-FAULT-RECEIVED-INTERRUPT\":true"),
              std::string::npos);
    ASSERT_EQ(Command("WMII 0xA001 0x400 D:3").find("rror"), std::string::npos);
    EXPECT_NE(Command("SNIVA SYSTEM GET-INTERRUPTS").find("\"LOCAL-FAULT-RECEIVED-INTERRUPT\":true"),
              std::string::npos);
    // Receive polarity goes to the PHY and reads back.
    for (const char *flag : {"TRUE", "FALSE"}) {
        EXPECT_EQ(Command(std::string("SNIVA RX INVERT-POLARITY 0 ") + flag + " PHY:OSML"), "OK\r\n") << flag;
        EXPECT_NE(Command("SNIVA RX GET-STATUS 0 PHY:OSML")
                      .find(std::string("\"INVERT-POLARITY\":") + (flag[0] == 'T' ? "true" : "false")),
                  std::string::npos)
            << flag;
    }
}

} // namespace
