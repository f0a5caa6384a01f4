// The external PHY's identity on an adapter whose MDIO and combined-I2C
// reads are answered by the test: temperature, firmware and retimer NVM
// texts, the summary members per external type, and the failures.
#include <gtest/gtest.h>

#include <map>

#include "adapter.h"
#include "json_writer.h"
#include "link_status.h"
#include "phy.h"

namespace {

class FakedPartsAdapter : public CAdapter {
public:
    u16 AQ_API_MDIO_Read(u32 port, u32 device, u32 reg) override
    {
        reads.push_back(reg);
        EXPECT_EQ(port, phyPort);
        EXPECT_EQ(device, 30u);
        return mdio[reg];
    }
    u32 ReadCI2C(u8 address, u16 reg, u16 *value) override
    {
        EXPECT_EQ(address, retimerI2cAddress);
        if (i2cFailure)
            return i2cFailure;
        *value = i2c[reg];
        return 0;
    }
    std::map<u32, u16> mdio;
    std::map<u16, u16> i2c;
    std::vector<u32> reads;
    u32 i2cFailure = 0;
};

TEST(ExternalPhyTest, TextsOfTheCopperPhyAndTheRetimer)
{
    FakedPartsAdapter adapter;
    adapter.externalPhyType = 7;
    adapter.phyPort = 2;
    std::string text;
    for (const auto &[value, expected] : {std::pair<u16, const char *>{0x2D80, "45C"}, {0x00FF, "0C"}}) {
        adapter.mdio[0xC820] = value;
        ASSERT_EQ(adapter.GetPhyTemperature(text), 0u);
        EXPECT_EQ(text, expected);
    }
    adapter.mdio[0x0020] = 0x0305;
    adapter.mdio[0xC885] = 0x0021;
    adapter.mdio[0xC88F] = 0x0007;
    adapter.reads.clear();
    ASSERT_EQ(adapter.GetExternalPhyFWRevision(text), 0u);
    EXPECT_EQ(text, "3.5  BUILD:2 PROV-ID:1 CUST-PROV-ID:7");
    EXPECT_EQ(adapter.reads, (std::vector<u32>{0x0020, 0xC885, 0xC88F}));

    adapter.externalPhyType = 5;
    adapter.retimerI2cAddress = 0xBE;
    adapter.i2c[0x22] = 0x1534;
    adapter.i2c[0x24] = 0x1207;
    ASSERT_EQ(adapter.GetExternalPhyNVMRevision(text), 0u);
    EXPECT_EQ(text, "21.3.2018 SW VER:1.2.7");
    // A failing read leaves the text as it was.
    adapter.i2cFailure = 0xC86A2054;
    text = "kept";
    EXPECT_EQ(adapter.GetExternalPhyNVMRevision(text), 0xC86A2054u);
    EXPECT_EQ(text, "kept");
    // The revisions of a part the adapter does not have read "NA"; the
    // temperature text is left alone.
    EXPECT_EQ(adapter.GetExternalPhyFWRevision(text), 0xC86A0003u);
    EXPECT_EQ(text, "NA");
    adapter.externalPhyType = 7;
    EXPECT_EQ(adapter.GetExternalPhyNVMRevision(text), 0xC86A0003u);
    EXPECT_EQ(text, "NA");
    adapter.externalPhyType = 0;
    text = "kept";
    EXPECT_EQ(adapter.GetPhyTemperature(text), 0xC86A0003u);
    EXPECT_EQ(text, "kept");
    // An internal PHY of type 9 has a temperature of its own.
    adapter.internalPhyType = 9;
    EXPECT_EQ(adapter.GetPhyTemperature(text), 0u);
}

TEST(ExternalPhyTest, SummaryMembersPerExternalType)
{
    struct Case {
        u32 type;
        u32 i2cFailure;
        u32 status;
        const char *json; // the members, in order
    } cases[] = {
        {13, 0, 0, R"({"EXTERNAL-PHY-TYPE":"YSKA"})"},
        {0, 0, 0xC86A0003u, R"({"EXTERNAL-PHY-TYPE":"None"})"},
        {5, 0, 0, R"({"EXTERNAL-PHY-TYPE":"ORRIMO_OR4223","EXTERNAL-PHY-NVM-REVISION":"21.3.2018 SW VER:1.2.7"})"},
        {5, 0xC86A2054u, 0xC86A2054u, R"({"EXTERNAL-PHY-TYPE":"ORRIMO_OR4223"})"},
        {7, 0, 0,
         R"({"EXTERNAL-PHY-TYPE":"LDRV","EXTERNAL-PHY-FIRMWARE-REVISION":"3.5  BUILD:2 PROV-ID:1 CUST-PROV-ID:7","EXTERNAL-PHY-TEMPERATURE":"45C"})"},
        // No Quillon PHY with a link-status component on this adapter.
        {6, 0, 0xC86A0003u, R"({"EXTERNAL-PHY-TYPE":"OSML"})"},
        {10, 0, 0xC86A0003u, R"({"EXTERNAL-PHY-TYPE":"QLLN"})"},
    };
    for (const Case &c : cases) {
        FakedPartsAdapter adapter;
        adapter.externalPhyType = c.type;
        adapter.i2cFailure = c.i2cFailure;
        adapter.i2c = {{0x22, 0x1534}, {0x24, 0x1207}};
        adapter.mdio = {{0x0020, 0x0305}, {0xC885, 0x0021}, {0xC88F, 0x0007}, {0xC820, 0x2D80}};
        JSONWriter out;
        EXPECT_EQ(adapter.GetExternalPhySummary(out), c.status) << c.type;
        std::string json = out.GetJsonString();
        std::string compact;
        bool quoted = false;
        for (char ch : json) {
            if (ch == '"')
                quoted = !quoted;
            if (quoted || (ch != ' ' && ch != '\r' && ch != '\n' && ch != '\t'))
                compact += ch;
        }
        EXPECT_EQ(compact, c.json) << c.type;
    }
}

// The Quillon PHY's SerDes firmware revision comes from the link-status
// component of the PHY with the external type's tag.
class RevisionStatus : public LinkStatus {
public:
    explicit RevisionStatus(u32 status) : status_(status) {}
    u32 GetSerdesFwRevision(std::string &text) override
    {
        text = "0x2A41_105E";
        return status_;
    }

private:
    u32 status_;
};

TEST(ExternalPhyTest, QuillonRevisionThroughTheLinkStatusComponent)
{
    for (const auto &[status, json] : {std::pair<u32, const char *>{0, R"({"EXTERNAL-PHY-TYPE":"QLLN","SERDES-FIRMWARE-REVISION":"0x2A41_105E"})"},
                                       {0xC86A2054u, R"({"EXTERNAL-PHY-TYPE":"QLLN"})"}}) {
        FakedPartsAdapter adapter;
        adapter.externalPhyType = 10;
        auto *osml = new Phy("OSML");
        osml->setLinkStatus(osml->own(new RevisionStatus(0xBAD)));
        auto *qlln = new Phy("QLLN");
        qlln->setLinkStatus(qlln->own(new RevisionStatus(status)));
        adapter.addPhy(osml);
        adapter.addPhy(qlln);
        JSONWriter out;
        EXPECT_EQ(adapter.GetExternalPhySummary(out), status);
        std::string compact;
        bool quoted = false;
        for (char ch : out.GetJsonString()) {
            if (ch == '"')
                quoted = !quoted;
            if (quoted || (ch != ' ' && ch != '\r' && ch != '\n' && ch != '\t'))
                compact += ch;
        }
        EXPECT_EQ(compact, json);
    }
}

} // namespace
