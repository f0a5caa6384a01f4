// The system-on-chip family adapter's register, PHY and MDIO access and its
// summaries on simulated boards: TESK fields and the 0xDEADBEEF retries over
// the side band, firmware memory through the command port, MDIO to the
// board's external PHY (and its refusals), the debug bit, SUMMARY and LANE
// GET-STATUS.
#include <string>

#include "palmgate_family_support.h"

namespace {

using namespace zkt::test;

constexpr u32 kSidebandOpcode = 0x0C00;

class PalmgateAccess : public PalmgateFamilyTest {
protected:
    // Board 0 without an external PHY, board 1 with an LDRV PHY, board 2
    // with a QLLN PHY.
    void SetUp() override
    {
        ThreeBoards({"port-module 0:18:0x1B"}, {"port-module 0:20:0x1A", "debug-nvm yes"},
                    {"port-module 0:20:0x1A", "port-module 1:20:0x1A"});
    }
};

TEST_F(PalmgateAccess, TeskFieldsAndBusyRetries)
{
    Model(0).jastro().Poke(0x88658, 0xA5B6C7D8);
    struct Case {
        u32 deadReads, msb, lsb;
        u32 value, status;
        size_t reads;
    };
    const Case cases[] = {
        {0, 31, 0, 0xA5B6C7D8, 0, 1},
        {0, 7, 4, 0xD, 0, 1},
        {1, 31, 0, 0xA5B6C7D8, 0, 2},                      // one busy read, then the value
        {4, 15, 8, 0xC7, 0, 5},                            // the fifth read is good
        {5, 31, 0, 0xDEADBEEF, ZEL_TIMEOUT_ERROR, 5},      // still busy: a time-out, the field delivered
        {5, 7, 0, 0xEF, ZEL_TIMEOUT_ERROR, 5},
    };
    for (const Case &c : cases) {
        Model(0).SetSidebandDeadReads(c.deadReads);
        const size_t before = Sent(0, kSidebandOpcode).size();
        u32 value = 0;
        EXPECT_EQ(plain->ReadTesk(2, 0x88658, c.msb, c.lsb, &value), c.status) << c.deadReads;
        EXPECT_EQ(value, c.value) << c.deadReads << " " << c.msb << ":" << c.lsb;
        EXPECT_EQ(Sent(0, kSidebandOpcode).size() - before, c.reads) << c.deadReads;
    }
    // A write goes out whole, whatever the bounds.
    EXPECT_EQ(plain->WriteTesk(2, 0x88B34, 7, 4, 0x12345678), 0u);
    EXPECT_EQ(Model(0).jastro().Peek(0x88B34), 0x12345678u);
    // A failing side-band read passes its status up.
    Model(0).faults().Arm(kSidebandOpcode, Refused(5));
    u32 value = 0;
    EXPECT_NE(plain->ReadTesk(2, 0x88658, 31, 0, &value), 0u);
}

TEST_F(PalmgateAccess, FirmwareMemoryThroughTheCommandPort)
{
    Model(0).jastro().PokeDram(0x4060, 0xCAFEF00D);
    u32 value = 0;
    EXPECT_EQ(plain->ReadOXBR(0x4060, &value), 0u);
    EXPECT_EQ(value, 0xCAFEF00Du);
    EXPECT_FALSE(Model(0).jastro().Held()) << "the port is given back";
}

TEST_F(PalmgateAccess, MdioReachesTheBoardPhyAndReportsRefusals)
{
    // The LDRV model's identifier through the adapter's MDIO read.
    EXPECT_EQ(ldrv->AQ_API_MDIO_Read(0, 30, 3), 0xA1B0);
    u16 value = 0;
    EXPECT_EQ(ldrv->ReadPhy(30, 3, &value), 0u);
    EXPECT_EQ(value, 0xA1B0);
    EXPECT_EQ(ldrv->WritePhy(7, 0xC311, 0x00A0), 0u);
    EXPECT_EQ(Model(1).ldrv()->Peek(7, 0xC311), 0x00A0);
    ldrv->AQ_API_MDIO_Write(0, 7, 0xC312, 0xC000);
    EXPECT_EQ(Model(1).ldrv()->Peek(7, 0xC312), 0xC000);
    const auto reads = Sent(1, 0x06E4);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().request[18], 0x20) << "port context, PHY node";
    EXPECT_EQ(reads.back().request[22], (30 | 0x40)) << "clause 45";

