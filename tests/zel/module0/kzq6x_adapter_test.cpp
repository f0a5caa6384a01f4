// The gigabit adapter end to end on the simulated host: open through the
// access layer, registers through the public calls, link settings and state
// with autonegotiation on the virtual clock, PHY registers plain and paged,
// reset and release; the register-path fall-backs, the power state at open,
// the start rules by flags, the speed encodings and refused settings.
#include "kzq6x_test_support.h"
#include "../debug_capture_support.h"
#include "../operation_fault_support.h"
#include "sim/core/operation_faults.h"
#include "zel/src/zel_txrx_calls.h"
#include "tests/support/test_paths.h"
#include "zel/adapters/module0/kzq6x_offload.h"
#include "zel/adapters/module0/shared/tavo_oldmac.h"

#include <tuple>
#include <vector>

namespace zkt::test {
namespace {

using namespace zel::module0;

constexpr u64 kSecond = 1000000000ull;
constexpr u16 kZv20Id = 0x12F1;   // MAC type code 64: has the configuration window
constexpr u16 kWkhGwqId = 0x1280; // MAC type code 55: checks the power state at open

TEST_F(GbeAdapterTest, OpenRegistersLinkPhyResetAndRelease)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(ZEL_MAC_TYPE_MODULE(adapter().MacType), ZEL_MODULE_GIGABIT);
    EXPECT_EQ(CodeOf(&adapter()), 61u) << "the default port is a ZV15";
    EXPECT_STREQ(SlotName(ZEL_SLOT_ReadMacRegister32), "_ZelKzq6xReadMacRegister32");

    // Registers through the public calls reach the model's register file.
    u32 status = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle_, TAVO_STATUS, &status), ZEL_SUCCESS);
    EXPECT_EQ(status & TAVO_STATUS_LU, TAVO_STATUS_LU);
    ASSERT_EQ(ZelWriteMacRegister32(handle_, TAVO_VFTA + 8, 0xA5A5F00Du), ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(TAVO_VFTA + 8), 0xA5A5F00Du);
    u32 value = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, TAVO_VFTA + 8, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xA5A5F00Du);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x20000, &value), 0xC86A2006u) << "past the window";
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x1FFFC, &value), ZEL_SUCCESS);

    // The default settings and the link the PHY negotiated at power-on.
    LINK_SETTINGS settings = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &settings), ZEL_SUCCESS);
    EXPECT_EQ(settings.Size, 36u);
    EXPECT_EQ(settings.AutoNegEnabled, 1);
    EXPECT_EQ(settings.AutoNegAdvertisedSpeedDuplex, 0x2Fu);
    EXPECT_EQ(settings.ForcedSpeedDuplex, 0xFFFFu);
    LINK_STATE state = {};
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.LinkEstablishedCopy, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x20u);
    EXPECT_EQ(state.MediaType, ZEL_MEDIA_COPPER);

    // PHY registers: the identity, and a write that reads back.
    u16 id1 = 0;
    EXPECT_EQ(_ZelKzq6xReadPhyRegister16(handle_, 2, &id1), ZEL_SUCCESS);
    EXPECT_EQ(id1, 0x0141);
    u32 id = 0;
    EXPECT_EQ(_ZelKzq6xGetPhyId(handle_, &id), ZEL_SUCCESS);
    EXPECT_EQ(id, TAVO_PHY_ID_M88_CC0);
    EXPECT_EQ(_ZelKzq6xGetPhyAddress(handle_), 1u);
    EXPECT_EQ(_ZelKzq6xWritePhyRegister16(handle_, 18, 0x1234), ZEL_SUCCESS);
    EXPECT_EQ(model().phy().Peek(18), 0x1234);

    // New settings: 100 Mb/s at most. The link drops while the PHY
    // negotiates and comes back at the resolved speed in virtual time.
    settings.AutoNegAdvertisedSpeedDuplex = 0x0F;
    settings.LoopbackMode = 0;
    EXPECT_EQ(ZelResetLink(handle_, &settings, &state), 0xC86A2008u) << "not up yet";
    EXPECT_EQ(state.LinkEstablished, 0);
    EXPECT_EQ(settings.LoopbackMode, 0u) << "loopback 0 stays 0 in the caller's record";
    EXPECT_EQ(model().phy().Peek(zkt::sim::GbePhy::kGigabitControl) & 0x0300, 0) << "1000 not advertised";
    Wait(3 * kSecond);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x8u) << "100 full";
    LINK_SETTINGS kept = {};
    ASSERT_EQ(ZelGetLinkSettings(handle_, &kept), ZEL_SUCCESS);
    EXPECT_EQ(kept.AutoNegAdvertisedSpeedDuplex, 0x0Fu);

    // Reset: stop (500 ms), PHY reset, defaults, start.
    const u64 before = sim().clock.Peek();
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_GE(sim().clock.Peek() - before, 500000000ull);
    ASSERT_EQ(ZelGetLinkSettings(handle_, &kept), ZEL_SUCCESS);
    EXPECT_EQ(kept.AutoNegAdvertisedSpeedDuplex, 0x2Fu) << "back to the defaults";
    EXPECT_EQ(Stopped(&adapter()), 0) << "reset starts the adapter";
    Wait(3 * kSecond);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);

    Release();
    for (ADAPTER_HANDLE open : Global_ZelAdapters)
        EXPECT_EQ(open, nullptr);
}

