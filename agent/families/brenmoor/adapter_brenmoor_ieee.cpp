// Adapter_Brenmoor's IEEE conformance test set-up: the test fields of the
// PHY vendor's test control (29.0xC501) and of the 10GBASE-T test-mode
// register (1.0x84), written around MAC register 0x881C0 bit 0 with the
// firmware's link management off during a test.
#include "adapter_brenmoor.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

namespace {

constexpr u32 kTestGate = 0x881C0;
constexpr u16 kTestVendor = 0x3A1;
constexpr u32 kVendorDevice = 29, kVendorTestControl = 0xC501;
constexpr u32 kPmaDevice = 1, kTestModeRegister = 0x84;

// The value settings 20 to 30 OR into 1.0x84.
constexpr u16 kTenGigBaseTModes[] = {0x2000, 0x4000, 0x6000, 0x8400, 0x8800, 0x9000,
                                     0x9400, 0x9800, 0xA000, 0xC000, 0xE000};

} // namespace

u32 Adapter_Brenmoor::PhyVendor(ADAPTER_HANDLE handle, u16 *vendor)
{
    return ZelGetPhyVendor(handle, vendor);
}

// The gate and the test registers hold other fields beside the test bits
// (the gate's bits 1-4 are the first I2C bus's port mask): a register that
// could not be read is not written back, as the word built on the empty
// read would clear them.
u32 Adapter_Brenmoor::KeepPhyBits(u32 device, u32 reg, u16 keep)
{
    u16 value = 0;
    if (const u32 status = ReadPhy(device, reg, &value))
        return status;
    return WritePhy(device, reg, static_cast<u16>(value & keep));
}

u32 Adapter_Brenmoor::DisableTestBits(_ADAPTER_NODE *node)
{
    const ADAPTER_HANDLE handle = DorvGetAdapterHandle(node);
    u32 gate = 0;
    if (ReadMac(kTestGate, &gate) == ZEL_SUCCESS)
        WriteMac(kTestGate, gate & ~1u);
    AQPhyLinkManage(true);
    u16 vendor = 0;
    const u32 status = PhyVendor(handle, &vendor);
    if (vendor != kTestVendor)
        return status;
    KeepPhyBits(kVendorDevice, kVendorTestControl, 0x1FFC);
    const u32 written = KeepPhyBits(kPmaDevice, kTestModeRegister, 0x3FF);
    ZelDelayMilliseconds(500);
    return written;
}

u32 Adapter_Brenmoor::SetupTest(_ADAPTER_NODE *node, u32 setting, IEEE_ADAPTER_SETTINGS *settings)
{
    const ADAPTER_HANDLE handle = DorvGetAdapterHandle(node);
    if (settings) {
        settings->TxRxState = 0;
        settings->TestMode = setting;
    }
    u32 gate = 0;
    const bool gateRead = ReadMac(kTestGate, &gate) == ZEL_SUCCESS;
    DisableTestBits(node);
    u32 id = 0;
    u16 vendor = 0;
    ZelGetPhyId(handle, &id);
    PhyVendor(handle, &vendor);
    AQPhyLinkManage(false);
    const bool testVendor = vendor == kTestVendor;

    u32 device = 0, reg = 0;
    u16 value = 0;
    if (setting < 10)
        return ZelMakeCode(3, 0xB, 0x7021, "Test mode not supported by this adapter");
    if (setting <= 14) {
        if (!testVendor)
            return 0;
        device = kVendorDevice;
        reg = kVendorTestControl;
        if (const u32 status = ReadPhy(device, reg, &value))
            return status;
        value &= ~3u;
        static const u16 kLowBits[] = {3, 1, 2, 1, 0};  // settings 10 to 14
        value |= kLowBits[setting - 10];
    } else if (setting <= 19) {
        if (testVendor) {
            if (const u32 status = ReadPhy(kVendorDevice, kVendorTestControl, &value))
                return status;
        }
        value &= 0x1FFF;
        value |= static_cast<u16>((setting - 15) << 13);
        if (!testVendor)
            return 0;
        device = kVendorDevice;
        reg = kVendorTestControl;
    } else if (setting <= 30) {
        device = kPmaDevice;
        reg = kTestModeRegister;
        if (const u32 status = ReadPhy(device, reg, &value))
            return status;
        value |= kTenGigBaseTModes[setting - 20];
    } else {
        return 0;
    }
    const u32 status = WritePhy(device, reg, value);
    if (gateRead)
        WriteMac(kTestGate, gate | 1u);
    return status;
}
