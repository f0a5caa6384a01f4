// The 100-megabit opening and release on the simulated functions: the flags
// as one table, the register window's edge on both paths, the port-I/O
// switch, flash mapping, the mini-PCI expansion ROM, the LOM rule and the
// diagnostics library's direct calls (interrupts, CrowHollow).
#include "kzq7x_test_support.h"
#include "sim/core/operation_faults.h"
#include "zel_generic.h"
#include "zel_firmware_calls.h"
#include "zel_txrx_calls.h"

namespace {

using zkt::test::Kzq7xHostTest;

using Kzq7xOpen = Kzq7xHostTest;

TEST_F(Kzq7xOpen, FlagsDecideWhatTheOpeningDoes)
{
    struct Case {
        INIT_FLAGS flags;
        u16 eeprom_size;
        bool flash;
        u8 autoneg;
    } cases[] = {
        {0, 0, false, 0},
        {0x20000000, 64, false, 0},
        {0x40000000, 64, true, 0}, // the flash implies the EEPROM size
        {0x80000000, 0, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags);
        ASSERT_EQ(Open(0, c.flags), ZEL_SUCCESS);
        EXPECT_EQ(data().EepromSize, c.eeprom_size);
        EXPECT_EQ(adapter().Flash.FlashMappedAddress != nullptr, c.flash);
        EXPECT_EQ(adapter().LinkSettings.AutoNegEnabled, c.autoneg);
        EXPECT_EQ(adapter().LinkSettings.Size, 36u);
        EXPECT_EQ(adapter().LinkSettings.AutoNegAdvertisedSpeedDuplex, 15u);
        EXPECT_EQ(adapter().LinkSettings.ForcedSpeedDuplex, 0xFFFFu);
        EXPECT_EQ(adapter().MaxPacketSize, 1518u);
        EXPECT_NE(adapter().IoBase, 0);
        Release();
    }
}

TEST_F(Kzq7xOpen, RegisterWindowEdgeOnBothPathsAndIoModeSwitch)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    for (u32 mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        const u32 io_before = Model(0).io_accesses();
        ASSERT_EQ(ZelSetIoMode(handle_, mode, 0), ZEL_SUCCESS);
        const bool port = mode == 1;
        EXPECT_EQ(adapter().Functions.Slot[21] ==
                      reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelKzq7xReadMacRegisterIo32),
                  port);
        EXPECT_EQ(ZelWriteMacRegister8(handle_, 31, (u8)(0x40 + mode)), ZEL_SUCCESS);
        u8 byte = 0;
        EXPECT_EQ(ZelReadMacRegister8(handle_, 31, &byte), ZEL_SUCCESS);
        EXPECT_EQ(byte, 0x40 + mode);
        EXPECT_EQ(Model(0).csr(31), 0x40 + mode);
        u32 value = 0;
        u16 half = 0;
        EXPECT_EQ(ZelReadMacRegister32(handle_, 32, &value), 0xC86A2006u);
        EXPECT_EQ(ZelReadMacRegister16(handle_, 32, &half), 0xC86A2006u);
        EXPECT_EQ(ZelWriteMacRegister8(handle_, 32, 1), 0xC86A2006u);
        EXPECT_EQ(ZelWriteMacRegister16(handle_, 40, 1), 0xC86A2006u);
        EXPECT_EQ(Model(0).io_accesses() > io_before, port);
    }
    // Missing out pointers.
    EXPECT_EQ(_ZelKzq7xReadMacRegister32(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelKzq7xReadMacRegisterIo8(handle_, 0, nullptr), ZEL_INVALID_PARAMETER);
    u64 physical = 0;
    EXPECT_EQ(ZelGetRegisterSetAddress(handle_, &physical), adapter().RegisterBase);
    EXPECT_NE(physical, 0u);
    EXPECT_EQ(ZelGetRegisterSetIoAddress(handle_), adapter().IoBase);
    EXPECT_EQ(_ZelKzq7xGetRegisterSetAddress(nullptr, &physical), nullptr);
    EXPECT_EQ(physical, 0u);
}

