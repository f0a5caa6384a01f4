// The kernel-driver request wrappers: the records they send, byte for byte;
// the presets they answer without a connection or when the driver does not
// perform a request; and their answers from the simulated driver.
#include <errno.h>

#include "../../support/device_location.h"
#include "os_linux_support.h"
#include "sim/core/topology.h"

namespace zkt::test {
namespace {

using Failure = zkt::sim::SimulatedDriver::Failure;

DEVICE_LOCATION MakeLocation(u8 bus, u8 device, u8 function)
{
    return zkt::test::DeviceAt(bus, device, function);
}

// One wrapper call and the header it must send.
struct Shape {
    const char *name;
    std::function<void()> call;
    unsigned long group;
    u64 function;
    u32 size;
};

TEST(DriverRequestRecords, HeadersOfEveryWrapper)
{
    RecordingTransport transport;
    const DEVICE_LOCATION at = MakeLocation(1, 0, 0);
    u8 buffer[256];
    u32 value;
    u8 byte;
    u64 physical;
    void *address;
    u32 length = 8;
    volatile u32 word = 0;
    DEVICE_CONTEXT context = {};
    ZEL_DEVICE device = {};
    const Shape shapes[] = {
        {"version", [&] { _ZelGetDriverVersion(&value); }, 0x801, 0, 8},
        {"port read 8", [] { ZelReadPort8Ioctl(0x60); }, 0x801, 1, 16},
        {"port read 16", [] { ZelReadPort16Ioctl(0x60); }, 0x801, 2, 16},
        {"port read 32", [] { ZelReadPort32Ioctl(0x60); }, 0x801, 3, 16},
        {"port write 8", [] { ZelWritePort8Ioctl(0x60, 1); }, 0x801, 7, 16},
        {"port write 16", [] { ZelWritePort16Ioctl(0x60, 1); }, 0x801, 8, 16},
        {"port write 32", [] { ZelWritePort32Ioctl(0x60, 1); }, 0x801, 9, 16},
        {"register read 8", [] { ZelReadRegister8Ioctl((void *)0x1000); }, 0x801, 13, 16},
        {"register read 16", [] { ZelReadRegister16Ioctl((void *)0x1000); }, 0x801, 14, 16},
        {"register read 32", [] { ZelReadRegister32Ioctl((void *)0x1000); }, 0x801, 15, 16},
        {"register read 32 checked", [&] { ZelReadRegister32IoctlChecked((void *)0x1000, &value); }, 0x801, 15, 16},
        {"register write 8", [] { ZelWriteRegister8Ioctl((void *)0x1000, 1); }, 0x801, 19, 24},
        {"register write 16", [] { ZelWriteRegister16Ioctl((void *)0x1000, 1); }, 0x801, 20, 24},
        {"register write 32", [] { ZelWriteRegister32Ioctl((void *)0x1000, 1); }, 0x801, 21, 24},
        {"map", [&] { ZelMmapAddressIoctl(&address, 0x1000, &length); }, 0x801, 25, 40},
        {"unmap", [] { ZelUnmapAddressIoctl((void *)0x1000, 0x1000, 8); }, 0x801, 26, 40},
        {"time stamp", [] { ZelGetTimeStampIoctl(); }, 0x801, 27, 8},
        {"delay", [] { ZelDelayMicrosecondsIoctl(5); }, 0x801, 36, 4},
        {"translate", [] { ZelGetPhysicalMemoryAddressIoctl((void *)0x1000); }, 0x801, 37, 24},
        {"allocate", [&] { _ZelAllocateMemoryNonPagedIoctl(64, 0, &physical); }, 0x801, 38, 32},
        {"free", [] { _ZelFreeMemoryNonPagedIoctl((void *)0x1000); }, 0x801, 39, 16},
        {"increment", [&] { ZelAtomicIncrement32Ioctl(&word); }, 0x801, 40, 16},
        {"decrement", [&] { ZelAtomicDecrement32Ioctl(&word); }, 0x801, 41, 16},
        {"test and set", [&] { ZelAtomicTestSet32Ioctl(&word, 1, 2); }, 0x801, 42, 24},
        {"debug print", [] { ZelDebugPrintIoctl("text"); }, 0x801, 47, 204},
        {"fill", [] { ZelKMemsetIoctl((void *)0x1000, 0, 4); }, 0x801, 48, 24},
        {"copy out", [&] { ZelKtoUMemcpyIoctl(buffer, (void *)0x1000, 4); }, 0x801, 49, 24},
        {"copy within", [] { ZelKtoKMemcpyIoctl((void *)0x2000, (void *)0x1000, 4); }, 0x801, 50, 24},
        {"copy in", [&] { ZelUtoKMemcpyIoctl((void *)0x1000, buffer, 4); }, 0x801, 51, 24},
        {"log switch", [] { _ZelEnableDebugPrintIoctl(1); }, 0x801, 54, 1},
        {"allocate ex", [&] { _ZelAllocateMemoryNonPagedExIoctl(64, 0, &physical, 9); }, 0x801, 55, 32},
        {"free ex", [] { _ZelFreeMemoryNonPagedExIoctl((void *)0x1000, 9); }, 0x801, 56, 16},
        {"map ex", [&] { ZelMmapAddressExIoctl(&address, 0x1000, &length, 9); }, 0x801, 57, 40},
        {"unmap ex", [] { ZelUnmapAddressExIoctl((void *)0x1000, 0x1000, 8, 9); }, 0x801, 58, 40},
        {"translate ex", [] { ZelGetPhysicalMemoryAddressExIoctl((void *)0x1000); }, 0x801, 59, 24},
        {"device count", [] { _ZelReadPciDeviceCountIoctl(); }, 0x802, 1, 2},
        {"config image", [&] { _ZelFillPciConfigSpecIoctl(at, 0, buffer); }, 0x802, 3, 288},
        {"config read", [&] { _ZelOSReadPciConfig32Ioctl(at, 1, &value); }, 0x802, 4, 32},
        {"config write", [&] { _ZelOSWritePciConfig32Ioctl(at, 1, 0); }, 0x802, 5, 32},
        {"config write bytes", [&] { _ZelOSWritePciConfigVariableIoctl(at, 1, 3, 0); }, 0x802, 6, 40},
        {"enable", [&] { _ZelEnablePciDeviceIoctl(at); }, 0x802, 7, 24},
        {"interrupts on", [] { _ZelInitializeInterruptsIoctl((void *)0x1000); }, 0x803, 1, 16},
        {"interrupts off", [] { _ZelUninitializeInterruptsIoctl((void *)0x1000); }, 0x803, 3, 16},
        {"in use", [&] { _ZelIsAdapterInUse(at); }, 0x804, 1, 24},
        {"mark", [&] { _ZelMarkAdapterInUseIoctl(at, 1); }, 0x804, 2, 24},
        {"claim resources", [&] { _ZelRequestDeviceResourceIoctl(&context, at, &device); }, 0x804, 3, 104},
        {"release resources", [&] { _ZelReleaseDeviceResourceIoctl(&context, at); }, 0x804, 4, 104},
        {"reference count", [] { _ZelGetZktDriverReferenceCounter(); }, 0x804, 5, 4},
        {"reference up", [] { _ZelIncrementZktDriverReferenceCounter(); }, 0x804, 6, 4},
        {"reference down", [] { _ZelDecrementZktDriverReferenceCounter(); }, 0x804, 7, 4},
        {"list resources", [&] { _ZelFillDeviceResourceIoctl(&context, at, &device); }, 0x804, 8, 104},
        {"version text", [] { char text[32]; ZelGetDriverVersion(text); }, 0x804, 9, 32},
        {"device DMA", [&] { _ZelAllocateMemoryNonPagedPciIoctl(5, 64, 0, &physical); }, 0x804, 10, 40},
        {"device DMA free", [] { _ZelFreeMemoryNonPagedPciIoctl(5, (void *)0x1000, 0x2000, 64); }, 0x804, 11, 32},
        {"config byte read", [&] { _ZelOsSpecReadPciExByteIoctl(at, 0x100, &byte); }, 0x804, 12, 32},
        {"config byte write", [&] { _ZelOsWritePciExByteIoctl(at, 0x100, 1); }, 0x804, 13, 32},
        {"run domain", [] { s32 domain; ZelGetOsRunDomain(&domain); }, 0x804, 14, 8},
        {"IOMMU", [] { _ZelIsIommuEnabled(); }, 0x804, 15, 4},
    };
    // Management requests need a loaded module; the fake kernel of the simulated host says it is.
    VirtualHost host;
    zkt::sim::Current()->kernel.LoadModule();
    zel::os::SetDriverTransport(&transport);
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        transport.sent.clear();
        shape.call();
        ASSERT_FALSE(transport.sent.empty());
        EXPECT_EQ(transport.sent.front().group, shape.group);
        EXPECT_EQ(transport.Function(), shape.function);
        EXPECT_EQ(transport.PayloadSize(), shape.size);
    }
    zel::os::SetDriverTransport(&transport); // the host's uninstall puts the real one back
}

TEST(DriverRequestRecords, PayloadFieldsAtTheirOffsets)
{
    RecordingTransport transport;
    ZelWriteRegister32Ioctl((void *)0x1122334455667788ull, 0xA5A5F00Du);
    EXPECT_EQ(transport.Field<u64>(8), 0x1122334455667788ull);
    EXPECT_EQ(transport.Field<u32>(16), 0xA5A5F00Du);
    EXPECT_EQ(transport.Field<u8>(0), 0); // result preset

    ZelWritePort16Ioctl(0x3F8, 0xBEEF);
    EXPECT_EQ(transport.Field<u16>(2), 0x3F8);
    EXPECT_EQ(transport.Field<u16>(8), 0xBEEF);

    u32 length = 12;
    void *address = nullptr;
    ZelMmapAddressIoctl(&address, 0x10000004ull, &length);
    EXPECT_EQ(transport.Field<u32>(0), 1u); // status preset
    EXPECT_EQ(transport.Field<u64>(16), 0x10000004ull);
    EXPECT_EQ(transport.Field<u32>(24), 12u);

    ZelAtomicTestSet32Ioctl((volatile u32 *)0x4000, 7, 9);
    EXPECT_EQ(transport.Field<u64>(8), 0x4000u);
    EXPECT_EQ(transport.Field<u32>(16), 7u);
    EXPECT_EQ(transport.Field<u32>(20), 9u);

    DEVICE_LOCATION at = MakeLocation(3, 2, 1);
    at.Segment = 1;
    _ZelOSWritePciConfigVariableIoctl(at, 0x11, 0x5, 0xCAFEBABE);
    EXPECT_EQ(transport.Field<u8>(8), 3);
    EXPECT_EQ(transport.Field<u8>(9), ZEL_LOCATION_DEVICE_FUNCTION(2, 1));
    EXPECT_EQ(transport.Field<u8>(11), 1);
    EXPECT_EQ(transport.Field<u32>(24), 0x11u);
    EXPECT_EQ(transport.Field<u8>(28), 0x5);
    EXPECT_EQ(transport.Field<u32>(32), 0xCAFEBABEu);

    _ZelAllocateMemoryNonPagedPciIoctl(0xAB, 4096, 64, nullptr);
    EXPECT_EQ(transport.Field<u64>(0), 0xABu);
    EXPECT_EQ(transport.Field<u32>(16), 4096u);
    EXPECT_EQ(transport.Field<u32>(20), 64u);

    const std::string long_text(300, 'x');
    ZelDebugPrintIoctl(long_text.c_str());
    EXPECT_EQ(transport.Field<u32>(0), ZEL_OS_DEBUG_PRINT_FAILED);
    EXPECT_EQ(transport.Field<char>(4 + 198), 'x');
    EXPECT_EQ(transport.Field<char>(4 + 199), '\0'); // at most 199 characters, terminated
}

TEST(DriverRequestRecords, DeviceListCapacityAndConfigByteLimit)
{
    RecordingTransport transport;
    std::vector<DEVICE_LOCATION> locations(1000);
    u16 count = 1000;
    transport.answer = [](DRIVER_REQUEST &request) {
        zel::os::PutField<u32>(request, 0, 0);
        zel::os::PutField<u16>(request, 4, 2);
    };
    EXPECT_EQ(_ZelReadPciDeviceIoctl(locations.data(), &count), ZEL_SUCCESS);
    EXPECT_EQ(transport.Field<u16>(4), 255); // the capacity asked for
    EXPECT_EQ(transport.PayloadSize(), 4088u);
    EXPECT_EQ(count, 2); // what the driver listed

    transport.answer = nullptr;
    transport.sent.clear();
    const DEVICE_LOCATION at = MakeLocation(1, 0, 0);
    EXPECT_EQ(_ZelOsWritePciExByteIoctl(at, 4095, 1), ZEL_SUCCESS);
    EXPECT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(_ZelOsWritePciExByteIoctl(at, 4096, 1), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(transport.sent.size(), 1u); // nothing sent
    EXPECT_EQ(_ZelReadPciDeviceIoctl(nullptr, &count), ZEL_INVALID_PARAMETER);
}

TEST(DriverRequestPresets, WithoutAConnectionNothingIsSent)
{
    VirtualHost host;
    _ZelOsSpecInitializeGlobalPointers();
    const DEVICE_LOCATION at = MakeLocation(1, 0, 0);
    u32 value = 0x1234;
    EXPECT_EQ(_ZelOSReadPciConfig32Ioctl(at, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(_ZelEnablePciDeviceIoctl(at), ZEL_IOCTL_FAILED);
    EXPECT_EQ(_ZelGetDriverVersion(&value), ZEL_DRIVER_WRONG_VERSION);
    EXPECT_EQ(ZelReadRegister32Ioctl((void *)0x1000), 0u);
    EXPECT_EQ(ZelReadRegister32IoctlChecked((void *)0x1000, &value), 0);
    EXPECT_EQ(ZelWriteRegister32Ioctl((void *)0x1000, 1), 0);
    EXPECT_EQ(_ZelIsAdapterInUse(at), 0);
    EXPECT_EQ(_ZelMarkAdapterInUseIoctl(at, 1), 0);
    EXPECT_EQ(ZelDebugPrintIoctl("x"), ZEL_OS_DEBUG_PRINT_FAILED);
    u8 buffer[4];
    EXPECT_EQ(ZelKtoUMemcpyIoctl(buffer, (void *)0x1000, 4), buffer);
    DEVICE_CONTEXT context = {};
    EXPECT_EQ(_ZelReleaseDeviceResourceIoctl(&context, at), ZEL_DRIVER_CONNECTION_FAILED);
    EXPECT_EQ(_ZelInitializeInterruptsIoctl((void *)0x1000), 1u);
    void *address = (void *)1;
    u32 length = 4;
    EXPECT_EQ(ZelMmapAddressIoctl(&address, 0x1000, &length), 1u);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(_ZelAllocateMemoryNonPagedIoctl(64, 0, nullptr), nullptr);
    EXPECT_EQ(_ZelReadPciDeviceCountIoctl(), 0);
    EXPECT_EQ(zkt::sim::Current()->driver.request_count(), 0u);
}

using DriverRequests = SimulatedOsTest;

TEST_F(DriverRequests, UnimplementedRequestsAnswerThePresets)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    zkt::sim::SimulatedDriver &driver = sim().driver;
    const DEVICE_LOCATION at = Location(1, 0, 0);
    for (auto [group, function] :
         std::vector<std::pair<u32, u64>>{{0x801, 13}, {0x801, 14}, {0x801, 15}, {0x802, 4}, {0x801, 0}, {0x802, 7}})
        driver.InjectFailure(group, function, Failure::Unimplemented);

    void *registers = nullptr;
    u32 length = 0x1000;
    ASSERT_EQ(ZelMmapAddress(&registers, sim().Function("01:00.0")->BarAddress(0), &length), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadRegister32((u8 *)registers + 8), 0u); // not the status register's 0x80
    // The checked read tells the failed request apart from a register reading 0.
    u32 read = 0x55;
    EXPECT_EQ(ZelReadRegister32Checked((u8 *)registers + 8, &read), 0);
    EXPECT_EQ(read, 0u);
    u16 half = 0x55;
    u8 byte = 0x55;
    EXPECT_EQ(ZelReadRegister16Checked((u8 *)registers + 8, &half), 0);
    EXPECT_EQ(ZelReadRegister8Checked((u8 *)registers + 8, &byte), 0);
    EXPECT_EQ(half, 0u);
    EXPECT_EQ(byte, 0u);
    // A configuration read the driver failed is no dword reading 0: it
    // answers the failed request.
    u32 value = 0x1234;
    EXPECT_EQ(_ZelOSReadPciConfig32Ioctl(at, 0, &value), ZEL_IOCTL_FAILED);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(_ZelGetDriverVersion(&value), ZEL_DRIVER_WRONG_VERSION);
    EXPECT_EQ(_ZelEnablePciDeviceIoctl(at), ZEL_IOCTL_FAILED);

    driver.ClearFailures();
    EXPECT_EQ(ZelReadRegister32((u8 *)registers + 8), 0x80u);
    EXPECT_EQ(ZelReadRegister32Checked((u8 *)registers + 8, &read), 1);
    EXPECT_EQ(read, 0x80u);
    EXPECT_EQ(ZelReadRegister16Checked((u8 *)registers + 8, &half), 1);
    EXPECT_EQ(ZelReadRegister8Checked((u8 *)registers + 8, &byte), 1);
    EXPECT_EQ(half, 0x80u);
    EXPECT_EQ(byte, 0x80u);
    EXPECT_EQ(_ZelOSReadPciConfig32Ioctl(at, 0, &value), ZEL_SUCCESS);
}

TEST_F(DriverRequests, ConfigurationSpaceThroughTheDriver)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelReadPciDeviceCountIoctl(), 9); // the chipset LAN of segment 1 last
    DEVICE_LOCATION list[9];
    u16 count = 9;
    ASSERT_EQ(_ZelReadPciDeviceIoctl(list, &count), ZEL_SUCCESS);
    ASSERT_EQ(count, 9);
    EXPECT_EQ(list[3].Bus, 1);
    EXPECT_EQ(list[8].Segment, 1);
    EXPECT_EQ(list[4].DeviceFunction, ZEL_LOCATION_DEVICE_FUNCTION(0, 1));

    const DEVICE_LOCATION nic = Location(1, 0, 0);
    u32 value = 0;
    ASSERT_EQ(_ZelOSReadPciConfig32Ioctl(nic, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0F01u << 16 | zkt::sim::kPlaceholderVendor);

    // Interrupt line: writable; written bytes by mask.
    ASSERT_EQ(_ZelOSWritePciConfigVariableIoctl(nic, 15, 0x1, 0xFFFFFF2A), ZEL_SUCCESS);
    ASSERT_EQ(_ZelOSReadPciConfig32Ioctl(nic, 15, &value), ZEL_SUCCESS);
    EXPECT_EQ(value & 0xFFFF, 0x012Au); // pin 1 kept, line 0x2A
    u8 image[256];
    ASSERT_EQ(_ZelFillPciConfigSpecIoctl(nic, 0, image), ZEL_SUCCESS);
    EXPECT_EQ(image[0x3C], 0x2A);
    EXPECT_EQ(image[0x0B], 0x02); // network controller

    // The extended space, byte by byte.
    u8 byte = 0;
    ASSERT_EQ(_ZelOsSpecReadPciExByteIoctl(nic, 0x100, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x01); // AER first
    ASSERT_EQ(_ZelOsWritePciExByteIoctl(nic, 0x3C, 0x33), ZEL_SUCCESS);
    ASSERT_EQ(_ZelOsSpecReadPciExByteIoctl(nic, 0x3C, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0x33);

    // An empty slot answers all ones; offsets past the space are refused.
    const DEVICE_LOCATION empty = Location(5, 3, 0);
    ASSERT_EQ(_ZelOSReadPciConfig32Ioctl(empty, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    ASSERT_EQ(_ZelOsSpecReadPciExByteIoctl(empty, 0x40, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, 0xFF);
    ASSERT_EQ(_ZelFillPciConfigSpecIoctl(empty, 0, image), ZEL_SUCCESS);
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[255], 0xFF);
    EXPECT_EQ(_ZelOSReadPciConfig32Ioctl(nic, 1024, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(_ZelEnablePciDeviceIoctl(empty), ZEL_PCI_NOT_VALID_SLOT);
}

// A configuration fault of the function fails the driver's requests that
// reach it (dword, byte and whole-header reads and the writes), and the OS
// layer answers each failed request so; the dwords beside it still read.
TEST_F(DriverRequests, ConfigurationFaultsFailTheRequestsThatReachThem)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    using Access = zkt::sim::Faults::Access;
    zkt::sim::Faults &faults = sim().Function("01:00.0")->model()->injected_faults();
    faults.FailRegisters(zkt::sim::Faults::kConfigSpace, 0x3C, 0x3F, Access::Read, zkt::sim::Faults::kEvery);
    faults.FailRegisters(zkt::sim::Faults::kConfigSpace, 0x40, 0x40, Access::Write, 1);
    const DEVICE_LOCATION nic = Location(1, 0, 0);
    u32 value = 0;
    u8 byte = 0;
    u8 image[256];
    EXPECT_EQ(_ZelOSReadPciConfig32Ioctl(nic, 15, &value), ZEL_IOCTL_FAILED);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(_ZelOsSpecReadPciExByteIoctl(nic, 0x3D, &byte), ZEL_IOCTL_FAILED);
    EXPECT_EQ(_ZelFillPciConfigSpecIoctl(nic, 0, image), ZEL_IOCTL_FAILED);
    EXPECT_EQ(_ZelOSReadPciConfig32Ioctl(nic, 14, &value), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOSWritePciConfig32Ioctl(nic, 16, 0), ZEL_IOCTL_FAILED);
    EXPECT_EQ(_ZelOSWritePciConfig32Ioctl(nic, 16, 0), ZEL_SUCCESS) << "spent";
}

TEST_F(DriverRequests, EnableTurnsOnDecoding)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    const DEVICE_LOCATION nic = Location(1, 0, 1);
    ASSERT_EQ(_ZelOSWritePciConfig32Ioctl(nic, 1, 0), ZEL_SUCCESS); // command off
    void *registers = nullptr;
    u32 length = 0x100;
    ASSERT_EQ(ZelMmapAddress(&registers, sim().Function("01:00.1")->BarAddress(0), &length), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadRegister32((u8 *)registers + 8), 0xFFFFFFFFu); // nothing decodes
    ASSERT_EQ(_ZelEnablePciDeviceIoctl(nic), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadRegister32((u8 *)registers + 8), 0x80u);
    u32 command = 0;
    _ZelOSReadPciConfig32Ioctl(nic, 1, &command);
    EXPECT_EQ(command & 0x3, 0x3u);
}

TEST_F(DriverRequests, DeviceResourcesAndAdapterMarks)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    const DEVICE_LOCATION nic = Location(1, 0, 0);
    DEVICE_CONTEXT context = {};
    ZEL_DEVICE device = {};
    device.Tag = ZEL_DEVICE_TAG;
    device.ResourceCount = 3;
    ASSERT_EQ(_ZelRequestDeviceResourceIoctl(&context, nic, &device), ZEL_SUCCESS);
    zkt::sim::SimFunction *function = sim().Function("01:00.0");
    const u32 resource_count = device.ResourceCount;
    ASSERT_EQ(resource_count, 3u); // BAR 0 (64-bit), BAR 2 (I/O), BAR 3
    const ZEL_DEVICE_RESOURCE first = device.Resources[0], second = device.Resources[1], third = device.Resources[2];
    EXPECT_EQ((u32)first.Type, ZEL_RESOURCE_MEMORY);
    EXPECT_EQ((u64)first.Address, function->BarAddress(0));
    EXPECT_EQ((u32)second.Type, ZEL_RESOURCE_IO);
    EXPECT_EQ((u64)second.Address, function->BarAddress(2));
    EXPECT_EQ((u64)third.Address, function->BarAddress(3));
    EXPECT_NE(context.KernelDeviceReference, 0u);
    EXPECT_EQ(_ZelReleaseDeviceResourceIoctl(&context, nic), ZEL_SUCCESS);
    EXPECT_EQ(_ZelReleaseDeviceResourceIoctl(&context, nic), ZEL_INVALID_PARAMETER); // not claimed any more

    // The host bridge has no BARs: the count drops to 0.
    ZEL_DEVICE bridge = {};
    bridge.ResourceCount = 1;
    ASSERT_EQ(_ZelFillDeviceResourceIoctl(&context, Location(0, 0, 0), &bridge), ZEL_SUCCESS);
    EXPECT_EQ((u32)bridge.ResourceCount, 0u);
    EXPECT_EQ(_ZelFillDeviceResourceIoctl(nullptr, nic, &device), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelFillDeviceResourceIoctl(&context, nic, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelFillDeviceResourceIoctl(&context, Location(9, 0, 0), &device), ZEL_PCI_NOT_VALID_SLOT);

    // A driver that gives no device reference.
    sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 8, Failure::Status, 0);
    EXPECT_EQ(_ZelFillDeviceResourceIoctl(&context, nic, &device), ZEL_PCI_CONFIG_NOT_AVAILABLE);

    EXPECT_EQ(_ZelIsAdapterInUse(nic), 0);
    EXPECT_EQ(_ZelMarkAdapterInUseIoctl(nic, 1), 1);
    EXPECT_EQ(_ZelIsAdapterInUse(nic), 1);
    EXPECT_EQ(_ZelMarkAdapterInUseIoctl(nic, 0), 1);
    EXPECT_EQ(_ZelIsAdapterInUse(nic), 0);
    EXPECT_EQ(_ZelMarkAdapterInUseIoctl(Location(7, 0, 0), 1), 0);
}

TEST_F(DriverRequests, PortsReachTheIoBar)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    const u16 port = (u16)sim().Function("01:00.0")->BarAddress(2);
    EXPECT_EQ(ZelWritePort32(port + 4, 0x600DF00D), 1);
    EXPECT_EQ(ZelReadPort32(port + 4), 0x600DF00Du);
    EXPECT_EQ(ZelReadPort8(port + 5), 0xF0);
    EXPECT_EQ(ZelReadPort16(0x80), 0xFFFF); // nobody decodes that port
    // The checked reads tell a read the driver failed from a port reading 0.
    u32 word = 0x55;
    u16 half = 0x55;
    u8 byte = 0x55;
    EXPECT_EQ(ZelReadPort32Checked(port + 4, &word), 1);
    EXPECT_EQ(word, 0x600DF00Du);
    for (const u64 function : {1u, 2u, 3u})
        sim().driver.InjectFailure(ZEL_GROUP_OS, function, Failure::Unimplemented);
    EXPECT_EQ(ZelReadPort32Checked(port + 4, &word), 0);
    EXPECT_EQ(ZelReadPort16Checked(port + 4, &half), 0);
    EXPECT_EQ(ZelReadPort8Checked(port + 5, &byte), 0);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(half, 0u);
    EXPECT_EQ(byte, 0u);
    sim().driver.ClearFailures();
    EXPECT_EQ(ZelReadPort16Checked(port + 4, &half), 1);
    EXPECT_EQ(half, 0xF00Du);
}

TEST_F(DriverRequests, DriverLogAndTimeRequests)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    EXPECT_EQ(ZelDebugPrintIoctl("hello driver"), ZEL_SUCCESS);
    ASSERT_FALSE(sim().driver.debug_lines().empty());
    EXPECT_EQ(sim().driver.debug_lines().back(), "hello driver");

    const u64 before = ZelGetTimeStampIoctl();
    ZelDelayMilliseconds(20); // kernel-driver mode: the driver performs the delays
    EXPECT_GE(ZelGetTimeStampIoctl() - before, 20000000u);
}

TEST_F(DriverRequests, InterruptContextIsMarkedByTheDriver)
{
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    const u64 reference = zkt::sim::SimulatedDriver::DeviceReference(sim().Function("01:00.0")->address());
    u64 physical = 0;
    void *context = _ZelAllocateMemoryNonPagedPci(reference, sizeof(KERNEL_MODE_CONTEXT), 0, &physical, __FILE__,
                                                  __LINE__);
    ASSERT_NE(context, nullptr);
    KERNEL_MODE_CONTEXT image = {};
    image.InterruptLine = 11;
    ASSERT_EQ(ZelUtoKMemcpy(context, &image, sizeof(image)), context);
    ASSERT_EQ(_ZelInitializeInterruptsIoctl(context), ZEL_SUCCESS);

    sim().driver.RaiseInterrupt(*sim().Function("01:00.0"));
    KERNEL_MODE_CONTEXT seen = {};
    ASSERT_EQ(ZelKtoUMemcpy(&seen, context, sizeof(seen)), &seen);
    EXPECT_EQ(seen.InterruptOccurred, 1);
    EXPECT_EQ(_ZelUninitializeInterruptsIoctl(context), ZEL_SUCCESS);
    EXPECT_EQ(_ZelUninitializeInterruptsIoctl(context), ZEL_INVALID_PARAMETER);
    _ZelFreeMemoryNonPagedPci(reference, context);
}

} // namespace
} // namespace zkt::test
