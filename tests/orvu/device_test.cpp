// Device selection screens over the fixed-list source (the full-screen list,
// its keys, the line-mode list, the virtual-function list) and over the
// access layer's bus scan of the simulated machine; and the helpers.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dorv.h"
#include "fake_terminal.h"
#include "fixture/device_fixture.h"
#include "library_state.h"
#include "os_driver.h"
#include "os_settings.h"
#include "../zel/adapter/test_module.h"
#include "netdriver.h"
#include "sim/core/operation_faults.h"
#include "sim/core/simulation.h"
#include "zel_pci.h"

extern u8 Global_ShowSelectOnOneDevice;
extern u8 Global_SelectDeviceAdvanced;
extern u8 Global_ShowInterfaceNameAsDescription;

namespace orvu::test {
namespace {

using fixture::DeviceFixture;
namespace fs = std::filesystem;

// Scan flags of the diagnostics library's adapter list.
constexpr u32 kAllDevices = DORV_CLASS_ALL;

class Devices : public OrvuTest {
protected:
    void SetUp() override
    {
        OrvuTest::SetUp();
        fixture.devices = DeviceFixture::SampleDevices(5);
        OrvuSetDeviceSource(fixture.Source());
        OrvuShowSelectionScreenOnOneDevice(1);
        OrvuEnableSelectDeviceOptions(0);
        Global_ShowInterfaceNameAsDescription = 0;
    }

    STATUS_CODE Select(const std::string &keys, ORVU_DEVICE_LOCATION *location = nullptr)
    {
        ORVU_DEVICE_LOCATION own;
        terminal.Type(keys);
        return OrvuSelectDevice(kAllDevices, location ? location : &own);
    }

    std::string Screen()
    {
        std::string all;
        for (u32 r = 0; r < OrvuGetScreenRows(); r++)
            all += SnapshotRow(r) + "\n";
        return all;
    }

