// Checks against the system's PCI lister: the capability lists, link speeds
// and widths our walks report for simulated functions and for the captured
// dumps, against the lister's decoding of the same bytes as a dump file; and
// the driverless scan of this machine's real sysfs (read only) against the
// lister's numeric listing.
#include <algorithm>
#include <map>
#include <sstream>

#include "pci_test_support.h"
#include "sim/core/config_dump.h"
#include "sim/core/program_output.h"

namespace zkt::test {
namespace {

const char kLister[] = "/usr/bin/lspci";

bool ListerInstalled()
{
    return access(kLister, X_OK) == 0;
}

// What the lister says about one function.
struct Decoded {
    std::vector<std::pair<u32, std::string>> capabilities; // offset, the rest of the line
    std::map<u32, u32> versions;                           // extended capabilities: offset, version
    std::string link_capability, link_status;              // "8GT/s x4"
};

bool StartsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "0000:03:00.0 ..." starts a function.
bool FunctionLine(const std::string &line)
{
    return line.size() > 12 && line[4] == ':' && line[7] == ':' && line[10] == '.' && line[12] == ' ' &&
           isxdigit((unsigned char)line[0]);
}

// "... Speed 8GT/s, Width x4 ..." as "8GT/s x4".
std::string SpeedAndWidth(const std::string &line)
{
    const size_t speed = line.find("Speed "), width = line.find("Width x");
    if (speed == std::string::npos || width == std::string::npos)
        return "";
    const size_t speed_end = line.find_first_of(", ", speed + 6);
    const size_t width_end = line.find_first_not_of("0123456789", width + 7);
    return line.substr(speed + 6, speed_end - speed - 6) + " x" + line.substr(width + 7, width_end - width - 7);
}

std::map<std::string, Decoded> Decode(const std::string &text)
{
    std::map<std::string, Decoded> functions;
    std::istringstream lines(text);
    Decoded *current = nullptr;
    const std::string capability = "\tCapabilities: [";
    for (std::string line; std::getline(lines, line);) {
        if (FunctionLine(line)) {
            current = &functions[line.substr(0, 12)];
        } else if (current && StartsWith(line, capability)) {
            const size_t close = line.find("] ");
            if (close == std::string::npos)
                continue;
            std::istringstream inside(line.substr(capability.size(), close - capability.size()));
            std::string offset_text, version_text;
            inside >> offset_text >> version_text;
            const u32 offset = (u32)std::stoul(offset_text, nullptr, 16);
            current->capabilities.emplace_back(offset, line.substr(close + 2));
            if (StartsWith(version_text, "v"))
                current->versions[offset] = (u32)std::stoul(version_text.substr(1));
        } else if (current && StartsWith(line, "\t\tLnkCap:\t")) {
            current->link_capability = SpeedAndWidth(line);
        } else if (current && StartsWith(line, "\t\tLnkSta:\t")) {
            current->link_status = SpeedAndWidth(line);
        }
    }
    return functions;
}

// The lister's name of a capability, by ID.
std::string ListerName(const PCIEX_CAPABILITY_ENTRY &entry)
{
    static const std::map<u16, const char *> standard = {
        {0x01, "Power Management"}, {0x03, "Vital Product Data"}, {0x05, "MSI:"}, {0x09, "Vendor Specific"},
        {0x0D, "Subsystem"},        {0x10, "Express"},            {0x11, "MSI-X"},
    };
    static const std::map<u16, const char *> extended = {
        {0x0001, "Advanced Error Reporting"},
        {0x0003, "Device Serial Number"},
        {0x000D, "Access Control Services"},
        {0x000E, "Alternative Routing-ID Interpretation"},
        {0x0010, "Single Root I/O Virtualization"},
        {0x0018, "Latency Tolerance Reporting"},
        {0x0019, "Secondary PCI Express"},
    };
    const auto &names = entry.Extended ? extended : standard;
    auto it = names.find(entry.Id);
    return it == names.end() ? "?" : it->second;
}

// Compares our walk of an image with the lister's decoding of it.
void ExpectSameCapabilities(const std::string &name, const std::vector<u8> &image, const Decoded &decoded)
{
    PCIEX_CAPABILITY_ENTRY entries[64];
    u32 count = 64;
    ASSERT_EQ(ZelListPciExCapabilities(image.data(), (u32)image.size(), entries, &count), ZEL_SUCCESS) << name;
    ASSERT_EQ(count, decoded.capabilities.size()) << name;
    for (u32 i = 0; i < count; i++) {
        EXPECT_EQ(entries[i].Offset, decoded.capabilities[i].first) << name << " capability " << i;
        EXPECT_EQ(decoded.capabilities[i].second.rfind(ListerName(entries[i]), 0), 0u)
            << name << ": " << decoded.capabilities[i].second;
        if (entries[i].Extended) {
            auto version = decoded.versions.find(entries[i].Offset);
            ASSERT_NE(version, decoded.versions.end()) << name;
            EXPECT_EQ(entries[i].Version, version->second) << name;
        }
    }
}

TEST(ListerCheck, SimulatedFunctionsDecodeAlike)
{
    if (!ListerInstalled())
        GTEST_SKIP() << kLister << " is not installed (Debian package pciutils)";
    PciHost host(Road::Driver, LabTopology());
    std::string dump;
    std::map<std::string, std::vector<u8>> images;
    for (zkt::sim::SimFunction *function : host.sim().machine.Functions()) {
        const zkt::sim::PciAddress &address = function->address();
        DEVICE_LOCATION location = At(address.bus, address.device, address.function, (u8)address.segment);
        std::vector<u8> image(function->config_size());
        ASSERT_EQ(ZelGetPciExDeviceInformation(location, image.data(), (u32)image.size() / 4), ZEL_SUCCESS);
        images[address.ToString()] = image;
        dump += zkt::sim::FormatConfigDump(address, "Device", image.data(), image.size());
    }
    const std::string file = host.scratch().file("functions.lspci");
    std::ofstream(file) << dump;
    std::string output;
    ASSERT_TRUE(zkt::sim::RunForOutput(kLister, {"-F", file, "-vvv", "-n", "-D"}, &output));
    const std::map<std::string, Decoded> decoded = Decode(output);
    ASSERT_EQ(decoded.size(), images.size());
    u32 links = 0;
    for (const auto &[name, image] : images) {
        auto it = decoded.find(name);
        ASSERT_NE(it, decoded.end()) << name;
        ExpectSameCapabilities(name, image, it->second);
        DEVICE_LOCATION location;
        ASSERT_EQ(ZelParseDeviceLocation(name.c_str(), &location), ZEL_SUCCESS);
        PCIEX_LINK_STATUS link;
        if (ZelGetPciExLinkStatus(&location, &link) != ZEL_SUCCESS) {
            EXPECT_TRUE(it->second.link_status.empty()) << name;
            continue;
        }
        links++;
        EXPECT_EQ(it->second.link_status, std::string(ZelGetPciExLinkSpeedText(link.CurrentSpeed)) + " x" +
                                              std::to_string(link.CurrentWidth))
            << name;
        EXPECT_EQ(it->second.link_capability,
                  std::string(ZelGetPciExLinkSpeedText(link.MaxSpeed)) + " x" + std::to_string(link.MaxWidth))
            << name;
    }
    EXPECT_GE(links, 10u);
}

TEST(ListerCheck, CapturedDumpsDecodeAlike)
{
    if (!ListerInstalled())
        GTEST_SKIP() << kLister << " is not installed (Debian package pciutils)";
    for (const char *fixture : {"nic_dual_port.lspci", "root_port_hotplug.lspci", "switch_ports.lspci",
                                "nic_gen4_x16.lspci"}) {
        const std::string path = SourcePath(std::string("tests/zel/fixtures/") + fixture);
        std::vector<zkt::sim::ConfigDump> dumps;
        std::string error;
        ASSERT_TRUE(zkt::sim::ReadConfigDumpFile(path, &dumps, &error)) << error;
        std::string output;
        ASSERT_TRUE(zkt::sim::RunForOutput(kLister, {"-F", path, "-vvv", "-n", "-D"}, &output)) << fixture;
        const std::map<std::string, Decoded> decoded = Decode(output);
        ASSERT_EQ(decoded.size(), dumps.size()) << fixture;
        for (const zkt::sim::ConfigDump &dump : dumps) {
            ASSERT_EQ(dump.bytes.size(), 4096u) << fixture;
            auto it = decoded.find(dump.address.ToString());
            ASSERT_NE(it, decoded.end()) << fixture;
            ExpectSameCapabilities(fixture, dump.bytes, it->second);
        }
    }
}

// One line of "lspci -n -D": address, class, vendor, device, revision.
struct Listed {
    std::string address;
    u32 class_code = 0, vendor = 0, device = 0, revision = 0;
    auto operator<=>(const Listed &) const = default;
};

TEST(ListerCheck, DriverlessScanOfThisMachine)
{
    std::error_code error;
    if (!std::filesystem::is_directory("/sys/bus/pci/devices", error) ||
        std::filesystem::is_empty("/sys/bus/pci/devices", error))
        GTEST_SKIP() << "this machine's sysfs has no PCI devices";
    if (!ListerInstalled())
        GTEST_SKIP() << kLister << " is not installed (Debian package pciutils)";
    // The real file system at its real root, read only: scans and reads.
    zkt::sim::Uninstall();
    zel::os::SetSysfs(nullptr);
    _ZelOsSpecInitializeGlobalPointers();
    ASSERT_EQ(zel::os::Settings().sysfs_root, "/sys");
    ASSERT_TRUE(_ZelIsDriverlessModeOs());

    u32 count = 0;
    ASSERT_EQ(ZelScanPciBus(nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    std::vector<DEVICE_LOCATION> locations(count);
    ASSERT_EQ(ZelScanPciBus(locations.data(), &count), ZEL_SUCCESS);
    std::vector<Listed> ours;
    for (const DEVICE_LOCATION &location : locations) {
        ZEL_DEVICE device;
        ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS) << Text(location);
        ours.push_back(Listed{Text(location), ((u32)device.BaseClass << 8) | device.SubClass, device.VendorId,
                              device.DeviceId, device.RevisionId});
    }

    std::string output;
    ASSERT_TRUE(zkt::sim::RunForOutput(kLister, {"-n", "-D"}, &output));
    std::vector<Listed> theirs;
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        // "0000:00:01.0 0200: 1af4:1041 (rev 01)"; a domain may have more digits.
        std::istringstream words(text);
        std::string address, class_code, ids, rev, revision;
        words >> address >> class_code >> ids >> rev >> revision;
        const size_t colon = address.find(':');
        ASSERT_TRUE(colon != std::string::npos && class_code.size() == 5 && ids.size() == 9) << text;
        if (std::stoul(address.substr(0, colon), nullptr, 16) > 0xFF)
            continue; // beyond what a location holds; the scan leaves those out
        Listed listed;
        listed.address = address;
        listed.class_code = (u32)std::stoul(class_code.substr(0, 4), nullptr, 16);
        listed.vendor = (u32)std::stoul(ids.substr(0, 4), nullptr, 16);
        listed.device = (u32)std::stoul(ids.substr(5, 4), nullptr, 16);
        listed.revision = rev == "(rev" ? (u32)std::stoul(revision.substr(0, 2), nullptr, 16) : 0;
        theirs.push_back(listed);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_FALSE(ours.empty());
    EXPECT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); i++) {
        EXPECT_EQ(ours[i].address, theirs[i].address);
        EXPECT_EQ(ours[i].class_code, theirs[i].class_code) << ours[i].address;
        EXPECT_EQ(ours[i].vendor, theirs[i].vendor) << ours[i].address;
        EXPECT_EQ(ours[i].device, theirs[i].device) << ours[i].address;
        EXPECT_EQ(ours[i].revision, theirs[i].revision) << ours[i].address;
    }
}

} // namespace
} // namespace zkt::test
