// The family PHY's Ondel link components on a simulated 40-gigabit function
// reach the firmware through the adapter's access-layer handle: the PHY
// configuration with its restart, link management, and the link status the
// firmware answers (or its error return value); each descriptor is read
// back from the firmware's queue log.
#include <string>

#include "brenmoor_family_support.h"
#include "json_writer.h"
#include "link_ctrl_ondel.h"
#include "link_status_ondel.h"

namespace {

using zkt::sim::DescGet16;
using zkt::sim::DescGet32;

class BrenmoorOndelCommandsTest : public zkt::test::BrenmoorFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        Phy *phy = adapter_->selectPhy("ONDEL_BNQ");
        ASSERT_NE(phy, nullptr);
        control_ = dynamic_cast<LinkCtrlOndel *>(phy->getLinkCtrlObj());
        status_ = dynamic_cast<LinkStatusOndel *>(phy->getLinkStatusObj());
        ASSERT_NE(control_, nullptr);
        ASSERT_NE(status_, nullptr);
        ClearSent();
    }
    zkt::sim::BrenmoorPortState &port() { return model().firmware().port.state; }
    std::string TakeLinkStatus()
    {
        JSONWriter *link = adapter_->selectJsonObj("LINK-STATUS");
        const std::string text = link->GetJsonString();
        link->clear();
        return text;
    }

    LinkCtrlOndel *control_ = nullptr;
    LinkStatusOndel *status_ = nullptr;
};

TEST_F(BrenmoorOndelCommandsTest, PhyConfigurationThenRestart)
{
    // 10GBASE-T at 10G: the PHY-type bit 19, speed bit 3 and the pause
    // abilities; the firmware takes them and the restart follows.
    const u32 restarts = model().windows().serdes().restarts;
    EXPECT_EQ(control_->AQSetPhyConfig("10GBASE-T", "10G", "NONE"), 0u);
    EXPECT_EQ(SentOpcodes(), (std::vector<u16>{0x0601, 0x0605}));
    const auto &config = sent()[0].written;
    EXPECT_EQ(DescGet32(config, 16), 0x80000u);
    EXPECT_EQ(config[20], 0x08);
    EXPECT_EQ(config[21], 0x28);
    EXPECT_EQ(sent()[1].written[16], 0x06);
    EXPECT_EQ(port().phy_types & 0xFFFFFFFFu, 0x80000u);
    EXPECT_EQ(port().speeds, 0x08);
    EXPECT_EQ(model().windows().serdes().restarts, restarts + 1) << "the block renegotiates";

    // A refused configuration is not followed by the restart; a name
    // outside the table sends nothing.
    ClearSent();
    model().firmware().SetReturnCode(0x0601, 14);
    EXPECT_NE(control_->AQSetPhyConfig("2.5GBASE-T", "2.5G", "NONE"), 0u);
    EXPECT_EQ(SentOpcodes(), (std::vector<u16>{0x0601}));
    EXPECT_EQ(sent()[0].written[29], 0x40);
    ClearSent();
    EXPECT_EQ(control_->AQSetPhyConfig("40GBASE-KR4", "40G", "NONE"), 1u);
    EXPECT_TRUE(sent().empty());
}

TEST_F(BrenmoorOndelCommandsTest, LinkManagementBytes)
{
    struct Case {
        u8 enable, all;
        u8 sent;
    };
    for (const Case &c : {Case{0, 0, 0x10}, Case{0, 1, 0x30}, Case{1, 0, 0x00}}) {
        ClearSent();
        EXPECT_EQ(control_->AQEnableLinkManagement(c.enable, c.all), 0u);
        ASSERT_EQ(SentOpcodes(), (std::vector<u16>{0x0622}));
        EXPECT_EQ(DescGet32(sent()[0].written, 16), c.sent);
        EXPECT_EQ(port().phy_debug, c.sent) << "the firmware's PHY debug byte";
    }
}

TEST_F(BrenmoorOndelCommandsTest, LinkStatusFromTheFirmware)
{
    TakeLinkStatus();
    port().phy_type = 25;
    port().link_speed = 0x18; // 10G and 40G: the first in order
    port().link_info = 0x41;
    EXPECT_EQ(status_->AQLinkStatus(), 0u);
    EXPECT_EQ(SentOpcodes(), (std::vector<u16>{0x0607}));
    EXPECT_EQ(TakeLinkStatus(), "{\r\n    \"ERROR\":\"NONE\",\r\n    \"MAC-LINK-UP\":true,\r\n    \"LINK-UP\":true,\r\n"
                                "    \"LOCAL-FAULT\":false,\r\n    \"REMOTE-FAULT\":false,\r\n"
                                "    \"CURRENT-LINK-SPEED\":\"10G\",\r\n    \"CURRENT-LINK-MODE\":\"40GBASE-SR4\"\r\n}");

    // An error return value is reported by its name, beside the answer.
    model().firmware().SetReturnCode(0x0607, 14);
    EXPECT_EQ(status_->AQLinkStatus(), 0xC86A0A02u);
    const std::string busy = TakeLinkStatus();
    EXPECT_NE(busy.find("\"ERROR\":\"INVALID-ARGUMENT\""), std::string::npos) << busy;
}

} // namespace