    DeviceFixture fixture;
};

TEST_F(Devices, PicksTheDeviceUnderTheCursor)
{
    ORVU_DEVICE_LOCATION location;
    ASSERT_EQ(Select("\033[B\033[B\033[B\r", &location), ORVU_SUCCESS);
    EXPECT_EQ(ORVU_LOCATION_BUS(location), 2);
    EXPECT_EQ(ORVU_LOCATION_FUNCTION(location), 3);
    EXPECT_EQ(fixture.free_calls, fixture.generate_calls) << "every list built is freed";
}

TEST_F(Devices, TheListShowsEachDeviceInItsFormat)
{
    SnapshotOnF9();
    ASSERT_EQ(Select("\033[20~x"), ORVU_USER_EXIT);
    const std::string screen = Screen();
    EXPECT_NE(screen.find(" 01) ZQ62 Gigabit Network Connection                   1E5A-1500    2:00.0 "),
              std::string::npos);
    EXPECT_NE(screen.find(" 03) Unsupported Bridge Device                         1E5A-1502    2:00.2 "),
              std::string::npos);
    EXPECT_NE(screen.find("     Exit"), std::string::npos);
    EXPECT_NE(screen.find("[Select a Device]"), std::string::npos);
    EXPECT_EQ(SnapshotRow(3).substr(3, 73),
              "Num Description                                       Device-Id  Location");
    EXPECT_EQ(SnapshotRow(48).substr(1, 72),
              "    Select = Up/Down   Action = [Enter]    Exit = X    Blink Adapter = B");
    EXPECT_EQ(SnapshotRow(49).substr(1, 26), "    Switch Description = N");
    // Five devices: the box reaches row 5 + 6 - 1 without scheme shadows.
    EXPECT_EQ(Snapshot().Cells[10][1].Character, ORVU_BOX_LOWER_LEFT);
    EXPECT_EQ(Snapshot().Cells[10][77].Character, ORVU_BOX_LOWER_RIGHT);
}

TEST_F(Devices, AnUnknownNetworkDeviceIsListedAsUnsupported)
{
    fixture.devices[0].Branding = "Unknown Device";
    fixture.devices[0].Ids.BaseClass = 2;
    SnapshotOnF9();
    Select("\033[20~x");
    EXPECT_NE(Screen().find(" 01) Unsupported Network Controller                    1E5A-1500    2:00.0 "),
              std::string::npos);
}

TEST_F(Devices, LongNamesAreCutToFiftyCharacters)
{
    fixture.devices[0].Branding = std::string(50, 'N') + "cut off here";
    SnapshotOnF9();
    Select("\033[20~x");
    EXPECT_NE(Screen().find(" 01) " + std::string(50, 'N') + " 1E5A-1500"), std::string::npos) << Screen();
}

TEST_F(Devices, TwentyDevicesScrollInSeventeenRows)
{
    fixture.devices = DeviceFixture::SampleDevices(20);
    SnapshotOnF9();
    Select("\033[20~x");
    const std::string screen = Screen();
    EXPECT_NE(screen.find("[Select a Device (20 found)]"), std::string::npos);
    EXPECT_NE(screen.find(" 17) "), std::string::npos);
    EXPECT_EQ(screen.find(" 18) "), std::string::npos) << "17 rows visible";
    EXPECT_EQ(Snapshot().Cells[22][1].Character, ORVU_BOX_LOWER_LEFT) << "row 22 without shadows";

    OrvuSelectPremadeColorScheme(0);
    Select("\033[20~x");
    EXPECT_EQ(Snapshot().Cells[22][1].Character, ORVU_BOX_LOWER_LEFT);
    EXPECT_EQ(Snapshot().Cells[22][77].Character, ORVU_BOX_LOWER_RIGHT) << "box to row 23 and column 78 with shadows";
    EXPECT_EQ(Snapshot().Cells[23][5].Background, ORVU_BLACK);
    EXPECT_EQ(Snapshot().Cells[10][78].Background, ORVU_BLACK);
}

TEST_F(Devices, ExitAndEscape)
{
    EXPECT_EQ(Select("x"), ORVU_USER_EXIT);
    const u32 builds = fixture.generate_calls;
    EXPECT_EQ(Select("\033[A\r"), ORVU_SUCCESS) << "Up from the first item stays on it";
    EXPECT_EQ(Select("\033[6~\033[6~\r"), ORVU_USER_EXIT) << "the Exit item";
    EXPECT_EQ(Select("R"), ORVU_USER_EXIT) << "refresh key";
    const u32 writes_before = terminal.writes;
    ORVU_DEVICE_LOCATION location;
    EXPECT_EQ(Select("\033\033\033[B\r", &location), ORVU_SUCCESS) << "Escape lists the devices again";
    EXPECT_EQ(ORVU_LOCATION_FUNCTION(location), 1);
    EXPECT_GT(terminal.writes, writes_before);
    EXPECT_EQ(fixture.generate_calls, builds + 4) << "one scan per call, none per redraw";
    EXPECT_EQ(Select(""), ORVU_USER_EXIT) << "no keys: no endless redraws";
}

TEST_F(Devices, OneDeviceWithoutTheScreenOrNone)
{
    fixture.devices.resize(1);
    OrvuShowSelectionScreenOnOneDevice(0);
    terminal.TakeOutput();
    terminal.writes = 0;
    ORVU_DEVICE_LOCATION location;
    ASSERT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_SUCCESS);
    EXPECT_EQ(terminal.writes, 0u) << "nothing drawn";
    EXPECT_EQ(ORVU_LOCATION_BUS(location), 2);
    EXPECT_EQ(OrvuGetDeviceCount(kAllDevices), 1u);

    fixture.scan_fails = true;
    terminal.Type("\r");
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT);
    EXPECT_NE(terminal.output.find("No devices located"), std::string::npos);
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, nullptr), ORVU_INVALID_PARAMETER);
    fixture.scan_fails = false;
    fixture.devices.clear();
    terminal.Type("\r");
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT) << "an empty list";
    EXPECT_EQ(OrvuGetDeviceCount(kAllDevices), 0u);
}