TEST_F(GbeAdapterTest, ReleaseTellsEachStepInOrder)
{
    // The release log is what a user reads when a port's handle is given
    // back: each step it went through, in order, up to the IPsec table.
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    const std::string lines = CaptureDebug(ZEL_DEBUG_RELEASE, [&] { Release(); });
    size_t at = 0;
    for (const char *line : {"Stopping the adapter\n", "Resetting the hardware\n", "Freeing tx/rx resources\n",
                             "Unmapping registerset and flash\n", "Freed up IpSec SA Info structures.\n"}) {
        at = lines.find(line, at);
        EXPECT_NE(at, std::string::npos) << line << lines;
    }
}

// Which register path the open settles on: the mapped window, else the
// configuration window where the MAC type has one, else port I/O, else the
// open fails.
TEST_F(GbeAdapterTest, RegisterPathFallsBackInOrder)
{
    struct Case {
        const char *name;
        u16 device_id;
        bool memory, config_window, port_io;
        INIT_FLAGS flags;
        STATUS_CODE status;
        u32 path; // INIT_FLAGS bits 0x6 after the open
        const char *read_operation;
    };
    const Case cases[] = {
        {"mapped window", 0x12D1, true, true, true, 0, ZEL_SUCCESS, 0, "_ZelKzq6xReadMacRegister32"},
        {"no window, code 61: port I/O", 0x12D1, false, true, true, 0, ZEL_SUCCESS, 4, "_ZelKzq6xReadMacRegisterIo32"},
        {"no window, code 64: configuration window", kZv20Id, false, true, true, 0, ZEL_SUCCESS, 2,
         "_ZelGenericReadMacRegister32Pci"},
        {"configuration window dead: port I/O", kZv20Id, false, false, true, 0, ZEL_SUCCESS, 4,
         "_ZelKzq6xReadMacRegisterIo32"},
        {"nothing answers", 0x12D1, false, true, false, 0, ZEL_ADAPTER_INIT_FAILED, 0, nullptr},
        {"port I/O asked for", 0x12D1, true, true, true, 4, ZEL_SUCCESS, 4, "_ZelKzq6xReadMacRegisterIo32"},
        {"window asked for on code 61: port I/O", 0x12D1, true, true, true, 2, ZEL_SUCCESS, 4,
         "_ZelKzq6xReadMacRegisterIo32"},
        {"both asked for", 0x12D1, true, true, true, 6, ZEL_INVALID_PARAMETER, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetDeviceId(c.device_id);
        model().SetMemoryWindow(c.memory);
        model().SetConfigWindow(c.config_window);
        model().SetPortIo(c.port_io);
        ASSERT_EQ(Open(c.flags), c.status);
        if (c.status != ZEL_SUCCESS) {
            EXPECT_EQ(handle_, nullptr);
            continue;
        }
        EXPECT_EQ(adapter().InitFlags & 0x6, c.path);
        EXPECT_STREQ(SlotName(ZEL_SLOT_ReadMacRegister32), c.read_operation);
        // The chosen path reads and writes the registers.
        ASSERT_EQ(ZelWriteMacRegister32(handle_, TAVO_VFTA, 0x0BADCAFE), ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(TAVO_VFTA), 0x0BADCAFEu);
        u32 status = 0;
        ASSERT_EQ(ZelReadMacRegister32(handle_, TAVO_STATUS, &status), ZEL_SUCCESS);
        EXPECT_EQ(status & TAVO_STATUS_LU, TAVO_STATUS_LU);
        Release();
    }
}

TEST_F(GbeAdapterTest, PortIoPathAnswersAPortWriteThatFailed)
{
    model().SetMemoryWindow(false);
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    ExpectPortWindowAnswersFailedPortWrites(handle_, TAVO_VFTA);
}

TEST_F(GbeAdapterTest, PortIoPathChecksItsArguments)
{
    model().SetMemoryWindow(false);
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    u32 value = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x20000, &value), 0xC86A2006u);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x1FFFC, &value), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xReadMacRegisterIo32(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
    // The shared code's port-I/O pair over the same path.
    _ZelTAVOWriteMacRegPortIo(handle_, TAVO_VFTA, 0x600DF00D);
    EXPECT_EQ(regs().Peek(TAVO_VFTA), 0x600DF00Du);
    EXPECT_EQ(_ZelTAVOReadMacRegPortIo(handle_, TAVO_VFTA), 0x600DF00Du);
    EXPECT_EQ(_ZelTAVOReadMacRegPortIo(handle_, 0x20000), 0xFFFFFFFFu) << "past the register window";
    // SetIoMode changes the slots, not the adapter's flags.
    const INIT_FLAGS flags = adapter().InitFlags;
    EXPECT_EQ(ZelSetIoMode(handle_, 2, 0), ZEL_SUCCESS);
    EXPECT_STREQ(SlotName(ZEL_SLOT_ReadMacRegister32), "_ZelKzq6xReadMacRegister32");
    EXPECT_EQ(adapter().InitFlags, flags);
    EXPECT_EQ(ZelReadMacRegister32(handle_, TAVO_STATUS, &value), 0xC86A2054u) << "no window was mapped";
    EXPECT_EQ(ZelSetIoMode(handle_, 1, 0), ZEL_SUCCESS);
    EXPECT_STREQ(SlotName(ZEL_SLOT_ReadMacRegister32), "_ZelKzq6xReadMacRegisterIo32");
    EXPECT_EQ(ZelReadMacRegister32(handle_, TAVO_STATUS, &value), ZEL_SUCCESS);
}

