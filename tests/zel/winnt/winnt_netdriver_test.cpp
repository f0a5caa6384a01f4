// The network-driver operations on the LAN-driver stand-in: the adapter's
// element of the NDIS LAN interface class, the disabled check, OID requests
// by the NDIS device and the private control device, the WMI stop and start
// with its object path, registry texts and the connection name.
#include <objbase.h>
#include <string.h>

#include "netdriver.h"
#include "sim/core/heap_shortage.h"
#include "tests/zel/winnt/winnt_support.h"
#include "windevice_host.h"
#include "windevice_i.h"
#include "zel_branding.h"

namespace zkt::test {
namespace {

using zkt::sim::LanDriver;
using zkt::sim::WmiStep;

class WinntNetDriverTest : public WinntTest {
protected:
    static std::vector<u8> Text(const std::string &text)
    {
        std::vector<u8> bytes(text.begin(), text.end());
        bytes.push_back(0);
        return bytes;
    }
    void SetUp() override
    {
        WinntTest::SetUp();
        function_ = Gigabit();
        ASSERT_NE(function_, nullptr);
        driver_ = &host->lan().Attach(*function_, "crvnlan");
        memset(&adapter_, 0, sizeof(adapter_));
        const DEVICE_LOCATION slot = LocationOf(*function_);
        ASSERT_EQ(ZelGetDeviceLocationFromPciSlot(&slot, &adapter_.Location), ZEL_SUCCESS);
        id_ = adapter_.Location.InstanceId;
    }
    LanDriver &driver() { return *driver_; }
    zkt::sim::LanDriverStandIn &lan() { return host->lan(); }
    std::string Netcfg(const std::string &id, STATUS_CODE *status)
    {
        char netcfg[260] = {};
        *status = _ZelGetAdapterNetCfgInstanceFromRegistry(id.c_str(), (u32)id.size() + 1, netcfg, sizeof(netcfg),
                                                           nullptr, 0, nullptr, 0);
        return netcfg;
    }
    std::string ClassKey() const { return "System\\CurrentControlSet\\Control\\Class\\" + driver_->class_key; }

