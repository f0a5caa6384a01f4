// Fixtures of the PCI tests: a simulated host started in kernel-driver or in
// driverless (sysfs) mode, a generated sysfs tree on disk read through the
// real file-system seam, a captured debug log, and location helpers.
#ifndef ZKT_TESTS_ZEL_PCI_PCI_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_PCI_PCI_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../support/device_location.h"
#include "../zel_test_support.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_settings.h"
#include "sim/core/simulation.h"
#include "zel_bios.h"
#include "zel_pci.h"
#include "zel_pciexp.h"
#include "tests/support/test_paths.h"

namespace zkt::test {

// The two roads to configuration space.
enum class Road { Driver, Sysfs };

inline const char *RoadName(Road road)
{
    return road == Road::Driver ? "driver" : "sysfs";
}

inline DEVICE_LOCATION At(u8 bus, u8 device, u8 function, u8 segment = 0)
{
    return zkt::test::DeviceAt(bus, device, function, segment);
}

inline std::string Text(const DEVICE_LOCATION &location)
{
    char text[32];
    u32 size = sizeof(text);
    ZelFormatDeviceLocation(&location, text, &size);
    return text;
}

inline std::string SourcePath(const std::string &relative)
{
    return std::string(ZKT_SOURCE_DIR) + "/" + relative;
}

// A host bridge, a root port with slot 1 and a two-function adapter behind
// it (01:00.0 and 01:00.1, device 0x0F01): the default of the PCI tests.
inline std::string BasicTopology()
{
    return ReadFile(SourcePath("tests/zel/fixtures/basic_host.topology"));
}

// The host of the PCI Express tests: hot-plug slots, a switch, two segments
// and adapters from the captured dumps.
inline std::string LabTopology()
{
    return ReadFile(SourcePath("tests/zel/fixtures/pcie_lab.topology"));
}

// A simulated host (the basic host or a topology text) with the OS
// layer started on the chosen road; the access layer's tables start empty.
class PciHost {
public:
    explicit PciHost(Road road, const std::string &topology = "", const std::string &base_directory = "")
    {
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        std::string error;
        sim_ = zkt::sim::InstallTopology(topology.empty() ? BasicTopology() : topology, "topology", &error,
                                         base_directory.empty() ? SourcePath("tests/zel/fixtures") : base_directory);
        if (!sim_) {
            ADD_FAILURE() << error;
            sim_ = &zkt::sim::InstallPlaceholderHost();
        }
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetAcpiMcfgCache();
        ::testing::internal::CaptureStdout();
        status_ = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{(u8)(road == Road::Sysfs), 0, 0});
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status_, ZEL_SUCCESS);
        EXPECT_EQ(_ZelIsDriverlessModeOs(), road == Road::Sysfs ? 1 : 0);
    }
    ~PciHost()
    {
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetAcpiMcfgCache();
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
    }
    zkt::sim::Simulation &sim() { return *sim_; }
    zkt::sim::SimFunction *Function(const std::string &location) { return sim_->Function(location); }
    const ScratchDir &scratch() const { return scratch_; }

private:
    ScratchDir scratch_;
    zkt::sim::Simulation *sim_ = nullptr;
    STATUS_CODE status_ = 0;
};

// Debug lines of the given classes written to a scratch file while it lives.
class DebugCapture {
public:
    explicit DebugCapture(u32 mask)
    {
        ZelDebugPrintOpenFile(scratch_.file("debug.log").c_str());
        ZelEnableDebugPrint(mask);
    }
    ~DebugCapture()
    {
        ZelDebugPrintCloseFile();
        _ZelResetDebugPrintState();
    }
    std::string Text()
    {
        ZelDebugPrintCloseFile();
        const std::string text = ReadFile(scratch_.file("debug.log"));
        ZelDebugPrintOpenFile(scratch_.file("debug.log").c_str());
        return text;
    }
    size_t Count(const std::string &line)
    {
        const std::string text = Text();
        size_t count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            count++;
        return count;
    }

private:
    ScratchDir scratch_;
};

// A sysfs tree on disk read through the real file-system seam: the root
// setting points at a scratch folder for the fixture's life. No simulated
// host is installed, and the OS layer stays in driverless mode.
class SysfsTree {
public:
    SysfsTree()
    {
        _ZelOsSpecInitializeGlobalPointers();
        zel::os::SetSysfs(nullptr);
        old_root_ = zel::os::Settings().sysfs_root;
        zel::os::Settings().sysfs_root = scratch_.path().string();
        std::filesystem::create_directories(scratch_.path() / "bus/pci/devices");
    }
    ~SysfsTree()
    {
        zel::os::Settings().sysfs_root = old_root_;
        _ZelOsSpecInitializeGlobalPointers();
    }
    std::filesystem::path Path(const std::string &relative) const { return scratch_.path() / relative; }
    void Write(const std::string &relative, const std::string &content) const
    {
        std::filesystem::create_directories(Path(relative).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << content;
    }
    // A device directory with its configuration file.
    void Device(const std::string &name, const std::vector<u8> &config) const
    {
        Write("bus/pci/devices/" + name + "/config", std::string(config.begin(), config.end()));
    }
    void Remove(const std::string &relative) const { std::filesystem::remove_all(Path(relative)); }

private:
    ScratchDir scratch_;
    std::string old_root_;
};

// A 256-byte type 0 header with the given IDs and class.
inline std::vector<u8> Header(u16 vendor, u16 device, u32 class_code, u8 revision = 0)
{
    std::vector<u8> config(256, 0);
    config[0] = (u8)vendor;
    config[1] = (u8)(vendor >> 8);
    config[2] = (u8)device;
    config[3] = (u8)(device >> 8);
    config[8] = revision;
    config[9] = (u8)class_code;
    config[10] = (u8)(class_code >> 8);
    config[11] = (u8)(class_code >> 16);
    return config;
}

inline void PutDword(std::vector<u8> &config, u32 offset, u32 value)
{
    for (int i = 0; i < 4; i++)
        config[offset + i] = (u8)(value >> (8 * i));
}

} // namespace zkt::test

#endif