// A register write on port I/O that the driver failed never reached the
// register: each width answers that failure.
TEST_F(Kzq7xOpen, PortWritesAnswerAWriteTheDriverFailed)
{
    using zkt::sim::OperationFaults;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetIoMode(handle_, 1, 0), ZEL_SUCCESS);
    STATUS_CODE (*const writes[])(ADAPTER_HANDLE) = {
        [](ADAPTER_HANDLE h) { return ZelWriteMacRegister32(h, 28, 1); },
        [](ADAPTER_HANDLE h) { return ZelWriteMacRegister16(h, 28, 1); },
        [](ADAPTER_HANDLE h) { return ZelWriteMacRegister8(h, 31, 1); },
    };
    for (auto write : writes) {
        OperationFaults::FailNth(1, zkt::sim::OperationKind::RegisterWrite);
        const STATUS_CODE status = write(handle_);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(status, ZEL_OS_IO_FAILURE);
    }
}

// A port read the driver failed is the read's failure, as for the memory
// window, not a register that reads 0.
TEST_F(Kzq7xOpen, PortReadsAnswerAReadTheDriverFailed)
{
    using zkt::sim::OperationFaults;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(ZelSetIoMode(handle_, 1, 0), ZEL_SUCCESS);
    Model(0).SetCsr(KZQ7X_GENERAL_CONTROL, 0x5A);
    STATUS_CODE (*const reads[])(ADAPTER_HANDLE) = {
        [](ADAPTER_HANDLE h) {
            u32 value = 0;
            return ZelReadMacRegister32(h, KZQ7X_GENERAL_CONTROL, &value);
        },
        [](ADAPTER_HANDLE h) {
            u16 value = 0;
            return ZelReadMacRegister16(h, KZQ7X_GENERAL_CONTROL, &value);
        },
        [](ADAPTER_HANDLE h) {
            u8 value = 0;
            return ZelReadMacRegister8(h, KZQ7X_GENERAL_CONTROL, &value);
        },
    };
    for (auto read : reads) {
        ASSERT_EQ(read(handle_), ZEL_SUCCESS);
        OperationFaults::FailNth(1, zkt::sim::OperationKind::RegisterRead);
        const STATUS_CODE status = read(handle_);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(status, ZEL_OS_IO_FAILURE);
    }
    // A set bit over a port read that failed is not written.
    OperationFaults::FailNth(1, zkt::sim::OperationKind::RegisterRead);
    _ZelKzq7xEnableCrowHollow(handle_);
    OperationFaults::Stop();
    EXPECT_EQ(Model(0).csr(KZQ7X_GENERAL_CONTROL), 0x5A);
}

TEST_F(Kzq7xOpen, FlashMappingAndSize)
{
    struct Case {
        u8 device;
        u32 mapped;
        u32 chip;
        u16 id;
    } cases[] = {
        {0, 0x10000, 0x20000, 0xBFD5}, // above 64 KiB: mapped with 0x10000 bytes
        {9, 0x8000, 0x8000, 0x1FDC},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device, 0x40000000), ZEL_SUCCESS);
        const ZEL_FLASH_INFORMATION &flash = adapter().Flash;
        EXPECT_EQ(flash.FlashSize, c.mapped);
        EXPECT_EQ(flash.FlashMappingLength, c.mapped);
        EXPECT_EQ(flash.FlashChipSize, c.chip);
        EXPECT_EQ(flash.FlashId, c.id);
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, c.mapped);
        Model(c.device).flash().store().Poke(c.mapped - 1, 0x5A);
        u8 byte = 0;
        EXPECT_EQ(ZelReadFlash8(handle_, c.mapped - 1, &byte), ZEL_SUCCESS);
        EXPECT_EQ(byte, 0x5A);
        EXPECT_NE(ZelReadFlash8(handle_, c.mapped, &byte), ZEL_SUCCESS);
        Release();
    }
    // Flash write control: bits 0-1 of register 0x0C, the rest kept.
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Model(0).SetCsr(0x0C, 0xF0);
    EXPECT_EQ(ZelFlashWriteEnable(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).csr(0x0C), 0xF1);
    EXPECT_EQ(ZelFlashWriteDisable(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).csr(0x0C), 0xF2);
}

