// PCI against the system's PCI lister: two functions built from a captured
// dump show the IDs, command and status bits, capability pointer and BARs
// that the lister decodes from the same dump, and the multi-function header.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "agent_adapter_support.h"
#include "sim/core/program_output.h"
#include "tests/support/test_paths.h"

namespace {

using zkt::test::AgentAdapterTest;

const char kPciLister[] = "/usr/bin/lspci";

// What the lister shows of one function, as the PCI command's values.
struct ListerView {
    u32 vendor = 0, device = 0, revision = 0, subsystemVendor = 0, subsystem = 0;
    u32 commandBits = 0;   // I/O, memory, bus master, INTx disable
    bool capabilityList = false;
    u32 firstCapability = 0;
    std::map<int, u32> bars;  // as the register holds them (I/O with bit 0)
};

u32 HexAt(const std::string &text, size_t position) { return static_cast<u32>(std::stoul(text.substr(position), nullptr, 16)); }

std::map<std::string, ListerView> DecodeListing(const std::string &text)
{
    std::map<std::string, ListerView> functions;
    std::istringstream lines(text);
    ListerView *current = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '\t') {
            current = &functions[line.substr(0, 7)];
            const size_t ids = line.rfind('[');
            current->vendor = HexAt(line, ids + 1);
            current->device = HexAt(line, ids + 6);
            const size_t rev = line.find("(rev ");
            current->revision = rev == std::string::npos ? 0 : HexAt(line, rev + 5);
        } else if (!current) {
            continue;
        } else if (line.rfind("\tSubsystem: ", 0) == 0) {
            const size_t ids = line.rfind('[');
            current->subsystemVendor = HexAt(line, ids + 1);
            current->subsystem = HexAt(line, ids + 6);
        } else if (line.rfind("\tControl: ", 0) == 0) {
            const std::pair<const char *, u32> flags[] = {{"I/O+", 1}, {"Mem+", 2}, {"BusMaster+", 4}, {"DisINTx+", 0x400}};
            for (const auto &flag : flags)
                current->commandBits |= line.find(flag.first) != std::string::npos ? flag.second : 0;
        } else if (line.rfind("\tStatus: ", 0) == 0) {
            current->capabilityList = line.find("Cap+") != std::string::npos;
        } else if (line.rfind("\tCapabilities: [", 0) == 0 && current->firstCapability == 0) {
            current->firstCapability = HexAt(line, 16);
        } else if (line.rfind("\tRegion ", 0) == 0) {
            const int index = line[8] - '0';
            const size_t memory = line.find("Memory at "), io = line.find("I/O ports at ");
            current->bars[index] = memory != std::string::npos ? HexAt(line, memory + 10) : HexAt(line, io + 13) | 1;
        }
    }
    return functions;
}

// The value of one "Name = value" line of the PCI report.
u32 Field(const std::string &report, const std::string &name)
{
    const size_t at = report.find(name);
    if (at == std::string::npos)
        return 0xDEADBEEF;
    const size_t value = report.find("= ", at) + 2;
    return HexAt(report, value);
}

class PciListerTest : public AgentAdapterTest {};

TEST_F(PciListerTest, HeaderLinesMatchTheListersDecoding)
{
    if (access(kPciLister, X_OK) != 0)
        GTEST_SKIP() << kPciLister << " is not installed (Debian package pciutils)";
    const std::string dump = std::string(ZKT_SOURCE_DIR) + "/tests/zel/fixtures/nic_dual_port.lspci";
    std::string listing;
    ASSERT_TRUE(zkt::sim::RunForOutput(kPciLister, {"-F", dump, "-vvnn"}, &listing));
    std::map<std::string, ListerView> decoded = DecodeListing(listing);
    // The simulated host places declared BARs, not a dump's: each function
    // declares the BARs the lister found, at the addresses it found.
    std::string topology = "function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n";
    const std::pair<const char *, const char *> functions[] = {{"PCI:1", "03:00.0"}, {"PCI:2", "03:00.1"}};
    for (const auto &[line, address] : functions) {
        topology += std::string("function 01:00.") + address[6] + "\n  dump " + dump + " " + address + "\n";
        for (const auto &[index, value] : decoded[address].bars) {
            char bar[80];
            std::snprintf(bar, sizeof(bar), "  bar %d %s at 0x%x\n", index, (value & 1) ? "io 32" : "mem32 16K", value & ~1u);
            topology += bar;
        }
    }
    StartAgent(topology);
    for (const auto &[line, address] : functions) {
        SCOPED_TRACE(address);
        ASSERT_EQ(decoded.count(address), 1u) << listing;
        const ListerView &lister = decoded.at(address);
        const std::string report = Run(line);
        ASSERT_EQ(report.find("PCI Configuration Space Data:\r\n"), 0u) << report;
        EXPECT_EQ(Field(report, "Vendor ID "), lister.vendor);
        EXPECT_EQ(Field(report, "Device ID "), lister.device);
        EXPECT_EQ(Field(report, "Revision ID "), lister.revision);
        EXPECT_EQ(Field(report, "Subsystem Vendor ID "), lister.subsystemVendor);
        EXPECT_EQ(Field(report, "Subsystem ID "), lister.subsystem);
        EXPECT_EQ(Field(report, "Command Reg ") & 0x407, lister.commandBits);
        EXPECT_EQ((Field(report, "Status  Reg ") & 0x10) != 0, lister.capabilityList);
        EXPECT_EQ(Field(report, "Capabilities Ptr "), lister.firstCapability);
        for (int bar = 0; bar < 6; bar++) {
            const auto found = lister.bars.find(bar);
            EXPECT_EQ(Field(report, "Bar " + std::to_string(bar) + " "), found == lister.bars.end() ? 0u : found->second)
                << "BAR " << bar;
        }
        // Both functions of the dual-port device carry the multi-function bit.
        EXPECT_NE(report.find("Header              = 80 (Multi-Function)\r\n"), std::string::npos) << report;
    }
}

} // namespace
