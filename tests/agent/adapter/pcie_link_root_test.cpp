// The PCIe link component's upstream-port operations on a simulated root
// port, through the adapter's real parent-bridge access: the link status and
// capabilities agree with what lspci decodes from the port's configuration
// dump, a speed change retrains the link on the virtual clock, refused
// speeds touch nothing, and without a PCI Express port above the adapter
// every operation answers 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "agent_adapter_support.h"
#include "lspci_decode.h"
#include "os_process.h"
#include "pcie_link.h"
#include "sim/core/config_dump.h"
#include "sim/core/port_link.h"
#include "sim/core/simulation.h"

namespace {

using zkt::test::AgentAdapterTest;

const char *const kHost = R"(
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c 0x1e5a 0x0001
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 8
function 01:00.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  capability pcie endpoint speed 3 width 4
)";

class PCIeLinkRootTest : public AgentAdapterTest {
protected:
    void SetUp() override
    {
        StartAgent(kHost);
        adapter_ = std::make_unique<CAdapter>();
        adapter_->adapterNode.DeviceLocation = Location(1, 0, 0);
        link_ = std::make_unique<PCIeLink>(adapter_.get());
        port_ = zkt::sim::Current()->machine.Find(zkt::sim::PciAddress{0, 0, 0x1c, 0});
        ASSERT_NE(port_, nullptr);
        cap_ = port_->config().FindCapability(0x10);
    }
    // What lspci decodes from the port's configuration as it is now: the
    // text after the key up to the end of the line after it (lspci folds
    // long lines).
    std::string Lspci(const std::string &key)
    {
        return zkt::test::LspciDecode(*port_, scratch_.file("port.lspci"), scratch_.file("port.txt"), key);
    }
    u32 Word(u32 dword) { return port_->config().Get(cap_ + 4 * dword, 4); }

    std::unique_ptr<CAdapter> adapter_;
    std::unique_ptr<PCIeLink> link_;
    zkt::sim::SimFunction *port_ = nullptr;
    u8 cap_ = 0;
};

TEST_F(PCIeLinkRootTest, StatusAndCapabilitiesAgreeWithLspci)
{
    float speed = 0;
    u32 width = 0;
    std::string aspm;
    ASSERT_EQ(link_->GetLinkStatusRoot(speed, width, aspm), 0u);
    EXPECT_EQ(speed, 16.0f);
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(aspm, "DISABLED");
    EXPECT_NE(Lspci("LnkSta:").find("Speed 16GT/s"), std::string::npos) << Lspci("LnkSta:");
    EXPECT_NE(Lspci("LnkSta:").find("Width x8"), std::string::npos);
    EXPECT_NE(Lspci("LnkCtl:").find("ASPM Disabled"), std::string::npos) << Lspci("LnkCtl:");

    bool reporting = false;
    std::list<float> speeds{99.0f};
    std::list<int> widths;
    std::list<std::string> states;
    ASSERT_EQ(link_->GetRootCapability(reporting, speeds, widths, states), 0u);
    EXPECT_EQ(speeds, (std::list<float>{99.0f, 2.5f, 5.0f, 8.0f, 16.0f})) << "appended, never cleared";
    EXPECT_EQ(widths, (std::list<int>{1, 2, 4, 8}));
    const std::string capabilities = Lspci("LnkCap:");
    EXPECT_NE(capabilities.find("Speed 16GT/s, Width x8"), std::string::npos) << capabilities;
    // The port's ASPM support and link-active reporting as lspci reads them.
    const bool lspci_reporting = Lspci("LnkCap:").find("LLActRep+") != std::string::npos;
    EXPECT_EQ(reporting, lspci_reporting) << Lspci("LnkCap:");
    EXPECT_EQ(states.back(), "NO-SUPPORT");
    EXPECT_EQ(capabilities.find("ASPM not supported") != std::string::npos, states.size() == 1) << capabilities;
}