TEST_F(Devices, MoreDevicesThanTheListHoldsAreCut)
{
    fixture.devices = DeviceFixture::SampleDevices(300);
    ORVU_DEVICE_LOCATION location;
    SnapshotOnF9();
    terminal.Type("\r");         // the error box
    terminal.Type("\033[20~x");  // the list, then its Exit item
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT);
    EXPECT_NE(terminal.output.find("This tool is limited to work with maximum 254 devices."), std::string::npos);
    EXPECT_NE(Screen().find("[Select a Device (254 found)]"), std::string::npos);
}

TEST_F(Devices, BlinkKeys)
{
    // B on a supported device: opened, blinked ten times, released. (Keys
    // typed during the blink are read by it, so nothing follows the B.)
    Select("b");
    EXPECT_EQ(fixture.open_calls, 1u);
    EXPECT_EQ(fixture.blink_led_calls, 10u);
    EXPECT_EQ(fixture.release_calls, 1u);
    EXPECT_NE(terminal.output.find("Blinking Adapter, press [ESC] to stop.."), std::string::npos);

    // A whole-adapter blink for MAC type 0x43, once.
    Select("\033[Bbx");
    EXPECT_EQ(fixture.blink_leds_calls, 1u);
    EXPECT_EQ(fixture.blink_led_calls, 10u);

    // Escape pending during the blink stops it.
    Select("b\033");
    EXPECT_EQ(fixture.blink_led_calls, 11u);

    // The bridge is not a network adapter; a failing open is reported.
    terminal.TakeOutput();
    Select("\033[B\033[Bb\rx");
    EXPECT_NE(terminal.output.find("This device is not a supported network adapter"), std::string::npos);
    fixture.devices[0].OpenFails = true;
    Select("b\rx");
    EXPECT_NE(terminal.output.find("Adapter could not be initialized for blinking"), std::string::npos);
    EXPECT_EQ(fixture.blink_led_calls, 11u);
}

TEST_F(Devices, SwitchingTheDescriptionToInterfaceNames)
{
    SnapshotOnF9();
    terminal.Type("n\r");     // the message that says so
    terminal.Type("\033");    // refresh
    terminal.Type("\033[20~x");
    ORVU_DEVICE_LOCATION location;
    OrvuSelectDevice(kAllDevices, &location);
    EXPECT_NE(terminal.output.find("Showing friendly interface name as description."), std::string::npos);
    EXPECT_NE(Screen().find(" 02) eth1 "), std::string::npos);
    Global_ShowInterfaceNameAsDescription = 0;
}

TEST_F(Devices, ImpersonationWithAdvancedOptions)
{
    OrvuEnableSelectDeviceOptions(1);
    SnapshotOnF9();
    // I on the first device, the answer replaces the default 1500 (typed over
    // from the start), OK, the confirmation, Escape for the new list.
    terminal.Type("i15AB\r\r\r\033\033[20~x");
    ORVU_DEVICE_LOCATION location;
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT);
    ASSERT_EQ(fixture.substitutions.size(), 1u);
    EXPECT_EQ(fixture.substitutions[0].first, 0u);
    EXPECT_EQ(fixture.substitutions[0].second, 0x15AB);
    EXPECT_NE(terminal.output.find("The device has been set to device id 0x15ab."), std::string::npos);
    EXPECT_NE(Screen().find("1E5A-15AB"), std::string::npos) << "listed again after a new scan";
    EXPECT_EQ(SnapshotRow(48).substr(1, 75),
              " Select = Up/Down/[Enter]   Exit = X    Blink Adapter = B   Impersonate = I");

    // The same ID again changes nothing; a cancelled answer neither.
    terminal.Type("i\r\rx");
    OrvuSelectDevice(kAllDevices, &location);
    terminal.Type("i\033x");
    OrvuSelectDevice(kAllDevices, &location);
    EXPECT_EQ(fixture.substitutions.size(), 1u);
}