// The OS layer refuses a mapping the open asks for. Without its register
// window the open fails, and gives back the private data it had taken (no
// release runs for an open that failed before its operations were set up,
// so the open itself must free it); without the flash window it goes on
// without the flash (nothing identified, nothing mapped, reads refused). The
// fault spent, the next open maps both again.
TEST_F(Kzq7xOpen, ARefusedMappingFailsTheOpenOrLeavesTheFlashOut)
{
    ASSERT_EQ(Open(0, 0x40000000), ZEL_SUCCESS);
    const u64 flash_address = adapter().Flash.FlashPhysicalAddress;
    Release();
    zkt::sim::SimFunction &function = *sim_->Function("0005:00:00.0");
    int flash_bar = -1;
    for (int bar = 0; bar < 6; bar++)
        if (function.BarAddress(bar) == flash_address)
            flash_bar = bar;
    ASSERT_GT(flash_bar, 0);

    struct Case {
        const char *name;
        int bar;
        STATUS_CODE status;
    } cases[] = {
        {"register window", 0, ZEL_ADAPTER_INIT_FAILED},
        {"flash window", flash_bar, ZEL_SUCCESS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Mappings();
        Model(0).injected_faults().RefuseMappings(1, c.bar);
        ASSERT_EQ(Open(0, 0x40000000), c.status);
        if (c.status == ZEL_SUCCESS) {
            const ZEL_FLASH_INFORMATION &flash = adapter().Flash;
            EXPECT_EQ(flash.FlashPhysicalAddress, flash_address) << "detected";
            EXPECT_EQ(flash.FlashMappedAddress, nullptr);
            EXPECT_EQ(flash.FlashSize, 0u);
            EXPECT_EQ(flash.FlashChipSize, 0u);
            EXPECT_EQ(flash.FlashId, 0u);
            EXPECT_EQ(Mappings(), before + 1) << "the register window alone";
            u8 byte = 0;
            EXPECT_NE(ZelReadFlash8(handle_, 0, &byte), ZEL_SUCCESS);
        } else {
            EXPECT_EQ(handle_, nullptr);
            EXPECT_EQ(Mappings(), before);
        }
        Release();

        ASSERT_EQ(Open(0, 0x40000000), ZEL_SUCCESS);
        EXPECT_NE(adapter().Flash.FlashMappedAddress, nullptr);
        EXPECT_EQ(adapter().Flash.FlashId, 0xBFD5u);
        Release();
    }
}

// An open for traffic whose receive frames, command blocks or statistics
// area get no DMA memory fails with the allocation status and hands out no
// handle; what it took before the refusal is given back, and the next open
// works.
TEST_F(Kzq7xOpen, ARefusedRingOrStatisticsBlockFailsTheOpenAndKeepsNothing)
{
    const size_t blocks = sim_->memory.BlockCount();
    const size_t mappings = Mappings();
    const u32 rfds = KZQ7X_DEFAULT_RFDS, cbs = KZQ7X_DEFAULT_CBS;
    const struct {
        const char *name;
        u32 spared; // DMA blocks let through before the refusal
    } cases[] = {
        {"first receive frame", 0},
        {"last receive frame", rfds - 1},
        {"first command block", rfds},
        {"last command block", rfds + cbs - 1},
        {"statistics area", rfds + cbs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Model(0).injected_faults().RefuseAllocations(1, c.spared);
        EXPECT_EQ(Open(0, 0x80000000), ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_EQ(handle_, nullptr) << "no handle for a failed open";
        handle_ = nullptr;
        Model(0).injected_faults().Clear();
        EXPECT_EQ(sim_->memory.BlockCount(), blocks) << "every block given back";
        EXPECT_EQ(Mappings(), mappings) << "every mapping given back";
        ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
        EXPECT_GE(sim_->memory.BlockCount(), blocks + rfds + cbs + 1);
        Release();
    }
}

TEST_F(Kzq7xOpen, FlashPresenceByLomAndExpansionRom)
{
    struct Case {
        u8 device;
        INIT_FLAGS flags;
        bool present;
        u32 rom_while_open;
    } cases[] = {
        {5, 0x40000000, true, zkt::sim::Kzq7xModel::kRomBarAddress}, // LOM with an assigned ROM BAR
        {7, 0x40000000, false, 0},                                    // LOM, ROM BAR unassigned
        {4, 0x40000000, true, 0},                                     // combo board without 0x08000000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device, c.flags), ZEL_SUCCESS);
        EXPECT_EQ(adapter().Flash.FlashPhysicalAddress != 0, c.present);
        EXPECT_EQ(Model(c.device).expansion_rom(), c.rom_while_open);
        EXPECT_EQ(_ZelKzq7xDetectFlash(&adapter(), nullptr), 0xC86A200Du);
        Release();
    }
    // A combo board opened with 0x08000000 gets its disabled ROM BAR enabled
    // with the flash BAR's address; release writes back the value it found,
    // with the enable bit clear.
    ASSERT_EQ(Open(4, 0x48000000), ZEL_SUCCESS);
    EXPECT_TRUE(_ZelKzq7xIsMiniPciComboDevice(handle_));
    u32 flash_bar = 0;
    ASSERT_EQ(ZelReadPciConfig32(At(4), 6, &flash_bar), ZEL_SUCCESS);
    EXPECT_EQ(Model(4).expansion_rom(), flash_bar | 1);
    EXPECT_TRUE(data().ExpansionRomEnabled);
    Release();
    EXPECT_EQ(Model(4).expansion_rom(), 0u);
    // Neither over a ROM BAR nor over a flash BAR that could not be read:
    // the ROM BAR is left as it is, and release has nothing to give back.
    for (const u32 failed : {0x30u, 0x18u}) {
        SCOPED_TRACE(failed);
        ASSERT_EQ(Open(4, 0x40000000), ZEL_SUCCESS);
        adapter().InitFlags |= KZQ7X_FLAG_PCI_COMMAND;
        Model(4).injected_faults().FailRegisters(zkt::sim::Faults::kConfigSpace, failed, failed + 3,
                                                 zkt::sim::Faults::Access::Read);
        _ZelKzq7xDetectFlash(&adapter(), nullptr);
        EXPECT_EQ(Model(4).injected_faults().RegisterFaultsLeft(zkt::sim::Faults::kConfigSpace, failed), 0u);
        Model(4).injected_faults().Clear();
        EXPECT_EQ(Model(4).expansion_rom(), 0u);
        EXPECT_FALSE(data().ExpansionRomEnabled);
        Release();
        EXPECT_EQ(Model(4).expansion_rom(), 0u);
    }
}

TEST_F(Kzq7xOpen, ReleaseGivesBackEveryMapping)
{
    const size_t before = Mappings();
    ASSERT_EQ(Open(0, 0x40000000), ZEL_SUCCESS);
    EXPECT_GT(Mappings(), before);
    Release();
    EXPECT_EQ(Mappings(), before);
}

// A reset whose statistics area cannot be had again answers the refusal,
// where it answered 0 whatever its steps met; the next reset gets the area.
TEST_F(Kzq7xOpen, AResetThatCannotRebuildItsStatisticsAreaFails)
{
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    Model(0).injected_faults().RefuseAllocations(1);
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_RESOURCE_ALLOCATION_FAILED);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
}

// The start lays out the transmit ring, then the receive ring, through a
// block image of the heap; an image it cannot have is the start's answer and
// leaves the adapter stopped, where the start ran the units over rings it
// never laid out and answered success. The next start lays them out.
TEST_F(Kzq7xOpen, AStartThatCannotLayOutItsRingsFails)
{
    using zkt::sim::OperationFaults;
    for (u64 nth : {1u, 2u}) { // the transmit ring's image, the receive ring's
        SCOPED_TRACE(nth);
        ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
        OperationFaults::FailNth(nth, zkt::sim::OperationKind::Heap);
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_RESOURCE_ALLOCATION_FAILED);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        EXPECT_TRUE(failed);
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        EXPECT_NE(_ZelKzq7xGetCommandUnitStatus(handle_), 0) << "the started unit is suspended";
        Release();
    }
}

// The size detection clocks the part's address bits through the EEPROM
// control register: a read or write of it the OS layer could not make gave
// a size the part does not have, kept for every later word access, and the
// opening answered success. The failure ends the opening, which gives back
// what it took; the next opening detects the size.
TEST_F(Kzq7xOpen, AnOpeningWhoseSizeDetectionFailedFails)
{
    using Access = zkt::sim::Faults::Access;
    const size_t mappings = Mappings();
    const struct {
        Access access;
        u32 skip; // accesses of the control register let through
    } cases[] = {{Access::Read, 0}, {Access::Read, 12}, {Access::Write, 0}, {Access::Write, 20}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.skip);
        Model(5).injected_faults().FailRegisters(0, KZQ7X_EEPROM_CONTROL, KZQ7X_EEPROM_CONTROL, c.access, 1, c.skip);
        EXPECT_EQ(Open(5, 0x20000000), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(handle_, nullptr) << "no handle for a failed open";
        handle_ = nullptr;
        Model(5).injected_faults().Clear();
        EXPECT_EQ(Mappings(), mappings) << "every mapping given back";
        ASSERT_EQ(Open(5, 0x20000000), ZEL_SUCCESS);
        EXPECT_EQ(data().EepromSize, 256);
        Release();
    }
}

// A CSR command whose pointer or command byte the OS layer could not write
// never reached the controller. The first block's start command left the
// command unit idle while the start answered success over blocks resumed on
// a unit that never ran; the dump address left the counters at 0 for good.
// Each is now the answer: the unit stays not running, the area is given
// back, and the next start, reset or open gets them.
TEST_F(Kzq7xOpen, ACsrCommandTheControllerNeverGotFailsTheStartResetOrOpen)
{
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *name;
        u64 offset;
        u32 skip; // writes of the register let through first
    } starts[] = {
        {"first block's pointer", KZQ7X_CSR_GENERAL_POINTER, 0},
        {"first block's start command", KZQ7X_CSR_COMMAND, 2}, // after the two load-base commands
    };
    for (const auto &c : starts) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
        Model(0).injected_faults().FailRegisters(0, c.offset, c.offset, Access::Write, 1, c.skip);
        EXPECT_EQ(ZelStartAdapter(handle_), ZEL_OS_IO_FAILURE);
        Model(0).injected_faults().Clear();
        EXPECT_FALSE(data().CommandUnitRunning);
        EXPECT_FALSE(data().AdapterStarted);
        ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
        EXPECT_TRUE(data().CommandUnitRunning);
        Release();
    }

    // The dump address is the only pointer the opening and the reset write.
    const size_t blocks = sim_->memory.BlockCount();
    Model(0).injected_faults().FailRegisters(0, KZQ7X_CSR_GENERAL_POINTER, KZQ7X_CSR_GENERAL_POINTER, Access::Write);
    EXPECT_EQ(Open(0, 0x80000000), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(handle_, nullptr);
    handle_ = nullptr;
    Model(0).injected_faults().Clear();
    EXPECT_EQ(sim_->memory.BlockCount(), blocks) << "every block given back";
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    Model(0).injected_faults().FailRegisters(0, KZQ7X_CSR_GENERAL_POINTER, KZQ7X_CSR_GENERAL_POINTER, Access::Write);
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_OS_IO_FAILURE);
    Model(0).injected_faults().Clear();
    EXPECT_EQ(data().StatisticsDump, nullptr) << "no area the controller does not know";
    EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    EXPECT_NE(data().StatisticsDump, nullptr);
}