TEST_F(PCIeLinkRootTest, SpeedChangeRetrainsOnTheVirtualClock)
{
    const u32 control2 = Word(12);
    // Bits of Link Control 2 beside the target speed, and a pending
    // equalization request in Link Status 2, must both survive.
    port_->config().Set(cap_ + 0x30, 2, (control2 & ~0xFu) | 0x0040 | 4);
    port_->config().Set(cap_ + 0x32, 2, 0x0020);
    ASSERT_EQ(link_->SetPCIeLinkSpeed(5.0f), 0u);
    EXPECT_EQ(Word(12) & 0xFFFF, 0x0040u | 2) << "target 2, the other bits kept";
    EXPECT_EQ(Word(12) >> 16 & 0x0020, 0x0020u) << "the equalization request was not cleared";
    EXPECT_NE(Word(4) >> 16 & 0x0800, 0u) << "training";
    EXPECT_EQ(Word(4) & 0x0020, 0u) << "Retrain Link reads as 0";
    ZelDelayMicroseconds(zkt::sim::kLinkTrainingNs / 1000 + 1);
    EXPECT_EQ(Word(4) >> 16 & 0x0800, 0u);
    EXPECT_NE(Lspci("LnkSta:").find("Speed 5GT/s"), std::string::npos) << Lspci("LnkSta:");
    EXPECT_NE(Word(4) >> 16 & 0x4000, 0u) << "bandwidth management status";
    // Back to 16 GT/s: the endpoint below can do 8 at most.
    ASSERT_EQ(link_->SetPCIeLinkSpeed(16.0f), 0u);
    ZelDelayMicroseconds(zkt::sim::kLinkTrainingNs / 1000 + 1);
    EXPECT_NE(Lspci("LnkSta:").find("Speed 8GT/s"), std::string::npos) << Lspci("LnkSta:");
    // A retrain leaves the bandwidth management status bit set: the
    // read-modify-write of Link Control did not clear it.
    ASSERT_EQ(link_->RetrainLink(), 0u);
    EXPECT_NE(Word(4) >> 16 & 0x4000, 0u);
}

TEST_F(PCIeLinkRootTest, RefusedSpeedsTouchNothing)
{
    const u32 before4 = Word(4), before12 = Word(12);
    for (float speed : {4.0f, 2.4f, 0.0f, 32.0f})
        EXPECT_EQ(link_->SetPCIeLinkSpeed(speed), 1u) << speed;
    // A speed above the port's maximum is refused after reading its capabilities.
    port_->config().Set(cap_ + 0x0C, 4, (Word(3) & ~0xFu) | 3);
    EXPECT_EQ(link_->SetPCIeLinkSpeed(16.0f), 1u);
    EXPECT_EQ(Word(4), before4);
    EXPECT_EQ(Word(12), before12);
}

// The port's Link Control 2 unreadable or unwritable: the speed change ends
// with the access's status, writes no target built from a failed read and
// does not retrain the link at the old speed as if the change were made.
TEST_F(PCIeLinkRootTest, ASpeedChangeThatCannotReachLinkControlTwoDoesNotRetrain)
{
    const u32 before4 = Word(4), before12 = Word(12);
    for (const auto access : {zkt::sim::Faults::Access::Read, zkt::sim::Faults::Access::Write}) {
        SCOPED_TRACE(access == zkt::sim::Faults::Access::Read ? "read" : "write");
        port_->injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, cap_ + 0x30, cap_ + 0x33, access);
        EXPECT_NE(link_->SetPCIeLinkSpeed(5.0f), 0u);
        EXPECT_EQ(port_->injected_faults().RegisterFaultsLeft(zkt::sim::Faults::kConfigSpace, cap_ + 0x30), 0u)
            << "the fault was spent on Link Control 2";
        EXPECT_EQ(Word(12), before12);
        EXPECT_EQ(Word(4), before4) << "no retrain";
    }
    ASSERT_EQ(link_->SetPCIeLinkSpeed(5.0f), 0u);
    EXPECT_EQ(Word(12) & 0xF, 2u);
}

