// Configuration space of the upstream bridge and named capabilities:
// RROOT/WROOT, the parent's bus/device/function, capability lists that loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "agent_adapter_support.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

namespace {

using zkt::test::AgentAdapterTest;

class UpstreamBridgeTest : public AgentAdapterTest {
protected:
    // An adapter object at a location, without opening anything.
    std::unique_ptr<CAdapter> AdapterAt(const DEVICE_LOCATION &location)
    {
        auto adapter = std::make_unique<CAdapter>();
        adapter->adapterNode.DeviceLocation = location;
        return adapter;
    }
    // Starts the built-in host with adapter 1 added; the byte offset of the
    // PCI Express capability of the root port above it (0: none).
    u32 AddBehindRootPort()
    {
        StartAgent();
        Run("ADD 1");
        const DEVICE_LOCATION bridge = Location(0, 0x1c, 0);
        u32 offset = 0;
        return ZelHasPciCapability(&bridge, 0x10, &offset) ? offset : 0;
    }
    // A root-port dump whose standard list loops (0x40 -> 0x50 -> 0x40) and
    // whose extended list points back at itself.
    std::string LoopingBridgeDump()
    {
        std::vector<u8> bytes(4096, 0);
        const u8 header[] = {0x5a, 0x1e, 0x1c, 0x0c, 0x07, 0x04, 0x10, 0x00, 0x11, 0x00, 0x04, 0x06, 0x10, 0x00, 0x01, 0x00};
        std::copy(std::begin(header), std::end(header), bytes.begin());
        bytes[0x19] = 1;  // secondary bus
        bytes[0x1A] = 1;  // subordinate bus
        bytes[0x34] = 0x40;
        const u8 pcie[] = {0x10, 0x50, 0x42, 0x00};
        std::copy(std::begin(pcie), std::end(pcie), bytes.begin() + 0x40);
        bytes[0x50] = 0x01;  // power management, next back to 0x40
        bytes[0x51] = 0x40;
        const u8 aer[] = {0x01, 0x00, 0x01, 0x10};  // id 1, version 1, next 0x100
        std::copy(std::begin(aer), std::end(aer), bytes.begin() + 0x100);
        std::string text = "00:1c.0 PCI bridge: Device 1e5a:0c1c (rev 11)\n";
        for (size_t line = 0; line < bytes.size(); line += 16) {
            char buffer[24];
            std::snprintf(buffer, sizeof(buffer), "%02zx:", line);
            text += buffer;
            for (size_t i = 0; i < 16; i++) {
                std::snprintf(buffer, sizeof(buffer), " %02x", bytes[line + i]);
                text += buffer;
            }
            text += "\n";
        }
        return text;
    }
};

const char *const kEndpoint = R"(
function 01:00.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  capability pm
  capability pcie endpoint speed 3 width 4
  extended aer
)";

TEST_F(UpstreamBridgeTest, RootPortRegistersThroughTheCommands)
{
    const DEVICE_LOCATION bridge = Location(0, 0x1c, 0);
    const u32 offset = AddBehindRootPort();
    ASSERT_NE(offset, 0u);
    u32 linkStatus = 0;
    ASSERT_EQ(ZelReadPciExConfig32(bridge, offset / 4 + 4, &linkStatus), ZEL_SUCCESS);
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%x\r\n", linkStatus);
    EXPECT_EQ(Run("RROOT 10 4"), expected);
    EXPECT_EQ(Result(), expected);
    u32 ids = 0;
    ZelReadPciExConfig32(bridge, 0, &ids);
    std::snprintf(expected, sizeof(expected), "%x\r\n", ids);
    EXPECT_EQ(Run("RROOT 0 0"), expected);
    // No secondary PCI Express capability on this port: 0, and no error.
    EXPECT_EQ(Run("RROOT 19 0"), "0\r\n");
    EXPECT_EQ(Run("RROOT 10"), "Error: RROOT command is missing a parameter - <register address> \r\n"
                                "Example: RROOT <CapabilityId in hex> <DWORD in decimal>. RROOT 0X10 7. \r\n"
                                "Note: Supported capabiltyIds are 0x0, 0x10, 0x19. \r\n");
    // The link control dword written through WROOT reads back.
    u32 control = 0;
    ZelReadPciExConfig32(bridge, offset / 4 + 4, &control);
    EXPECT_EQ(Run("WROOT 10 4 " + std::to_string(control & 0xFFFF)), "");

    std::string text = "kept";
    EXPECT_EQ(Open(1)->GetPCIeParentBDF(text), 0u);
    EXPECT_EQ(text, "0:28:0");
}

