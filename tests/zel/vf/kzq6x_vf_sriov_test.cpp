// SR-IOV enabling and virtual-function discovery on the simulated ZV16
// physical function: the capability and BARs the enable writes, the VFs on
// the bus, the locations the scan builds, device records of VF locations, the
// VFs' station addresses, and the refusals.
#include "vf_test_support.h"
#include "../kernel_vf_count_support.h"
#include "../zel_test_support.h"

#include <stdlib.h>

#include "os_platform.h"
#include "sim/core/faults.h"

#include "zel/adapters/module0/shared/tavo_regs.h"

namespace zkt::test {
namespace {

class SriovEnableTest : public SriovTest {};

// A kernel that offers the PF's VF count file: a write places the VFs as the
// kernel does (its own VF window, the PF's BARs untouched), and only while a
// driver is bound to the PF, as the kernel asks of the PF's driver.
class KernelVfCount {
public:
    static constexpr u32 kKernelWindow = 0xD0000000u;

    explicit KernelVfCount(zkt::sim::SimFunction &pf)
        : file_(pf, [&pf](u32 count) {
              pf.ConfigWrite(0x168, 2, 0x18);
              pf.ConfigWrite(0x184, 4, kKernelWindow);
              pf.ConfigWrite(0x170, 2, count);
              if (count)
                  pf.ConfigWrite(0x168, 2, 0x19);
          }),
          writes(file_.writes)
    {
    }

private:
    KernelVfCountFile file_;

public:
    std::vector<u32> &writes;
};

TEST_F(SriovEnableTest, EnablingMovesTheWindowWritesTheCountAndPutsTheVfsOnTheBus)
{
    const u32 window = Config32(kPfBar1Dword);
    ASSERT_NE(window, 0u);
    // A stale count field with VFs off: the count is written, not added.
    pf_function().config().Set(0x170, 2, 0x0002);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 4, 1), ZEL_SUCCESS);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_VF_BAR0_DWORD), window);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_VF_BAR3_DWORD), window + 4 * 0x4000u);
    EXPECT_EQ(Config32(kPfBar1Dword), 0u);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_NUM_VFS_DWORD) & 0xFFFF, 4u);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_CONTROL_DWORD) & 0x19, 0x19u);
    ASSERT_EQ(sriov().vf_count(), 4u);
    // Where the VF locations put them: first offset 0x80 / 8 plus 2 per VF
    // in the device/function byte, on the PF's bus.
    EXPECT_EQ(sriov().VfFunction(3)->address().ToString(), "0000:01:16.0");
    EXPECT_EQ(sriov().VfFunction(3)->BarAddress(0), (u64)window + 3 * 0x4000);
    // The PF told the VFs it is ready and set its queues for them.
    EXPECT_EQ(pf_regs().Peek(0x05818) & 0x7, 3u);
    EXPECT_EQ(pf_regs().Peek(0x05B00) & 0x1, 1u);

    // The same count again leaves the capability alone.
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 4, 1), ZEL_SUCCESS);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_VF_BAR0_DWORD), window);
    EXPECT_EQ(sriov().vf_count(), 4u);

    // Another count while enabled keeps the window the VFs already have.
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_SUCCESS);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_VF_BAR0_DWORD), window);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_NUM_VFS_DWORD) & 0xFFFF, 2u);
    EXPECT_EQ(sriov().vf_count(), 2u);

    // Disabling: the VFs go, the window returns to the PF.
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(sriov().vf_count(), 0u);
    EXPECT_EQ(Config32(kPfBar1Dword), window);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_NUM_VFS_DWORD) & 0xFFFF, 0u);
    EXPECT_EQ(Scan().size(), 0u);
}

