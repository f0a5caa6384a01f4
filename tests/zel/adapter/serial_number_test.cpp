// The device serial number and the FPGA-model check of an open adapter, per
// family: the serial capability sits where the family places it (0x140, on
// the 100-gigabit family 0x150), and what the access layer reads there is
// what the PCI lister decodes from the simulated host's configuration dump.
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/agent/adapter/lspci_decode.h"
#include "tests/zel/topology_test_support.h"
#include "zel/adapters/module0/gbe_device_ids.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module3/dulme_adapter.h"
#include "zel/adapters/module3/dulme_device_ids.h"
#include "zel/adapters/module5/ulvo_glue.h"
#include "zel/adapters/module7/ozuk_adapter.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_pciexp.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kSerialTestOpenFlags = 0xFF000020u;
constexpr u64 kSerial = 0x0123456789abcdefull;

struct Family {
    const char *kind;
    u16 device;
    // The model's BARs and standard capabilities; the lister decodes the
    // extended ones of a PCI Express function only.
    const char *shape;
    u32 serial_at;
    // Raises the family's FPGA-model flag in the shared-code record.
    void (*mark_fpga)(ADAPTER_HANDLE);
};

const Family kFamilies[] = {
    {"gigabit", zel::gbe::kDefaultDeviceId,
     "bar 0 mem32 128K\nbar 2 io 32\nbar 3 mem32 16K\ncapability pm\ncapability msi 1 64\n"
     "capability msix 10 3 0x0 3 0x2000\ncapability pcie endpoint speed 1 width 1\n",
     0x140,
     [](ADAPTER_HANDLE handle) { zel::module0::HwOf(_ZelHandleToStructurePtr(handle))->mac.emulation_device = true; }},
    {"dulme", zel::dulme::kDefaultZv59Id,
     "bar 0 mem64 128K\nbar 2 io 32\nbar 3 mem32 16K\ncapability pm\ncapability msix 64 3 0x0 3 0x2000\n"
     "capability pcie endpoint\n",
     0x140,
     [](ADAPTER_HANDLE handle) { zel::dulme::HwOf(_ZelHandleToStructurePtr(handle))->is_fpga = 1; }},
    {"brenmoor", 0x4E00,
     "bar 0 mem64 4M\nbar 3 mem64 32K\ncapability pm\ncapability msix 129 3 0x0 3 0x1000\n"
     "capability at 0xa0\ncapability pcie endpoint speed 3 width 8\n",
     0x140, [](ADAPTER_HANDLE handle) { _ZelUlvoHwFromHandle(handle)->is_fpga = 1; }},
    {"ozuk", 0x1592, "bar 0 mem64 32M\ncapability pm\ncapability pcie endpoint\n", 0x150,
     [](ADAPTER_HANDLE handle) { zel::ozuk::HwOf(_ZelHandleToStructurePtr(handle))->is_fpga = 1; }},
};

class SerialNumberTest : public TopologyHostTest {
protected:
    // One function of the family with AER's place taken by LTR, the serial
    // number (or another capability) at `at` and the configuration dump on.
    ADAPTER_HANDLE Open(const Family &family, u32 at, const char *capability)
    {
        dump_ = scratch_.file("config.dump");
        char text[1024];
        snprintf(text, sizeof(text),
                 "config-dump %s\nfunction 00:19.0\n  ids 0x1e5a 0x%04x\n%s  extended ltr\n  extended at 0x%x\n"
                 "  %s\n  model %s\n",
                 dump_.c_str(), family.device, family.shape, at, capability, family.kind);
        StartHostFromText(text);
        DEVICE_LOCATION location = {};
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0x19, 0);
        ADAPTER_HANDLE handle = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(location, nullptr, &handle, kSerialTestOpenFlags), ZEL_SUCCESS) << family.kind;
        return handle;
    }
    void Close(ADAPTER_HANDLE handle)
    {
        if (handle) {
            EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
        }
        StopHost();
    }
    std::string dump_;
};