TEST_F(Devices, TheLineModeListAsksForANumber)
{
    OrvuExitLibrary(0);
    ASSERT_EQ(Start(0, 0), ORVU_SUCCESS);
    ORVU_DEVICE_LOCATION location;
    terminal.Type("3\r");
    ASSERT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_SUCCESS);
    EXPECT_EQ(ORVU_LOCATION_FUNCTION(location), 2);
    EXPECT_NE(terminal.output.find(" 05) JQ40 Dual Port Gigabit Adapter"), std::string::npos);
    EXPECT_NE(terminal.output.find("Enter Device Number or 'exit' to quit: "), std::string::npos);

    terminal.TakeOutput();
    terminal.Type("9\r0\rabc\r2\r");
    ASSERT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_SUCCESS);
    EXPECT_EQ(ORVU_LOCATION_FUNCTION(location), 1);
    const std::string output = terminal.TakeOutput();
    size_t prompts = 0;
    for (size_t at = output.find("Enter Device Number"); at != std::string::npos;
         at = output.find("Enter Device Number", at + 1))
        prompts++;
    EXPECT_EQ(prompts, 4u) << "asked again after 9, 0 and abc";

    terminal.Type("quit\r");
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT);
    terminal.Type("exit\r");
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT);
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT) << "no keys: no endless prompts";
    fixture.driverless = true;
    terminal.Type("1\r");
    OrvuSelectDevice(kAllDevices, &location);
    EXPECT_NE(terminal.output.find("Enter Device Number or 'exit' to quit (Driverless Mode): "), std::string::npos);

    fixture.scan_fails = true;
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT);
    EXPECT_NE(terminal.output.find("\nNo device located\n"), std::string::npos);
}

TEST_F(Devices, VirtualFunctions)
{
    ORVU_DEVICE_LOCATION location;
    EXPECT_EQ(OrvuSelectVirtualDevice(1, &location), ORVU_INVALID_PARAMETER) << "none enabled";
    for (u8 i = 0; i < 3; i++)
        fixture.virtual_functions.push_back(DeviceFixture::MakeLocation(4, 0x10, i));
    SnapshotOnF9();
    terminal.Type("\033[20~\033[B\r");
    ASSERT_EQ(OrvuSelectVirtualDevice(1, &location), ORVU_SUCCESS);
    EXPECT_EQ(ORVU_LOCATION_BUS(location), 4);
    EXPECT_EQ(ORVU_LOCATION_DEVICE(location), 0x10);
    EXPECT_EQ(ORVU_LOCATION_FUNCTION(location), 1);
    EXPECT_NE(Screen().find("[Select a Virtual Function]"), std::string::npos);
    EXPECT_NE(Screen().find(" 02) Virtual Function"), std::string::npos);
    EXPECT_NE(Screen().find("1E5A-15A0    4:16.1"), std::string::npos);
    terminal.Type("b\rx");
    EXPECT_EQ(OrvuSelectVirtualDevice(1, &location), ORVU_USER_EXIT);
    EXPECT_EQ(fixture.open_calls, 0u) << "B does not open anything here";
    EXPECT_EQ(OrvuSelectVirtualDevice(1, nullptr), ORVU_INVALID_PARAMETER);
}

// A virtual-function scan that fails after filling part of the list: the
// part is no list to choose from (it was once offered as the whole one).
TEST_F(Devices, AVirtualFunctionScanThatFailsOffersNoList)
{
    for (u8 i = 0; i < 3; i++)
        fixture.virtual_functions.push_back(DeviceFixture::MakeLocation(4, 0x10, i));
    fixture.virtual_scan_fails = true;
    ORVU_DEVICE_LOCATION location;
    EXPECT_EQ(OrvuSelectVirtualDevice(1, &location), ORVU_INVALID_PARAMETER) << "not the user's exit from a list";
}

// The default source: the access layer's bus scan of the simulated machine.
class ScannedDevices : public OrvuTest {
protected:
    void SetUp() override
    {
        OrvuTest::SetUp();
        InstallMachine();
        log_file = (fs::temp_directory_path() / ("orvu-os-" + std::to_string(getpid()) + ".log")).string();
        zel::os::Settings().log_file = log_file;
        _ZelOsSpecInitializeGlobalPointers();
        ASSERT_EQ(ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0}), ZEL_SUCCESS);
        OrvuSetDeviceSource(nullptr);
        OrvuShowSelectionScreenOnOneDevice(1);
    }
    void TearDown() override
    {
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        fs::remove(log_file);
        OrvuTest::TearDown();
    }
    std::string Screen()
    {
        std::string all;
        for (u32 r = 0; r < OrvuGetScreenRows(); r++)
            all += SnapshotRow(r) + "\n";
        return all;
    }
    // The machine the access layer starts on (the placeholder host unless a
    // fixture installs another).
    virtual void InstallMachine()
    {
    }
    std::string log_file;
};

