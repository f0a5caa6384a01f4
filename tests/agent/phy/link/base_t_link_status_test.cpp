// The LDRV and TRVQ copper link status over a simulated LDRV PHY: register
// decodings, the repeated CDR key, the ability list's order, where the TRVQ
// component's keys go, and the base's defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base_t_link_status_variants.h"
#include "copper_test_support.h"

namespace base_t_link_status_test {

using zkt::test::CopperMdioAdapter;

std::string One(const std::string &pair)
{
    return "{\r\n    " + pair + "\r\n}";
}

TEST(CopperLinkStatus, LdrvDecodings)
{
    CopperMdioAdapter adapter;
    BaseTLinkStatusLDRV ldrv(&adapter);
    struct Case {
        u32 (BaseTLinkStatus::*op)();
        u16 mmd, reg, value;
        std::string json;
    };
    const Case cases[] = {
        // The project's writer keeps a repeated key as an array of its values.
        {&BaseTLinkStatus::GetCDRScheme, 7, 0x0021, 0xC000,
         One("\"LOCAL-PHY-CDR\":[\"MASTER\",\"MASTER-SLAVE RESOLUTION FAULT\"]")},
        {&BaseTLinkStatus::GetCDRScheme, 7, 0x0021, 0x0000, One("\"LOCAL-PHY-CDR\":\"SLAVE\"")},
        {&BaseTLinkStatus::GetLinkPartnerFWRevision, 7, 0xE823, 0x0A05, One("\"PARTNER-FW-REVISION\":\"10.5\"")},
        {&BaseTLinkStatus::GetRFITrainingEventCount, 1, 0xE811, 0x1234, One("\"RFI-EVENT-COUNT\":52")},
        {&BaseTLinkStatus::GetMDIXConnectionState, 1, 0x0082, 0xFF00, One("\"MDI-CROSSOVER-STATE\":\"A/B and C/D crossover\"")},
        {&BaseTLinkStatus::GetMDIXConnectionState, 1, 0x0082, 0x0003, One("\"MDI-CROSSOVER-STATE\":\"No crossover\"")},
        {&BaseTLinkStatus::GetMDIConnectionState, 7, 0xC810, 0x0100, One("\"MDI-STATE\":\"MDI-X\"")},
        {&BaseTLinkStatus::GetEnergyDetect, 7, 0xC810, 0x8000, One("\"ENERGY-DETECT\":true")},
        {&BaseTLinkStatus::GetLinkPulseDetected, 7, 0xC812, 0x7FFF, One("\"LINK-PULSE-DETECTED\":false")},
        {&BaseTLinkStatus::GetLocalReceiverStatus, 7, 0x0021, 0x2000, One("\"LOCAL-RX-STATUS\":true")},
        {&BaseTLinkStatus::GetRemoteReceiverStatus, 7, 0x0021, 0x2000, One("\"REMOTE-RX-STATUS\":false")},
        {&BaseTLinkStatus::GetPMDSignalAllPairs, 1, 0x000A, 0x0001, One("\"PMD-SIGNAL-ALL-PAIRS\":true")},
        {&BaseTLinkStatus::GetPhysicalLayerStatus, 3, 0x0020, 0x1000,
         "{\r\n    \"PMA-RX-STATUS\":false,\r\n    \"PCS-RX-STATUS\":true\r\n}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        adapter.phy.Poke(c.mmd, c.reg, c.value);
        EXPECT_EQ((ldrv.*c.op)(), 0u);
        EXPECT_EQ(adapter.Json("LINK-STATUS"), c.json);
    }
    EXPECT_EQ(ldrv.getPhyLinkUpStatus(), 0u);
    adapter.phy.Poke(1, 0xE800, 1);
    EXPECT_EQ(ldrv.getPhyLinkUpStatus(), 1u);
}

TEST(CopperLinkStatus, LdrvAbilitiesInTheirOrder)
{
    CopperMdioAdapter adapter;
    BaseTLinkStatusLDRV ldrv(&adapter);
    EXPECT_EQ(ldrv.GetANCapabilities(), 0u);
    EXPECT_EQ(adapter.Json("LINK-STATUS"), One("\"CAPABILITIES\":\r\n\t[\r\n\t]"));
    adapter.phy.Poke(7, 0x003C, 1u << 2);
    adapter.phy.Poke(7, 0xC400, 1u << 11 | 1u << 15);
    adapter.phy.Poke(7, 0x0020, 1u << 12);
    EXPECT_EQ(ldrv.GetANCapabilities(), 0u);
    EXPECT_EQ(adapter.Json("LINK-STATUS"),
              One("\"CAPABILITIES\":\r\n\t[\r\n\t\t\"10GBASET\",\r\n\t\t\"1GBASET\",\r\n\t\t\"5GBASET\",\r\n\t\t\"1GBASET-EEE\"\r\n\t]"));
}

// A copper register the PHY cannot read: the getter answers the read's
// status with nothing written, where the failed read's 0xFFFF was decoded as
// set flags, a resolution fault, "255.255", "No crossover", "MDI-X", 255
// events or every ability. The abilities are all or nothing, whichever of
// their registers fails.
TEST(CopperLinkStatus, LdrvReadFailureIsTheReadsStatus)
{
    CopperMdioAdapter adapter;
    BaseTLinkStatusLDRV ldrv(&adapter);
    using Getter = u32 (BaseTLinkStatus::*)();
    using S = BaseTLinkStatus;
    const struct {
        u32 failing;
        std::vector<Getter> getters;
    } cases[] = {
        {7u << 16 | 0x0021, {&S::GetLocalReceiverStatus, &S::GetRemoteReceiverStatus, &S::GetCDRScheme}},
        {1u << 16 | 0x000A, {&S::GetPMDSignalAllPairs}},
        {7u << 16 | 0xE823, {&S::GetLinkPartnerFWRevision}},
        {1u << 16 | 0x0082, {&S::GetMDIXConnectionState}},
        {7u << 16 | 0xC810, {&S::GetMDIConnectionState, &S::GetEnergyDetect}},
        {1u << 16 | 0xE811, {&S::GetRFITrainingEventCount}},
        {7u << 16 | 0xC812, {&S::GetLinkPulseDetected}},
        {7u << 16 | 0x0020, {&S::GetANCapabilities}},
        {7u << 16 | 0x003C, {&S::GetANCapabilities}},
    };
    adapter.phy.Poke(7, 0xC400, 1u << 15);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.failing >> 16) + "." + std::to_string(c.failing & 0xFFFF));
        adapter.phy.failing_reads = {c.failing};
        for (Getter get : c.getters) {
            EXPECT_EQ((ldrv.*get)(), CopperMdioAdapter::kReadFailed);
            EXPECT_EQ(adapter.Json("LINK-STATUS"), "{\r\n}");
        }
    }

    // The physical-layer status reads two registers: the one that reads
    // keeps its key, the failure is the answer.
    adapter.phy.Poke(1, 0xE800, 1);
    adapter.phy.Poke(3, 0x0020, 1u << 12);
    adapter.phy.failing_reads = {3u << 16 | 0x0020};
    EXPECT_EQ(ldrv.GetPhysicalLayerStatus(), CopperMdioAdapter::kReadFailed);
    EXPECT_EQ(adapter.Json("LINK-STATUS"), One("\"PMA-RX-STATUS\":true"));
    adapter.phy.failing_reads = {1u << 16 | 0xE800};
    EXPECT_EQ(ldrv.GetPhysicalLayerStatus(), CopperMdioAdapter::kReadFailed);
    EXPECT_EQ(adapter.Json("LINK-STATUS"), One("\"PCS-RX-STATUS\":true"));
    // A link-up bit that cannot be read is no link (it read as up).
    EXPECT_EQ(ldrv.getPhyLinkUpStatus(), 0u);

    // Another register still reads.
    adapter.phy.failing_reads = {7u << 16 | 0xC812};
    adapter.phy.Poke(7, 0xC810, 0x8000);
    EXPECT_EQ(ldrv.GetEnergyDetect(), 0u);
    EXPECT_EQ(adapter.Json("LINK-STATUS"), One("\"ENERGY-DETECT\":true"));
}

