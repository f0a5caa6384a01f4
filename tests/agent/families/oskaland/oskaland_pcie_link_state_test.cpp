// The simulated 100-gigabit function's PCIe link as the family adapter sees
// it: trained to what both ends allow at start, its LCB registers (receivers,
// equalisation phases, retimers, coefficients) following speed and width, a
// width change on the virtual clock walking the LTSSM logger from DETECT, a
// speed change walking a recovery, and the ASPM control mirrored into the
// function's Link Control.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "oskaland_pcie_support.h"
#include "sim/ozuk/ozuk_pcie_link.h"

namespace zkt::test {
namespace {

using Words = std::list<std::string>;

// The x16 Gen4 root port above a function that can do 8 GT/s x8, with one
// retimer on the link.
std::string NarrowerFunction()
{
    std::string topology = kRootedOskaland;
    const std::string endpoint = "endpoint speed 4 width 16";
    topology.replace(topology.find(endpoint), endpoint.size(), "endpoint speed 3 width 8");
    return topology + "  setting pcie-retimers 1\n";
}

class OskalandPcieLinkStateTest : public OskalandRootedTest {
protected:
    void SetUp() override { Start(NarrowerFunction().c_str()); }
    // Speed code and width of a function's PCI Express Link Status.
    static std::pair<u32, u32> LinkOf(sim::SimFunction *f)
    {
        const u32 status = f->config().Get(f->config().FindCapability(0x10) + 0x12, 2);
        return {status & 0xF, status >> 4 & 0x3F};
    }
    boost::property_tree::ptree Report()
    {
        std::string json;
        EXPECT_EQ(adapter_->PCIeLinkGetStatus(Words{}, json), 0u);
        return ParseJson(json);
    }
    static std::vector<std::string> List(const boost::property_tree::ptree &tree, const char *key)
    {
        return Texts(tree.get_child(key));
    }
    void Advance(u64 ns) { sim::Current()->clock.Advance(ns); }
};

TEST_F(OskalandPcieLinkStateTest, TrainsToWhatBothEndsAllow)
{
    EXPECT_EQ(LinkOf(root_), (std::pair<u32, u32>{3, 8}));
    EXPECT_EQ(LinkOf(function_), (std::pair<u32, u32>{3, 8}));
    const auto report = Report();
    EXPECT_EQ(report.get<std::string>("SPEED"), "8 GT/s");
    EXPECT_EQ(report.get<u32>("LINK-WIDTH"), 8u);
    EXPECT_EQ(List(report, "RECEIVERS-DETECTED"), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(List(report, "EQ-PHASES-GEN3"), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_TRUE(List(report, "EQ-PHASES-GEN4").empty());
    EXPECT_EQ(report.get<u32>("RETIMERS-DETECTED"), 1u);
    EXPECT_EQ(List(report, "SUPPORTED-LINK-WIDTHS"), (std::vector<std::string>{"1", "4", "8"}));
    EXPECT_EQ(List(report, "SUPPORTED-LINK-SPEEDS"), (std::vector<std::string>{"2.5", "5", "8"}));

    // The trained lanes' coefficients in space 1; none past the width.
    std::string json;
    ASSERT_EQ(adapter_->PCIeTxGetStatus(Words{"L:7"}, json), 0u);
    EXPECT_EQ(ParseJson(json).get<int>("GEN3-NEGOTIATED-C0"), 36);
    EXPECT_EQ(ParseJson(json).get<u32>("GEN4-PARTNER-FULL-SWING"), 62u);
    json.clear();
    ASSERT_EQ(adapter_->PCIeTxGetStatus(Words{"L:8"}, json), 0u);
    EXPECT_EQ(ParseJson(json).get<int>("GEN3-NEGOTIATED-C0"), 0);
}

TEST_F(OskalandPcieLinkStateTest, WidthChangeRetrainsFromDetectOnTheVirtualClock)
{
    Words trigger = {"MANUAL:FALSE", "T:START", "MAIN:DETECT"};
    ASSERT_EQ(adapter_->LTSSMLoggerSetTrigger(trigger), 0u);
    Words width = {"A:HOST", "W:4"};
    ASSERT_EQ(adapter_->PCIeLinkSetCurrentWidth(width), 0u);
    EXPECT_EQ(Window().core().Peek(0, 0xAB8) & 0xFF, 0x89u);
    EXPECT_EQ(LinkOf(root_).second, 8u) << "not before the link trained";
    Advance(sim::OzukPcieLink::kTrainingNs);
    EXPECT_EQ(Window().core().Peek(0, 0xAB8) & 0xFF, 0x88u) << "bit 0 clears";
    EXPECT_EQ(LinkOf(root_), (std::pair<u32, u32>{3, 4}));
    EXPECT_EQ(LinkOf(function_), (std::pair<u32, u32>{3, 4}));
    EXPECT_EQ(List(Report(), "RECEIVERS-DETECTED"), (std::vector<std::string>{"0", "1", "2", "3"}));

    // The log: oldest record (DET_QUIET) first, the speed known from the
    // change to Gen3 on.
    Words manual = {"INC:MAN"};
    std::string json;
    ASSERT_EQ(adapter_->LTSSMLoggerGetLog(manual, json), 0u);
    const auto log = ParseJson(json);
    const std::vector<u32> path = sim::OzukPcieLink::TrainingPath(3);
    ASSERT_EQ(log.size(), path.size());
    EXPECT_EQ(log.front().first, "RECORD-" + std::to_string(path.size() - 1));
    EXPECT_EQ(Texts(log.front().second), (std::vector<std::string>{"DETECT", "DET_QUIET", "NOTO", "6.000us", "UNKNOWN "}));
    std::vector<std::string> change, last;
    for (const auto &[key, record] : log) {
        if (Texts(record).at(1) == "REC_WAIT_FOR_GEN_TRANS")
            change = Texts(record);
        last = Texts(record);
    }
    EXPECT_EQ(change, (std::vector<std::string>{"RECOVERY", "REC_WAIT_FOR_GEN_TRANS", "G3", "500.000ns", "8 GT/S"}));
    EXPECT_EQ(last, (std::vector<std::string>{"RECOVERY", "REC_IDLE", "UPL0", "300.000ns", "8 GT/S"}));

    // A width past the function's is held to its eight lanes.
    Words wide = {"W:16"};
    ASSERT_EQ(adapter_->PCIeLinkSetCurrentWidth(wide), 0u);
    Advance(sim::OzukPcieLink::kTrainingNs);
    EXPECT_EQ(LinkOf(root_).second, 8u);
}

TEST_F(OskalandPcieLinkStateTest, SpeedChangeFollowsTheRootPortsRetrain)
{
    Words trigger = {"MANUAL:TRUE", "T:START"};
    ASSERT_EQ(adapter_->LTSSMLoggerSetTrigger(trigger), 0u);
    Words speed = {"SPD:2.5"};
    ASSERT_EQ(adapter_->PCIeLinkSetCurrentSpeed(speed), 0u);
    Advance(1000000);
    EXPECT_EQ(LinkOf(root_), (std::pair<u32, u32>{1, 8}));
    EXPECT_EQ(LinkOf(function_).first, 1u);
    const auto report = Report();
    EXPECT_EQ(report.get<std::string>("SPEED"), "2.5 GT/s");
    EXPECT_TRUE(List(report, "EQ-PHASES-GEN3").empty());
    Words manual = {"INC:MAN"};
    std::string json;
    ASSERT_EQ(adapter_->LTSSMLoggerGetLog(manual, json), 0u);
    const auto log = ParseJson(json);
    ASSERT_EQ(log.size(), sim::OzukPcieLink::RecoveryPath(3, 1).size());
    bool changed = false;
    for (const auto &[key, record] : log)
        changed |= Texts(record).at(2) == "G1";
    EXPECT_TRUE(changed) << json;
}

TEST_F(OskalandPcieLinkStateTest, AspmControlReachesTheFunctionsLinkControl)
{
    Words l1 = {"S:L1"}, disabled = {"S:DISABLED"};
    const u32 control = function_->config().FindCapability(0x10) + 0x10;
    ASSERT_EQ(adapter_->PCIeLinkSetCurrentASPMState(l1), 0u);
    EXPECT_EQ(function_->config().Get(control, 2) & 3, 2u);
    ASSERT_EQ(adapter_->PCIeLinkSetCurrentASPMState(disabled), 0u);
    EXPECT_EQ(function_->config().Get(control, 2) & 3, 0u);
}

} // namespace
} // namespace zkt::test