// The built-in host with one port whose device record cannot be read.
class ScannedDevicesWithAnUnreadablePort : public ScannedDevices {
protected:
    void InstallMachine() override
    {
        std::string error;
        ASSERT_NE(zkt::sim::InstallTopology("machine default\nfunction 01:00.1\n"
                                            "  setting fault-read config:0x2c-0x2f:1000000\n",
                                            "topology", &error),
                  nullptr)
            << error;
    }
};

// The library leaves the unreadable port out of its list and keeps the
// others, answering the port's failure so that a caller numbering the list
// knows it is not whole: the selection screen shows each entry with its
// location, so it lists the others instead of "No devices located".
TEST_F(ScannedDevicesWithAnUnreadablePort, TheReadableAdaptersAreStillListed)
{
    _ADAPTER_NODE_LIST *list = nullptr;
    EXPECT_NE(DorvGenerateAdapterList(DORV_CLASS_SUPPORTED, 0, &list), ZEL_SUCCESS) << "the port was left out";
    const u32 expected = DorvGetNumberOfAdaptersInList(list);
    DorvFreeAdapterList(&list);
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(OrvuGetDeviceCount(DORV_CLASS_SUPPORTED), expected);
}

TEST_F(ScannedDevices, TheSimulatedMachineIsListedAndADeviceChosen)
{
    u32 count = 0;
    ASSERT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> expected(count);
    ASSERT_EQ(ZelScanForDevices(expected.data(), &count), ZEL_SUCCESS);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(OrvuGetDeviceCount(kAllDevices), count);

    SnapshotOnF9();
    terminal.Type("\033[20~\033[B\r");
    ORVU_DEVICE_LOCATION location;
    ASSERT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_SUCCESS);
    EXPECT_EQ(memcmp(location.Bytes, &expected[1], sizeof(location.Bytes)), 0) << "the second device found";
    const std::string screen = Screen();
    for (u32 i = 0; i < count; i++) {
        ZEL_DEVICE device;
        ASSERT_EQ(ZelGetDeviceInformation(expected[i], &device), ZEL_SUCCESS);
        char ids[16];
        snprintf(ids, sizeof(ids), "%04X-%04X", device.VendorId, device.DeviceId);
        EXPECT_NE(screen.find(ids), std::string::npos) << ids << "\n" << screen;
    }
    // Branding names: the gigabit module's for its port, the access layer's
    // generic table for the placeholders; the bridges nobody names.
    EXPECT_NE(screen.find(" ZV15 Gigabit ET Server Adapter "), std::string::npos) << screen;
    EXPECT_NE(screen.find(" ZK Network Function Evaluation Board "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Unsupported Bridge Device"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Unsupported Network Controller"), std::string::npos) << screen;
}

// The screens list what the adapter list of the scan flags holds: all
// functions, the network controllers, the supported adapters; a class with
// no member says so and leaves.
TEST_F(ScannedDevices, TheScanFlagsChooseTheListedDevices)
{
    for (u32 flags : {DORV_CLASS_ALL, DORV_CLASS_NETWORK, DORV_CLASS_SUPPORTED, DORV_CLASS_ALTERNATE_NVM}) {
        SCOPED_TRACE(flags);
        _ADAPTER_NODE_LIST *list = nullptr;
        DorvGenerateAdapterList(flags, 0, &list);
        const u32 expected = DorvGetNumberOfAdaptersInList(list);
        DorvFreeAdapterList(&list);
        EXPECT_EQ(OrvuGetDeviceCount(flags), expected);
    }
    EXPECT_GT(OrvuGetDeviceCount(DORV_CLASS_ALL), OrvuGetDeviceCount(DORV_CLASS_NETWORK));
    EXPECT_GT(OrvuGetDeviceCount(DORV_CLASS_NETWORK), 0u);

    // A user adapter filter narrows the list too.
    DORV_ADAPTER_FILTER only = {0x1E5A, 0x12D1, 0xFFFF, 0xFFFF};
    ASSERT_EQ(DorvSetUserAdapterFilter(&only, 1), ZEL_SUCCESS);
    EXPECT_EQ(OrvuGetDeviceCount(DORV_CLASS_ALL), 1u);
    DorvFreeUserAdapterFilter();

    // No supported adapter with an alternate NVM here: "No devices located".
    ASSERT_EQ(OrvuGetDeviceCount(DORV_CLASS_ALTERNATE_NVM), 0u);
    SnapshotOnF9();
    terminal.Type("\033[20~\r");
    ORVU_DEVICE_LOCATION location;
    EXPECT_EQ(OrvuSelectDevice(DORV_CLASS_ALTERNATE_NVM, &location), ORVU_USER_EXIT);
    EXPECT_NE(Screen().find("No devices located"), std::string::npos) << Screen();
}

