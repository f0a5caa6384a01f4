// Read-only checks on this machine's real platform: the OS network driver
// that the discovery finds for a real PCI network function against the sysfs
// driver link and what "ethtool -i" reports, and the MCFG the kernel shows
// against what the access layer answers and what the memory scan finds.
// Each check says why it is skipped when the machine cannot show it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "netdriver.h"
#include "os_settings.h"
#include "zel_bios.h"

extern char **environ;

namespace zkt::test {
namespace {

namespace fs = std::filesystem;

constexpr const char *kEthtool = "/usr/sbin/ethtool";

// The standard output of a program run by absolute path with an argument vector.
bool RunAndRead(const std::vector<std::string> &command, std::string *output)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<std::string> copies(command);
    std::vector<char *> argv;
    for (std::string &copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    pid_t child;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return false;
    }
    char chunk[1024];
    ssize_t got;
    output->clear();
    while ((got = read(pipe_ends[0], chunk, sizeof(chunk))) > 0)
        output->append(chunk, (size_t)got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::map<std::string, std::string> EthtoolInfo(const std::string &interface_name)
{
    std::string text;
    std::map<std::string, std::string> fields;
    if (!RunAndRead({kEthtool, "-i", interface_name}, &text))
        return fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        fields[line.substr(0, colon)] = value;
    }
    return fields;
}

// The PCI function below an interface's device link, if it has one.
std::string PciAddressOf(const fs::path &device)
{
    std::error_code error;
    const fs::path real = fs::canonical(device, error);
    if (error)
        return "";
    std::string found;
    for (const fs::path &part : real) {
        unsigned segment, bus, device, function;
        char end;
        const std::string name = part.string();
        if (name.size() == 12 && sscanf(name.c_str(), "%4x:%2x:%2x.%1x%c", &segment, &bus, &device, &function, &end) == 4)
            found = name;
    }
    return found;
}

TEST(RealMachine, TheNetworkDriverFoundMatchesEthtoolAndTheSysfsLink)
{
    if (access(kEthtool, X_OK) != 0)
        GTEST_SKIP() << kEthtool << " is not installed (Debian package ethtool)";
    std::string interface_name, address;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator("/sys/class/net", error)) {
        const std::string pci = PciAddressOf(entry.path() / "device");
        if (!pci.empty()) {
            interface_name = entry.path().filename().string();
            address = pci;
            break;
        }
    }
    if (address.empty())
        GTEST_SKIP() << "this machine has no network interface on a PCI function";

    unsigned segment, bus, device, function;
    ASSERT_EQ(sscanf(address.c_str(), "%x:%x:%x.%x", &segment, &bus, &device, &function), 4);
    DEVICE_LOCATION location = {};
    location.Segment = (u8)segment;
    location.Bus = (u8)bus;
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);

    char driver[ZEL_BASE_DRIVER_NAME_SIZE] = {};
    ASSERT_EQ(_ZelOsSpecFindBaseDriverName(location, driver, sizeof(driver)), ZEL_SUCCESS) << address;
    const fs::path link = "/sys/bus/pci/devices/" + address + "/driver";
    EXPECT_EQ(driver, fs::read_symlink(link).filename().string()) << "the sysfs driver link";
    EXPECT_EQ(_ZelIsBaseDriverBinded(location, driver), 1);

    char found[ZEL_INTERFACE_NAME_SIZE] = {};
    ASSERT_EQ(_ZelOsSpecFindInterfaceName(location, driver, found), ZEL_SUCCESS);
    EXPECT_EQ(found, interface_name);

    const std::map<std::string, std::string> ethtool = EthtoolInfo(interface_name);
    ASSERT_FALSE(ethtool.empty()) << "ethtool -i " << interface_name;
    char version[64] = {};
    ASSERT_EQ(ZelGetBaseDriverVersionByLocation(&location, version, sizeof(version)), ZEL_SUCCESS);
    EXPECT_EQ(version, ethtool.at("version"));
    EXPECT_EQ(ethtool.at("bus-info"), address);
    ZEL_DRIVER_INFO info;
    ASSERT_EQ(zel::os::QueryDriverInfo(interface_name, &info), 0);
    EXPECT_EQ(info.Driver, ethtool.at("driver"));

    // Where the network driver binds the PCI function itself, the discovery's
    // name is ethtool's; a bus between them (virtio) has the function bound to
    // its own driver and the network driver to the bus's device.
    if (fs::canonical("/sys/class/net/" + interface_name + "/device") == fs::canonical("/sys/bus/pci/devices/" + address))
        EXPECT_EQ(driver, ethtool.at("driver"));
    else
        RecordProperty("driver_between", std::string(driver) + " binds the function, " + ethtool.at("driver") +
                                             " the interface's device");
}

// The first MCFG allocation of the kernel's copy: base, segment, start bus.
bool KernelMcfg(u64 *base, u16 *segment, u8 *start_bus)
{
    std::ifstream file("/sys/firmware/acpi/tables/MCFG", std::ios::binary);
    if (!file)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 60 || bytes.compare(0, 4, "MCFG") != 0)
        return false;
    memcpy(base, bytes.data() + 44, 8);
    memcpy(segment, bytes.data() + 52, 2);
    *start_bus = (u8)bytes[54];
    return true;
}

// The tests that need the kernel's copy of the MCFG.
class RealMachineMcfg : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!KernelMcfg(&base_, &segment_, &start_bus_))
            GTEST_SKIP() << "/sys/firmware/acpi/tables/MCFG cannot be read here";
        _ZelResetAcpiMcfgCache();
    }
    void TearDown() override { _ZelResetAcpiMcfgCache(); }

    u64 base_ = 0;
    u16 segment_ = 0;
    u8 start_bus_ = 0;
};

TEST_F(RealMachineMcfg, TheKernelsMcfgGivesTheConfigurationAddress)
{
    DEVICE_LOCATION location = {};
    location.Segment = (u8)segment_;
    location.Bus = start_bus_;
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(2, 1);
    u64 address = 0;
    ASSERT_EQ(_ZelGetPciExpressBaseAddress(location, nullptr, &address), ZEL_SUCCESS);
    EXPECT_EQ(address, base_ + (2u << 15) + (1u << 12));
    EXPECT_EQ(ZelTestBiosPciE(), ZEL_SUCCESS);
}

TEST_F(RealMachineMcfg, TheMemoryScanFindsTheKernelsMcfg)
{
    const std::string &memory = zel::os::Settings().memory_device;
    if (access(memory.c_str(), R_OK) != 0)
        GTEST_SKIP() << memory << " cannot be read here: the firmware's memory cannot be scanned";
    const u64 scanned = _ZelGetAcpiMcfgBaseAddress(ZEL_BIOS_AREA_START);
    if (scanned == 0)
        GTEST_SKIP() << "the memory scan found no MCFG (no RSDP in the legacy area or the UEFI system table, or "
                        "the kernel refuses to map that memory)";
    EXPECT_EQ(scanned, base_);
}

} // namespace
} // namespace zkt::test