TEST_F(PCIeLinkRootTest, CapabilityFieldsOutsideTheTables)
{
    const u32 caps = Word(3);
    const struct {
        u32 speed_code, width, aspm;
        std::list<float> speeds;
        std::list<int> widths;
        std::list<std::string> states;
    } cases[] = {
        {4, 3, 0, {2.5f, 5.0f, 8.0f, 16.0f}, {0}, {"NO-SUPPORT"}},
        {2, 24, 3, {2.5f, 5.0f}, {0}, {"L0S-AND-L1", "NO-SUPPORT"}},
        {5, 32, 1, {0.0f}, {1, 2, 4, 8, 12, 16, 32}, {"L0S", "NO-SUPPORT"}},
        {1, 12, 2, {2.5f}, {1, 2, 4, 8, 12}, {"L1", "NO-SUPPORT"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        port_->config().Set(cap_ + 0x0C, 4, (caps & ~0xFFFu) | c.speed_code | c.width << 4 | c.aspm << 10);
        bool reporting = false;
        std::list<float> speeds;
        std::list<int> widths;
        std::list<std::string> states;
        ASSERT_EQ(link_->GetRootCapability(reporting, speeds, widths, states), 0u);
        EXPECT_EQ(speeds, c.speeds);
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(states, c.states);
    }
    // A current speed code of 5 reads as 0; the width is the raw field.
    port_->config().Set(cap_ + 0x12, 2, 5 | 3 << 4);
    float speed = 1;
    u32 width = 0;
    std::string aspm;
    ASSERT_EQ(link_->GetLinkStatusRoot(speed, width, aspm), 0u);
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(width, 3u);
    // The device-side operations are the PHY variants'; the base has none.
    int number = 0;
    EXPECT_EQ(link_->GetLinkNumber(number), ZEL_NOT_IMPLEMENTED);
    bool set = false;
    EXPECT_EQ(link_->GetLBErrorStatus("X", set), ZEL_NOT_IMPLEMENTED);
}

} // namespace

// The upstream operations where no PCI Express port is above the adapter:
// on the root bus, or below a plain PCI bridge. The parent search finds PCI
// Express bridges only, so a plain bridge answers as no bridge does (1, and
// nothing filled) rather than reading as a port with an empty capability
// whose "DISABLED", width 0 and speed 0 would look like a link report.
class PCIeLinkWithoutRootPortTest : public AgentAdapterTest {
protected:
    void ExpectEveryUpstreamOperationAnswersOne(const char *host, u8 bus)
    {
        StartAgent(host);
        CAdapter adapter;
        adapter.adapterNode.DeviceLocation = Location(bus, 0, 0);
        PCIeLink link(&adapter);
        float speed = 1;
        u32 width = 7;
        std::string aspm = "KEPT";
        EXPECT_EQ(link.GetLinkStatusRoot(speed, width, aspm), 1u);
        EXPECT_EQ(speed, 1.0f);
        EXPECT_EQ(width, 7u);
        EXPECT_EQ(aspm, "KEPT");
        bool flag = true;
        std::list<float> speeds;
        std::list<int> widths;
        std::list<std::string> states;
        EXPECT_EQ(link.GetRootCapability(flag, speeds, widths, states), 1u);
        EXPECT_TRUE(speeds.empty() && widths.empty() && states.empty());
        EXPECT_EQ(link.GetDataLinkLayerActiveReportingCapability(flag), 1u);
        EXPECT_EQ(link.GetDataLinkLayerStatus(flag), 1u);
        EXPECT_TRUE(flag);
        EXPECT_EQ(link.RetrainLink(), 1u);
        EXPECT_EQ(link.SetPCIeLinkSpeed(8.0f), 1u);
    }
};

TEST_F(PCIeLinkWithoutRootPortTest, OnTheRootBus)
{
    ExpectEveryUpstreamOperationAnswersOne(R"(
function 00:03.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  capability pcie rc-endpoint
)", 0);
}

TEST_F(PCIeLinkWithoutRootPortTest, BelowAPlainPciBridge)
{
    ExpectEveryUpstreamOperationAnswersOne(R"(
function 00:1e.0 bridge
  ids 0x1e5a 0x0c1e 0x1e5a 0x0001
  class 0x060400
  buses 0 1 1
function 01:00.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  capability pcie endpoint speed 3 width 4
)", 1);
}