TEST_F(ScannedDevices, SupportedAdaptersAreOpenedForBlinkingAndReleased)
{
    zkt::test::TestModule module; // claims the placeholder functions
    u32 count = 0;
    ASSERT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> found(count);
    ASSERT_EQ(ZelScanForDevices(found.data(), &count), ZEL_SUCCESS);
    u32 placeholder = count;
    for (u32 i = 0; i < count && placeholder == count; i++) {
        if (ZelIsSupportedDeviceLocation(&found[i]))
            placeholder = i;
    }
    ASSERT_LT(placeholder, count);
    std::string keys;
    for (u32 i = 0; i < placeholder; i++)
        keys += "\033[B";
    terminal.Type(keys + "bx");
    ORVU_DEVICE_LOCATION location;
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT);
    EXPECT_EQ(zkt::test::TestModule::opens, 1u);
    EXPECT_EQ(zkt::test::TestModule::releases, 1u);
    for (ADAPTER_HANDLE handle : Global_ZelAdapters)
        EXPECT_EQ(handle, nullptr) << "the blinking adapter was given back";

    // The source's own answers: the interface name, and the virtual functions
    // of an open adapter (none on this host) or of no adapter.
    const ORVU_DEVICE_SOURCE *source = OrvuGetAccessLayerDeviceSource();
    ASSERT_EQ(source->Generate(source->Context, kAllDevices, &count), ORVU_SUCCESS);
    ASSERT_EQ(source->Open(source->Context, placeholder), ORVU_SUCCESS);
    EXPECT_EQ(source->IsOpen(source->Context, placeholder), 1);
    EXPECT_EQ(source->GetMacType(source->Context, placeholder),
              (u32)ZEL_MAC_TYPE_CODE(module.number(), zkt::test::TestModule::kFamilyIndex));
    ADAPTER_HANDLE handle = nullptr;
    for (ADAPTER_HANDLE open : Global_ZelAdapters)
        handle = open ? open : handle;
    u32 vfs = 5;
    EXPECT_EQ(source->ScanVirtualDevices(source->Context, (u64)(uintptr_t)handle, nullptr, &vfs), ORVU_SUCCESS);
    EXPECT_EQ(vfs, 0u);
    EXPECT_EQ(source->ScanVirtualDevices(source->Context, 0, nullptr, &vfs), ORVU_INVALID_PARAMETER);
    // A probe read the driver could not make, in the count query and in the
    // array pass, each after the scan had found devices: the bus scan takes
    // the function it could not read for no device and lists the rest, so
    // the virtual-function list answers as the scan does (the function it
    // lacks is not one of this adapter's).
    zkt::sim::OperationFaults::Count();
    EXPECT_EQ(source->ScanVirtualDevices(source->Context, (u64)(uintptr_t)handle, nullptr, &vfs), ORVU_SUCCESS);
    zkt::sim::OperationFaults::Stop();
    const u64 operations = zkt::sim::OperationFaults::CountedOfAll();
    ASSERT_GE(operations, 8u);
    for (const u64 k : {operations / 4, operations / 2 + operations / 4}) {
        SCOPED_TRACE("operation " + std::to_string(k) + " of " + std::to_string(operations));
        zkt::sim::OperationFaults::FailNthOfAny(k);
        const STATUS_CODE status = source->ScanVirtualDevices(source->Context, (u64)(uintptr_t)handle, nullptr, &vfs);
        zkt::sim::OperationFaults::Stop();
        ASSERT_TRUE(zkt::sim::OperationFaults::Failed());
        EXPECT_EQ(status, ORVU_SUCCESS);
        EXPECT_EQ(vfs, 0u);
    }
    char name[64];
    u32 length = sizeof(name);
    const STATUS_CODE named = source->GetInterfaceName(source->Context, placeholder, name, &length);
    char expected[64];
    u32 expected_length = sizeof(expected);
    EXPECT_EQ(named, ZelGetDeviceConnectionName(&found[placeholder], expected, &expected_length));
    if (named == ZEL_SUCCESS) {
        EXPECT_STREQ(name, expected);
    }
    source->Free(source->Context);
    for (ADAPTER_HANDLE open : Global_ZelAdapters)
        EXPECT_EQ(open, nullptr) << "freeing the list releases what it opened";
}

