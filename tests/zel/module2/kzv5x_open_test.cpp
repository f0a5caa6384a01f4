// The first 10-gigabit entries and opening on the simulated functions: the
// claim and MAC-type matrix, branding, the optics identification line, the
// start/stop/reset life cycle with its cached hardware initialisation, the
// I/O window, the register set's edge, the FIFO windows, the PCI-X flag and
// dword 0x39, and flash mapping with the EEPROM-coded size.
#include <cstring>

#include "../debug_capture_support.h"
#include "kzv5x_test_support.h"
#include "module_table.h"
#include "sim/core/heap_shortage.h"
#include "../operation_fault_support.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_txrx_calls.h"

namespace {

using namespace zkt::test;

using Kzv5xOpen = Kzv5xHostTest;

TEST_F(Kzv5xOpen, ClaimOpenAndMacTypeOfEachDeviceId)
{
    struct Case {
        u8 device;
        bool claimed;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {5, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        const DEVICE_LOCATION location = At(c.device);
        EXPECT_EQ(_ZelIsSupportedDeviceModule2(&location), c.claimed ? 1 : 0);
        u64 type = 0;
        EXPECT_EQ(_ZelGetMacTypeFromPciModule2(&location, &type), ZEL_SUCCESS);
        EXPECT_EQ(type, 0x20001u);
        if (!c.claimed) {
            ADAPTER_HANDLE handle = nullptr;
            EXPECT_EQ(_ZelInitializeAdapterModule2(location, nullptr, &handle, 0), ZEL_WRONG_MODULE_FOR_DEVICE);
            continue;
        }
        s32 module = -1;
        EXPECT_EQ(ZelDoesAnyModuleSupportDevice(&location, &module), 1);
        EXPECT_EQ(module, 2);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetMacType(handle_), 0x20001u);
        EXPECT_EQ(hw().mac_type, 1u);
        EXPECT_EQ(ZelGetAdapterFamily(handle_), 2u);
        EXPECT_EQ(ZelGetMediaType(handle_), 1u);
        EXPECT_EQ(ZelGetFifoSize(handle_), 0x48000u);
        EXPECT_EQ(adapter().MaxPacketSize, 0x4000u);
        EXPECT_EQ(hw().adapter_stopped, 1);
        EXPECT_EQ(hw().back, &adapter());
        u32 capabilities = 0, words = 0;
        EXPECT_EQ(ZelGetLinkCapabilities(handle_, &capabilities), ZEL_SUCCESS);
        EXPECT_EQ(capabilities, 0x80u);
        EXPECT_EQ(ZelGetEepromSize(handle_, &words), ZEL_SUCCESS);
        EXPECT_EQ(words, 64u);
        Release();
    }
    // A location that holds no device still gets the family's MAC type.
    DEVICE_LOCATION empty = At(30);
    u64 type = 0;
    EXPECT_EQ(_ZelGetMacTypeFromPciModule2(&empty, &type), ZEL_SUCCESS);
    EXPECT_EQ(type, 0x20001u);
    EXPECT_EQ(_ZelGetMacTypeFromPciModule2(&empty, nullptr), ZEL_INVALID_PARAMETER);
    VENDOR_INFORMATION ids = {kVendorId, kPlainDeviceId, 0, 0, 0};
    EXPECT_EQ(_ZelIsSupportedDeviceModule2FromVendorInfo(&ids), 1);
    ids.DeviceId = 0x7B14;
    EXPECT_EQ(_ZelIsSupportedDeviceModule2FromVendorInfo(&ids), 0);
    EXPECT_EQ(ZelIsQel10GbeDevice(nullptr), 0);
}

// The family record cannot be had: the opening answers the allocation
// failure and leaves the adapter without one.
TEST_F(Kzv5xOpen, FamilyRecordAllocationFailure)
{
    {
        zkt::sim::HeapShortage shortage(sizeof(dulm_hw));
        EXPECT_EQ(Open(0), 0xC86A2013u);
        EXPECT_GT(shortage.refused(), 0u);
    }
    handle_ = nullptr;
    EXPECT_EQ(Open(0), ZEL_SUCCESS);
}

// A register window that cannot be mapped fails the open with "adapter
// initialisation failed" and hands out no handle; the family record it had
// allocated goes back (no release runs for it: the sanitizer build reports
// it as leaked otherwise), and the next open maps the window.
TEST_F(Kzv5xOpen, RefusedRegisterWindowFailsTheOpen)
{
    const size_t mappings = sim_->driver.mapping_count();
    Model().injected_faults().RefuseMappings(1, 0);
    EXPECT_EQ(Open(0), ZEL_ADAPTER_INIT_FAILED);
    EXPECT_EQ(handle_, nullptr);
    handle_ = nullptr;
    EXPECT_EQ(sim_->driver.mapping_count(), mappings);
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_NE(adapter().RegisterBase, nullptr);
}

TEST_F(Kzv5xOpen, BrandingByLocationAndVendorInfo)
{
    const DEVICE_LOCATION location = At(3);
    char name[80] = {};
    u32 length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule2(&location, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "KZV5x 10-Gigabit Controller Evaluation Board");
    VENDOR_INFORMATION ids = {kVendorId, kXpakDeviceId, kVendorId, 0x7777, 0};
    length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule2FromVendorInfo(&ids, name, &length), ZEL_SUCCESS);
    EXPECT_STREQ(name, "KZV5x 10-Gigabit XPAK Network Connection");
    const DEVICE_LOCATION other = At(5);
    length = sizeof(name);
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule2(&other, name, &length), ZEL_WRONG_MODULE_FOR_DEVICE);
}