TEST_F(GbeAdapterTest, ConfigurationWindowOnlyWhereTheMacTypeHasIt)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xConfigurePciCsr(handle_), 0xC86A2014u) << "code 61 has none";
    EXPECT_EQ(_ZelKzq6xIsPciCsrSupported(handle_), 0);
    Release();
    SetDeviceId(kZv20Id);
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xIsPciCsrSupported(handle_), 1);
    EXPECT_EQ(adapter().ConfigWindow.AddressDword, 38u);
    EXPECT_EQ(adapter().ConfigWindow.DataDword, 39u);
    Release();
    // Opened on the window: STATUS read through a window that answers all
    // ones means no support, though the configuration accesses succeed.
    model().SetMemoryWindow(false);
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    ASSERT_EQ(adapter().InitFlags & 0x6, 2u);
    model().SetConfigWindow(false);
    EXPECT_EQ(_ZelKzq6xIsPciCsrSupported(handle_), 0);
}

TEST_F(GbeAdapterTest, PowerStateIsCheckedWhereTheMacTypeAsksForIt)
{
    struct Case {
        u16 device_id;
        u32 power_state;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {kWkhGwqId, 3, 0xC86A4011u}, // D3: no resources
        {kWkhGwqId, 1, 0xC86A4011u}, // any state but D0
        {kWkhGwqId, 0, ZEL_SUCCESS},
        {0x12D1, 3, ZEL_SUCCESS}, // other codes do not look
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device_id);
        SetDeviceId(c.device_id);
        function().config().Set(0xCC, 4, c.power_state);
        EXPECT_EQ(Open(), c.status);
        if (c.status != ZEL_SUCCESS) {
            EXPECT_EQ(handle_, nullptr);
        }
        Release();
    }
}

TEST_F(GbeAdapterTest, StartFollowsTheTopByteOfTheFlags)
{
    // Hardware initialisation unless the top byte is 0x00, 0x80 or 0xD0; an
    // open with transmit and receive adds flag 0x40000000 to the adapter's
    // flags, so 0x80 becomes 0xC0 and 0x90 becomes 0xD0.
    // The transmit and receive defaults are written only
    // by a start that initialises the hardware with transmit and receive.
    struct Case {
        INIT_FLAGS flags;
        bool initializes;
        bool defaults;
        STATUS_CODE status;
    };
    const Case cases[] = {
        {0x00000000u, false, false, ZEL_SUCCESS},
        {0x10000000u, true, false, ZEL_SUCCESS},
        {0x20000000u, true, false, ZEL_SUCCESS},
        // Transmit and receive: start allocates and lays the rings too.
        {0xD0000000u, false, false, ZEL_SUCCESS},
        {0x90000000u, false, false, ZEL_SUCCESS},
        {0x80000000u, true, true, ZEL_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(Open(c.flags), ZEL_SUCCESS);
        EXPECT_EQ(Stopped(&adapter()), 1) << "an open adapter needs a start";
        EXPECT_EQ(HardwareInitialized(&adapter()), 0);
        // The initialisation rewrites TIPG and the ring set-up sets RCTL's
        // CRC strip (bit 26); only the defaults do both.
        regs().Poke(0x0100u, 0);
        regs().Poke(0x0410u, 0x1234);
        EXPECT_EQ(ZelStartAdapter(handle_), c.status);
        EXPECT_EQ(HardwareInitialized(&adapter()), c.initializes ? 1 : 0);
        EXPECT_EQ((regs().Peek(0x0100u) & (1u << 26)) != 0 && regs().Peek(0x0410u) != 0x1234, c.defaults);
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(Stopped(&adapter()), 0);
            // A second start changes nothing and takes no time.
            const u64 before = sim().clock.Peek();
            regs().Write32(TAVO_IMC, 0);
            EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
            EXPECT_LT(sim().clock.Peek() - before, 1000000ull);
            EXPECT_EQ(Stopped(&adapter()), 0);
        }
        Release();
    }
}

// A MAC that never comes out of its software reset: the start and the reset
// answer "Adapter reset failed" and leave the adapter stopped and
// uninitialised, instead of reporting a dead adapter as started; once the
// reset completes again, so does the adapter reset.
TEST_F(GbeAdapterTest, AResetThatDoesNotCompleteFailsTheStart)
{
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    model().faults().SetResetStuck(true);
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_ADAPTER_RESET_FAILED);
    EXPECT_EQ(Stopped(&adapter()), 1);
    EXPECT_EQ(HardwareInitialized(&adapter()), 0);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_ADAPTER_RESET_FAILED);
    model().faults().SetResetStuck(false);
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Stopped(&adapter()), 0);
    EXPECT_EQ(HardwareInitialized(&adapter()), 1);
    Release();
}

