// The simulated host's PCI side: configuration dumps read and written,
// functions built from dumps, multi-function header types, slot power and
// presence, and the simulated sysfs tree.
#include <gtest/gtest.h>

#include "sim/core/config_dump.h"
#include "sim/core/simulation.h"
#include "sim/core/topology.h"
#include "tests/support/test_paths.h"

namespace zkt::sim {
namespace {

// An empty name gives the fixture folder with its closing slash, which the dump tests hand to
// BuildTopology so that the bare file names on their dump lines are found there.
std::string FixturePath(const std::string &name)
{
    return std::string(ZKT_SOURCE_DIR) + "/tests/zel/fixtures/" + name;
}

TEST(ConfigDump, ReadsWhatItWrites)
{
    std::vector<u8> bytes(4096);
    // Multiplying by 7 modulo 256 repeats no value within 256 bytes, so a byte shifted or swapped
    // inside a row shows. Bytes 0, 1 and 2 become 00, 07 and 0e, the start of the row checked
    // below.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (u8)(i * 7);
    // Two dumps joined in one text make the parser split at the second function line. The first
    // has a segment, a title and the full 4096 bytes; the second has no title and just 64 bytes,
    // the shortest dump that is accepted.
    const std::string text = FormatConfigDump(PciAddress{1, 0x3B, 0x1F, 7}, "Ethernet controller", bytes.data(),
                                              bytes.size()) +
                             FormatConfigDump(PciAddress{0, 2, 0, 0}, "", bytes.data(), 64);
    EXPECT_NE(text.find("0001:3b:1f.7 Ethernet controller\n00: 00 07 0e"), std::string::npos);
    // The last row starts at 4096 - 16 = 0xff0, so its offset takes three digits where the first
    // row's takes two.
    EXPECT_NE(text.find("\nff0: "), std::string::npos);
    std::vector<ConfigDump> dumps;
    std::string error;
    ASSERT_TRUE(ParseConfigDumps(text, "text", &dumps, &error)) << error;
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0].address, (PciAddress{1, 0x3B, 0x1F, 7}));
    EXPECT_EQ(dumps[0].title, "Ethernet controller");
    EXPECT_EQ(dumps[0].bytes, bytes);
    EXPECT_EQ(dumps[1].bytes.size(), 64u);
}

TEST(ConfigDump, NamesTheLineOfAProblem)
{
    // Each pair is a text and a part of the error it must give, led by the source name passed to
    // the parser and the line counted from 1. In the ff8 case nine bytes from 0xff8 end at 0x1000,
    // so the ninth is the one too many.
    const std::pair<const char *, const char *> cases[] = {
        {"00: 00 11\n", "text:1: bytes before any function line"},
        {"01:00.0 x\n00: 0g\n", "text:2: bad byte \"0g\""},
        {"01:00.0 x\nzz: 00\n", "text:2: expected a function"},
        {"01:00.0 x\nff8: 00 00 00 00 00 00 00 00 00\n", "text:2: bytes beyond offset 0xfff"},
        // An offset past 32 bits is a line's error, not the end of the run.
        {"01:00.0 x\n100000000: 00\n", "text:2: offset 100000000: beyond 0xfff"},
        {"01:00.0 x\nfffffffffffffffffffff: 00\n", "text:2: offset fffffffffffffffffffff: beyond"},
        {"01:00.0 x\n00: 00 00\n", "fewer than 64 bytes"},
    };
    for (const auto &[text, problem] : cases) {
        std::vector<ConfigDump> dumps;
        std::string error;
        EXPECT_FALSE(ParseConfigDumps(text, "text", &dumps, &error)) << text;
        EXPECT_NE(error.find(problem), std::string::npos) << error;
    }
}