// The EEPROM's device-ID word picks the optics; for the XPAK device the
// module's vendor letters tell the maker's from another maker's.
TEST_F(Kzv5xOpen, OpticsFromTheEepromDeviceId)
{
    struct Case {
        u8 device;
        u32 type;
        const char *line;
    } cases[] = {
        {0, DULM_OPTICS_PLD40518, "dulm_identify_phy: Identified PLD40518 optics\n"},
        {4, DULM_OPTICS_W3817, "dulm_identify_phy: Identified W3817 optics\n"},
        {1, DULM_OPTICS_W3926, "dulm_identify_phy: Identified W3926 optics\n"},
        {2, DULM_OPTICS_PLD40738, "dulm_identify_phy: Identified PLD40738 optics\n"},
        {3, DULM_OPTICS_NONE, "dulm_identify_phy: Unknown physical layer module\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
        const std::string log = CaptureDebug(0x40, [&] { EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS); });
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(hw().optics_type, c.type);
        EXPECT_EQ(hw().device_id, kKzv5xFunctions[c.device].id);
        EXPECT_EQ(adapter().FamilyState, 1);
        Release();
    }
    // The MAC reset of a PLD40738 board resets its PHY (1.0 bit 15): the
    // second initialisation knows the optics already.
    ASSERT_EQ(Open(2, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(2).phy_resets(), 1u);
}

TEST_F(Kzv5xOpen, StartStopAndResetLifeCycle)
{
    // Without the transmit/receive flag the start initialises nothing.
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const std::string log = CaptureDebug(0x800, [&] { EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS); });
    EXPECT_NE(log.find("Skipping TX/RX register setup.\n"), std::string::npos) << log;
    EXPECT_EQ(adapter().FamilyState, 0);
    EXPECT_EQ(hw().adapter_stopped, 1);
    EXPECT_EQ(Model().writes(DULM_CTRL_EXT), 0u);

    // With it: one hardware initialisation (one EEPROM reset through 0x0008).
    OpenStarted();
    zkt::sim::Kzv5xModel &model = Model();
    EXPECT_EQ(model.writes(DULM_CTRL_EXT), 1u);
    EXPECT_EQ(model.reg(DULM_TCTL), 5u);
    EXPECT_EQ(model.reg(DULM_RCTL) & 0x04038018u, 0x04038018u);
    EXPECT_EQ(model.reg(0x0020), 0xFFFF0000u);
    EXPECT_EQ(hw().adapter_stopped, 0);
    // A running adapter's second start returns at once: no register is touched.
    const u32 writes = model.register_writes();
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model.register_writes(), writes);
    // Stop and start: the rings are set up again, the hardware is not.
    EXPECT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(hw().adapter_stopped, 1);
    EXPECT_EQ(model.reg(DULM_RCTL) & 0x2, 0u);
    EXPECT_EQ(model.reg(DULM_TCTL) & 0x2, 0u);
    const u32 ring_writes = model.writes(DULM_TDBAL);
    EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model.writes(DULM_CTRL_EXT), 1u);
    EXPECT_EQ(model.writes(DULM_TDBAL), ring_writes + 1);
    // A reset initialises the hardware again.
    adapter().LinkSettings.LoopbackMode = 7;
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_EQ(model.writes(DULM_CTRL_EXT), 2u);
    EXPECT_EQ(adapter().LinkSettings.LoopbackMode, 0u);
    EXPECT_EQ(ZelSetInterrupts(handle_, 2), ZEL_SUCCESS);
}