// The reset builds queue 0's rings as it selects the queue; a ring the host
// refuses (its DMA block or its buffer list) is the reset's answer. The reset
// used to drop it and answer the start's success over rings it never had.
TEST_F(GbeAdapterTest, AResetWhoseQueueRingIsRefusedAnswersTheRefusal)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    for (OperationKind kind : {OperationKind::DmaAllocation, OperationKind::Heap}) {
        SCOPED_TRACE(zkt::sim::OperationKindName(kind));
        ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
        OperationFaults::FailNth(1, kind);
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_RESOURCE_ALLOCATION_FAILED);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        EXPECT_TRUE(failed);
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS) << "the next reset builds them";
        Release();
    }
}

TEST_F(GbeAdapterTest, StopMasksInterruptsAndWaits)
{
    ASSERT_EQ(Open(0x10000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    regs().Poke(0x0100u, 0x801E | 0x2);
    regs().Poke(TAVO_RA + 8 + 4, 0x80000102u);       // receive address 1, valid
    regs().Poke(TAVO_RA + 8 * 15 + 4, 0x80000102u);  // receive address 15, valid
    regs().Poke(0x5800, 3);                          // wake-up control
    const u64 before = sim().clock.Peek();
    ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    EXPECT_GE(sim().clock.Peek() - before, 500000000ull);
    EXPECT_EQ(Stopped(&adapter()), 1);
    // The receiver goes off the way the receive-unit switch does it.
    EXPECT_EQ(regs().Peek(0x0100u) & 0x801Eu, 0u);
    EXPECT_EQ(regs().Peek(TAVO_RA + 8 + 4), 0x00000102u);
    EXPECT_EQ(regs().Peek(TAVO_RA + 8 * 15 + 4), 0x80000102u) << "only addresses 0-14";
    EXPECT_EQ(regs().Peek(0x5800), 0u);
    EXPECT_EQ(regs().Peek(0x1528), 0xFFFFFFFFu) << "code 61 clears the extended mask too";
    EXPECT_EQ(regs().Peek(0x5B68), 0x3FFu);
    EXPECT_EQ(ZelStopAdapter(reinterpret_cast<ADAPTER_HANDLE>(0x10)), ZEL_INVALID_ADAPTER_HANDLE);
}

// The hardware set-up's command-register write (flag 0x08000000) leaves the
// PCI status word's error bits as they were.
TEST_F(GbeAdapterTest, TheCommandRegisterSetUpKeepsThePciStatusErrors)
{
    function().config().Set(0x06, 2, 0xA010);
    function().ConfigWrite(0x04, 2, 0);
    ASSERT_EQ(Open(0x08000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(function().ConfigRead(0x04, 2) & 0x7u, 0x7u) << "memory, bus master and I/O space";
    EXPECT_EQ(function().ConfigRead(0x06, 2), 0xA010u);
}

// After its reset the hardware reset brings EECD's EEPROM-type bits in line
// with the EEPROM the module detected (the port's model keeps no such bits,
// so the update is seen in its trace).
TEST_F(GbeAdapterTest, HardwareResetUpdatesTheEepromControlRegister)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    // A path of this process's own: another build tree may run the same test at the same time.
    const std::string path = zkt::test::UniqueTempPath("hardware_reset.log");
    std::remove(path.c_str());
    ZelEnableDebugPrint(0x800u);
    ASSERT_EQ(ZelDebugPrintOpenFile(path.c_str()), ZEL_SUCCESS);
    ASSERT_EQ(_ZelKzq6xPerformHardwareReset(&adapter(), 0), ZEL_SUCCESS);
    ZelDebugPrintCloseFile();
    ZelEnableDebugPrint(0);
    const std::string log = ReadFile(path);
    std::remove(path.c_str());
    const size_t announced = log.find("Updating the EECD register for EEPROM type after the reset\n");
    ASSERT_NE(announced, std::string::npos);
    EXPECT_NE(log.find("Updating the EECD register for EEPROM type\n", announced + 1), std::string::npos);
}

TEST_F(GbeAdapterTest, AdvertisedSpeedsMapBetweenTheTwoEncodings)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    struct Case {
        u32 access_layer;
        u16 shared;
    };
    const Case cases[] = {{0x42F, 0xAF}, {0x40F, 0x8F}, {0x2F, 0x2F}, {0x0F, 0x0F}, {0x20, 0x20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.access_layer);
        LINK_SETTINGS settings = adapter().LinkSettings;
        settings.AutoNegAdvertisedSpeedDuplex = c.access_layer;
        settings.ForcedSpeedDuplex = 0xFFFF;
        _ZelKzq6xMapLinkSettingsToShared(&settings, &hw());
        EXPECT_EQ(hw().phy.advertised_speeds, c.shared);
        EXPECT_EQ(hw().mac.forced_speed_duplex, 0) << "none";
        LINK_SETTINGS back = {};
        _ZelKzq6xMapSharedToLinkSettings(&hw(), &back);
        EXPECT_EQ(back.AutoNegAdvertisedSpeedDuplex, c.access_layer);
        EXPECT_EQ(back.ForcedSpeedDuplex, 0xFFFFu);
        EXPECT_EQ(back.LoopbackMode, 0xFFFFu);
        EXPECT_EQ(back.Size, 36u);
    }
}

TEST_F(GbeAdapterTest, ForcedSpeedBringsTheLinkUpAtThatSpeed)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    LINK_SETTINGS settings = adapter().LinkSettings;
    settings.AutoNegEnabled = 0;
    settings.ForcedSpeedDuplex = 0x8; // 100 full
    settings.LoopbackMode = 0;
    LINK_STATE state = {};
    ZelResetLink(handle_, &settings, &state);
    Wait(kSecond);
    ASSERT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
    EXPECT_EQ(state.LinkEstablished, 1);
    EXPECT_EQ(state.SpeedDuplex, 0x8u);
}

// Speeds are the shared code's to narrow to what the PHY does: link reset
// takes any advertisement. Only a loopback mode the module cannot set up is
// refused, before anything changes.
TEST_F(GbeAdapterTest, LinkResetRefusesOnlyLoopbackModesItCannotSetUp)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const LINK_SETTINGS before = adapter().LinkSettings;
    LINK_SETTINGS nothing = before;
    nothing.AutoNegAdvertisedSpeedDuplex = 0;
    nothing.LoopbackMode = 0;
    ZelResetLink(handle_, &nothing, nullptr);
    EXPECT_EQ(adapter().LinkSettings.AutoNegAdvertisedSpeedDuplex, 0u) << "taken as given";
    EXPECT_EQ(model().phy().Peek(4) & 0x01E0, 0x01E0) << "the whole mask advertised";
    EXPECT_EQ(model().phy().Peek(9) & 0x0200, 0x0200);
    LINK_SETTINGS again = before;
    again.LoopbackMode = 0;
    ZelResetLink(handle_, &again, nullptr);

    const struct {
        const char *name;
        u32 loopback;
    } cases[] = {
        {"transceiver loopback on copper", 3},
        {"mPHY loopback outside the JQ84", 5},
        {"no such mode", 6},
    };
    const LINK_SETTINGS kept = adapter().LinkSettings;
    const u16 advertisement = model().phy().Peek(4);
    const u16 control = model().phy().Peek(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LINK_SETTINGS settings = kept;
        settings.AutoNegAdvertisedSpeedDuplex = 0x0F;
        settings.LoopbackMode = c.loopback;
        EXPECT_EQ(ZelResetLink(handle_, &settings, nullptr), ZEL_INVALID_ADAPTER_HANDLE);
        EXPECT_EQ(memcmp(&adapter().LinkSettings, &kept, sizeof(kept)), 0);
        EXPECT_EQ(model().phy().Peek(4), advertisement);
        EXPECT_EQ(model().phy().Peek(0), control);
    }
}

