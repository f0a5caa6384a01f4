// Adapter_Brenmoor's operations on the simulated root port above its
// function: Link Disable takes the adapter off the bus and back, the
// equalisation request sets Perform Equalization, the 8.0 GT/s target and
// Retrain Link (not Link Disable) without clearing Link Status bits, the
// secondary bus reset gives the functions back their configuration without
// clearing the status they logged since; lspci decodes the port's
// registers; a function without a bridge above is refused.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brenmoor_family_support.h"
#include "../adapter/lspci_decode.h"
#include "sim/core/machine.h"
#include "tests/support/test_paths.h"

namespace {

using zkt::test::BrenmoorFamilyTest;

class BrenmoorRootPortTest : public BrenmoorFamilyTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        port_ = zkt::sim::Current()->Function("0005:00:1c.0");
        function_ = zkt::sim::Current()->Function("0005:01:00.1");
        ASSERT_NE(port_, nullptr);
        cap_ = port_->config().FindCapability(0x10);
        secondary_ = port_->config().FindExtendedCapability(0x0019);
        ASSERT_NE(cap_, 0);
        ASSERT_NE(secondary_, 0);
    }
    u32 Port(u32 offset, unsigned width) { return port_->config().Get(offset, width); }
    // What lspci decodes from the port's configuration after the key.
    std::string Lspci(const std::string &key)
    {
        return zkt::test::LspciDecode(*port_, scratch_.file("port.lspci"), scratch_.file("port.txt"), key);
    }

    zkt::test::ScratchDir scratch_;
    zkt::sim::SimFunction *port_ = nullptr;
    zkt::sim::SimFunction *function_ = nullptr;
    u8 cap_ = 0;
    u16 secondary_ = 0;
};

TEST_F(BrenmoorRootPortTest, LinkDisableTakesTheAdapterOffTheBus)
{
    EXPECT_EQ(adapter_->PcieLinkDisable(true), 0u);
    EXPECT_EQ(Port(cap_ + 0x10, 2) & 0x10, 0x10u);
    EXPECT_FALSE(function_->powered());
    EXPECT_NE(Lspci("LnkCtl:").find("Disabled+"), std::string::npos) << Lspci("LnkCtl:");
    EXPECT_EQ(adapter_->PcieLinkDisable(false), 0u);
    EXPECT_EQ(Port(cap_ + 0x10, 2) & 0x10, 0u);
    EXPECT_TRUE(function_->powered());
    EXPECT_NE(Lspci("LnkCtl:").find("Disabled-"), std::string::npos) << Lspci("LnkCtl:");
}

TEST_F(BrenmoorRootPortTest, EqualisationRequestRetrainsAtEightGigatransfers)
{
    // Link Bandwidth Management Status set: the request must not clear it.
    port_->config().Set(cap_ + 0x12, 2, Port(cap_ + 0x12, 2) | 0x4000);
    port_->config().Set(cap_ + 0x30, 2, 0x0001);
    EXPECT_EQ(adapter_->PciePerformEq(), 0u);
    EXPECT_EQ(Port(secondary_ + 4, 4) & 1, 1u) << "Perform Equalization";
    EXPECT_EQ(Port(cap_ + 0x30, 2) & 0xF, 3u) << "Target Link Speed 8.0 GT/s";
    EXPECT_EQ(Port(cap_ + 0x10, 2) & 0x10, 0u) << "the adapter's link stays enabled";
    EXPECT_TRUE(function_->powered());
    EXPECT_NE(Port(cap_ + 0x12, 2) & 0x4000, 0u) << "Link Status kept";
    EXPECT_NE(Lspci("LnkCtl2:").find("Target Link Speed: 8GT/s"), std::string::npos) << Lspci("LnkCtl2:");
    EXPECT_NE(Lspci("LnkCtl3:").find("PerformEqu+"), std::string::npos) << Lspci("LnkCtl3:");

    // The walk starts after the header at 0x100: a Secondary PCI Express
    // capability there, alone, gets no request; the rest still happens.
    port_->config().Set(0x100, 4, 0x00010019);
    port_->config().Set(secondary_ + 4, 4, 0);
    port_->config().Set(cap_ + 0x30, 2, 0x0001);
    EXPECT_EQ(adapter_->PciePerformEq(), 0u);
    EXPECT_EQ(Port(secondary_ + 4, 4) & 1, 0u);
    EXPECT_EQ(Port(cap_ + 0x30, 2) & 0xF, 3u);
}

TEST_F(BrenmoorRootPortTest, SecondaryBusResetRestoresTheConfiguration)
{
    std::vector<u32> before;
    for (u32 offset = 0x04; offset <= 0x24; offset += 4)
        before.push_back(function_->config().Get(offset, 4));
    EXPECT_EQ(adapter_->PcieSecondaryBusReset(), 0u);
    EXPECT_EQ(Port(0x3C, 4) & (1u << 22), 0u) << "the reset released";
    EXPECT_TRUE(function_->powered());
    std::vector<u32> after;
    for (u32 offset = 0x04; offset <= 0x24; offset += 4)
        after.push_back(function_->config().Get(offset, 4));
    EXPECT_EQ(after[0] & 0x7, before[0] & 0x7) << "the command register";
    EXPECT_EQ(std::vector<u32>(after.begin() + 3, after.end()), std::vector<u32>(before.begin() + 3, before.end()))
        << "the BARs";
    EXPECT_NE(Lspci("BridgeCtl:").find(">Reset-"), std::string::npos) << Lspci("BridgeCtl:");
}

// Status that the function logged anew since the reset (here: present in
// its power-on state, as errors of the link's training would be) is not
// cleared by giving it back its configuration, although the saved copy has
// the same write-one-to-clear bits set.
TEST_F(BrenmoorRootPortTest, SecondaryBusResetKeepsStatusLoggedSinceTheReset)
{
    const u8 express = function_->config().FindCapability(0x10);
    const u8 power = function_->config().FindCapability(0x01);
    ASSERT_NE(express, 0);
    ASSERT_NE(power, 0);
    const struct {
        const char *what;
        u32 offset;
        u32 bits;
    } statuses[] = {
        {"Device Status error bits", express + 0x0Au, 0x000F},
        {"Link Status bandwidth bits", express + 0x12u, 0xC000},
        {"PME Status", power + 4u, 0x8000},
    };
    for (const auto &s : statuses)
        function_->config().Set(s.offset, 2, function_->config().Get(s.offset, 2) | s.bits);
    function_->RecordPowerOnState();
    EXPECT_EQ(adapter_->PcieSecondaryBusReset(), 0u);
    EXPECT_TRUE(function_->powered());
    for (const auto &s : statuses)
        EXPECT_EQ(function_->config().Get(s.offset, 2) & s.bits, s.bits) << s.what;
}

TEST_F(BrenmoorRootPortTest, NoBridgeAboveIsRefused)
{
    // The root port itself has no bridge above it: the search's failure.
    const DEVICE_LOCATION own = adapter_->location;
    adapter_->location.Bus = 0;
    adapter_->location.DeviceFunction = 0x1C;
    const u32 control = Port(cap_ + 0x10, 2), bridge = Port(0x3C, 4);
    EXPECT_NE(adapter_->PcieLinkDisable(true), 0u);
    EXPECT_NE(adapter_->PciePerformEq(), 0u);
    EXPECT_NE(adapter_->PcieSecondaryBusReset(), 0u);
    adapter_->location = own;
    EXPECT_EQ(Port(cap_ + 0x10, 2), control);
    EXPECT_EQ(Port(0x3C, 4), bridge);
}

} // namespace