// An EEPROM copy that cannot be loaded or an unusable MAC address leaves the
// hardware uninitialised and the transmit/receive defaults unwritten.
TEST_F(Kzv5xOpen, FailedHardwareInitialisationSkipsTheDefaults)
{
    for (u8 device : {10, 13}) {
        SCOPED_TRACE(device);
        ASSERT_EQ(Open(device, KZV5X_FLAG_TXRX), ZEL_SUCCESS);
        const std::string log = CaptureDebug(0x840, [&] { EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS); });
        EXPECT_NE(log.find("Skipping TX/RX register setup.\n"), std::string::npos);
        EXPECT_EQ(adapter().FamilyState, 0);
        EXPECT_EQ(Model(device).reg(DULM_TCTL), 0u);
        if (device == 13) {
            EXPECT_NE(log.find("dulm_init_hw: MAC address invalid after dulm_init_rx_addrs\n"), std::string::npos);
        }
    }
}

// The start writes the rings' addresses, lengths, heads and tails, then its
// defaults: transmit control, bits ORed into receive control and device
// control, and register 0x0020. A register that cannot be read or written
// is the start's answer, where the start answered success over a ring the
// device never had, or with receive or device control written back with
// their other bits cleared; the adapter stays stopped and the next start
// writes them.
TEST_F(Kzv5xOpen, AStartWhoseRingsOrDefaultsDoNotReachTheRegistersFails)
{
    using Access = zkt::sim::Faults::Access;
    const RegisterFaultCase cases[] = {
        {"receive ring address write", DULM_RDBAL, Access::Write},
        {"receive ring tail write", DULM_RDT, Access::Write},
        {"transmit ring length write", DULM_TDLEN, Access::Write},
        {"transmit control write", DULM_TCTL, Access::Write}, {"receive control read", DULM_RCTL, Access::Read},
        {"receive control write", DULM_RCTL, Access::Write},  {"device control read", DULM_CTRL, Access::Read},
        {"device control write", DULM_CTRL, Access::Write},   {"register 0x0020 write", 0x0020, Access::Write},
    };
    constexpr u32 kKept = 0x00400000u; // a bit the defaults do not set
    for (const RegisterFaultCase &c : cases) {
        SCOPED_TRACE(c.what);
        OpenStarted();
        zkt::sim::Kzv5xModel &model = Model();
        ASSERT_EQ(ZelStopAdapter(handle_), ZEL_SUCCESS);
        model.SetReg(DULM_RCTL, kKept);
        model.SetReg(DULM_CTRL, kKept);
        model.injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.access, zkt::sim::Faults::kEvery);
        EXPECT_NE(ZelStartAdapter(handle_), ZEL_SUCCESS);
        model.injected_faults().Clear();
        EXPECT_EQ(hw().adapter_stopped, 1);
        EXPECT_EQ(model.reg(DULM_RCTL) & kKept, kKept);
        EXPECT_EQ(model.reg(DULM_CTRL) & kKept, kKept);
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS) << "the next start writes them";
        EXPECT_EQ(model.reg(DULM_RCTL), kKept | 0x04038018u);
        EXPECT_EQ(model.reg(DULM_CTRL), kKept | 0x10u);
        EXPECT_EQ(model.reg(0x0020), 0xFFFF0000u);
        Release();
    }
}