// An offset that would carry a capability's dword index past 32 bits (a
// large or negative RROOT/WROOT offset, a REG WPCIE offset of eight digits)
// lies past the configuration space and is refused; it must not wrap round
// onto a header register of the bridge.
TEST_F(UpstreamBridgeTest, OffsetsPastTheSpaceDoNotWrapOntoTheHeader)
{
    const DEVICE_LOCATION bridge = Location(0, 0x1c, 0);
    const u32 offset = AddBehindRootPort();
    ASSERT_NE(offset, 0u);
    const u32 capability = offset / 4;
    const auto wrapsTo = [&](u32 dword) { return static_cast<u32>(0x100000000ull + dword - capability); };
    // Dword 0 holds the bridge's IDs; a wrapped read would show them.
    for (const std::string &word : {std::to_string(wrapsTo(0)), "-" + std::to_string(capability)}) {
        const std::string output = Run("RROOT 10 " + word);
        EXPECT_EQ(output.rfind("0\r\n", 0), 0u) << word << ": " << output;
        EXPECT_NE(output.find("RROOT failed"), std::string::npos) << word << ": " << output;
    }
    u32 value = 7;
    EXPECT_EQ(Open(1)->ReadPCIeConfigSpaceParent(0x10, wrapsTo(0), value), 1u);
    EXPECT_EQ(value, 0u);

    // Writes aimed past the space leave the bridge's command dword alone.
    u32 command = 0;
    ASSERT_EQ(ZelReadPciExConfig32(bridge, 1, &command), ZEL_SUCCESS);
    const u32 changed = command ^ 0x4;  // bus master enable
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%X", changed);
    EXPECT_NE(Run("WROOT 10 " + std::to_string(wrapsTo(1)) + " " + hex).find("WROOT failed"),
              std::string::npos);
    std::string io = hex;
    EXPECT_NE(AdapterAt(Location(1, 0, 0))->AccessPCIeConfigSpace("PCIE", wrapsTo(1), wrapsTo(1), io, true, true), 0u);
    u32 after = 0;
    ASSERT_EQ(ZelReadPciExConfig32(bridge, 1, &after), ZEL_SUCCESS);
    EXPECT_EQ(after, command);
    // The same write at the dword itself does change it: the probe can tell.
    EXPECT_EQ(Run(std::string("WROOT 0 1 ") + hex), "");
    ASSERT_EQ(ZelReadPciExConfig32(bridge, 1, &after), ZEL_SUCCESS);
    EXPECT_EQ(after & 0x4, changed & 0x4);
}

TEST_F(UpstreamBridgeTest, NamedCapabilitiesAsJson)
{
    StartAgent();
    auto adapter = AdapterAt(Location(1, 0, 0));
    std::string io = "unchanged";
    EXPECT_EQ(adapter->AccessPCIeConfigSpace("RAW", 3, 2, io, false, false), 1u);
    EXPECT_EQ(adapter->AccessPCIeConfigSpace("NOPE", 0, 0, io, false, false), 1u);
    EXPECT_EQ(adapter->AccessPCIeConfigSpace("raw", 0, 0, io, false, false), 1u);
    EXPECT_EQ(io, "unchanged");
    ASSERT_EQ(adapter->AccessPCIeConfigSpace("RAW", 0, 3, io, false, false), 0u);
    for (const char *key : {"\"0\"", "\"1\"", "\"2\"", "\"3\""})
        EXPECT_NE(io.find(key), std::string::npos) << io;
    EXPECT_NE(io.find("\"0F011E5A\""), std::string::npos) << io;
    ASSERT_EQ(adapter->AccessPCIeConfigSpace("RAW", 0x1F, 0x1F, io, false, false), 0u);
    EXPECT_NE(io.find("\"1F\""), std::string::npos) << io;
    EXPECT_EQ(adapter->AccessPCIeConfigSpace("PCIE2", 0, 0, io, false, false), ZEL_NOT_IMPLEMENTED);
    ASSERT_EQ(adapter->AccessPCIeConfigSpace("AER", 0, 0, io, false, false), 0u);
    EXPECT_NE(io.find("0001"), std::string::npos) << io;  // the AER header's ID
    // The bridge's PCI Express capability.
    ASSERT_EQ(adapter->AccessPCIeConfigSpace("PCIE", 0, 0, io, false, true), 0u);
    EXPECT_NE(io.find("\"0\""), std::string::npos) << io;
    // A write answers the empty object.
    io = "0";
    EXPECT_EQ(adapter->AccessPCIeConfigSpace("RAW", 0x1F, 0x1F, io, true, false), 0u);
    EXPECT_EQ(io.find("\"1F\""), std::string::npos) << io;
    // Past the configuration space the range stops with the access layer's refusal.
    EXPECT_NE(adapter->AccessPCIeConfigSpace("RAW", 1022, 0xFFFFFFFF, io, false, false), 0u);
    EXPECT_NE(io.find("\"3FF\""), std::string::npos);
}