TEST_F(GbeAdapterTest, PagedPhyAccessRestoresThePage)
{
    UsePagedM88Phy();
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    ASSERT_EQ(hw().phy.type, tavo_phy_m88);
    // Registers 0-28 page through register 22.
    ASSERT_EQ(_ZelKzq6xWritePhyRegister16(handle_, 22, 3), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xWritePhyRegister16Ex(handle_, 5, 16, 0xBEEF), ZEL_SUCCESS);
    EXPECT_EQ(model().phy().PeekPage(5, 16), 0xBEEF);
    u16 value = 0;
    EXPECT_EQ(_ZeIKzq6xReadPhyRegister16Ex(handle_, 5, 16, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xBEEF);
    EXPECT_EQ(model().phy().Peek(22), 3) << "the page in use before is back";
    // Registers 29-31 page through register 29 with six page bits.
    ASSERT_EQ(_ZelKzq6xWritePhyRegister16(handle_, 29, 0x11), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xWritePhyRegister16Ex(handle_, 0x47, 30, 0x0A0A), ZEL_SUCCESS);
    EXPECT_EQ(model().phy().PeekPage(0x07, 30), 0x0A0A);
    EXPECT_EQ(model().phy().Peek(29), 0x11);
    EXPECT_EQ(model().phy().Peek(22), 3);
    // No register 32 on these PHYs.
    EXPECT_EQ(_ZeIKzq6xReadPhyRegister16Ex(handle_, 0, 32, &value), ZEL_INVALID_PARAMETER);
    // The page a register value names.
    u16 page = 0x1234;
    EXPECT_EQ(_ZelKzq6xExtractPhyPage(handle_, 22, &page), 1);
    EXPECT_EQ(page, 0x34);
    page = 0xFF;
    EXPECT_EQ(_ZelKzq6xExtractPhyPage(handle_, 29, &page), 1);
    EXPECT_EQ(page, 0x3F);
    EXPECT_EQ(_ZelKzq6xExtractPhyPage(handle_, 16, &page), 0);
    // A page register that cannot be read is not changed: the access answers
    // the failed read and touches nothing (nobody answers at address 5).
    ASSERT_EQ(_ZelKzq6xSetPhyAddress(handle_, 5), ZEL_SUCCESS);
    value = 0x5A5A;
    EXPECT_EQ(_ZeIKzq6xReadPhyRegister16Ex(handle_, 5, 16, &value), 0xC86A2019u);
    EXPECT_EQ(value, 0x5A5A);
    EXPECT_EQ(_ZelKzq6xWritePhyRegister16Ex(handle_, 5, 16, 0x1111), 0xC86A2019u);
    EXPECT_EQ(model().phy().PeekPage(5, 16), 0xBEEF);
    EXPECT_EQ(model().phy().Peek(22), 3);
}

TEST_F(GbeAdapterTest, AFailedPhyReadIsNeitherLinkNorValue)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(_ZelKzq6xSetPhyAddress(handle_, 32), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(hw().phy.addr, 1u) << "unchanged";
    // Nobody answers at address 5: reads fail and leave the value alone.
    ASSERT_EQ(_ZelKzq6xSetPhyAddress(handle_, 5), ZEL_SUCCESS);
    u16 value = 0x5A5A;
    EXPECT_EQ(_ZelKzq6xReadPhyRegister16(handle_, 1, &value), 0xC86A2019u);
    EXPECT_EQ(value, 0x5A5A);
    EXPECT_EQ(_ZelKzq6xWritePhyRegister16(handle_, 4, 0), 0xC86A2019u);
    EXPECT_EQ(model().phy().Peek(4), 0x0DE1) << "the PHY at address 1 is untouched";
    // The paged form does not write back a page it could not read.
    EXPECT_EQ(_ZelKzq6xWritePhyRegister16Ex(handle_, 2, 16, 1), 0xC86A2019u);
    LINK_STATE state = {};
    EXPECT_EQ(ZelGetLinkState(handle_, &state), 0xC86A2019u);
    EXPECT_EQ(state.LinkEstablished, 0) << "a link the PHY did not report";
    EXPECT_EQ(state.SpeedDuplex, 0xFFFFu);
}

// A link dropped on the function for 200 ms of virtual time: the module's
// link state reads the PHY's link bit down (and the MAC's status with it)
// while the drop lasts, and the link is back once it has passed.
TEST_F(GbeAdapterTest, ADroppedLinkReadsDownUntilItsTimeHasPassed)
{
    const u64 ms = kSecond / 1000;
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    // The module's link state and the MAC's status bit, as (state, speed, LU).
    const auto seen = [this] {
        LINK_STATE state = {};
        EXPECT_EQ(ZelGetLinkState(handle_, &state), ZEL_SUCCESS);
        u32 status = 0;
        EXPECT_EQ(ZelReadMacRegister32(handle_, TAVO_STATUS, &status), ZEL_SUCCESS);
        return std::tuple<u32, u32, u32>(state.LinkEstablished, state.SpeedDuplex, status & TAVO_STATUS_LU);
    };
    const std::tuple<u32, u32, u32> up(1, 0x20, TAVO_STATUS_LU), down(0, 0xFFFF, 0);
    ASSERT_EQ(seen(), up);

    const u64 drop = 200 * ms;
    model().injected_faults().DropLink(0, sim().clock.Peek() + 10 * ms, drop);
    EXPECT_EQ(seen(), up) << "the drop has not begun";
    Wait(10 * ms);
    EXPECT_EQ(seen(), down);
    Wait(drop - 20 * ms);
    EXPECT_EQ(seen(), down) << "still within the drop";
    Wait(20 * ms);
    EXPECT_EQ(seen(), up);
}

TEST_F(GbeAdapterTest, PhyResetAndIdentityAnswers)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    model().phy().Poke(4, 0x0001);
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model().phy().Peek(4), 0x0DE1) << "the PHY's defaults are back";
    EXPECT_FALSE(model().phy().link_up()) << "it negotiates again";
    Wait(3 * kSecond);
    EXPECT_TRUE(model().phy().link_up());
    hw().phy.id = 0;
    EXPECT_EQ(ZelResetPhy(handle_), ZEL_INVALID_ADAPTER_HANDLE) << "no PHY known";
    EXPECT_EQ(_ZelKzq6xCheckIfPhyResetIsBlocked(handle_), 0) << "flag 0x10 not given";
}