TEST(DumpedFunctions, TakeTheirBytesAndTheMasksOfTheirCapabilities)
{
    Machine machine;
    std::string error;
    ASSERT_TRUE(BuildTopology(R"(
function 00:1c.0 bridge
  dump root_port_hotplug.lspci
  buses 0 3 3
function 03:00.0
  dump nic_dual_port.lspci 03:00.0
  bar 0 mem32 128K
function 03:00.1
  dump nic_dual_port.lspci 03:00.1
)",
                              "t", machine, &error, FixturePath("")))
        << error;
    SimFunction *nic = machine.Find(PciAddress{0, 3, 0, 0});
    ASSERT_NE(nic, nullptr);
    // A four-byte read is little-endian: the vendor ID 0x1E5A is the low half and the device ID
    // 0x0F52 the high half.
    EXPECT_EQ(nic->ConfigRead(0x00, 4), 0x0F521E5Au);
    EXPECT_EQ(nic->config().FindExtendedCapability(kExtCapSriov), 0x160);
    EXPECT_EQ(nic->config_size(), 4096u);
    // BARs are the declared ones: BAR 0 placed, the dump's BAR 3 gone.
    EXPECT_NE(nic->BarAddress(0), 0u);
    // BAR registers start at 0x10 and take four bytes each, so 0x10 + 3 * 4 = 0x1C is BAR 3.
    EXPECT_EQ(nic->ConfigRead(0x1C, 4), 0u);
    // Device control is writable, device status clears by ones, IDs stay.
    nic->config().Set(0xA0 + 0x0A, 2, 0x0003);
    // This one dword covers device control (low half) and device status (high half). Status was
    // set to 0x0003 just before; the write carries a one for bit 0 alone, so bit 0 clears, bit 1
    // stays and 0x0002 is read back.
    nic->ConfigWrite(0xA0 + 0x08, 4, 0x00010000u);
    EXPECT_EQ(nic->ConfigRead(0xA0 + 0x08, 2), 0u);
    EXPECT_EQ(nic->ConfigRead(0xA0 + 0x0A, 2), 0x0002u);
    nic->ConfigWrite(0x00, 4, 0);
    EXPECT_EQ(nic->ConfigRead(0x00, 2), 0x1E5Au);
    // The root port's slot registers come alive.
    SimFunction *port = machine.Find(PciAddress{0, 0, 0x1C, 0});
    ASSERT_EQ(port->SlotCapability(), 0x40);
    EXPECT_EQ(port->ConfigRead(0x40 + 0x1A, 2) & 0x0040, 0x0040u); // a card is present

    // Each text breaks one rule of the dump line: the header type must match the declared
    // function, the named function and the file must exist, capabilities may not be added by hand,
    // and the dump must precede the lines that build on it.
    const std::pair<const char *, const char *> bad[] = {
        {"function 00:02.0 bridge\n  dump nic_dual_port.lspci\n", "does not fit a bridge"},
        {"function 00:02.0\n  dump nic_dual_port.lspci 07:00.0\n", "no such function"},
        {"function 00:02.0\n  dump missing.lspci\n", "cannot read the dump file"},
        {"function 00:02.0\n  dump nic_dual_port.lspci\n  capability pm\n", "come from its dump"},
        {"function 00:02.0\n  ids 1 2\n  bar 0 mem32 4K\n  dump nic_dual_port.lspci\n", "comes first"},
    };
    for (const auto &[text, problem] : bad) {
        // A machine of its own for each text keeps functions left by a refused one from causing
        // the next error.
        Machine other;
        EXPECT_FALSE(BuildTopology(text, "t", other, &error, FixturePath(""))) << text;
        EXPECT_NE(error.find(problem), std::string::npos) << error;
    }
}

TEST(SlotPower, FollowsThePowerControllerBit)
{
    std::string error;
    Simulation *installed = InstallTopologyFile(FixturePath("basic_host.topology"), &error);
    ASSERT_NE(installed, nullptr) << error;
    Simulation &sim = *installed;
    SimFunction *port = sim.Function("00:1c.0");
    SimFunction *nic = sim.Function("01:00.0");
    // The registers used below are counted from this offset: link status at 0x12, slot control at
    // 0x18 and slot status at 0x1A.
    const u8 slot = port->SlotCapability();
    ASSERT_NE(slot, 0);
    // Both functions of a multi-function device say so.
    EXPECT_EQ(nic->ConfigRead(0x0E, 1), 0x80u);
    // Bit 7 of the header type is the multi-function flag; the low bits stay 0, the layout of an
    // ordinary endpoint.
    EXPECT_EQ(sim.Function("01:00.1")->ConfigRead(0x0E, 1), 0x80u);
    EXPECT_EQ(port->ConfigRead(slot + 0x12, 2) & 0x2000, 0x2000u); // link up
    // The address has to be kept now, because losing power clears the BAR and the memory check
    // below needs the old place.
    const u64 bar0 = nic->BarAddress(0);

    // Bit 10 of slot control turns the power off when set. Reading the register first keeps its
    // other bits as they were.
    port->ConfigWrite(slot + 0x18, 2, port->ConfigRead(slot + 0x18, 2) | 0x0400);
    EXPECT_FALSE(nic->powered());
    EXPECT_EQ(nic->ConfigRead(0x00, 4), 0xFFFFFFFFu);
    nic->ConfigWrite(0x3C, 1, 0x55); // dropped
    EXPECT_EQ(sim.machine.Present().size(), 2u);
    EXPECT_EQ(sim.machine.ReadMemory(bar0, 4), 0xFFFFFFFFu); // no decoding without power
    EXPECT_EQ(port->ConfigRead(slot + 0x12, 2) & 0x2000, 0u);
    // Presence (0x0040) does not depend on power, so the unpowered card still counts as plugged
    // in.
    EXPECT_EQ(port->ConfigRead(slot + 0x1A, 2) & 0x0140, 0x0140u); // present, data-link state changed

    // The bit clears by writing a one. Without this step the change left by the power-off would
    // still be set, and the last check of the test would pass even if the power-on reported
    // nothing.
    port->ConfigWrite(slot + 0x1A, 2, 0x0100); // acknowledged
    port->ConfigWrite(slot + 0x18, 2, port->ConfigRead(slot + 0x18, 2) & ~0x0400u);
    EXPECT_TRUE(nic->powered());
    // The IDs are back, but BARs and the command register are not: whoever powers a slot up again
    // has to restore them before using the card's memory.
    EXPECT_EQ(nic->ConfigRead(0x00, 4), 0x0F011E5Au);
    EXPECT_EQ(nic->BarAddress(0), 0u); // the power-on state
    EXPECT_EQ(nic->ConfigRead(0x04, 2), 0u);
    EXPECT_EQ(port->ConfigRead(slot + 0x12, 2) & 0x2000, 0x2000u);
    EXPECT_EQ(port->ConfigRead(slot + 0x1A, 2) & 0x0100, 0x0100u);
    Uninstall();
}