TEST_F(Kzv5xOpen, IoWindowAndRegisterEdge)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    for (u32 mode : {1u, 0u, 2u, 1u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(ZelSetIoMode(handle_, mode, 0), ZEL_SUCCESS);
        const bool window = mode == 1;
        EXPECT_EQ(adapter().Functions.Slot[21] ==
                      reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelKzv5xReadMacRegisterIo32),
                  window);
        EXPECT_EQ(adapter().Functions.Slot[24] ==
                      reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelKzv5xWriteMacRegisterIo32),
                  window);
        const u32 before = model.io_accesses();
        EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x1FFFC, 0xA5000000u + mode), ZEL_SUCCESS);
        EXPECT_EQ(model.reg(0x1FFFC), 0xA5000000u + mode);
        // The shared code follows the table: an LED switch goes the same way.
        EXPECT_EQ(ZelToggleAdapterLed(handle_, 0), ZEL_SUCCESS);
        EXPECT_NE(model.reg(DULM_CTRL) & DULM_CTRL_LED_OFF, 0u);
        EXPECT_EQ(ZelToggleAdapterLed(handle_, 1), ZEL_SUCCESS);
        EXPECT_EQ(model.reg(DULM_CTRL) & DULM_CTRL_LED_OFF, 0u);
        EXPECT_EQ(model.io_accesses() > before, window);
        u32 value = 0;
        // The window's last dword is 0x1FFFC; a dword at 0x1FFFD-0x1FFFF
        // would reach past the 128 KiB window, so it is refused like 0x20000.
        for (u32 offset : {0x1FFFDu, 0x1FFFFu, 0x20000u, 0xFFFFFFFFu}) {
            EXPECT_EQ(ZelReadMacRegister32(handle_, offset, &value), KZV5X_INVALID_MAC_REGISTER) << offset;
            EXPECT_EQ(ZelWriteMacRegister32(handle_, offset, 1), KZV5X_INVALID_MAC_REGISTER) << offset;
        }
    }
    // Emptied slots: no 16- or 8-bit access, no flash size or chip ID slot.
    u16 half = 0;
    u8 byte = 0;
    EXPECT_EQ(ZelReadMacRegister16(handle_, 0, &half), 0xC86A0003u);
    EXPECT_EQ(ZelWriteMacRegister8(handle_, 0, byte), 0xC86A0003u);
    EXPECT_EQ(_ZelKzv5xReadMacRegister32(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
    u64 physical = 1;
    EXPECT_EQ(ZelGetRegisterSetAddress(handle_, &physical), adapter().RegisterBase);
    EXPECT_NE(physical, 0u);
    EXPECT_EQ(_ZelKzv5xGetRegisterSetAddress(nullptr, &physical), nullptr);
    EXPECT_EQ(physical, 0u);
    EXPECT_EQ(ZelGetRegisterSetIoAddress(handle_), adapter().IoBase);
}

// The I/O window takes the offset at its base port and the data at base + 4:
// a port write the driver failed is that failure, since the data then went
// nowhere or to the register the window held before.
TEST_F(Kzv5xOpen, IoWindowAnswersAPortWriteThatFailed)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetIoMode(handle_, 1, 0), ZEL_SUCCESS);
    ExpectPortWindowAnswersFailedPortWrites(handle_, DULM_RCTL);
}