TEST_F(Kzq7xOpen, InterruptsCrowHollowAndEmptySlots)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Model(0).SetCsr(0x03, 0x81);
    EXPECT_EQ(ZelSetInterrupts(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).csr(0x03), 0x80);
    EXPECT_EQ(_ZelKzq7xSetInterrupts(handle_, 2), ZEL_SUCCESS);
    EXPECT_EQ(Model(0).csr(0x03), 0x81);
    Model(0).SetCsr(0x01, 0);
    EXPECT_FALSE(_ZelKzq7xHasInterruptOccurred(handle_));
    Model(0).SetCsr(0x01, 0x20);
    EXPECT_TRUE(_ZelKzq7xHasInterruptOccurred(handle_));

    // CrowHollow: the bit is written only once the command unit is idle
    // (here it goes idle 3 ms after the call); disabling waits the same way.
    Release();
    ASSERT_EQ(Open(0, 0x80000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelStartAdapter(handle_), ZEL_SUCCESS);
    ASSERT_NE(_ZelKzq7xGetCommandUnitStatus(handle_), 0) << "the started unit is suspended";
    Model(0).IdleCommandUnitAfter(3000000);
    _ZelKzq7xEnableCrowHollow(handle_);
    EXPECT_EQ(Model(0).csr(0x1C) & 0x04, 0x04);
    EXPECT_EQ(Model(0).cu_status_at_control_write(), 0);
    _ZelKzq7xDisableCrowHollow(handle_);
    EXPECT_EQ(Model(0).csr(0x1C) & 0x04, 0);
    EXPECT_TRUE(_ZelKzq7xWaitForCrowHollowIdle(handle_));

    char version[64] = {};
    EXPECT_EQ(ZelGetFirmwareVersion(handle_, version), ZEL_NOT_IMPLEMENTED);
    EXPECT_EQ(adapter().Functions.Slot[195], nullptr);
    EXPECT_EQ(adapter().Functions.Slot[197], nullptr);
    EXPECT_EQ(adapter().Functions.Slot[223], reinterpret_cast<ZEL_SLOT_FUNCTION>(&_ZelKzq7xInitAdapterFunctions));
}