TEST_F(SriovEnableTest, BadCountsAndABoundDriverAreRefusedWithNothingChanged)
{
    const u32 window = Config32(kPfBar1Dword);
    for (u32 count : {0u, 9u, 16u})
        EXPECT_EQ(ZelEnableVirtualDevices(pf_, count, 1), ZEL_INVALID_PARAMETER) << count;
    // An OS driver holds the PF: no BAR is moved behind it.
    ASSERT_TRUE(sim().netdrivers.Attach("01:00.0", zkt::sim::NetDriverHost::DefaultDrivers()[0]));
    EXPECT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_ADAPTER_IN_USE);
    EXPECT_EQ(Config32(kPfBar1Dword), window);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_VF_BAR0_DWORD), 0u);
    EXPECT_EQ(sriov().vf_count(), 0u);
}

// The PF's configuration space cannot be read: enabling and disabling fail
// with the read's own status and change nothing, and the scan lists no VF
// with that status. They answered success, so a caller took VFs that were
// never switched on (or off) as done, and a scan said no VF was enabled.
TEST_F(SriovEnableTest, AnUnreadableConfigurationSpaceFailsWithTheReadsStatus)
{
    using Access = zkt::sim::Faults::Access;
    zkt::sim::Faults &faults = pf_model().injected_faults();
    auto fail_next_read = [&] { faults.FailRegisters(zkt::sim::Faults::kConfigSpace, 0x170, 0x170, Access::Read, 1); };
    const u32 window = Config32(kPfBar1Dword);
    u32 dword = 0;
    fail_next_read();
    const STATUS_CODE unreadable = ZelReadPciExConfig32(PfLocation(), KZQ6X_SRIOV_NUM_VFS_DWORD, &dword);
    ASSERT_NE(unreadable, ZEL_SUCCESS);

    fail_next_read();
    EXPECT_EQ(ZelEnableVirtualDevices(pf_, 4, 1), unreadable);
    EXPECT_EQ(sriov().vf_count(), 0u);
    EXPECT_EQ(Config32(kPfBar1Dword), window);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_VF_BAR0_DWORD), 0u);

    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 4, 1), ZEL_SUCCESS);
    fail_next_read();
    EXPECT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), unreadable);
    EXPECT_EQ(sriov().vf_count(), 4u);
    EXPECT_EQ(Config32(kPfBar1Dword), 0u);

    // The list, and the module's count query (the public call refuses a
    // null list itself).
    std::vector<DEVICE_LOCATION> locations(8);
    for (bool list : {true, false}) {
        u32 count = 8;
        fail_next_read();
        EXPECT_EQ(list ? ZelScanForEnabledVirtualDevices(pf_, locations.data(), &count)
                       : _ZelKzq6xScanForEnabledVirtualDevices(pf_, nullptr, &count),
                  unreadable)
            << list;
        EXPECT_EQ(count, 0u) << list;
    }
    EXPECT_EQ(Scan().size(), 4u);
}

TEST_F(SriovEnableTest, TheKernelsVfCountFileIsUsedWhereItIsOffered)
{
    const u32 window = Config32(kPfBar1Dword);
    KernelVfCount kernel(pf_function());
    // No driver for the PF: the kernel refuses, the registers' road is taken.
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_SUCCESS);
    EXPECT_EQ(kernel.writes, std::vector<u32>{2});
    EXPECT_EQ(Config32(KZQ6X_SRIOV_VF_BAR0_DWORD), window);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(Config32(kPfBar1Dword), window);

    // With the PF's driver bound, the kernel places the VFs; nothing is moved
    // behind it and the driver's receive addresses stay its own.
    ASSERT_TRUE(sim().netdrivers.Attach("01:00.0", zkt::sim::NetDriverHost::DefaultDrivers()[0]));
    kernel.writes.clear();
    const u32 entry0 = pf_regs().Peek(TAVO_RA + 4);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 2, 1), ZEL_SUCCESS);
    EXPECT_EQ(sriov().vf_count(), 2u);
    EXPECT_EQ(Config32(kPfBar1Dword), window);
    EXPECT_EQ(Config32(KZQ6X_SRIOV_VF_BAR0_DWORD), KernelVfCount::kKernelWindow);
    EXPECT_EQ(pf_regs().Peek(TAVO_RA + 4), entry0);
    // Another count goes through zero, as the kernel wants; disabling writes zero.
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 3, 1), ZEL_SUCCESS);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(kernel.writes, (std::vector<u32>{2, 0, 3, 0}));
    EXPECT_EQ(sriov().vf_count(), 0u);
}