TEST(CopperLinkStatus, TrvqHasTwoWritersAndItsOutputGoesToTheFirst)
{
    CopperMdioAdapter adapter;
    BaseTLinkStatusTRVQ trvq(&adapter);
    std::vector<JSONWriter *> writers;
    for (u32 index = 0; JSONWriter *w = adapter.selectJsonObj(index); index++)
        if (w->getTag() == "LINK-STATUS")
            writers.push_back(w);
    ASSERT_EQ(writers.size(), 2u);
    adapter.mac[0x4398] = 0xA0000000u; // EEE negotiated, transmitter in low power
    adapter.mac[0x41F4] = 7;
    adapter.mac[0x41F8] = 9;
    EXPECT_EQ(trvq.GetEEEAbilities(), 0u);
    EXPECT_EQ(trvq.GetEnergyDetect(), 0u);
    EXPECT_EQ(writers[1]->GetJsonString(), "{\r\n}");
    EXPECT_EQ(writers[0]->GetJsonString(),
              "{\r\n    \"EEE-NEG\":true,\r\n    \"RX-LPI-STATUS\":false,\r\n    \"TX-LPI-STATUS\":true,\r\n"
              "    \"ETLPIC\":7,\r\n    \"ERLPIC\":9,\r\n    \"ENERGY-DETECT\":false\r\n}");
}

TEST(CopperLinkStatus, BaseAnswersNotImplementedAndLinkUp)
{
    CopperMdioAdapter adapter;
    BaseTLinkStatus base(&adapter);
    EXPECT_EQ(base.GetCDRScheme(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.GetSubLfRfStatus(), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(base.GetEEEAbilities(), ZEL_NOT_IMPLEMENTED);
    EXPECT_NE(base.getPhyLinkUpStatus(), 0u);
    EXPECT_EQ(adapter.selectJsonObj("LINK-STATUS"), nullptr) << "the base registers no writer";
}

} // namespace base_t_link_status_test