TEST_F(UpstreamBridgeTest, CapabilityWalksEndOnLoopingLists)
{
    WriteScratchFile("bridge.lspci", LoopingBridgeDump());
    StartAgent(std::string("function 00:1c.0 bridge\n  dump bridge.lspci\n  buses 0 1 1\n") + kEndpoint);
    auto adapter = AdapterAt(Location(1, 0, 0));
    u32 value = 0xFFFF;
    // Found before the loop: the PCI Express capability at dword 0x10.
    EXPECT_EQ(adapter->ReadPCIeConfigSpaceParent(0x10, 0, value), 0u);
    EXPECT_EQ(value & 0xFF, 0x10u);
    // Not in the looping lists: the walks end, nothing is read.
    value = 0xFFFF;
    EXPECT_EQ(adapter->ReadPCIeConfigSpaceParent(0x19, 0, value), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(adapter->WritePCIeConfigSpaceParent(0x19, 0, 1), 0u);
    std::string io = "unchanged";
    EXPECT_EQ(adapter->AccessPCIeConfigSpace("MSI", 0, 0, io, false, true), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter->AccessPCIeConfigSpace("PCIE2", 0, 0, io, false, true), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(io, "unchanged");
}

TEST_F(UpstreamBridgeTest, SecondaryCapabilityFoundAndNoBridge)
{
    StartAgent(std::string(R"(
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 8
  extended aer
  extended secondary
function 00:05.0
  ids 0x1e5a 0x0f05
  class 0x020000
)") + kEndpoint);
    auto adapter = AdapterAt(Location(1, 0, 0));
    u32 value = 0;
    EXPECT_EQ(adapter->ReadPCIeConfigSpaceParent(0x19, 0, value), 0u);
    EXPECT_EQ(value & 0xFFFF, 0x19u);
    // A function on the root bus has no bridge above it.
    auto top = AdapterAt(Location(0, 5, 0));
    std::string text = "kept";
    EXPECT_EQ(top->GetPCIeParentBDF(text), 1u);
    EXPECT_EQ(text, "kept");
    value = 7;
    EXPECT_EQ(top->ReadPCIeConfigSpaceParent(0, 0, value), 1u);
    EXPECT_EQ(value, 0u);
}

TEST_F(UpstreamBridgeTest, BridgeOfTheAdaptersOwnSegment)
{
    // Two root ports with secondary bus 1, one per segment.
    StartAgent(R"(
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 8
function 0001:00:1d.0 bridge
  ids 0x1e5a 0x0c1d
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 8
function 0001:01:00.0
  ids 0x1e5a 0x0f01 0x1e5a 0x0001
  class 0x020000
  capability pcie endpoint speed 3 width 4
)");
    auto adapter = AdapterAt(Location(1, 0, 0, 1));
    std::string text;
    EXPECT_EQ(adapter->GetPCIeParentBDF(text), 0u);
    EXPECT_EQ(text, "0:29:0");
    u32 ids = 0;
    EXPECT_EQ(adapter->ReadPCIeConfigSpaceParent(0, 0, ids), 0u);
    EXPECT_EQ(ids, 0x0C1D1E5Au);
}

} // namespace
