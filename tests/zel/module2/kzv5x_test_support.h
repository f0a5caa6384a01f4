// Fixture of the first 10-gigabit module tests: a simulated host with
// first 10-gigabit functions of each kind on segment 6 (built from topology
// text), the OS layer started, helpers to open a function, reach its model
// and family record, and ask Python for an independent computation.
#ifndef ZKT_TESTS_ZEL_MODULE2_KZV5X_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE2_KZV5X_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../topology_test_support.h"
#include "../zel_test_support.h"
#include "sim/core/simulation.h"
#include "sim/kzv5x/kzv5x_model.h"
#include "zel/adapters/module2/kzv5x.h"
#include "zel/src/linux/library/os_process.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace zkt::test {

using namespace zel::kzv5x;

// One function of the test host on bus 0 of segment 6.
struct Kzv5xFunction {
    u8 device;
    u16 vendor;
    u16 id;
    bool io_bar;
    const char *settings;
};

// The functions: each device ID, another maker's XPAK module, another
// vendor, no I/O BAR, a link that never comes up, EEPROMs with a bad
// checksum or without the signature (word 0x0A 0x8000, the model working
// out a matching checksum word) or with a zero MAC address, a larger flash,
// an unaligned link and a PCI-X bus.
inline constexpr Kzv5xFunction kKzv5xFunctions[] = {
    {0, kVendorId, kXpakDeviceId, true, ""},                                     // maker's XPAK module
    {1, kVendorId, kW3926DeviceId, true, ""},                                    //
    {2, kVendorId, kPld40738DeviceId, true, ""},                                 //
    {3, kVendorId, kPlainDeviceId, true, ""},                                    // no optics known
    {4, kVendorId, kXpakDeviceId, true, "  setting xpak-vendor OTHRS\n"},        // another maker's module
    {5, 0x1234, kXpakDeviceId, true, ""},                                        // another vendor
    {6, kVendorId, kXpakDeviceId, false, ""},                                    // no I/O BAR
    {7, kVendorId, kXpakDeviceId, true, "  setting link down\n  setting link-polls never\n"},
    {8, kVendorId, kXpakDeviceId, true,                                          // bad checksum, 512K chip
     "  setting flash-part 0xBFD7:512K\n  setting eeprom-word 0x0F:0x0600\n  setting eeprom-word 0x3F:0x1234\n"},
    {9, kVendorId, kXpakDeviceId, true, "  setting flash-part 0xBFD7:512K\n  setting eeprom-word 0x0F:0x0600\n"},
    {10, kVendorId, kXpakDeviceId, true, "  setting eeprom-word 0x0A:0x8000\n"}, // signature invalid
    {11, kVendorId, kXpakDeviceId, true, "  setting link unaligned\n"},
    {12, kVendorId, kXpakDeviceId, true, "  setting pcix yes\n  setting bus-bits 0xD000\n"},
    {13, kVendorId, kXpakDeviceId, true, "  setting eeprom-word 0x00:0x0000\n  setting eeprom-word 0x01:0x0000\n"
                                         "  setting eeprom-word 0x02:0x0000\n"}, // all-zero MAC address
};

inline std::string Kzv5xFunctionText(const Kzv5xFunction &f, const std::string &more_settings = "")
{
    char head[200];
    snprintf(head, sizeof(head), "\nfunction 0006:00:%02x.0\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n", f.device, f.vendor,
             f.id, kVendorId);
    return std::string(head) + "  class 0x020000\n  bar 0 mem32 128K\n  bar 1 mem32 512K\n" +
           (f.io_bar ? "  bar 2 io 8\n" : "") + "  model kzv5x\n" + f.settings + more_settings;
}

inline std::string Kzv5xTestTopology(const std::string &more_for_device0 = "")
{
    std::string text;
    for (const Kzv5xFunction &f : kKzv5xFunctions)
        text += Kzv5xFunctionText(f, f.device == 0 ? more_for_device0 : "");
    return text;
}

// What a Python expression prints, its inputs given as sys.argv[2:].
inline std::string Python(const std::string &body, const std::vector<std::string> &arguments = {})
{
    ScratchDir scratch;
    const std::string out = scratch.file("python.txt");
    const std::string script = "import sys\nargs = sys.argv[2:]\nresult = (" + body +
                               ")\nopen(sys.argv[1], 'w').write(str(result))\n";
    std::vector<std::string> argv = {"-c", script, out};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    if (zel::os::RunProgramQuietly("/usr/bin/python3", argv) != 0)
        return "python failed";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Kzv5xHostTest : public TopologyHostTest {
protected:
    void SetUp() override { StartHostFromText(Kzv5xTestTopology(ExtraSettings())); }
    void TearDown() override
    {
        Release();
        StopHost();
    }
    virtual std::string ExtraSettings() { return ""; }
    static DEVICE_LOCATION At(u8 device)
    {
        DEVICE_LOCATION location = {};
        location.Segment = 6;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, 0);
        return location;
    }
    zkt::sim::Kzv5xModel &Model(u8 device = 0)
    {
        char address[32];
        snprintf(address, sizeof(address), "0006:00:%02x.0", device);
        return *static_cast<zkt::sim::Kzv5xModel *>(sim_->Function(address)->model());
    }
    STATUS_CODE Open(u8 device, INIT_FLAGS flags = 0)
    {
        Release();
        return ZelInitializeAdapter(At(device), nullptr, &handle_, flags);
    }
    // Opened for traffic and started.
    void OpenStarted(u8 device = 0)
    {
        ASSERT_EQ(Open(device, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    }
    void Release()
    {
        if (handle_) {
            EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        }
        handle_ = nullptr;
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    dulm_hw &hw() { return *HwOf(&adapter()); }

    ADAPTER_HANDLE handle_ = nullptr;
};

} // namespace zkt::test

#endif