    // A refused read: the MDIO read gives 0; ReadPhy reads 0 and answers
    // the firmware's code.
    Model(1).faults().Arm(0x06E4, Refused(5), 2);
    EXPECT_EQ(ldrv->AQ_API_MDIO_Read(0, 30, 3), 0);
    value = 0x5555;
    EXPECT_EQ(ldrv->ReadPhy(30, 3, &value), 5u);
    EXPECT_EQ(value, 0);
    // A failing Quillon access answers return code 5 the same way.
    Model(2).quillon()->FailRead(1, 0x0000);
    EXPECT_EQ(qlln->ReadPhy(1, 0x0000, &value), 5u);
}

TEST_F(PalmgateAccess, DebugMode)
{
    std::string text = "before";
    EXPECT_EQ(plain->GetDebugMode(text), 0u);
    EXPECT_EQ(text, "Disabled");
    EXPECT_EQ(ldrv->GetDebugMode(text), 0u);
    EXPECT_EQ(text, "Enabled");
    Model(0).SetDeadRegister(0x75750);
    text = "before";
    EXPECT_EQ(plain->GetDebugMode(text), 1u);
    EXPECT_EQ(text, "before");
}

TEST_F(PalmgateAccess, SummaryByBoard)
{
    struct Case {
        Adapter_PalmgateNS *adapter;
        const char *lines;
        const char *external; // none: no key
    };
    const Case cases[] = {{plain, "1", nullptr}, {ldrv, "4", "LDRV"}, {qlln, "4", "QLLN"}};
    for (const Case &c : cases) {
        std::string out;
        ASSERT_EQ(c.adapter->GetSummaryStatus(out), 0u) << out;
        const auto tree = ParseJson(out);
        EXPECT_EQ(tree.get<std::string>("LANES-PRIMARY-PHY-LINE"), c.lines) << out;
        EXPECT_EQ(tree.get<std::string>("NVM-SECURITY"), "Unknown");
        EXPECT_EQ(tree.count("EXTERNAL-PHY-TYPE"), c.external ? 1u : 0u) << out;
        if (c.external) {
            EXPECT_EQ(tree.get<std::string>("EXTERNAL-PHY-TYPE"), c.external);
        }
        const std::vector<std::string> keys = TopKeys(tree);
        const std::vector<std::string> tail(keys.end() - (c.external ? 8 : 7), keys.end());
        const std::vector<std::string> expected = {"PCIE-PARENT-BDF", "PHY-FW-RELEASE-DATE", "PHY-FW-VERSION",
                                                   "BITPROG-VERSION", "CPI-VERSION", "COMMON-CALIBRATIONS-VERSION",
                                                   "LANES-PRIMARY-PHY-LINE"};
        EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 7), expected) << out;
    }
    // A failing version read decides the result; the summary was built.
    Model(0).jastro().failing.insert(0x180BC0);
    std::string out;
    EXPECT_NE(plain->GetSummaryStatus(out), 0u);
    EXPECT_NE(out.find("LANES-PRIMARY-PHY-LINE"), std::string::npos);
}

TEST_F(PalmgateAccess, LaneSummaryNeedsTheLdrvPhy)
{
    std::string out = "untouched";
    EXPECT_EQ(plain->GetLaneSummary(out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(qlln->GetLaneSummary(out), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(out, "untouched");
    // The LDRV PHY's lane report works on the current PHY.
    ASSERT_EQ(ldrv->setCurrentPhy("LDRV"), 0u);
    ASSERT_EQ(ldrv->GetLaneSummary(out), 0u);
    const std::string first = out;
    EXPECT_FALSE(JsonKeys(first).empty()) << first;
    // The object is not emptied: a second call adds its keys again.
    ASSERT_EQ(ldrv->GetLaneSummary(out), 0u);
    EXPECT_GT(out.size(), first.size());
}

} // namespace