TEST_F(SriovEnableTest, ScanBuildsTaggedLocationsWhoseVfNumbersComeBack)
{
    u32 count = 99;
    EXPECT_EQ(_ZelKzq6xScanForEnabledVirtualDevices(pf_, nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 4, 1), ZEL_SUCCESS);
    // The count query: the count with "not enough space".
    EXPECT_EQ(_ZelKzq6xScanForEnabledVirtualDevices(pf_, nullptr, &count), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(count, 4u);
    const std::vector<DEVICE_LOCATION> locations = Scan();
    ASSERT_EQ(locations.size(), 4u);
    for (u32 j = 0; j < 4; j++) {
        const DEVICE_LOCATION &vf = locations[j];
        EXPECT_EQ(+vf.Tag, ZEL_LOCATION_TAG);
        EXPECT_EQ(vf.Bus, 1);
        EXPECT_EQ(vf.DeviceFunction & 0x7F, 16 + 2 * j); // first offset 0x80 >> 3, stride 2
        EXPECT_EQ(vf.DeviceFunction & 0x80, 0);          // the PF's function is even
        EXPECT_EQ(vf.ParentLocation[0], 1);
        EXPECT_EQ(vf.ParentLocation[1], 0);
        EXPECT_EQ(+vf.ModuleNumber, 0);
        EXPECT_EQ(vf.VirtualFunction, 1);
        EXPECT_EQ(_ZelKzq6xVfNumberOfLocation(&vf), (s32)j);
        EXPECT_TRUE(_ZelKzq6xVirtIsVirtualDevice(&vf));
    }
    EXPECT_EQ(locations[3].DeviceFunction & 0x7F, 22);
    // The derivation itself, from the routing value (bus in bits 0-7).
    const struct {
        u32 routing;
        s32 vf;
    } kNumbers[] = {{0x1001, 0}, {0x1201, 1}, {0x1605, 3}, {0x9E01, 7}, {0x0001, -8}};
    for (const auto &row : kNumbers)
        EXPECT_EQ(_ZelKzq6xGetVfNumber(row.routing), row.vf) << std::hex << row.routing;
}

TEST_F(SriovEnableTest, DeviceRecordOfAVfComesFromItsParent)
{
    ASSERT_EQ(ZelEnableVirtualDevices(pf_, 4, 1), ZEL_SUCCESS);
    const std::vector<DEVICE_LOCATION> locations = Scan();
    ASSERT_EQ(locations.size(), 4u);
    ZEL_DEVICE device = {};
    ASSERT_EQ(ZelGetDeviceInformation(locations[2], &device), ZEL_SUCCESS);
    EXPECT_EQ(+device.Tag, ZEL_DEVICE_TAG);
    EXPECT_EQ(+device.VendorId, 0x1E5A);
    EXPECT_EQ(+device.DeviceId, KZQ6X_ZV16_VF_DEVICE_ID);
    EXPECT_EQ(+device.BaseClass, 2u);
    EXPECT_EQ(+device.ResourceCount, 2u);
    EXPECT_EQ(ZelGetMemoryResource(&device, 0, ZEL_RESOURCE_MEMORY),
              (u64)Config32(KZQ6X_SRIOV_VF_BAR0_DWORD) + 2 * 0x4000);
    EXPECT_EQ(ZelGetMemoryResource(&device, 1, ZEL_RESOURCE_MEMORY), 0u); // no MSI-X window by count
    EXPECT_EQ(memcmp(&device.Location, &locations[2], sizeof(DEVICE_LOCATION)), 0);

    // A location past the enabled VFs, or not a VF's, names no device.
    DEVICE_LOCATION past = locations[3];
    past.DeviceFunction = (u8)(16 + 2 * 5);
    EXPECT_EQ(_ZelKzq6xGetVirtualDeviceInformation(past, &device), ZEL_PCI_INVALID_SLOT);
    DEVICE_LOCATION physical = locations[0];
    physical.VirtualFunction = 0;
    EXPECT_EQ(_ZelKzq6xGetVirtualDeviceInformation(physical, &device), ZEL_PCI_INVALID_SLOT);

    // A JQ80 parent has no VFs of this kind: device ID 0.
    pf_function().config().Set(0x02, 2, 0x1300);
    EXPECT_EQ(_ZelKzq6xGetVirtualDeviceInformation(locations[0], &device), ZEL_PCI_INVALID_SLOT);
    EXPECT_EQ(+device.DeviceId, 0);
}

// Entries n and 8 + n carry address n, the PF's address with byte 2 counted
// up by n, in pool n. Entry 0 is the PF's own address, so the PF keeps
// answering to it and a second enable reads the same base and writes the
// same table. (These addresses were once locally administered copies counted
// in the low bytes, which overwrote the PF's address and moved it on each
// enable.)
TEST_F(SriovEnableTest, VfAddressesCountUpFromThePfsOwnWhichEntryZeroKeeps)
{
    const u8 pf_address[6] = {0x00, 0x1E, 0x5A, 0x12, 0x34, 0x56}; // the topology's
    for (u32 count : {2u, 2u, 4u}) {
        SCOPED_TRACE(count);
        ASSERT_EQ(ZelEnableVirtualDevices(pf_, count, 1), ZEL_SUCCESS);
        for (u32 entry = 0; entry < 16; entry++) {
            const u32 low = pf_regs().Peek(TAVO_RA + 8 * entry), high = pf_regs().Peek(TAVO_RA + 8 * entry + 4);
            const u32 vf = entry % 8;
            SCOPED_TRACE(entry);
            EXPECT_EQ(low, 0x125A1E00u + (vf << 16));
            EXPECT_EQ(high & 0xFFFF, 0x5634u);
            EXPECT_TRUE(high & TAVO_RAH_AV);
            EXPECT_EQ(high & 0x03FC0000u, 1u << (18 + vf)); // the VF's pool
        }
        u8 address[6] = {};
        ASSERT_EQ(ZelReadAdapterMacAddress(pf_, address), ZEL_SUCCESS);
        EXPECT_EQ(memcmp(address, pf_address, 6), 0);
    }
}

// Enabling sets the pool sorting, the PCIe control bit and the PF's ready
// bit over the values read. A register that cannot be read keeps its bits
// instead of being written as the new bits over 0 (which would drop the
// extended device control settings of the PF).
TEST_F(SriovEnableTest, EnablingLeavesAPfRegisterItCannotRead)
{
    const u32 registers[] = {0x5818, 0x5B00, TAVO_CTRL_EXT};
    constexpr u32 kBefore = 0x00100000u;
    for (u32 reg : registers) {
        SCOPED_TRACE(testing::Message() << "register 0x" << std::hex << reg);
        pf_model().registers().Poke(reg, kBefore);
        const STATUS_CODE failed = ArmFailedRegisterRead(pf_model().injected_faults(), pf_, reg);
        ASSERT_NE(failed, ZEL_SUCCESS);
        EXPECT_EQ(ZelEnableVirtualDevices(pf_, 4, 1), ZEL_SUCCESS);
        pf_model().injected_faults().Clear();
        EXPECT_EQ(pf_model().registers().Peek(reg), kBefore);
    }
}

} // namespace
} // namespace zkt::test
