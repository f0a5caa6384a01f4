// The second family's PCIe equalisation on a simulated WQ72 function: the
// four lanes and their analog blocks, forced coefficients under the sum
// limit, the operator's settings (seven characters at most, a colon and a
// number needed), the final set by the forced bit, the partner's preset
// without a Secondary PCI Express capability, the equalisation data, the
// receive status and the VOM figure with the family's factors.
#include <string>
#include <vector>

#include "json_writer.h"
#include "tirhaven_family_support.h"

namespace {

using zkt::test::TirhavenFamilyTest;

class TirhavenPcieEqTest : public TirhavenFamilyTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }
    zkt::sim::TeskSpace &analog() { return pcie().analog(); }
    u32 Forced(u32 block) { return analog().Peek(0, block | 0x114); }
    void SetForced(u32 block, u32 value) { analog().Poke(0, block | 0x114, value); }
    static u32 Layout(u32 cm1, u32 c0, u32 c1) { return cm1 << 12 | c0 << 6 | c1; }
};

TEST_F(TirhavenPcieEqTest, LanesAndTheirBlocks)
{
    for (const char *lane : {"4", "-1", "x", ""}) {
        std::string text = "kept";
        JSONWriter json;
        EXPECT_EQ(adapter_->PCIeTxGetStatus(lane, text), 1u) << lane;
        EXPECT_EQ(adapter_->PcieRxGetStatus(lane, text), 1u) << lane;
        EXPECT_EQ(adapter_->GetTxEqData(lane, json), 1u) << lane;
        EXPECT_EQ(adapter_->PCIeEnableForcedTXFFE(lane, true), 1u) << lane;
        EXPECT_EQ(text, "kept");
    }
    EXPECT_TRUE(analog().writes().empty());
    const u32 blocks[] = {0x0000, 0x2000, 0x5000, 0x7000};
    for (u32 lane = 0; lane < 4; lane++) {
        EXPECT_EQ(adapter_->PCIeEnableForcedTXFFE(std::to_string(lane), true), 0u);
        EXPECT_EQ(Forced(blocks[lane]), 1u << 18) << lane;
    }
}

TEST_F(TirhavenPcieEqTest, ForcedCoefficientsAndSettings)
{
    const struct {
        const char *first, *second, *third;
        u32 before, status, after;
    } cases[] = {
        {"CM1:-10", "NONE", "NONE", Layout(0, 60, 0), 1, Layout(0, 60, 0)}, // 10 + 60 > 63: nothing written
        {"NONE", "NONE", "NONE", Layout(2, 20, 1), 0, Layout(2, 20, 1)},
        {"CM1:5", "NONE", "NONE", Layout(2, 20, 1), 1, Layout(2, 20, 1)},   // a positive pre-cursor
        {"CM1:-5", "NONE", "NONE", Layout(2, 20, 1), 0, Layout(5, 20, 1)},
        {"C0:30", "C1:-2", "NONE", Layout(2, 20, 1), 0, Layout(2, 30, 2)},
        {"C0:300000", "NONE", "NONE", Layout(2, 20, 1), 0, Layout(2, 20, 1)}, // eight characters: skipped
        {"C0", "NONE", "NONE", Layout(2, 20, 1), 1, Layout(2, 20, 1)},         // no colon
        {"C0:x", "NONE", "NONE", Layout(2, 20, 1), 1, Layout(2, 20, 1)},       // no number (not 0)
        {"C0:4x", "NONE", "NONE", Layout(2, 20, 1), 1, Layout(2, 20, 1)},
    };
    for (const auto &c : cases) {
        SetForced(0x5000, c.before);
        EXPECT_EQ(adapter_->SetPCIeTXFFEForce("2", c.first, c.second, c.third), c.status) << c.first << " " << c.second;
        EXPECT_EQ(Forced(0x5000), c.after) << c.first << " " << c.second;
    }
    EXPECT_EQ(adapter_->SetPCIeTXFFEForce("4", "C0:1", "NONE", "NONE"), 1u);

    // The final coefficients follow bit 18.
    core().Poke(0, 0x7580 + 4 * 2, Layout(6, 36, 12));
    for (bool forced : {false, true}) {
        SetForced(0x5000, Layout(5, 30, 2) | (forced ? 1u << 18 : 0));
        std::string tx;
        ASSERT_EQ(adapter_->PCIeTxGetStatus("2", tx), 0u);
        const std::string final = forced ? "\"FINAL-CM1\":-5" : "\"FINAL-CM1\":-6";
        EXPECT_NE(tx.find(final), std::string::npos) << tx;
        EXPECT_NE(tx.find(forced ? "\"IS-FORCED-TXFFE\":true" : "\"IS-FORCED-TXFFE\":false"), std::string::npos);
    }
}