TEST_F(GbeAdapterTest, LinkModesOfTheZv15Generation)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetLinkMode(handle_), ZEL_LINK_MODE(COPPER));
    EXPECT_EQ(_ZelKzq6xSetLinkMode(handle_, ZEL_LINK_MODE(SGMII)), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetLinkMode(handle_), ZEL_LINK_MODE(SGMII));
    // SerDes on codes 61-63 leaves copper.
    EXPECT_EQ(_ZelKzq6xSetLinkMode(handle_, ZEL_LINK_MODE(SERDES)), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetLinkMode(handle_), ZEL_LINK_MODE(COPPER));
    EXPECT_EQ(_ZelKzq6xSetLinkMode(handle_, ZEL_LINK_MODE(1000BASE_KX)), ZEL_INVALID_PARAMETER);
    LINK_MODE modes[ZEL_SUPPORTED_LINK_MODES_MAX] = {};
    u32 count = 0;
    EXPECT_EQ(_ZelKzq6xGetSupportedLinkMode(handle_, modes, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 3u);
    u32 capabilities = 0;
    EXPECT_EQ(ZelGetLinkCapabilities(handle_, &capabilities), ZEL_SUCCESS);
    EXPECT_EQ(capabilities, 0x2Fu);

    // Before the ZV15 generation there is no link mode to choose: both calls
    // say so and the extended control register is left as it was.
    const u32 ctrl_ext = regs().Peek(TAVO_CTRL_EXT);
    AsCode zv14(adapter(), 31);
    count = 7;
    EXPECT_EQ(_ZelKzq6xGetSupportedLinkMode(handle_, modes, &count), KZQ6X_LINK_MODE_NOT_SUPPORTED);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(_ZelKzq6xSetLinkMode(handle_, ZEL_LINK_MODE(SGMII)), KZQ6X_LINK_MODE_NOT_SUPPORTED);
    EXPECT_EQ(regs().Peek(TAVO_CTRL_EXT), ctrl_ext);
}