TEST_F(ScannedDevices, ASubstitutedDeviceIdReachesTheAccessLayer)
{
    u32 count = 0;
    ASSERT_EQ(ZelScanForDevices(nullptr, &count), ZEL_SUCCESS);
    std::vector<DEVICE_LOCATION> found(count);
    ASSERT_EQ(ZelScanForDevices(found.data(), &count), ZEL_SUCCESS);
    u32 nic = count;
    for (u32 i = 0; i < count && nic == count; i++) {
        ZEL_DEVICE device;
        if (ZelGetDeviceInformation(found[i], &device) == ZEL_SUCCESS && device.BaseClass == 2)
            nic = i;
    }
    ASSERT_LT(nic, count);
    OrvuEnableSelectDeviceOptions(1);
    std::string keys;
    for (u32 i = 0; i < nic; i++)
        keys += "\033[B";
    // I, a new ID over the old one, OK, the confirmation, then Exit.
    keys += "iBEEF\r\r\rx";
    terminal.Type(keys);
    ORVU_DEVICE_LOCATION location;
    EXPECT_EQ(OrvuSelectDevice(kAllDevices, &location), ORVU_USER_EXIT);
    u16 substituted = 0;
    ASSERT_EQ(ZelGetSubstitutedDeviceId(&found[nic], &substituted), ZEL_SUCCESS);
    EXPECT_EQ(substituted, 0xBEEF);
    ZEL_DEVICE device;
    ASSERT_EQ(ZelGetDeviceInformation(found[nic], &device), ZEL_SUCCESS);
    EXPECT_EQ(device.DeviceId, 0xBEEF);
    EXPECT_EQ(device.VendorId, ZelGetMakerVendorId());
}

TEST(OrvuDeviceHelpers, ClassNamesPaddingAndVersion)
{
    struct Case {
        u32 code;
        const char *name;
    };
    const Case cases[] = {{0, "Legacy Device"},     {1, "Mass storage controller"},
                          {2, "Network Controller"}, {6, "Bridge Device"},
                          {7, "Simple Communication Controller"},
                          {9, "USB Device"},         {10, "Unknown Device"},
                          {0xFF, "Unknown Device"}};
    for (const Case &c : cases) {
        char text[80] = "";
        u32 length = sizeof(text);
        OrvuGetDeviceClassString(c.code, text, &length);
        EXPECT_STREQ(text, c.name);
        EXPECT_EQ(length, strlen(c.name));
    }
    char small[79] = "unchanged";
    u32 length = sizeof(small);
    OrvuGetDeviceClassString(2, small, &length);
    EXPECT_STREQ(small, "unchanged") << "a buffer below 80 bytes is left alone";

    char text[16] = "abc";
    OrvuPadString(text, 6, '.');
    EXPECT_STREQ(text, "abc...");
    OrvuPadString(text, 2, '.');
    EXPECT_STREQ(text, "abc...") << "a longer text stays";
}

} // namespace
} // namespace orvu::test
