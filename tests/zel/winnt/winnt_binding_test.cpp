// Adapter binding on the Windows stand-in: the open's OS context and device
// context, the exclusive open's in-use mark and the LAN driver's stop, the
// close that undoes them, and the opens that fail and leave nothing behind.
// The gigabit function is read through the access layer as the model has it.
#include <string.h>

#include <functional>

#include "adapter_os.h"
#include "sim/core/topology.h"
#include "sim/gigabit/gbe_model.h"
#include "tests/zel/winnt/winnt_support.h"
#include "windevice_host.h"
#include "windevice_i.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

using Failure = zkt::sim::SimulatedDriver::Failure;
using zkt::sim::LanDriver;
using zkt::sim::WmiStep;

// The flag that makes an open exclusive: it takes the in-use mark and stops a LAN driver bound to
// the function.
constexpr INIT_FLAGS kExclusive = ZEL_INIT_STOP_BASE_DRIVER;

// A driver port that answers the device-name request with a name of the
// test's (bytes written as they are, no end added).
class NamingPort final : public zel::winnt::DriverPort {
public:
    // Keeps a reference, so the wrapped port must outlive this one.
    explicit NamingPort(zel::winnt::DriverPort &next) : next_(next) {}
    zel::winnt::Handle Open(const char *path) override { return next_.Open(path); }
    bool Control(zel::winnt::Handle device, u32 code, void *record, u32 length) override
    {
        // The request goes to the real port first and its answer is overwritten afterwards. The
        // wrapped port therefore still records the request, and its result is returned unchanged.
        const bool done = next_.Control(device, code, record, length);
        DRIVER_REQUEST &r = *(DRIVER_REQUEST *)record;
        // A Windows control code holds its function number in bits 2 to 13, which is compared with
        // the request group here. Within the adapter group, request 2 asks for the device name.
        if (((code >> 2) & 0xFFF) == ZEL_GROUP_ADAPTER && r.FunctionId == 2) {
            // The name field starts after the first 8 payload bytes and is 264 bytes long. It is
            // cleared first, so a shorter name ends in zeros; a name of 264 bytes fills the field
            // and has no terminator.
            memset(r.Payload + 8, 0, 264);
            memcpy(r.Payload + 8, name.data(), name.size() < 264 ? name.size() : 264);
        }
        return done;
    }
    bool Close(zel::winnt::Handle device) override { return next_.Close(device); }
    std::string name;

private:
    zel::winnt::DriverPort &next_;
};

class WinntBindingTest : public WinntTest {
protected:
    // The base class sets up the host and the simulated machine that Gigabit() looks in. The null
    // check must come before LocationOf dereferences the function.
    void SetUp() override
    {
        WinntTest::SetUp();
        function_ = Gigabit();
        ASSERT_NE(function_, nullptr);
        slot_ = LocationOf(*function_);
    }
    void TearDown() override
    {
        // Closes what a test left open, for instance after a failed ASSERT, while the host and the
        // driver port still exist.
        for (ADAPTER_HANDLE handle : Global_ZelAdapters)
            if (handle)
                ZelReleaseAdapter(handle);
        WinntTest::TearDown();
    }
    LanDriver &AttachLanDriver() { return host->lan().Attach(*function_, "crvnlan"); }
    zkt::sim::LanDriverStandIn &lan() { return host->lan(); }
    // The handle starts as null, so an open that fails without writing it is seen by the caller as
    // null. The status is handed back separately because the tests check both.
    ADAPTER_HANDLE Open(INIT_FLAGS flags, STATUS_CODE *status)
    {
        ADAPTER_HANDLE handle = nullptr;
        *status = ZelInitializeAdapter(slot_, nullptr, &handle, flags);
        return handle;
    }
    // Asks for the mark by location rather than by handle, so it also works when no adapter is
    // open.
    bool Marked() { return _ZelIsAdapterInUse(slot_) == 1; }
    // Counts the used entries of the library's global handle table, which shows whether a failed
    // open left an adapter behind.
    static u32 OpenCount()
    {
        u32 count = 0;
        for (ADAPTER_HANDLE handle : Global_ZelAdapters)
            count += handle ? 1 : 0;
        return count;
    }
    // Every device context the driver gave out was given back.
    void ExpectContextsReleased()
    {
        // Adapter request 3 makes a device context and request 4 releases one. The counts cover
        // what was recorded since the records were last cleared, so clearing them between an open
        // and its close would upset the comparison.
        const std::vector<SentRecord> made = port->Of(ZEL_GROUP_ADAPTER, 3);
        const std::vector<SentRecord> released = port->Of(ZEL_GROUP_ADAPTER, 4);
        ASSERT_EQ(released.size(), made.size());
        // Request 3 is answered in place, so the record carries the context
        // only after it was sent: the released ones are compared by count
        // and by being contexts the driver made (never 0).
        for (const SentRecord &record : released)
            EXPECT_NE(FieldOf<u64>(record, 0), 0u);
    }
    static OsDeviceDetails *Details(ADAPTER_HANDLE handle)
    {
        // On Windows the adapter's opaque DeviceContext pointer refers to the OsDeviceDetails that
        // the OS hook made. It is null after a close or a failed hook.
        return static_cast<OsDeviceDetails *>(_ZelHandleToStructurePtr(handle)->DeviceContext);
    }
    zkt::sim::GigabitModel &model() { return *static_cast<zkt::sim::GigabitModel *>(function_->model()); }