TEST_F(GbeAdapterTest, MacAddressQueuesAndPacketSize)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    u8 mac[6] = {};
    EXPECT_EQ(_ZelKzq6xReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
    const u8 expected[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
    EXPECT_EQ(memcmp(mac, expected, 6), 0);
    EXPECT_EQ(PrivateOf(&adapter())->TxQueueCount, 4u) << "code 61";
    EXPECT_EQ(PrivateOf(&adapter())->RxQueueCount, 4u);
    EXPECT_LE(adapter().MaxPacketSize, 0x4000u);
    EXPECT_EQ(_ZelKzq6xGetMsixMemorySize(handle_), 0x4000u);
    EXPECT_EQ(_ZelKzq6xGetAdapterMsiXInterruptMask(handle_), 0xC0000F0Fu);
    EXPECT_NE(adapter().MsixTable, nullptr) << "the MSI-X window of BAR 3";
}

// A receive-address register that cannot be read gives no address: the read's
// failure is the answer, and neither the caller's bytes nor the shared code's
// current address take the all-ones a failed read leaves.
TEST_F(GbeAdapterTest, AnAddressRegisterThatCannotBeReadIsTheAnswer)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const tavo_hw *shared = &hw();
    u8 kept[6];
    memcpy(kept, shared->mac.addr, 6);
    for (const u32 reg : {TAVO_RA, TAVO_RA + 4}) {
        SCOPED_TRACE(reg);
        model().injected_faults().FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, 1);
        u8 mac[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_NE(_ZelKzq6xReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
        EXPECT_EQ(mac[0], 0xEE);
        EXPECT_EQ(mac[5], 0xEE);
        EXPECT_EQ(memcmp(shared->mac.addr, kept, 6), 0);
        model().injected_faults().Clear();
    }
}

// A system-time half that cannot be read gives no time: the read's failure is
// the answer and the caller's time stays as it was, where the failed half
// once answered success as 0 (a clock that never moved to those who measure
// by it).
TEST_F(GbeAdapterTest, ASystemTimeThatCannotBeReadIsTheAnswer)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    u64 time = 0;
    ASSERT_EQ(_ZelKzq6xTimesyncGetSystemTime(handle_, &time), ZEL_SUCCESS);
    for (const u32 reg : {0xB600u, 0xB604u}) {
        SCOPED_TRACE(reg);
        model().injected_faults().FailRegisters(0, reg, reg + 3, zkt::sim::Faults::Access::Read, 1);
        time = 0x1234;
        EXPECT_NE(_ZelKzq6xTimesyncGetSystemTime(handle_, &time), ZEL_SUCCESS);
        EXPECT_EQ(time, 0x1234u);
        model().injected_faults().Clear();
    }
}

// A blast whose tail write the OS layer could not make sent nothing; it used
// to answer success with the frames still on the ring. The failure is the
// answer, the device's tail is where it was, and the next blast sends them.
TEST_F(GbeAdapterTest, ABlastWhoseTailWriteFailedAnswersTheFailure)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    std::vector<u8> packets(4 * 64, 0x5A);
    u32 count = 4;
    const u32 tail_before = regs().Peek(0x3818);
    OperationFaults::FailNth(1, OperationKind::RegisterWrite);
    const STATUS_CODE status = ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count);
    const bool failed = OperationFaults::Failed();
    OperationFaults::Stop();
    ASSERT_TRUE(failed);
    EXPECT_NE(status, ZEL_SUCCESS);
    EXPECT_EQ(regs().Peek(0x3818), tail_before);
    count = 4;
    EXPECT_EQ(ZelTransmitPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
    EXPECT_EQ(count, 4u);
    EXPECT_NE(regs().Peek(0x3818), tail_before);
    Release();
}

// Starts the open adapter with its transmitter on (this start leaves it
// off: its enable bit 1 is set here) and sends `frames` small frames, so
// that the device's head and tail are past 0.
void StartAndSendFrames(ADAPTER_HANDLE handle, int frames)
{
    ASSERT_EQ(ZelStartAdapter(handle), ZEL_SUCCESS);
    u32 tctl = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle, TAVO_TCTL, &tctl), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteMacRegister32(handle, TAVO_TCTL, tctl | 0x2u), ZEL_SUCCESS);
    u8 frame[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02};
    for (int i = 0; i < frames; i++)
        ASSERT_EQ(ZelTransmitData(handle, frame, sizeof(frame), nullptr), ZEL_SUCCESS);
}