TEST(SimulatedSysfs, ShowsTheMachine)
{
    std::string error;
    Simulation *sim = InstallTopology(R"(
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pcie root-port slot 3
function 00:1f.0
  ids 0x1e5a 0x0c31 0x1e5a 0x0007
  class 0x0c0500
  revision 0x10
  driver smbus
function 01:00.0
  ids 0x1e5a 0x0f01
  class 0x020000
  bar 0 mem32 64K
  capability pcie endpoint
)",
                                      "t", &error);
    ASSERT_NE(sim, nullptr) << error;
    zel::os::Sysfs &sysfs = sim->sysfs;
    std::vector<std::string> names;
    ASSERT_TRUE(sysfs.List("bus/pci/devices", &names));
    EXPECT_EQ(names, (std::vector<std::string>{"0000:00:1c.0", "0000:00:1f.0", "0000:01:00.0"}));
    ASSERT_TRUE(sysfs.List("bus/pci/devices/0000:00:1f.0", &names));
    EXPECT_NE(std::find(names.begin(), names.end(), "driver"), names.end());
    ASSERT_TRUE(sysfs.List("bus/pci/slots", &names));
    EXPECT_EQ(names, (std::vector<std::string>{"3"}));

    auto read_text = [&](const std::string &path) {
        std::unique_ptr<zel::os::SysfsFile> file = sysfs.Open(path, false);
        char text[64] = {};
        return file && file->ReadAt(0, text, sizeof(text) - 1) > 0 ? std::string(text) : std::string("<none>");
    };
    // The address names the bus and device behind the port, with no function digit, since a slot
    // holds a whole device.
    EXPECT_EQ(read_text("bus/pci/slots/3/address"), "0000:01:00\n");
    EXPECT_EQ(read_text("bus/pci/devices/0000:00:1f.0/class"), "0x0c0500\n");
    EXPECT_EQ(read_text("bus/pci/devices/0000:00:1f.0/revision"), "0x10\n");
    EXPECT_EQ(read_text("bus/pci/devices/0000:00:1f.0/subsystem_device"), "0x0007\n");

    // Configuration files: 256 bytes without the PCI Express capability.
    u64 size = 0;
    ASSERT_TRUE(sysfs.Open("bus/pci/devices/0000:00:1f.0/config", false)->Size(&size));
    EXPECT_EQ(size, 256u);
    std::unique_ptr<zel::os::SysfsFile> config = sysfs.Open("bus/pci/devices/0000:01:00.0/config", true);
    ASSERT_TRUE(config && config->Size(&size));
    EXPECT_EQ(size, 4096u);
    EXPECT_EQ(config->WriteAt(0x3C, "\x09", 1), 1);
    EXPECT_EQ(sim->Function("01:00.0")->ConfigRead(0x3C, 1), 0x09u);
    // Offset 4095 leaves room for one of the two bytes, so the count returned is 1 and not an
    // error.
    EXPECT_EQ(config->WriteAt(4095, "\x00\x00", 2), 1); // cut at the end
    EXPECT_EQ(sysfs.Open("bus/pci/devices/0000:00:1f.0/vendor", true), nullptr);
    EXPECT_FALSE(sysfs.Accessible("bus/pci/devices/0000:00:1f.0/vendor", true));
    EXPECT_TRUE(sysfs.Accessible("bus/pci/devices/0000:00:1f.0/enable", true));

    // Hiding a folder takes it out of its parent's list and also makes the files below it fail to
    // open.
    sim->sysfs.Hide("bus/pci/devices/0000:00:1f.0");
    ASSERT_TRUE(sysfs.List("bus/pci/devices", &names));
    EXPECT_EQ(names.size(), 2u);
    EXPECT_EQ(sysfs.Open("bus/pci/devices/0000:00:1f.0/config", false), nullptr);
    sim->sysfs.ClearHidden();
    // A folder that does not exist makes List return false, which callers can tell from an empty
    // folder.
    EXPECT_FALSE(sysfs.List("bus/pci/devices/0000:02:00.0", &names));
    EXPECT_FALSE(sysfs.List("bus/usb", &names));
    Uninstall();
}

} // namespace
} // namespace zkt::sim