    zkt::sim::SimFunction *function_ = nullptr;
    DEVICE_LOCATION slot_ = {};
};

// The LAN driver is attached although the open does not ask for exclusive use: that is what gives
// the checks on its events and on the function's driver something to prove.
TEST_F(WinntBindingTest, ASharedOpenMakesTheContextOnlyAndTheGigabitFunctionReadsAsTheModelHasIt)
{
    AttachLanDriver();
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(ZEL_INIT_FLASH, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    OsDeviceDetails *details = Details(handle);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->InUseByLibrary, 0);
    EXPECT_NE(details->DeviceContext, 0u);
    EXPECT_EQ(port->Of(ZEL_GROUP_ADAPTER, 3).size(), 1u);
    EXPECT_TRUE(port->Of(ZEL_GROUP_ADAPTER, 7).empty()) << "no in-use mark";
    EXPECT_FALSE(Marked());
    EXPECT_TRUE(lan().events.empty()) << "the LAN driver keeps the device";
    EXPECT_EQ(function_->os_driver(), "crvnlan");
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->BaseDriverDescriptor, -1);

    // Registers, EEPROM words and PHY registers through the access layer.
    u32 mark = 0x5A000001;
    // Each offset gets its own value, 0x5A000001 up to 0x5A000004, so a read that reached another
    // offset could not pass. The increment inside EXPECT_EQ is fine because the macro evaluates
    // its arguments once.
    for (u32 offset : {0x5400u, 0x5404u, 0x5600u, 0x1FFFCu}) {
        SCOPED_TRACE(offset);
        model().registers().Poke(offset, mark);
        u32 value = 0;
        ASSERT_EQ(ZelReadMacRegister32(handle, offset, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, mark++);
    }
    u32 value = 0;
    // This register is compared with the model's own read instead of a poked value.
    ASSERT_EQ(ZelReadMacRegister32(handle, 0x8, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, (u32)model().Read(0, 0x8, 4)) << "the status register";
    // Words are compared with the model's EEPROM contents, from the first words up to word 0x7F.
    for (u32 word : {0u, 1u, 2u, 0x3Fu, 0x7Fu}) {
        SCOPED_TRACE(word);
        u16 value = 0;
        ASSERT_EQ(ZelReadEeprom16(handle, word, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, model().eeprom().Word(word));
    }
    for (u32 reg : {0u, 2u, 3u, 4u, 9u}) { // the status register latches: left out
        SCOPED_TRACE(reg);
        u16 value = 0;
        ASSERT_EQ(ZelReadPhyRegister16(handle, reg, &value), ZEL_SUCCESS);
        EXPECT_EQ(value, model().phy().Peek(reg));
    }

    // The contexts are compared after the close, when the one made by the open must have been
    // given back.
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    ExpectContextsReleased();
    EXPECT_TRUE(lan().events.empty());
}

TEST_F(WinntBindingTest, AnExclusiveOpenStopsTheLanDriverAndTheCloseStartsIt)
{
    AttachLanDriver();
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(kExclusive, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_TRUE(Marked());
    EXPECT_EQ(Details(handle)->InUseByLibrary, 1);
    ASSERT_EQ(lan().events.size(), 1u);
    EXPECT_TRUE(lan().events[0].stop);
    // The road names the way the driver was reached. With nothing refused it is the OID request;
    // WMI is the way taken when that one cannot be used.
    EXPECT_EQ(lan().events[0].road, "oid");
    EXPECT_EQ(function_->os_driver(), "") << "the OS driver let go of the function";

    // The mark held by the first open refuses the second one before it touches the LAN driver, so
    // the event count stays at 1. The null handle leaves nothing to release.
    STATUS_CODE second = 0;
    EXPECT_EQ(Open(kExclusive, &second), nullptr);
    EXPECT_EQ(second, ZEL_ADAPTER_IN_USE);
    EXPECT_EQ(lan().events.size(), 1u);

    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_FALSE(Marked());
    ASSERT_EQ(lan().events.size(), 2u);
    EXPECT_FALSE(lan().events[1].stop);
    EXPECT_EQ(function_->os_driver(), "crvnlan");
    ExpectContextsReleased();
}

// No LAN driver is attached, so the device has no allocated configuration. The exclusive open
// still takes the mark, but it skips the LAN driver step so early that no lookup is made.
TEST_F(WinntBindingTest, WithoutAnAllocatedConfigurationNothingIsStopped)
{
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(kExclusive, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_TRUE(Marked());
    EXPECT_EQ(Details(handle)->InUseByLibrary, 1);
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_FALSE(Marked());
    EXPECT_TRUE(lan().events.empty());
    EXPECT_TRUE(lan().opened.empty()) << "no LAN driver was looked for";
}

TEST_F(WinntBindingTest, TheMarkCanBeClearedEarly)
{
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(kExclusive, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    // Clears the mark while the adapter stays open, so the handle is still valid and must still be
    // released.
    EXPECT_EQ(ZelMarkAdapterNotInUse(handle), ZEL_SUCCESS);
    EXPECT_FALSE(Marked());
    STATUS_CODE second = 0;
    ADAPTER_HANDLE other = Open(ZEL_INIT_TXRX, &second);
    // Only a refusal because of the mark is ruled out. The open may end in another status, which
    // is why the handle is tested before it is released.
    EXPECT_NE(second, ZEL_ADAPTER_IN_USE);
    if (other)
        ZelReleaseAdapter(other);
    // The close must also succeed when the mark it would clear is already gone.
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
}

TEST_F(WinntBindingTest, FailedOpensLeaveNoMarkNoContextAndARunningLanDriver)
{
    struct Case {
        const char *what;
        std::function<void(LanDriver &)> arrange;
        INIT_FLAGS flags;
        STATUS_CODE status;
    } cases[] = {
        {"OID and WMI both fail: the WMI status",
         [this](LanDriver &d) {
             // With the OID request and the device name both refused, WMI is the road that
             // remains, and it fails at fetching the class. The status of this last attempt is the
             // one reported.
             d.oid_refused = d.device_name_refused = true;
             lan().failing_step = WmiStep::GetClass;
         },
         kExclusive, ZEL_IOCTL_FAILED},
        {"OID fails and root\\wmi does not connect",
         [this](LanDriver &d) {
             // Same refusals, but WMI fails at the connection, so its connect status reaches the
             // caller instead of ZEL_IOCTL_FAILED.
             d.oid_refused = d.device_name_refused = true;
             lan().connect_status = ZEL_OS_INIT_FAILED;
         },
         kExclusive, ZEL_OS_INIT_FAILED},
        // An allocated configuration means a LAN driver drives the device; one
        // that answers on no road is not stopped, so the open must not go on.
        {"LAN driver reachable on no road",
         [this](LanDriver &d) {
             d.ndis_opens = d.link_opens = false;
             lan().wmi_classes = false;
         },
         kExclusive, ZEL_IOCTL_FAILED},
        {"disabled by Windows",
         [](LanDriver &d) {
             // Configuration manager values: 0x400 is DN_HAS_PROBLEM and problem 22 is
             // CM_PROB_DISABLED. The open fails with a mapping error before the LAN driver is
             // stopped.
             d.devnode_status |= 0x400;
             d.devnode_problem = 22;
         },
         kExclusive, ZEL_OS_MAPPING_FAILED},
        {"device not served by the kernel driver",
         [this](LanDriver &) {
             // The driver's own status must come back unchanged. The flags are 0, so this check
             // applies to shared opens too.
             sim().driver.InjectFailure(ZEL_GROUP_PCI, 7, Failure::Status, 0xC86A8029u);
         },
         0, 0xC86A8029u},
        {"kernel driver fails the permit",
         [this](LanDriver &) {
             sim().driver.InjectFailure(ZEL_GROUP_PCI, 7, Failure::Status, ZEL_PCI_IO_DRIVER_CALL_FAILED);
         },
         0, ZEL_PCI_IO_DRIVER_CALL_FAILED},
        // The refusal is in the record although the control call failed.
        {"device not served, the permit's call failing",
         [this](LanDriver &) {
             sim().driver.InjectFailure(ZEL_GROUP_PCI, 7, Failure::Status, 0xC86A8029u);
             // The request is answered and its record filled in, but the control call reports
             // failure. The status in the record must win over a general I/O error.
             port->fail_answered = [](u32 group, u64 id) { return group == ZEL_GROUP_PCI && id == 7; };
         },
         0, 0xC86A8029u},
        {"marked by another process",
         [this](LanDriver &) { ASSERT_EQ(_ZelMarkAdapterInUseIoctl(slot_, 1), 1); },
         ZEL_INIT_TXRX, ZEL_ADAPTER_IN_USE},
        {"the kernel driver refuses the mark",
         [this](LanDriver &) {
             // The mark request goes unanswered, which counts as not having obtained the mark. The
             // status is then the same as when another process holds it.
             sim().driver.InjectFailure(ZEL_GROUP_ADAPTER, 7, Failure::Unimplemented);
         },
         kExclusive, ZEL_ADAPTER_IN_USE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LanDriver &driver = AttachLanDriver();
        // A copy of the driver's state before the case changes it, written back through the
        // reference at the end of the loop.
        const LanDriver fresh = driver;
        c.arrange(driver);
        // Cleared after the arrangement, so that the requests it sent itself do not count towards
        // those of the open.
        port->records.clear();
        STATUS_CODE status = 0;
        EXPECT_EQ(Open(c.flags, &status), nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(OpenCount(), 0u);
        ExpectContextsReleased();
        // In this one case the mark belongs to someone else and must survive the failed open. In
        // the other cases a mark still set would be one that the open left behind.
        const bool marked_before = std::string(c.what) == "marked by another process";
        EXPECT_EQ(Marked(), marked_before);
        EXPECT_TRUE(lan().events.empty());
        EXPECT_EQ(function_->os_driver(), "crvnlan");
        // Back to a clean stand-in for the next case.
        sim().driver.ClearFailures();
        port->fail_answered = nullptr;
        // Needed after the case that set the mark itself, since otherwise the following exclusive
        // open would be refused for the wrong reason.
        _ZelMarkAdapterInUseIoctl(slot_, 0);
        driver = fresh;
        lan().failing_step = WmiStep::None;
        lan().connect_status = 0;
        lan().wmi_classes = true;
    }
}

TEST_F(WinntBindingTest, AnOpenThatFailsAfterItsContextWasMadeGivesItBack)
{
    // The hook alone, with a record that is not a device record: the core
    // never releases what a failing hook made, so the hook must.
    ADAPTER_STRUCTURE adapter = {};
    // The hook is called directly, so the full location that the core would pass has to be looked
    // up here.
    ASSERT_EQ(ZelGetDeviceLocationFromPciSlot(&slot_, &adapter.Location), ZEL_SUCCESS);
    ZEL_DEVICE record = {};
    // The zeroed record carries no device tag. The exclusive path needs the record and refuses it,
    // but by then the context has been made, as the one request 3 below shows.
    EXPECT_EQ(_ZelInitializeAdapterOs(adapter.Location, &record, &adapter, kExclusive), ZEL_OS_INIT_FAILED);
    EXPECT_EQ(adapter.DeviceContext, nullptr);
    ASSERT_EQ(port->Of(ZEL_GROUP_ADAPTER, 3).size(), 1u);
    ExpectContextsReleased();
    EXPECT_FALSE(Marked());
    // Without exclusive use the record is not looked at.
    EXPECT_EQ(_ZelInitializeAdapterOs(adapter.Location, &record, &adapter, 0), ZEL_SUCCESS);
    EXPECT_NE(adapter.DeviceContext, nullptr);
    u8 exclusive = 0xEE;
    EXPECT_EQ(_ZelIsMemoryBarExclusive(&record, &exclusive), ZEL_NOT_SUPPORTED_IN_MODE) << "Windows cannot tell";
    // Here the hook succeeded, so releasing is the caller's part. The records were not cleared in
    // between: two contexts made must now match two released.
    _ZelReleaseAdapterOs(&adapter);
    EXPECT_EQ(adapter.DeviceContext, nullptr);
    ExpectContextsReleased();

    // With the kernel driver's device closed nothing is sent: the mark
    // answers 0 and the exclusive open is refused, its OS context freed.
    ZEL_DEVICE device = {};
    // A real device record this time, so that the refusal below can only come from the mark and
    // not from the record.
    ASSERT_EQ(ZelGetDeviceInformation(adapter.Location, &device), ZEL_SUCCESS);
    // The handle is saved and put back right after the call, because Marked() below and the
    // teardown need the driver again.
    const zel::winnt::Handle open = zel::winnt::Global_ZelDriverHandle;
    zel::winnt::Global_ZelDriverHandle = zel::winnt::kClosedHandle;
    port->records.clear();
    EXPECT_EQ(_ZelInitializeAdapterOs(adapter.Location, &device, &adapter, kExclusive), ZEL_ADAPTER_IN_USE);
    zel::winnt::Global_ZelDriverHandle = open;
    EXPECT_TRUE(port->records.empty());
    EXPECT_EQ(adapter.DeviceContext, nullptr);
    EXPECT_FALSE(Marked());
}

TEST_F(WinntBindingTest, TheCloseStartsTheLanDriverExactlyWhenTheOpenStoppedIt)
{
    // Stopped at open, then the registry no longer shows the allocated
    // configuration: the driver this open stopped is started all the same.
    AttachLanDriver();
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(kExclusive, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    // The device's Control key in the registry, which holds the allocated configuration.
    const std::string control = std::string(zkt::sim::WindowsStandIn::kEnumPci) +
                                zkt::sim::WindowsStandIn::InstanceIdOf(*function_) + "\\Control";
    // Without this value the device looks as if no LAN driver had been set up for it. The close
    // must therefore go by what the open did, not by reading the registry again.
    zkt::sim::DeleteRegistryValue(control, "AllocConfig");
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    ASSERT_EQ(lan().events.size(), 2u);
    EXPECT_FALSE(lan().events[1].stop);
    EXPECT_EQ(function_->os_driver(), "crvnlan");
}

TEST_F(WinntBindingTest, TheCloseStartsNoLanDriverThatTheOpenDidNotStop)
{
    // Nothing stopped at open; a LAN driver bound while the adapter was open
    // is left alone at close.
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(kExclusive, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    // Attached after the open, so at close the device does have a LAN driver. Starting it would be
    // wrong, since this open never stopped it.
    AttachLanDriver();
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_TRUE(lan().events.empty());
    EXPECT_FALSE(Marked());
}

TEST_F(WinntBindingTest, ALanDriverReachedOnlyThroughWmiIsStoppedAndStartedThere)
{
    LanDriver &driver = AttachLanDriver();
    // With both direct ways to the driver closed, WMI is left. The close must use the same road,
    // as the second event shows.
    driver.ndis_opens = driver.link_opens = false;
    STATUS_CODE status = 0;
    ADAPTER_HANDLE handle = Open(kExclusive, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    ASSERT_EQ(lan().events.size(), 1u);
    EXPECT_EQ(lan().events[0].road, "wmi");
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    ASSERT_EQ(lan().events.size(), 2u);
    EXPECT_EQ(lan().events[1].road, "wmi");
    EXPECT_FALSE(lan().events[1].stop);
}

TEST_F(WinntBindingTest, ALocationWithoutTagTakesTheKernelDriversDeviceName)
{
    // Sits between the library and the fixture's port, which goes on answering and recording the
    // requests.
    NamingPort naming(*port);
    zel::winnt::SetDriverPort(&naming);
    // The first two characters of the driver's answer are replaced by two backslashes:
    // \Device\ZEL_0001 loses "\D" and becomes \\evice\ZEL_0001, and abcd becomes \\cd. Three
    // characters or fewer give an empty name. An answer of 264 letters without a terminator is cut
    // to 257 after the backslashes, 259 characters in total.
    struct Case {
        const char *what;
        std::string answer;
        std::string name;
    } cases[] = {
        {"the driver's name", "\\Device\\ZEL_0001", "\\\\evice\\ZEL_0001"},
        {"four characters", "abcd", "\\\\cd"},
        {"three characters", "abc", ""},
        {"none", "", ""},
        {"a name filling its whole field", std::string(264, 'A'), "\\\\" + std::string(257, 'A')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        naming.name = c.answer;
        port->records.clear();
        OsDeviceDetails details;
        // Filled with a pattern, so that a field the call failed to set, such as InUseByLibrary,
        // would show up as nonzero.
        memset(&details, 0x5A, sizeof(details));
        ASSERT_EQ(_ZelGetOsDeviceDetails(slot_, &details), ZEL_SUCCESS);
        EXPECT_EQ(std::string(details.DeviceName), c.name);
        EXPECT_EQ(details.InUseByLibrary, 0);
        // Request 1 ties the new context to the device: the context is in the first 8 payload
        // bytes and the 4 location bytes follow it.
        const std::vector<SentRecord> located = port->Of(ZEL_GROUP_ADAPTER, 1);
        ASSERT_EQ(located.size(), 1u);
        EXPECT_EQ(FieldOf<u64>(located[0], 0), details.DeviceContext);
        EXPECT_EQ(memcmp(located[0].payload.data() + 8, &slot_, 4), 0) << "bus, device and function, segment";
        EXPECT_EQ(port->Of(ZEL_GROUP_ADAPTER, 2).size(), 1u);
        // No adapter owns these details, so the context is released directly.
        _ZelReleaseDeviceContextIoctl(details.DeviceContext);
    }
    // The fixture's port is put back while the naming one still exists, because the library keeps
    // using whichever port was set last.
    zel::winnt::SetDriverPort(port.get());
}

// A function the topology binds to an OS driver ("driver <name>") has the
// stand-in's LAN driver from the start, and its allocated configuration.
TEST(WinntTopologyDriverTest, ADriverOfTheTopologyIsTheLanDriverAnExclusiveOpenStops)
{
    std::string text = zkt::sim::DefaultTopology();
    const size_t function = text.find("function 01:00.0");
    ASSERT_NE(function, std::string::npos);
    // The search finds the end of the function's line, and one past it is the start of the next
    // line. The driver line thus becomes the first line inside that function's block.
    text.insert(text.find('\n', function) + 1, "  driver crvnlan\n");
    std::string error;
    zkt::sim::Simulation *simulation = zkt::sim::InstallTopology(text, "topology with a driver", &error);
    ASSERT_NE(simulation, nullptr) << error;
    zkt::sim::WindowsStandIn *host = zkt::sim::InstallWindowsOver(*simulation);
    struct Uninstall {
        ~Uninstall()
        {
            ZelExitOs();
            zkt::sim::UninstallWindows();
        }
    } uninstall;
    ASSERT_EQ(ZelInitializeOsEx(), ZEL_SUCCESS);
    zkt::sim::SimFunction *port = simulation->Function("01:00.0");
    // Nobody called Attach in this test: the driver comes from the topology line alone.
    ASSERT_NE(host->lan().Of(*port), nullptr);
    EXPECT_EQ(host->lan().drivers().size(), 1u);

    DEVICE_LOCATION slot = {};
    slot.Bus = 1;
    DEVICE_LOCATION location = {};
    ASSERT_EQ(ZelGetDeviceLocationFromPciSlot(&slot, &location), ZEL_SUCCESS);
    ZEL_DEVICE device = {};
    ASSERT_EQ(ZelGetDeviceInformation(location, &device), ZEL_SUCCESS);
    // This flag marks the device as driven by a LAN driver, which is what sends the exclusive open
    // below to stop it.
    EXPECT_EQ(device.AllocatedConfiguration, 1);
    ADAPTER_HANDLE handle = nullptr;
    ASSERT_EQ(ZelInitializeAdapter(slot, nullptr, &handle, kExclusive), ZEL_SUCCESS);
    EXPECT_EQ(port->os_driver(), "");
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(port->os_driver(), "crvnlan");
    // One stop from the open and one start from the close.
    EXPECT_EQ(host->lan().events.size(), 2u);
}

} // namespace
} // namespace zkt::test