TEST_F(SerialNumberTest, ReadWhereTheFamilyPlacesItAsTheListerShowsIt)
{
    char serial_line[64];
    snprintf(serial_line, sizeof(serial_line), "extended serial 0x%llx", (unsigned long long)kSerial);
    for (const Family &family : kFamilies) {
        SCOPED_TRACE(family.kind);
        ADAPTER_HANDLE handle = Open(family, family.serial_at, serial_line);
        ASSERT_NE(handle, nullptr);
        u64 serial = 0;
        EXPECT_EQ(ZelReadSerialNumber(handle, &serial), ZEL_SUCCESS);
        EXPECT_EQ(serial, kSerial);
        EXPECT_EQ(ZelReadSerialNumber(handle, nullptr), ZEL_INVALID_PARAMETER);
        // The walk over the whole space finds the same capability.
        DEVICE_LOCATION location = {};
        ASSERT_EQ(ZelGetAdapterLocation(handle, &location), ZEL_SUCCESS);
        u64 walked = 0;
        EXPECT_EQ(ZelReadPciExSerialNumber(&location, &walked), ZEL_SUCCESS);
        EXPECT_EQ(walked, kSerial);
        Close(handle);
        char place[16];
        snprintf(place, sizeof(place), "[%x v1]", family.serial_at);
        const std::string decoded =
            LspciDecodeFile(dump_, scratch_.file("lspci.txt"), place, "", "-vvv");
        EXPECT_EQ(decoded.substr(0, decoded.find('\n')), " Device Serial Number 01-23-45-67-89-ab-cd-ef");
    }
}

TEST_F(SerialNumberTest, AnotherCapabilityThereIsNotASerialNumber)
{
    // The family's place holds another extended capability (ID 0x0B), or the
    // serial number sits past it: 0xC86A4008, and the output stays as it was.
    for (const Family &family : kFamilies) {
        for (u32 shift : {0u, 0x10u}) {
            SCOPED_TRACE(std::string(family.kind) + (shift ? " serial further on" : " vendor-specific there"));
            char capability[96];
            if (shift)
                snprintf(capability, sizeof(capability), "extended serial 0x%llx", (unsigned long long)kSerial);
            else
                snprintf(capability, sizeof(capability), "extended raw 0x0b 1 1 2 3 4 5 6 7 8");
            ADAPTER_HANDLE handle = Open(family, family.serial_at + shift, capability);
            ASSERT_NE(handle, nullptr);
            ZelEnableDebugPrint(ZEL_DEBUG_FAILURES);
            u64 serial = 0x77;
            EXPECT_EQ(ZelReadSerialNumber(handle, &serial), ZEL_PCI_CAPABILITY_NOT_FOUND);
            EXPECT_EQ(serial, 0x77u);
            std::stringstream log;
            log << std::ifstream(scratch_.file("os.log")).rdbuf();
            EXPECT_NE(log.str().find("Incorrect capability ID for Serial Number\n"), std::string::npos);
            Close(handle);
        }
    }
}

// The is-FPGA operation is reached by its slot's name, so the slot stands
// with the other late additions at the table's end rather than beside the
// LED toggle: no caller depends on where a slot sits.
TEST_F(SerialNumberTest, TheFpgaFlagOfEachFamily)
{
    for (const Family &family : kFamilies) {
        SCOPED_TRACE(family.kind);
        ADAPTER_HANDLE handle = Open(family, family.serial_at, "extended serial 1");
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(ZelIsFpgaDevice(handle), 0);
        family.mark_fpga(handle);
        EXPECT_EQ(ZelIsFpgaDevice(handle), 1);
        Close(handle);
    }
    // A family without either operation (the 100-megabit module): false,
    // and the serial number is not implemented.
    StartHostFromText("function 00:19.0\n  ids 0x1e5a 0x7a21\n  model kzq7x\n");
    DEVICE_LOCATION location = {};
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0x19, 0);
    ADAPTER_HANDLE handle = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle, kSerialTestOpenFlags), ZEL_SUCCESS);
    u64 unread = 0;
    EXPECT_EQ(ZelIsFpgaDevice(handle), 0);
    EXPECT_EQ(ZelReadSerialNumber(handle, &unread), ZEL_NOT_IMPLEMENTED);
    Close(handle);
    // No adapter behind the handle: false, and no serial.
    int not_an_adapter = 0;
    u64 serial = 0;
    EXPECT_EQ(ZelIsFpgaDevice(&not_an_adapter), 0);
    EXPECT_EQ(ZelReadSerialNumber(&not_an_adapter, &serial), ZEL_INVALID_PARAMETER);
}

} // namespace
} // namespace zkt::test