// The control bytes these calls set bits of are written back over the byte
// read: one that could not be read is left as it is (the other bits are not
// known), and a call with a status answers the failed read.
TEST_F(Kzq7xOpen, AControlByteThatCannotBeReadIsNotWrittenBack)
{
    using Access = zkt::sim::Faults::Access;
    constexpr STATUS_CODE kAnswersTheRead = 0xFFFFFFFFu; // marker: the failed read's status
    const struct {
        const char *what;
        u8 device;
        u32 reg;
        u8 preset;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
        STATUS_CODE expected;
    } cases[] = {
        {"interrupt unmask", 0, KZQ7X_CSR_INTERRUPT_MASK, 0x81,
         [](ADAPTER_HANDLE h) { return _ZelKzq7xSetInterrupts(h, 1); }, ZEL_SUCCESS},
        {"interrupt mask", 0, KZQ7X_CSR_INTERRUPT_MASK, 0x80,
         [](ADAPTER_HANDLE h) { return _ZelKzq7xSetInterrupts(h, 0); }, ZEL_SUCCESS},
        {"flash write enable", 0, KZQ7X_FLASH_CONTROL, 0xF2, &_ZelKzq7xEnableFlashWrite, kAnswersTheRead},
        {"flash write disable", 0, KZQ7X_FLASH_CONTROL, 0xF1, &_ZelKzq7xDisableFlashWrite, kAnswersTheRead},
        {"CrowHollow on", 0, KZQ7X_GENERAL_CONTROL, 0x10,
         [](ADAPTER_HANDLE h) { _ZelKzq7xEnableCrowHollow(h); return STATUS_CODE{ZEL_SUCCESS}; }, ZEL_SUCCESS},
        {"CrowHollow off", 0, KZQ7X_GENERAL_CONTROL, 0x14,
         [](ADAPTER_HANDLE h) { _ZelKzq7xDisableCrowHollow(h); return STATUS_CODE{ZEL_SUCCESS}; }, ZEL_SUCCESS},
        {"integrated PHY reset pulse", 11, KZQ7X_GENERAL_CONTROL, 0x04, &_ZelKzq7xHardwareReset, ZEL_SUCCESS},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Open(c.device), ZEL_SUCCESS);
        zkt::sim::Faults &faults = Model(c.device).injected_faults();
        faults.FailRegisters(0, c.reg, c.reg, Access::Read);
        u8 unused = 0;
        const STATUS_CODE failed_read = ZelReadMacRegister8(handle_, c.reg, &unused);
        ASSERT_NE(failed_read, ZEL_SUCCESS);
        Model(c.device).SetCsr(c.reg, c.preset);
        faults.FailRegisters(0, c.reg, c.reg, Access::Read);
        EXPECT_EQ(c.call(handle_), c.expected == kAnswersTheRead ? failed_read : c.expected);
        EXPECT_EQ(Model(c.device).csr(c.reg), c.preset);
        faults.Clear();
    }
}

TEST_F(Kzq7xOpen, IdentificationTables)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    struct Case {
        u16 device;
        u8 revision;
        u16 subsystem;
        bool ulvast;
    } cases[] = {
        {0x7A23, 0x01, 0x0001, true},  {0x7A24, 0x0F, 0x0001, true},  {0x7A24, 0x10, 0x0001, true},
        {0x7A24, 0x11, 0x0001, false}, {0x7A24, 0x0F, 0x5010, false}, {0x7A21, 0x0F, 0x0001, false},
    };
    for (const Case &c : cases) {
        adapter().DeviceId = c.device;
        adapter().RevisionId = c.revision;
        adapter().SubsystemId = c.subsystem;
        EXPECT_EQ(_ZelKZQ7IsZQ71QMUlvast(handle_), c.ulvast) << std::hex << c.device << " " << (int)c.revision;
    }
    u32 combos = 0;
    for (u32 id = 0x2300; id < 0x2500; id++) {
        adapter().SubsystemId = (u16)id;
        combos += _ZelKzq7xIsMiniPciComboDevice(handle_);
    }
    EXPECT_EQ(combos, 18u);
}

} // namespace
