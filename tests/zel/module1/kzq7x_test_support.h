// Fixture of the 100-megabit module tests: a simulated host with 100-megabit
// functions of each kind on segment 5 (built from topology text), the OS
// layer started, helpers to open a function and reach its model and private
// record.
#ifndef ZKT_TESTS_ZEL_MODULE1_KZQ7X_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE1_KZQ7X_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../topology_test_support.h"
#include "sim/core/simulation.h"
#include "sim/kzq7x/kzq7x_model.h"
#include "../zel_test_support.h"
#include "zel/adapters/module1/kzq7x.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace zkt::test {

// One function of the test host on bus 0 of segment 5.
struct Kzq7xFunction {
    u8 device;
    u16 vendor;
    u16 id;
    u16 subsystem;
    u8 revision;
    const char *settings;
};

inline constexpr u16 kKzq7xVendor = zel::kzq7x::kVendorId;

inline constexpr Kzq7xFunction kKzq7xFunctions[] = {
    {0, kKzq7xVendor, 0x7A21, 0x0001, 0x08, ""},                                   // stand-alone, revision 8
    {1, kKzq7xVendor, 0x7A55, 0x0001, 0x03, ""},                                   // hub-integrated
    {2, kKzq7xVendor, 0x7A21, 0x0001, 0x08, "  setting phy sidrel2\n"},            // Sidrel part
    {3, 0x8086, 0x7A21, 0x0001, 0x08, ""},                                         // another vendor
    {4, kKzq7xVendor, 0x7A22, 0x2441, 0x08, ""},                                   // mini-PCI combo
    {5, kKzq7xVendor, 0x7A21, 0x0002, 0x0C, "  setting eeprom-words 256\n  setting lom yes\n"},
    {6, kKzq7xVendor, 0x7A20, 0x3F10, 0x08, ""},                                   // fiber board
    {7, kKzq7xVendor, 0x7A21, 0x0001, 0x08, "  setting lom unassigned\n  setting flash-part none\n"},
    {8, kKzq7xVendor, 0x7A21, 0x0001, 0x07, "  setting phy sidrel1\n"},            // Sidrel, first identifier
    {9, kKzq7xVendor, 0x7A21, 0x0001, 0x07, "  setting flash-part 0x1FDC:32K\n"}, // small flash
    {10, kKzq7xVendor, 0x7A60, 0x0001, 0x02, "  setting eeprom-words 256\n"},      // hub generation 5: ASF
    {11, kKzq7xVendor, 0x7A21, 0x0001, 0x10, "  setting phy integrated\n"},         // integrated PHY
};

// One function's topology text, with further setting lines.
inline std::string Kzq7xFunctionText(const Kzq7xFunction &f, const std::string &more_settings = "",
                                     u8 pci_function = 0)
{
    char head[200];
    snprintf(head, sizeof(head), "\nfunction 0005:00:%02x.%u\n  ids 0x%04x 0x%04x 0x%04x 0x%04x\n  revision 0x%02x\n",
             f.device, pci_function, f.vendor, f.id, kKzq7xVendor, f.subsystem, f.revision);
    return std::string(head) + "  class 0x020000\n  bar 0 mem32 4K\n  bar 1 io 32\n  bar 2 mem32 128K\n  model kzq7x\n" +
           f.settings + more_settings;
}

inline std::string Kzq7xTestTopology()
{
    std::string text;
    for (const Kzq7xFunction &f : kKzq7xFunctions)
        text += Kzq7xFunctionText(f);
    return text;
}

class Kzq7xHostTest : public TopologyHostTest {
protected:
    void SetUp() override { StartHostFromText(Kzq7xTestTopology()); }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    static DEVICE_LOCATION At(u8 device, u8 pci_function = 0)
    {
        DEVICE_LOCATION location = {};
        location.Segment = 5;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, pci_function);
        return location;
    }
    zkt::sim::Kzq7xModel &Model(u8 device)
    {
        char address[32];
        snprintf(address, sizeof(address), "0005:00:%02x.0", device);
        return *static_cast<zkt::sim::Kzq7xModel *>(sim_->Function(address)->model());
    }
    STATUS_CODE Open(u8 device, INIT_FLAGS flags = 0, u8 pci_function = 0)
    {
        Release();
        return ZelInitializeAdapter(At(device, pci_function), nullptr, &handle_, flags);
    }
    void Release()
    {
        if (handle_) {
            EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        }
        handle_ = nullptr;
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    KZQ7X_ADAPTER_DATA &data() { return *zel::kzq7x::PrivateOf(&adapter()); }
    size_t Mappings() { return sim_->driver.mapping_count(); }

    ADAPTER_HANDLE handle_ = nullptr;
};

} // namespace zkt::test

#endif
