// The sweep's table: the functions it opens and the calls it fails in turn.
#include "sweep_calls.h"

#include "option_hosts.h"

#include "tests/support/device_location.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_offload_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"
#include "zel_txrx_calls.h"

namespace zkt::sweep {
namespace {

using zkt::test::DeviceAt;

// The register read alone (the device status register of most families),
// and one read and written back unchanged (their device control register).
constexpr u32 kStatusRegister = 8;
constexpr u32 kScratchRegister = 0;
// The PHY's advertisement register, read and written back unchanged.
constexpr u32 kPhyAdvertisement = 4;
// A pluggable module's EEPROM on the I2C bus.
constexpr u8 kModuleEeprom = 0xA0;
// A word of the EEPROM read and written back unchanged.
constexpr u32 kEepromWord = 0x10;
// Every function opens with its NVM and flash, and transmit and receive.
constexpr INIT_FLAGS kOpen = ZEL_INIT_FLASH | ZEL_INIT_TXRX;
// The 100-megabit, first 10-gigabit and iWARP families map their flash only
// on a full opening: their flash calls are swept on a function opened so. The
// switch host identifies its flash only at a full open too: without it its
// checksum calls find no flash size and answer 1 before any access.
constexpr INIT_FLAGS kOpenFull = kOpen | ZEL_INIT_FULL;
const std::vector<std::string> kFlashCalls = {"ZelGetFlashSize", "ZelReadFlash32", "ZelWriteFlash32",
                                              "ZelWriteFlashImage"};

STATUS_CODE Start(SweepFixture &f)
{
    return ZelStartAdapter(f.handle);
}

// The iWARP cluster's start leaves its transmit unit off, so a send there
// never completes: its transmit is swept with the unit switched on.
constexpr u32 kIwarpModule = 4;
STATUS_CODE StartToSend(SweepFixture &f)
{
    const STATUS_CODE started = ZelStartAdapter(f.handle);
    if (started != ZEL_SUCCESS || ZelGetMacType(f.handle) >> 16 != kIwarpModule)
        return started;
    return ZelSetTransmitUnit(f.handle, 1);
}

// A copper port's link comes up an autonegotiation after the open's PHY
// reset; a call that reads the link as its answer is swept once it is up,
// as an adapter open for a while has it.
constexpr u64 kLinkSettles = 2000000000ull;
STATUS_CODE LinkSettled(SweepFixture &f)
{
    f.sim->clock.Advance(kLinkSettles);
    return ZEL_SUCCESS;
}

// A call that reads one value of the adapter.
template <typename T> SweepStep Reads(STATUS_CODE (*call)(ADAPTER_HANDLE, T *))
{
    return [call](SweepFixture &f) {
        T value{};
        return call(f.handle, &value);
    };
}

// A call that reads one value at a register, word or offset.
template <typename T, typename W> SweepStep ReadsAt(STATUS_CODE (*call)(ADAPTER_HANDLE, W, T *), W where)
{
    return [call, where](SweepFixture &f) {
        T value{};
        return call(f.handle, where, &value);
    };
}

// A write of the value read there before, so that the write changes nothing
// but is made; the read is swept with it.
template <typename T, typename W, typename V>
SweepStep WritesBack(STATUS_CODE (*read)(ADAPTER_HANDLE, W, T *), STATUS_CODE (*write)(ADAPTER_HANDLE, W, V), W where)
{
    return [read, write, where](SweepFixture &f) {
        T value{};
        const STATUS_CODE status = read(f.handle, where, &value);
        return status != ZEL_SUCCESS ? status : write(f.handle, where, value);
    };
}

// What the 40-gigabit family does with a flash in its BAR (its word, image
// and region writes answer 0xC86A0003 wherever the flash is).
const std::vector<std::string> kBarFlashCalls = {"ZelGetFlashSize", "ZelReadFlash32", "ZelUpdateFlashModule",
                                                 "ZelAcquireFlashOwnership"};

SweepTarget FortyGigabitFlashInBar()
{
    SweepTarget target = {"module5 0005:01:00.0 flash in BAR", "default", DeviceAt(1, 0, 0, 5), kOpen};
    target.machine = HostWithLines(target, "module5-flash-bar", "  setting flash-bar 0x188\n  setting flash-size 4M\n");
    return target;
}

// A host of its own with one 40-gigabit function behind a root port, bound
// to its OS network driver and opened driverless, where its flash calls go
// through the driver's requests (the built-in host's functions take no
// driver lines).
constexpr const char *kDriverBoundFortyGigabit =
    "function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n"
    "  capability pcie root-port speed 3 width 8 slot 1\n\n"
    "function 01:00.0\n  ids 0x1e5a 0x4e30 0x1e5a 0x0001\n  class 0x020000\n  revision 0x02\n"
    "  interrupt 1 11\n  bar 0 mem64 16M\n  capability pm\n  capability pcie endpoint speed 3 width 8\n"
    "  model brenmoor\n  driver ulvo\n  setting flash-bar 0x188\n  setting flash-size 4M\n";

SweepTarget FortyGigabitDriverless()
{
    return {"module5 01:00.0 driverless", HostOfText("module5-driverless", kDriverBoundFortyGigabit), DeviceAt(1, 0, 0),
            kOpen | ZEL_INIT_FULL | ZEL_INIT_FORCE_DRIVERLESS};
}

} // namespace

const std::vector<ModuleTarget> &ModuleTargets()
{
    static const std::vector<ModuleTarget> targets = {
        {0, {"module0 01:00.0", "default", DeviceAt(1, 0, 0), kOpen}},
        {1, {"module1 0005:00:00.0", "kzq7x", DeviceAt(0, 0, 0, 5), kOpen}},
        {2, {"module2 0006:00:00.0", "kzv5x", DeviceAt(0, 0, 0, 6), kOpen}},
        {3, {"module3 0002:00:00.0", "default", DeviceAt(0, 0, 0, 2), kOpen}},
        {4, {"module4 0006:00:00.0", "vanq", DeviceAt(0, 0, 0, 6), kOpen}},
        {5, {"module5 0005:01:00.0", "default", DeviceAt(1, 0, 0, 5), kOpen}},
        {6, {"module6 0009:00:00.0", "pn40r", DeviceAt(0, 0, 0, 9), kOpenFull}},
        {7, {"module7 0004:01:00.0", "default", DeviceAt(1, 0, 0, 4), kOpen}},
        {8, {"module8 0004:00:01.0", "traxim", DeviceAt(0, 1, 0, 4), kOpen}},
        {9, {"module9 0009:00:00.0", "yrdc", DeviceAt(0, 0, 0, 9), kOpen}},
        // The other MAC-type groups the named machines give.
        {0, {"module0 ZQ63 older-gigabit 01:00.0", "older-gigabit", DeviceAt(1, 0, 0), kOpen}},
        {0, {"module0 ZV11 older-gigabit 01:00.4", "older-gigabit", DeviceAt(1, 0, 4), kOpen}},
        {0, {"module0 tv3lan older-gigabit 01:00.6", "older-gigabit", DeviceAt(1, 0, 6), kOpen}},
        {0, {"module0 WKH chipset-lan 00:19.0", "chipset-lan", DeviceAt(0, 0x19, 0), kOpen}},
        {1, {"module1 kzq7x 0005:00:01.0", "kzq7x", DeviceAt(0, 1, 0, 5), kOpen}},
        {3, {"module3 ZV59 qdmx 01:00.0", "qdmx", DeviceAt(1, 0, 0), kOpen}},
        // The WQ70 of the built-in host: module 3's function with a flash.
        {3, {"module3 WQ70 0002:00:01.0", "default", DeviceAt(0, 1, 0, 2), kOpen}},
        {5, {"module5 drummet 0005:01:00.0", "drummet", DeviceAt(1, 0, 0, 5), kOpen}},
        {5, {"module5 quenwick 0005:01:00.1", "quenwick", DeviceAt(1, 0, 1, 5), kOpen}},
        // The palmgate machine's 0004:00:00.0 is a 100-gigabit function of
        // revision 0: its tools queue is a ring, not the register window.
        {7, {"module7 palmgate 0004:00:00.0", "palmgate", DeviceAt(0, 0, 0, 4), kOpen}},
        {1, {"module1 0005:00:00.0 flash mapped", "kzq7x", DeviceAt(0, 0, 0, 5), kOpenFull}, kFlashCalls},
        {2, {"module2 0006:00:00.0 flash mapped", "kzv5x", DeviceAt(0, 0, 0, 6), kOpenFull}, kFlashCalls},
        {4, {"module4 0006:00:00.0 flash mapped", "vanq", DeviceAt(0, 0, 0, 6), kOpenFull}, kFlashCalls},
        // The built-in 40-gigabit function keeps its flash in protected mode,
        // out of its memory BAR, where its module update answers 0xC86A2031:
        // its flash calls are swept once more on a host that shows the flash
        // in the BAR (the family's own tests' setting, over a 4 MiB flash).
        {5, FortyGigabitFlashInBar(), kBarFlashCalls},
        // The 40-gigabit link state asks the firmware only on a function
        // taken from the OS network driver; opened otherwise it reads the
        // link status register.
        {5, {"module5 0005:01:00.0 from the driver", "default", DeviceAt(1, 0, 0, 5), kOpen | ZEL_INIT_STOP_BASE_DRIVER},
         {"ZelGetLinkState"}},
        // Driverless, the 40-gigabit module update goes through the OS
        // driver's requests, on the same flash in the BAR.
        {5, FortyGigabitDriverless(), {"ZelUpdateFlashModule"}},
    };
    return targets;
}

std::vector<SweptCall> CallsOf(const ModuleTarget &entry)
{
    if (entry.calls.empty())
        return SweptCalls();
    std::vector<SweptCall> calls;
    for (const std::string &name : entry.calls)
        if (const SweptCall *call = CallNamed(name))
            calls.push_back(*call);
    return calls;
}

const SweepTarget *TargetOfModule(int module)
{
    for (const ModuleTarget &entry : ModuleTargets())
        if (entry.module == module)
            return &entry.target;
    return nullptr;
}

const SweepTarget *TargetOfModuleOn(int module, const std::string &machine)
{
    for (const ModuleTarget &entry : ModuleTargets())
        if (entry.module == module && entry.target.machine == machine)
            return &entry.target;
    return nullptr;
}

const std::vector<SweptCall> &SweptCalls()
{
    static const std::vector<SweptCall> calls = [] {
        std::vector<SweptCall> rows = {
        {"ZelInitializeAdapter",
         [](SweepFixture &f) { return ZelInitializeAdapter(f.location, nullptr, &f.handle, f.flags); }, nullptr,
         true},
        {"ZelStartAdapter", [](SweepFixture &f) { return ZelStartAdapter(f.handle); }},
        {"ZelStopAdapter", [](SweepFixture &f) { return ZelStopAdapter(f.handle); }, Start},
        {"ZelResetAdapter", [](SweepFixture &f) { return ZelResetAdapter(f.handle); }},
        {"ZelReleaseAdapter",
         [](SweepFixture &f) {
             const STATUS_CODE status = ZelReleaseAdapter(f.handle);
             f.handle = nullptr;
             return status;
         }},
        {"ZelReadMacRegister32", ReadsAt<u32>(ZelReadMacRegister32, kStatusRegister)},
        {"ZelWriteMacRegister32", WritesBack<u32>(ZelReadMacRegister32, ZelWriteMacRegister32, kScratchRegister)},
        {"ZelReadPhyRegister16", ReadsAt<u16>(ZelReadPhyRegister16, 2u)},
        {"ZelWritePhyRegister16", WritesBack<u16>(ZelReadPhyRegister16, ZelWritePhyRegister16, kPhyAdvertisement)},
        {"ZelGetPhyId", Reads<u32>(ZelGetPhyId)},
        {"ZelReadI2CByte",
         [](SweepFixture &f) {
             u8 value = 0;
             return ZelReadI2CByte(f.handle, 0, kModuleEeprom, &value);
         }},
        {"ZelReadEeprom16", ReadsAt<u16>(ZelReadEeprom16, kEepromWord)},
        {"ZelWriteEeprom16", WritesBack<u16>(ZelReadEeprom16, ZelWriteEeprom16, kEepromWord)},
        {"ZelReadEepromBuffer16",
         [](SweepFixture &f) {
             u16 words[8] = {};
             return ZelReadEepromBuffer16(f.handle, 0, 8, words);
         }},
        {"ZelValidateEepromChecksum", [](SweepFixture &f) { return ZelValidateEepromChecksum(f.handle); }},
        {"ZelCalculateEepromChecksum", Reads<u16>(ZelCalculateEepromChecksum)},
        {"ZelUpdateEepromChecksum", [](SweepFixture &f) { return ZelUpdateEepromChecksum(f.handle); }},
        {"ZelReadAdapterMacAddress",
         [](SweepFixture &f) {
             u8 mac[6] = {};
             return ZelReadAdapterMacAddress(f.handle, mac);
         }},
        {"ZelGetFlashSize", Reads<u32>(ZelGetFlashSize)},
        {"ZelReadFlash32", ReadsAt<u32>(ZelReadFlash32, 0u)},
        {"ZelAcquireFlashOwnership",
         [](SweepFixture &f) {
             const STATUS_CODE taken = ZelAcquireFlashOwnership(f.handle, 0);
             return taken != ZEL_SUCCESS ? taken : ZelReleaseFlashOwnership(f.handle);
         }},
        // The 40-gigabit link state answers a refused link-information
        // refresh as every firmware failure of its link reads.
        {"ZelGetLinkState", Reads<LINK_STATE>(ZelGetLinkState), nullptr, false, nullptr, false, false, {},
         {{"module5", "command", "ulvo_get_link_status", 0xC86A0A02u}}},
        {"ZelGetLinkSettings", Reads<LINK_SETTINGS>(ZelGetLinkSettings)},
        {"ZelResetLink MAC loopback",
         [](SweepFixture &f) {
             LINK_SETTINGS settings{};
             const STATUS_CODE read = ZelGetLinkSettings(f.handle, &settings);
             if (read != ZEL_SUCCESS)
                 return read;
             settings.LoopbackMode = 1;
             LINK_STATE state{};
             return ZelResetLink(f.handle, &settings, &state);
         },
         LinkSettled},
        {"ZelTransmitData",
         [](SweepFixture &f) {
             u8 frame[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02};
             return ZelTransmitData(f.handle, frame, sizeof(frame), nullptr);
         },
         StartToSend},
        {"ZelUpdateTxRxStatistics", [](SweepFixture &f) { return ZelUpdateTxRxStatistics(f.handle, 1, 1); }},
        {"ZelGetFirmwareStatus", Reads<u32>(ZelGetFirmwareStatus)},
        {"ZelGetFirmwareVersion",
         [](SweepFixture &f) {
             char version[256] = {};
             return ZelGetFirmwareVersion(f.handle, version);
         }},
        {"ZelGetVfDeviceCount", Reads<u32>(ZelGetVfDeviceCount)},
        };
        for (SweptCall &row : DataAndSetUpCalls())
            rows.push_back(std::move(row));
        return rows;
    }();
    return calls;
}

const SweptCall *CallNamed(const std::string &name)
{
    for (const SweptCall &call : SweptCalls())
        if (call.name == name)
            return &call;
    return nullptr;
}

} // namespace zkt::sweep