// A preload writes its descriptors from the device's tail on, and a blast
// arms them from there. A tail read that failed gave 0: the preload wrote
// its descriptors over the ring's first ones (frames the device may still
// be sending) and the blast armed descriptors no preload wrote and moved
// the tail past them, both answering success. The read's failure is the
// answer, and the ring and the device's tail are left as they were.
TEST_F(GbeAdapterTest, APreloadOrBlastWhoseTailCannotBeReadTouchesNothing)
{
    constexpr u32 kTail = 0x3818;
    const struct {
        const char *call;
        bool preload;
    } cases[] = {{"the preload", true}, {"the blast", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
        ASSERT_NO_FATAL_FAILURE(StartAndSendFrames(handle_, 3));
        std::vector<u8> packets(2 * 64, 0x5A);
        u32 count = 2;
        if (!c.preload) {
            ASSERT_EQ(ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count), ZEL_SUCCESS);
        }
        const u32 tail_before = regs().Peek(kTail);
        ASSERT_NE(tail_before, 0u);
        const void *ring = PrivateOf(&adapter())->TxQueues[0].Ring;
        const auto first_descriptors = [ring] {
            std::vector<u8> bytes(4 * 16);
            ZelKtoUMemcpy(bytes.data(), ring, bytes.size());
            return bytes;
        };
        const std::vector<u8> first = first_descriptors();
        // The free count reads the tail once before the call's own read.
        model().injected_faults().FailRegisters(0, kTail, kTail + 3, zkt::sim::Faults::Access::Read, 1, 1);
        count = 2;
        const STATUS_CODE status =
            c.preload ? ZelLoadPackets(handle_, 0, packets.data(), (u32)packets.size(), 64, &count)
                      : ZelTransmitPackets(handle_, 0, nullptr, 0, 0, &count);
        model().injected_faults().Clear();
        EXPECT_NE(status, ZEL_SUCCESS);
        EXPECT_EQ(regs().Peek(kTail), tail_before);
        EXPECT_EQ(first_descriptors(), first) << "the ring's first descriptors are as they were";
        Release();
    }
}

// The free count of a ring comes from its head and tail registers. A read
// of either that failed gave 0: with the ring nearly full of frames the
// device had not sent, that counted the ring empty, and the next frame went
// over descriptors still waiting (their frames lost) with success answered.
// A count that cannot be read is no room: the transmit is refused and the
// ring is left as it was.
TEST_F(GbeAdapterTest, ATransmitWhoseRingCountCannotBeReadIsRefused)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    const struct {
        const char *register_read;
        u32 nth;
    } cases[] = {{"head", 1}, {"tail", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.register_read);
        ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
        ASSERT_NO_FATAL_FAILURE(StartAndSendFrames(handle_, 5));
        u8 frame[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02};
        u32 head = 0;
        ASSERT_EQ(ZelReadMacRegister32(handle_, 0x3810, &head), ZEL_SUCCESS);
        ASSERT_NE(head, 0u);
        std::string error;
        ASSERT_TRUE(model().Configure("transmit-hang", "on", &error)) << error;
        u32 sent = 0;
        while (ZelTransmitData(handle_, frame, sizeof(frame), nullptr) == ZEL_SUCCESS)
            ASSERT_LT(++sent, 100000u);
        ASSERT_GT(sent, 0u) << "the ring fills while nothing is sent";
        const u32 tail_before = regs().Peek(0x3818);
        OperationFaults::FailNth(c.nth, OperationKind::RegisterRead);
        const STATUS_CODE status = ZelTransmitData(handle_, frame, sizeof(frame), nullptr);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        ASSERT_TRUE(failed);
        EXPECT_EQ(status, ZEL_RESOURCE_UNAVAILABLE);
        EXPECT_EQ(regs().Peek(0x3818), tail_before) << "no descriptor handed over a waiting one";
        ASSERT_TRUE(model().Configure("transmit-hang", "off", &error)) << error;
        Release();
    }
}

// The software/firmware sync word holds one bit per resource and holder,
// the semaphore word that guards it other bits beside the semaphore's two.
// A read of either that failed gave 0: the sync take then counted the
// resource free and wrote its own bit over the word, the semaphore take
// wrote its bit over 0 (the software semaphore it had just taken among the
// bits cleared), and the give-backs wrote 0 over theirs; bits another holder
// or setting owned were cleared behind its back, success answered. A word
// that cannot be read is read again.
TEST_F(GbeAdapterTest, ASemaphoreWordThatCannotBeReadKeepsTheOtherBits)
{
    const struct {
        const char *read;
        u32 reg, other_bit, ours, skip;
    } cases[] = {{"the sync take's", TAVO_SW_FW_SYNC, 0x0100, 0xFFFF, 0},
                 {"the sync give-back's", TAVO_SW_FW_SYNC, 0x0100, 0xFFFF, 1},
                 {"the semaphore take's", TAVO_SWSM, 0x0004, 0x0007, 1},
                 {"the semaphore give-back's", TAVO_SWSM, 0x0004, 0x0007, 3}};
    ASSERT_EQ(Open(0x80000000u), ZEL_SUCCESS);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read);
        regs().Poke(c.reg, c.other_bit);
        model().injected_faults().FailRegisters(0, c.reg, c.reg + 3, zkt::sim::Faults::Access::Read, 1, c.skip);
        u16 id = 0;
        EXPECT_EQ(_ZelKzq6xReadPhyRegister16(handle_, 2, &id), ZEL_SUCCESS);
        EXPECT_EQ(id, 0x0141);
        model().injected_faults().Clear();
        EXPECT_EQ(regs().Peek(c.reg) & c.ours, c.other_bit) << "the other bit kept, ours given back";
        regs().Poke(c.reg, 0);
    }
    Release();
}

} // namespace
} // namespace zkt::test