TEST_F(TirhavenPcieEqTest, PresetsEqualisationDataAndReceiveStatus)
{
    core().Poke(0, 0x71B0, 40u << 22 | 12u << 16);
    core().Poke(0, 0x719C, 44u | 11u << 8);
    std::string tx;
    ASSERT_EQ(adapter_->PCIeTxGetStatus("1", tx), 0u);
    size_t at = 0;
    for (const char *piece : {"\"PRESET-TXFFE\":7", "\"PARTNER-PRESET-TXFFE\":0", "\"FULL-SWING-COEFF\":40",
                              "\"LOW-FREQ-COEFF\":12", "\"PARTNER-FULL-SWING-COEFF\":44",
                              "\"PARTNER-LOW-FREQ-COEFF\":11"}) {
        const size_t found = tx.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\n" << tx;
        at = found;
    }
    // Lane 1's downstream preset in the root port's Secondary PCI Express
    // capability; without the capability (also in a list that loops): 0.
    const u16 secondary = port().config().FindExtendedCapability(zkt::sim::kExtCapSecondaryPcie);
    ASSERT_NE(secondary, 0);
    port().config().Set(secondary + 0x0E, 2, 0x0005);
    const auto partnerPreset = [&] {
        JSONWriter json;
        EXPECT_EQ(adapter_->GetPCIePartnerPresetValues("1", json), 0u);
        return json.GetJsonString();
    };
    EXPECT_NE(partnerPreset().find("\"PARTNER-PRESET-TXFFE\":5"), std::string::npos);
    ASSERT_TRUE(port().config().UnlinkExtendedCapability(zkt::sim::kExtCapSecondaryPcie));
    EXPECT_NE(partnerPreset().find("\"PARTNER-PRESET-TXFFE\":0"), std::string::npos);
    ASSERT_TRUE(port().config().LoopExtendedCapabilities());
    EXPECT_NE(partnerPreset().find("\"PARTNER-PRESET-TXFFE\":0"), std::string::npos);

    std::string rx;
    ASSERT_EQ(adapter_->PcieRxGetStatus("3", rx), 0u);
    EXPECT_NE(rx.find("\"Even-Bits\":{\r\n}"), std::string::npos) << rx;
    EXPECT_NE(rx.find("\"Odd-Bits\":{\r\n}"), std::string::npos) << rx;
}

TEST_F(TirhavenPcieEqTest, VomWithTheFamilyFactors)
{
    // Round 8: D = 48, E = 8, G = (16 * 48 - 11 * 8) / 40 = 17, sample
    // (17 - 40) / (5 / 40); round 9 has D <= E and gives 0.
    auto reading = [](double value) { return static_cast<u32>(value * 8) << 8; };
    std::vector<std::pair<u32, u32>> readings(16, {reading(90), reading(2)});
    readings[7] = {reading(48), reading(8)};
    readings[8] = {reading(3), reading(7)};
    pcie().vomReadings = readings;
    pcie().vomRounds = 0;
    const u64 before = zkt::sim::Current()->clock.Peek();
    std::string json;
    ASSERT_EQ(adapter_->PcieRxGetVOM("3", json), 0u);
    EXPECT_GE(zkt::sim::Current()->clock.Peek() - before, 8000000000ull);
    const size_t at = json.find("\"VOM\":");
    ASSERT_NE(at, std::string::npos) << json;
    EXPECT_NEAR(std::stod(json.substr(at + 6)), (17.0 - 40) / (5.0 / 40) * 0.5, 1e-3) << json;
    EXPECT_EQ(analog().Peek(0, 0x7000 | 0x664), 0x21C28Au);
}

} // namespace