// Without an I/O BAR the window answers the I/O failure and no port is
// touched.
TEST_F(Kzv5xOpen, IoWindowWithoutAnIoBar)
{
    ASSERT_EQ(Open(6), ZEL_SUCCESS);
    EXPECT_EQ(adapter().IoBase, 0);
    ASSERT_EQ(ZelSetIoMode(handle_, 1, 0), ZEL_SUCCESS);
    u32 value = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0, &value), KZV5X_IO_FAILURE);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0, 1), KZV5X_IO_FAILURE);
    EXPECT_EQ(Model(6).io_accesses(), 0u);
    EXPECT_EQ(_ZelKzv5xReadMacRegisterIo32(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(Kzv5xOpen, FifoWindows)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    struct Case {
        u32 index;
        u32 window;
        u32 page;
    } cases[] = {
        {0, DULM_RX_FIFO_WINDOW, 0},
        {0xFFFF, DULM_RX_FIFO_WINDOW, 0x3F000},
        {0x10000, DULM_TX_FIFO_WINDOW, 0},
        {0x11FFF, DULM_TX_FIFO_WINDOW, 0x7000}, // the last dword: data register 0x6FFC
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        for (u32 b = 0; b < 4; b++)
            model.SetFifo(c.index * 4 + b, (u8)(0x10 * b + c.index));
        u32 value = 0;
        EXPECT_EQ(ZelReadFifo32(handle_, c.index, &value), ZEL_SUCCESS);
        EXPECT_EQ(model.reg(c.window), c.page);
        const u8 low = (u8)c.index;
        EXPECT_EQ(value, (u32)low | (u32)(u8)(0x10 + low) << 8 | (u32)(u8)(0x20 + low) << 16 |
                             (u32)(u8)(0x30 + low) << 24);
    }
    u32 value = 0;
    EXPECT_EQ(ZelReadFifo32(handle_, 0x12000, &value), ZEL_INVALID_PARAMETER);
    u32 first = 1, end = 0;
    EXPECT_EQ(ZelGetFifoRange(handle_, 1, &first, &end), ZEL_SUCCESS);
    EXPECT_EQ(first, 0x10000u);
    EXPECT_EQ(end, 0x12000u);
    EXPECT_EQ(ZelGetFifoRange(handle_, 0, &first, &end), ZEL_SUCCESS);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(end, 0x10000u);
}

TEST_F(Kzv5xOpen, PciXFlagAndDword39)
{
    struct Case {
        u8 device;
        u8 pcix;
    } cases[] = {{0, 0}, {12, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        u32 dword = 0;
        ASSERT_EQ(ZelWritePciConfig32(At(c.device), 0x39, 0x12345678u), ZEL_SUCCESS);
        ASSERT_EQ(Open(c.device, KZV5X_FLAG_PCI_COMMAND), ZEL_SUCCESS);
        EXPECT_EQ(adapter().PciXMode, c.pcix);
        ASSERT_EQ(ZelReadPciConfig32(At(c.device), 0x39, &dword), ZEL_SUCCESS);
        EXPECT_EQ(dword, 0x122E5678u);
        // Without the flag the dword is left alone.
        ASSERT_EQ(ZelWritePciConfig32(At(c.device), 0x39, 0x12345678u), ZEL_SUCCESS);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        ASSERT_EQ(ZelReadPciConfig32(At(c.device), 0x39, &dword), ZEL_SUCCESS);
        EXPECT_EQ(dword, 0x12345678u);
    }
}

TEST_F(Kzv5xOpen, FlashMappingByTheEepromCodedSize)
{
    struct Case {
        u8 device;
        u32 mapped;
        u32 chip;
        u16 id;
    } cases[] = {
        {0, 0x20000, 0x20000, 0xBFD5}, // word 0x0F codes 128 KiB
        {9, 0x80000, 0x80000, 0xBFD7}, // codes 512 KiB
        {8, 0x10000, 0x80000, 0xBFD7}, // the same words with a bad checksum: 64 KiB at most
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device, KZV5X_FLAG_FLASH), ZEL_SUCCESS);
        const ZEL_FLASH_INFORMATION &flash = adapter().Flash;
        EXPECT_EQ(flash.FlashSize, c.mapped);
        EXPECT_EQ(flash.FlashChipSize, c.chip);
        EXPECT_EQ(flash.FlashId, c.id);
        Model(c.device).flash().store().Poke(c.mapped - 1, 0x5A);
        u8 byte = 0;
        EXPECT_EQ(ZelReadFlash8(handle_, c.mapped - 1, &byte), ZEL_SUCCESS);
        EXPECT_EQ(byte, 0x5A);
        EXPECT_NE(ZelReadFlash8(handle_, c.mapped, &byte), ZEL_SUCCESS);
        void *address = nullptr;
        u64 physical = 0;
        EXPECT_EQ(ZelGetFlashAddress(handle_, &address, &physical), ZEL_SUCCESS);
        EXPECT_EQ(address, flash.FlashMappedAddress);
        EXPECT_EQ(physical, flash.FlashPhysicalAddress);
    }
    // Not mapped without the flag; the write-enable pair writes the whole
    // register 0x0018.
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    void *address = nullptr;
    EXPECT_EQ(ZelGetFlashAddress(handle_, &address, nullptr), KZV5X_FLASH_MISSING);
    EXPECT_EQ(ZelFlashWriteEnable(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model().reg(DULM_EECD), 0x20u);
    EXPECT_EQ(ZelFlashWriteDisable(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model().reg(DULM_EECD), 0x10u);
}

TEST_F(Kzv5xOpen, SmallRegisterOperations)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    struct Case {
        u8 argument;
        u32 rctl_bit4;
    } store_cases[] = {{1, 0x4}, {2, 0}, {0, 0}};
    for (const Case &c : store_cases) {
        EXPECT_EQ(ZelSetStoreBadPacket(handle_, c.argument), ZEL_SUCCESS);
        EXPECT_EQ(model.reg(DULM_RCTL) & 0x4, c.rctl_bit4) << (int)c.argument;
    }
    EXPECT_EQ(ZelSetInterrupts(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(model.reg(DULM_IMS), 0xFFFFFFFFu);
    EXPECT_EQ(ZelSetInterrupts(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(model.reg(DULM_IMS), 0u);
    const u32 writes = model.register_writes();
    EXPECT_EQ(ZelSetInterrupts(handle_, 2), ZEL_SUCCESS);
    EXPECT_EQ(model.register_writes(), writes);
    EXPECT_EQ(ZelSetFlowControlPauseTime(handle_, 0x12345), ZEL_SUCCESS);
    EXPECT_EQ(hw().fc_pause_time, 0x2345);
    model.SetReg(DULM_PAP, 0x99);
    u32 time = 0;
    EXPECT_EQ(ZelGetFlowControlPauseTime(handle_, &time), ZEL_SUCCESS);
    EXPECT_EQ(time, 0x99u);
    EXPECT_EQ(_ZelKzv5xGetFlowControlPauseTime(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

// The single-register operations set or clear their bit over what the
// register holds: one that cannot be read is left as it is, since a value
// built over a failed read would clear every other bit. A FIFO dword is read
// through a window: a window that did not take the page would show another
// page's data, a data read that failed none; a pause time that cannot be
// read is no time of 0. Each failure is the answer.
TEST_F(Kzv5xOpen, SingleRegisterOperationsAnswerAFailedAccess)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::Kzv5xModel &model = Model();
    struct Case {
        const char *name;
        u32 reg;
        Access access;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    } cases[] = {
        {"store bad packets", DULM_RCTL, Access::Read, [](ADAPTER_HANDLE h) { return ZelSetStoreBadPacket(h, 1); }},
        {"receive unit", DULM_RCTL, Access::Read, [](ADAPTER_HANDLE h) { return ZelSetReceiveUnit(h, 0); }},
        {"transmit unit", DULM_TCTL, Access::Read, [](ADAPTER_HANDLE h) { return ZelSetTransmitUnit(h, 1); }},
        {"receive window", DULM_RX_FIFO_WINDOW, Access::Write,
         [](ADAPTER_HANDLE h) {
             u32 value = 0;
             return ZelReadFifo32(h, 0x400, &value);
         }},
        {"transmit data", DULM_TX_FIFO_DATA + 0x10, Access::Read,
         [](ADAPTER_HANDLE h) {
             u32 value = 0;
             return ZelReadFifo32(h, 0x10004, &value);
         }},
        {"pause time", DULM_PAP, Access::Read,
         [](ADAPTER_HANDLE h) {
             u32 value = 0;
             return ZelGetFlowControlPauseTime(h, &value);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.SetReg(c.reg, 0x12345678u);
        model.injected_faults().FailRegisters(0, c.reg, c.reg + 3, c.access, 1);
        EXPECT_NE(c.call(handle_), ZEL_SUCCESS);
        if (c.access == Access::Read) {
            EXPECT_EQ(model.reg(c.reg), 0x12345678u);
        }
        model.injected_faults().Clear();
    }
}

} // namespace