    zkt::sim::SimFunction *function_ = nullptr;
    LanDriver *driver_ = nullptr;
    ADAPTER_STRUCTURE adapter_;
    std::string id_;
};

TEST_F(WinntNetDriverTest, TheElementIsFoundByItsInstanceIdWhateverTheLetterCase)
{
    auto lower = [](std::string text) {
        for (char &c : text)
            c = (char)tolower((unsigned char)c);
        return text;
    };
    auto upper = [](std::string text) {
        for (char &c : text)
            c = (char)toupper((unsigned char)c);
        return text;
    };
    struct Case {
        const char *what;
        std::string listed; // the class list's instance ID
        std::string asked;  // without "PCI\\"
        STATUS_CODE status;
    } cases[] = {
        {"same text", "PCI\\" + id_, id_, ZEL_SUCCESS},
        {"list in lower case", lower("PCI\\" + id_), id_, ZEL_SUCCESS},
        {"asked in lower case", "PCI\\" + id_, lower(id_), ZEL_SUCCESS},
        {"list in upper case", upper("PCI\\" + id_), lower(id_), ZEL_SUCCESS},
        {"another function", "PCI\\" + id_, id_.substr(0, id_.size() - 1) + "7", 1},
        {"the prefix alone", "PCI\\" + id_, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        driver().instance_id = c.listed;
        STATUS_CODE status = 0;
        const std::string netcfg = Netcfg(c.asked, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(netcfg, c.status == ZEL_SUCCESS ? driver().netcfg : "");
    }
}

TEST_F(WinntNetDriverTest, NetworkConfigurationDescriptionAndFriendlyName)
{
    char netcfg[260], description[260], friendly[260];
    auto look_up = [&]() {
        memset(netcfg, 0, sizeof(netcfg));
        memset(description, 0, sizeof(description));
        memset(friendly, 0, sizeof(friendly));
        return _ZelGetAdapterNetCfgInstanceFromRegistry(id_.c_str(), (u32)id_.size() + 1, netcfg, sizeof(netcfg),
                                                        description, sizeof(description), friendly, sizeof(friendly));
    };
    driver().friendly_name = "Port A";
    ASSERT_EQ(look_up(), ZEL_SUCCESS);
    EXPECT_EQ(std::string(netcfg), driver().netcfg);
    EXPECT_EQ(std::string(description), driver().description);
    EXPECT_EQ(std::string(friendly), "Port A");

    // A missing friendly name leaves the status alone; a missing driver
    // description is the status; a function outside the class is 1.
    driver().friendly_name.clear();
    EXPECT_EQ(look_up(), ZEL_SUCCESS);
    EXPECT_EQ(std::string(friendly), "");
    zkt::sim::DeleteRegistryValue(ClassKey(), "DriverDesc");
    EXPECT_EQ(look_up(), ZEL_ADAPTER_INIT_FAILED);
    EXPECT_EQ(std::string(netcfg), driver().netcfg) << "the ID read before the description stays";
    zkt::sim::DeleteRegistryValue(ClassKey(), "NetCfgInstanceId");
    STATUS_CODE status = 0;
    Netcfg(id_, &status);
    EXPECT_EQ(status, ZEL_ADAPTER_INIT_FAILED);
    driver().listed = false;
    EXPECT_EQ(look_up(), 1u);
    driver().listed = true;
    lan().list_fails = true;
    EXPECT_EQ(look_up(), 1u);

    // The network configuration ID is cut to the caller's buffer.
    lan().list_fails = false;
    zkt::sim::WriteRegistryValue(ClassKey(), "NetCfgInstanceId", {'{', 'A', 'B', 'C', '}', 0}, 1);
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(_ZelGetAdapterNetCfgInstanceFromRegistry(id_.c_str(), (u32)id_.size() + 1, small, sizeof(small), nullptr,
                                                       0, nullptr, 0),
              ZEL_SUCCESS);
    EXPECT_EQ(std::string(small), "{AB");
}

TEST_F(WinntNetDriverTest, OnlyProblemCode22CountsAsDisabled)
{
    struct Case {
        const char *what;
        u32 status;
        u32 problem;
        bool readable;
        bool listed;
        u8 disabled;
    } cases[] = {
        {"disabled", 0x0180200A | 0x400, 22, true, true, 1},
        {"another problem", 0x0180200A | 0x400, 21, true, true, 0},
        {"problem code without the problem bit", 0x0180200A, 22, true, true, 0},
        {"no problem", 0x0180200A, 0, true, true, 0},
        {"status unreadable", 0x400, 22, false, true, 0},
        {"not in the class", 0x400, 22, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        driver().devnode_status = c.status;
        driver().devnode_problem = c.problem;
        driver().status_readable = c.readable;
        driver().listed = c.listed;
        EXPECT_EQ(_ZelIsDeviceDisabled(&adapter_), c.disabled);
    }
    driver().listed = true;
    lan().list_fails = true;
    driver().devnode_status = 0x400;
    driver().devnode_problem = 22;
    EXPECT_EQ(_ZelIsDeviceDisabled(&adapter_), 0) << "without a list nothing is disabled";
}

TEST_F(WinntNetDriverTest, OidRequestsByTheNdisDeviceAndThePrivateControlDevice)
{
    driver().private_answer = 0x1122334455667788ull;
    struct Case {
        const char *what;
        bool ndis_opens, oid_refused, name_refused, private_opens, private_refused;
        STATUS_CODE status;
        const char *road; // the stop's road, or nullptr
        u32 answer;
    } cases[] = {
        {"first method", true, false, false, true, false, ZEL_SUCCESS, "oid", 0},
        {"private device", true, true, false, true, false, ZEL_SUCCESS, "private", 0x55667788u},
        {"device name refused", true, true, true, true, false, ZEL_IOCTL_FAILED, nullptr, 0xAAAAAAAAu},
        {"private device does not open", true, true, false, false, false, ZEL_INVALID_DRIVER_HANDLE, nullptr,
         0xAAAAAAAAu},
        {"private control refused", true, true, false, true, true, ZEL_IOCTL_FAILED, nullptr, 0xAAAAAAAAu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        driver().ndis_opens = c.ndis_opens;
        driver().oid_refused = c.oid_refused;
        driver().device_name_refused = c.name_refused;
        driver().private_opens = c.private_opens;
        driver().private_refused = c.private_refused;
        lan().events.clear();
        u32 answer = 0xAAAAAAAAu;
        EXPECT_EQ(_ZelIssueWindowsOid(&adapter_, "", zel::winnt::kLanStopOid, &answer), c.status);
        EXPECT_EQ(answer, c.answer);
        ASSERT_EQ(lan().events.size(), c.road ? 1u : 0u);
        if (c.road) {
            EXPECT_EQ(lan().events[0].road, c.road);
            EXPECT_TRUE(lan().events[0].stop);
        }
        EXPECT_EQ(lan().open_handles(), 0u) << "every device is closed again";
        EXPECT_EQ(lan().opened.at(0), "\\\\.\\" + driver().netcfg);
        lan().opened.clear();
    }
    EXPECT_EQ(function_->os_driver(), "") << "the stop unbound the OS driver";
    driver().oid_refused = false;
    EXPECT_EQ(_ZelIssueWindowsOid(&adapter_, "", zel::winnt::kLanStartOid, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(function_->os_driver(), "crvnlan");

    // The OID_INFO that cannot be allocated.
    driver().oid_refused = true;
    driver().private_refused = false;
    driver().private_opens = true;
    {
        zkt::sim::HeapShortage shortage(sizeof(zel::winnt::OID_INFO));
        EXPECT_EQ(_ZelIssueWindowsOid(&adapter_, "", zel::winnt::kLanStopOid, nullptr), ZEL_NOT_ENOUGH_SPACE);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    EXPECT_EQ(lan().open_handles(), 0u);
}

TEST_F(WinntNetDriverTest, DevicesThatOpenNowhereCountAsSuccess)
{
    driver().ndis_opens = false;
    const char *link = driver().symbolic_link.c_str();
    // The GUID fails, the name opens.
    EXPECT_EQ(_ZelIssueWindowsOid(&adapter_, link, zel::winnt::kLanStopOid, nullptr), ZEL_SUCCESS);
    ASSERT_EQ(lan().events.size(), 1u);
    EXPECT_EQ(lan().opened.back(), link);

    driver().link_opens = false;
    lan().events.clear();
    std::string log = CaptureDebug(0x4000, [&] {
        EXPECT_EQ(_ZelIssueWindowsOid(&adapter_, link, zel::winnt::kLanStartOid, nullptr), ZEL_SUCCESS);
    });
    EXPECT_TRUE(lan().events.empty());
    EXPECT_NE(log.find("Driver FAILED to open using name, code 2.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("DriverName is nothing. Returning success on driver stop\n"), std::string::npos) << log;

    // Neither an instance ID nor a name: nothing is opened.
    ADAPTER_STRUCTURE nameless = {};
    lan().opened.clear();
    EXPECT_EQ(_ZelIssueWindowsOid(&nameless, "", zel::winnt::kLanStopOid, nullptr), ZEL_SUCCESS);
    EXPECT_TRUE(lan().opened.empty());
}

TEST_F(WinntNetDriverTest, APrivateDeviceNameThatFillsItsBufferIsReadWithinIt)
{
    driver().oid_refused = true;
    driver().private_name_answer = std::string(300, 'N');
    EXPECT_EQ(_ZelIssueWindowsOid(&adapter_, "", zel::winnt::kLanStopOid, nullptr), ZEL_INVALID_DRIVER_HANDLE);
    ASSERT_EQ(lan().opened.size(), 2u);
    EXPECT_EQ(lan().opened[1], "\\\\.\\" + std::string(251, 'N'));
}

TEST_F(WinntNetDriverTest, WmiStopAndStartCallTheDriversMethodsOnItsInstance)
{
    EXPECT_EQ(_ZelWmiStopStartDriver(&adapter_, 1), ZEL_SUCCESS);
    ASSERT_EQ(lan().events.size(), 1u);
    EXPECT_EQ(lan().events[0].road, "wmi");
    EXPECT_TRUE(lan().events[0].stop);
    EXPECT_EQ(lan().object_paths.back(),
              L"CrvnLan_AdapterStop.InstanceName=\"Simulated Gigabit Network Connection\"");
    EXPECT_EQ(lan().parameters[L"Type"], L"1");
    EXPECT_EQ(lan().parameters[L"Version"], L"1");
    EXPECT_EQ(lan().parameters[L"Size"], L"4");
    EXPECT_EQ(function_->os_driver(), "");

    // An empty friendly name makes the description the instance name.
    driver().friendly_name.clear();
    driver().description = "Port \"B\" \\ spare";
    zkt::sim::WriteRegistryValue(ClassKey(), "DriverDesc", Text(driver().description), 1);
    EXPECT_EQ(_ZelWmiStopStartDriver(&adapter_, 0), ZEL_SUCCESS);
    EXPECT_EQ(lan().object_paths.back(), L"CrvnLan_AdapterStart.InstanceName=\"Port \\\"B\\\" \\\\ spare\"");
    ASSERT_EQ(lan().events.size(), 2u);
    EXPECT_FALSE(lan().events[1].stop);
    EXPECT_EQ(function_->os_driver(), "crvnlan");
    EXPECT_EQ(lan().connects, 2u);
    EXPECT_EQ(lan().disconnects, 2u);
    EXPECT_EQ(lan().live_objects(), 0u);
}

TEST_F(WinntNetDriverTest, EveryFailingWmiStepEndsTheCall)
{
    struct Case {
        const char *what;
        WmiStep step;
        u32 index;
        STATUS_CODE status;
        const char *message;
    } cases[] = {
        {"class", WmiStep::GetClass, 0, ZEL_IOCTL_FAILED, "Cannot get instance\n"},
        {"method", WmiStep::GetMethod, 0, ZEL_IOCTL_FAILED, "Unable to get STOP/START method\n"},
        {"input instance", WmiStep::Spawn, 0, ZEL_IOCTL_FAILED, "InParams SpawnInstance failed\n"},
        {"first put", WmiStep::Put, 0, ZEL_IOCTL_FAILED, "Cannot put parameter 0\n"},
        {"third put", WmiStep::Put, 2, ZEL_IOCTL_FAILED, "Cannot put parameter 2\n"},
        // A text that cannot be made leaves the number: the driver refuses it.
        {"second text", WmiStep::Text, 1, ZEL_IOCTL_FAILED, "Cannot create parameter 1\n"},
        {"method call", WmiStep::Exec, 0, ZEL_IOCTL_FAILED, "ERROR - Failed to STOP device driver via WMI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        lan().failing_step = c.step;
        lan().failing_index = c.index;
        STATUS_CODE status = 0;
        const std::string log = CaptureDebug(0x4000, [&] { status = _ZelWmiStopStartDriver(&adapter_, 1); });
        EXPECT_EQ(status, c.status);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_TRUE(lan().events.empty());
        EXPECT_EQ(lan().live_objects(), 0u) << "every object is released";
        EXPECT_EQ(lan().connects, lan().disconnects);
    }
    lan().failing_step = WmiStep::None;
    lan().connect_status = ZEL_OS_INIT_FAILED;
    const unsigned disconnects = lan().disconnects;
    EXPECT_EQ(_ZelWmiStopStartDriver(&adapter_, 1), ZEL_OS_INIT_FAILED);
    EXPECT_EQ(lan().disconnects, disconnects) << "a connection that failed is not ended again";
    lan().connect_status = 0;
    driver().listed = false;
    EXPECT_EQ(_ZelWmiStopStartDriver(&adapter_, 1), 1u) << "the look-up's answer";
}

TEST_F(WinntNetDriverTest, ObjectPathsEscapeTheInstanceNameAndStayWithinTheirLength)
{
    struct Case {
        const char *what;
        std::string instance;
        std::string path;
    } cases[] = {
        {"plain", "Port A", "C.InstanceName=\"Port A\""},
        {"quote", "a\"b", "C.InstanceName=\"a\\\"b\""},
        {"backslash", "a\\b", "C.InstanceName=\"a\\\\b\""},
        // 259 characters at most, the closing quote among them; an escape
        // that does not fit is left out whole.
        {"long", std::string(300, 'x'), "C.InstanceName=\"" + std::string(259 - 17, 'x') + "\""},
        {"long ending in a quote", std::string(259 - 18, 'x') + "\"",
         "C.InstanceName=\"" + std::string(259 - 18, 'x') + "\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char path[260];
        _ZelWmiObjectPath("C", c.instance.c_str(), path, sizeof(path));
        EXPECT_EQ(std::string(path), c.path);
    }
}

TEST_F(WinntNetDriverTest, WmiTextsAreNeverFormats)
{
    driver().friendly_name = "%s%n%x";
    zkt::sim::WriteRegistryValue(ClassKey(), "NetCfgInstanceId", {'%', 'n', '%', 's', 0}, 1);
    const std::string log = CaptureDebug(0x4000, [&] { EXPECT_EQ(_ZelWmiStopStartDriver(&adapter_, 1), ZEL_SUCCESS); });
    EXPECT_NE(log.find("(Istance ID: \"%n%s\", Instance name: \"%s%n%x\")"), std::string::npos) << log;
}

TEST_F(WinntNetDriverTest, RegistryTextsAndTheConnectionName)
{
    const std::string key = "System\\CurrentControlSet\\Control\\ZktTextTest";
    host->Seeded(key);
    auto text = [](size_t length) {
        std::vector<u8> bytes(length, 'a');
        bytes.push_back(0);
        return bytes;
    };
    zkt::sim::WriteRegistryValue(key, "127", text(127), 1);
    zkt::sim::WriteRegistryValue(key, "128", text(128), 1);
    char value[256];
    EXPECT_EQ(_ZelReadRegistryStringValue(key.c_str(), "127", value, sizeof(value)), ZEL_SUCCESS);
    EXPECT_EQ(std::string(value), std::string(127, 'a'));
    EXPECT_EQ(_ZelReadRegistryStringValue(key.c_str(), "128", value, sizeof(value)), 1u)
        << "256 bytes hold 127 characters and the end";
    EXPECT_EQ(_ZelReadRegistryStringValue(key.c_str(), "none", value, sizeof(value)), 1u);
    EXPECT_EQ(_ZelReadRegistryStringValue("System\\NoSuchKey", "127", value, sizeof(value)), 1u);

    const std::string connection = zkt::sim::LanDriverStandIn::ConnectionKey(driver()) + "\\Connection";
    zkt::sim::WriteRegistryValue(connection, "Name", text(10), 1);
    struct Case {
        u32 length;
        STATUS_CODE status;
        u32 length_after;
        std::string name;
    } cases[] = {
        {10, ZEL_NOT_ENOUGH_SPACE, 11, ""},
        {11, ZEL_SUCCESS, 11, std::string(10, 'a')},
        {64, ZEL_SUCCESS, 64, std::string(10, 'a')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        char name[64] = {};
        u32 length = c.length;
        EXPECT_EQ(ZelGetDeviceConnectionName(&adapter_.Location, name, &length), c.status);
        EXPECT_EQ(length, c.length_after);
        EXPECT_EQ(std::string(name), c.name);
    }
    // Through the core's interface-name call.
    char name[64] = {};
    u32 length = sizeof(name);
    EXPECT_EQ(ZelGetDeviceInterfaceNameString(&adapter_.Location, name, &length), ZEL_SUCCESS);
    EXPECT_EQ(std::string(name), std::string(10, 'a'));

    // Bad arguments and each missing value of the chain answer 1.
    length = 0;
    EXPECT_EQ(ZelGetDeviceConnectionName(&adapter_.Location, name, &length), 1u);
    length = sizeof(name);
    EXPECT_EQ(ZelGetDeviceConnectionName(nullptr, name, &length), 1u);
    EXPECT_EQ(ZelGetDeviceConnectionName(&adapter_.Location, nullptr, &length), 1u);
    EXPECT_EQ(ZelGetDeviceConnectionName(&adapter_.Location, name, nullptr), 1u);
    zkt::sim::DeleteRegistryValue(connection, "Name");
    EXPECT_EQ(ZelGetDeviceConnectionName(&adapter_.Location, name, &length), 1u);
    zkt::sim::DeleteRegistryValue(ClassKey(), "NetCfgInstanceId");
    EXPECT_EQ(ZelGetDeviceConnectionName(&adapter_.Location, name, &length), 1u);
    zkt::sim::DeleteRegistryValue(std::string(zkt::sim::WindowsStandIn::kEnumPci) + id_, "Driver");
    EXPECT_EQ(ZelGetDeviceConnectionName(&adapter_.Location, name, &length), 1u);
}

TEST_F(WinntNetDriverTest, TheSymbolicLinkOfTheLanInterface)
{
    // Registry texts are read through 256 bytes of UTF-16: the interface's
    // link as Windows writes it (over 127 characters) is not read, a short
    // one is.
    ASSERT_GT(driver().symbolic_link.size(), 127u);
    const std::string key = zkt::sim::LanDriverStandIn::LinkKey(driver());
    char link[256] = {};
    EXPECT_EQ(_ZelGetDeviceSymbolicLinkFromRegistry(adapter_.Location, link), 1u);
    zkt::sim::WriteRegistryValue(key, "SymbolicLink", Text("\\\\?\\Short"), 1);
    ASSERT_EQ(_ZelGetDeviceSymbolicLinkFromRegistry(adapter_.Location, link), ZEL_SUCCESS);
    EXPECT_EQ(std::string(link), "\\\\?\\Short");
    DEVICE_LOCATION untagged = adapter_.Location;
    untagged.Tag = 0;
    EXPECT_EQ(_ZelGetDeviceSymbolicLinkFromRegistry(untagged, link), 1u);
    zkt::sim::DeleteRegistryValue(key, "SymbolicLink");
    EXPECT_EQ(_ZelGetDeviceSymbolicLinkFromRegistry(adapter_.Location, link), 1u);
}

// Wine's own calls where the stand-in serves the rest: wine has no LAN
// driver, so its NDIS devices do not open and root\\wmi has no class of it.
class WinntNetDriverRealTest : public WinntNetDriverTest {
protected:
    void TearDown() override
    {
        zel::winnt::SetLanClassDevices(&host->lan());
        zel::winnt::SetNetworkDevices(&host->lan());
        zel::winnt::SetWmiMethods(&host->lan());
        WinntNetDriverTest::TearDown();
    }
};

TEST_F(WinntNetDriverRealTest, TheNdisDevicesDoNotOpenAndCountAsSuccess)
{
    zel::winnt::SetNetworkDevices(nullptr);
    const std::string log = CaptureDebug(0x4000, [&] {
        EXPECT_EQ(_ZelIssueWindowsOid(&adapter_, driver().symbolic_link.c_str(), zel::winnt::kLanStopOid, nullptr),
                  ZEL_SUCCESS);
    });
    EXPECT_NE(log.find("Opening driver with string '\\\\.\\" + driver().netcfg + "'"), std::string::npos) << log;
    EXPECT_NE(log.find("Driver FAILED to open using name"), std::string::npos) << log;
    EXPECT_NE(log.find("DriverName is nothing. Returning success on driver stop\n"), std::string::npos) << log;
    EXPECT_TRUE(lan().events.empty());
}

TEST_F(WinntNetDriverRealTest, RootWmiHasNoClassOfTheLanDriver)
{
    zel::winnt::SetWmiMethods(nullptr);
    std::string log = CaptureDebug(0x4000, [&] { EXPECT_EQ(_ZelWmiStopStartDriver(&adapter_, 1), ZEL_IOCTL_FAILED); });
    EXPECT_NE(log.find("ERROR - WMI call build failed. Cannot get instance\n"), std::string::npos) << log;
    // A second call on the same thread connects again.
    EXPECT_EQ(_ZelWmiStopStartDriver(&adapter_, 0), ZEL_IOCTL_FAILED);
    EXPECT_TRUE(lan().events.empty());
}

TEST_F(WinntNetDriverRealTest, AThreadWithComStartedIsRefusedAndKeepsItsComState)
{
    zel::winnt::SetWmiMethods(nullptr);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    std::string log = CaptureDebug(0x4000, [&] { EXPECT_EQ(_ZelWmiStopStartDriver(&adapter_, 1), ZEL_OS_INIT_FAILED); });
    EXPECT_NE(log.find("(It is already initialized on this thread)"), std::string::npos) << log;
    // One end of the test's own start leaves the thread without COM: the
    // refused call owed none and left none behind.
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
}

TEST_F(WinntNetDriverRealTest, WinesClassListHasNoElementOfTheAdapter)
{
    zel::winnt::SetLanClassDevices(nullptr);
    STATUS_CODE status = 0;
    Netcfg(id_, &status);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(_ZelIsDeviceDisabled(&adapter_), 0);
}

} // namespace
} // namespace zkt::test
