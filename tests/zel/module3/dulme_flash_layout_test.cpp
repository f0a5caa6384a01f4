// The 10-gigabit module's flash layout and register-level flash access
// through the public flash calls: module support, signing, pointer words,
// offsets and sizes per MAC family, the programming mode, write enable,
// erases through the flash access register with ownership given back every
// four sectors, flash ownership and the firmware's states.
#include <algorithm>
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_test_support.h"
#include "zel/adapters/module3/dulme_flash.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_firmware_calls.h"
#include "zel_flash_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kNvm = 0x20000000;
constexpr u8 kWq70Device = 1, kWq72Device = 3;
constexpr u32 kEec = 0x10010, kFla = 0x1001C, kFwsm = 0x10148;

class DulmeFlashLayoutTest : public DulmeHostTest {
protected:
    zkt::sim::RegisterFile &Registers(u8 device) { return Model(device).registers(); }
    void SetWord(u32 word, u16 value) { ASSERT_EQ(ZelWriteEeprom16(handle_, word, value), ZEL_SUCCESS); }
};

TEST_F(DulmeFlashLayoutTest, ModuleOffsetsFollowThePointerWordsAndTheSectorRule)
{
    struct Case {
        const char *name;
        u8 device;
        u32 module;
        u32 pointer_word; // ~0: no pointer word
        u16 value;
        STATUS_CODE status;
        u32 offset;
    } cases[] = {
        {"WQ70 option ROM in sectors", kWq70Device, 7, 5, 0x8003, ZEL_SUCCESS, 0x3000},
        {"WQ70 PHY firmware in bytes", kWq70Device, 9, 4, 0x1234, ZEL_SUCCESS, 0x1234},
        {"WQ70 management firmware", kWq70Device, 20, 15, 0x8010, ZEL_SUCCESS, 0x10000},
        {"WQ70 free area", kWq70Device, 29, 62, 0x8040, ZEL_SUCCESS, 0x40000},
        {"WQ70 pointer 0 is corrupted", kWq70Device, 9, 4, 0, DULME_FLASH_POINTERS_CORRUPTED, 0},
        {"WQ70 pointer 0xFFFF is corrupted", kWq70Device, 20, 15, 0xFFFF, DULME_FLASH_POINTERS_CORRUPTED, 0},
        {"WQ70 has no module 12", kWq70Device, 12, ~0u, 0, ZEL_INVALID_PARAMETER, 0},
        {"WQ72 module 12", kWq72Device, 12, 77, 0x8002, ZEL_SUCCESS, 0x2000},
        {"WQ72 management firmware", kWq72Device, 20, 58, 0x8020, ZEL_SUCCESS, 0x20000},
        {"WQ72 free area", kWq72Device, 29, 64, 0x8080, ZEL_SUCCESS, 0x80000},
        {"WQ72 pointer 0 is a valid offset", kWq72Device, 9, 4, 0, ZEL_SUCCESS, 0},
        {"WQ72 pointer 0xFFFF is corrupted", kWq72Device, 7, 5, 0xFFFF, DULME_FLASH_POINTERS_CORRUPTED, 0},
        {"WQ72 module 21 has no offset", kWq72Device, 21, ~0u, 0, ZEL_INVALID_PARAMETER, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device, kNvm), ZEL_SUCCESS) << c.name;
        if (c.pointer_word != ~0u)
            SetWord(c.pointer_word, c.value);
        u32 offset = 0xDEAD;
        EXPECT_EQ(ZelGetFlashModuleOffset(handle_, c.module, &offset), c.status) << c.name;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(offset, c.offset) << c.name;
        }
        Release();
    }
}

TEST_F(DulmeFlashLayoutTest, TheShadowRamBankFollowsTheActiveBankBit)
{
    for (const auto &[device, bank1] : {std::pair{kWq70Device, 4096u}, std::pair{kWq72Device, 0x4000u}}) {
        ASSERT_EQ(Open(device, kNvm), ZEL_SUCCESS);
        u32 offset = 7;
        // The model shows the active bank in EEC bit 9; the knob moves it.
        Model(device).nvm().SetSecondSectorValid(false);
        ASSERT_EQ(ZelGetFlashModuleOffset(handle_, 0, &offset), ZEL_SUCCESS);
        EXPECT_EQ(offset, 0u);
        Model(device).nvm().SetSecondSectorValid(true);
        EXPECT_TRUE(Registers(device).Read32(kEec) & 0x200u);
        ASSERT_EQ(ZelGetFlashModuleOffset(handle_, 0, &offset), ZEL_SUCCESS);
        EXPECT_EQ(offset, bank1);
        Release();
    }
}

TEST_F(DulmeFlashLayoutTest, ModuleSizesAndTheCorruptedFreeAreaSizeWord)
{
    ASSERT_EQ(Open(kWq72Device, kNvm), ZEL_SUCCESS);
    SetWord(5, 0x8010);
    SetWord(65, 0x0010);
    struct Case {
        u32 module;
        u32 size;
    } sizes[] = {{0, 0x4000}, {7, 0x10000}, {9, 0x10000}, {12, 2048}, {20, 0x10000}, {29, 0x10000}};
    for (const Case &c : sizes) {
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashModuleSize(handle_, c.module, &size), ZEL_SUCCESS) << c.module;
        EXPECT_EQ(size, c.size) << c.module;
    }
    for (u16 word65 : {u16(0xFFFF), u16(0)}) {
        SetWord(65, word65);
        for (u32 module : {7u, 9u, 20u, 29u}) {
            u32 size = 0;
            EXPECT_EQ(ZelGetFlashModuleSize(handle_, module, &size), DULME_FLASH_POINTERS_CORRUPTED) << module;
        }
    }
    Release();

    // WQ70: fixed sizes; the option ROM is cut where the chip ends.
    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    adapter().Flash.FlashChipSize = 0x100000;
    u32 size = 0;
    SetWord(5, 0x8010); // 0x10000 + 0x80000 fits
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 7, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x80000u);
    SetWord(5, 0x80C0); // 0xC0000 + 0x80000 does not
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 7, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x40000u);
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 0, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 4096u);
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, 29, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x40000u);
    EXPECT_EQ(ZelGetFlashModuleSize(handle_, 12, &size), ZEL_INVALID_PARAMETER);
}

TEST_F(DulmeFlashLayoutTest, SupportAndSigningPerMacFamily)
{
    struct Case {
        const char *name;
        u8 device;
        std::vector<u32> supported, signed_modules;
    } cases[] = {
        {"WQ70", kWq70Device, {0, 7, 9, 20, 29}, {}},
        {"WQ72", kWq72Device, {0, 7, 9, 12, 20, 29}, {7, 9, 20}},
        {"WQ72EM_x", kWq72EmXDevice, {0, 7, 20, 21, 29}, {7, 20}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device, kNvm), ZEL_SUCCESS) << c.name;
        SetWord(5, 0x8010);
        for (u32 module = 0; module <= 29; module++) {
            const bool supported =
                std::find(c.supported.begin(), c.supported.end(), module) != c.supported.end();
            const bool is_signed =
                std::find(c.signed_modules.begin(), c.signed_modules.end(), module) != c.signed_modules.end();
            EXPECT_EQ(ZelIsFlashModuleSupported(handle_, module), supported ? 1 : 0) << c.name << " " << module;
            EXPECT_EQ(ZelIsFlashModuleSigned(handle_, module), is_signed ? 1 : 0) << c.name << " " << module;
        }
        if (c.device != kWq70Device) {
            // An option ROM whose offset cannot be read is not there.
            SetWord(5, 0xFFFF);
            EXPECT_EQ(ZelIsFlashModuleSupported(handle_, 7), 0) << c.name;
        }
        Release();
    }
}

TEST_F(DulmeFlashLayoutTest, ProgrammingModeAndFirmwareStates)
{
    ASSERT_EQ(Open(kWq72Device, kNvm), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Registers(kWq72Device);
    struct Case {
        const char *name;
        bool present, through_firmware, firmware_valid;
        u32 mode;
    } cases[] = {
        {"no flash", false, true, true, 2},
        {"through the firmware", true, true, false, 0},
        {"direct, firmware valid", true, false, true, 1},
        {"direct, firmware corrupted", true, false, false, 4},
    };
    for (const Case &c : cases) {
        Model(kWq72Device).nvm().SetPresent(c.present);
        r.Write32(kFla, c.through_firmware ? 0x40u : 0u);
        r.Write32(kFwsm, c.firmware_valid ? 0x8000u : 0u);
        EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), c.mode) << c.name;
        u32 status = 7;
        ASSERT_EQ(ZelGetFirmwareStatus(handle_, &status), ZEL_SUCCESS);
        EXPECT_EQ(status, c.firmware_valid ? 0u : 1u) << c.name;
    }
    // A control or flash access register that cannot be read answers the
    // firmware's way: nothing is offered that writes the flash directly.
    Model(kWq72Device).nvm().SetPresent(true);
    r.Write32(kFla, 0);
    r.Write32(kFwsm, 0x8000);
    for (const u32 unread : {kEec, kFla}) {
        Model(kWq72Device).injected_faults().FailRegisters(0, unread, unread + 3, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 0u) << std::hex << unread;
        Model(kWq72Device).injected_faults().Clear();
    }
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 1u);
    // A register that cannot be read is answered with its own status and
    // the line the field tools look for.
    ZEL_SLOT_FUNCTION &reader = _ZelHandleToStructurePtr(handle_)->Functions.Slot[21];
    const ZEL_SLOT_FUNCTION saved = reader;
    reader = reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE, u32, u32 *) -> STATUS_CODE {
        return ZEL_OS_IO_FAILURE;
    });
    u32 status = 7;
    const std::string lines = CaptureDebug(0x200, [&] {
        EXPECT_EQ(ZelGetFirmwareStatus(handle_, &status), ZEL_OS_IO_FAILURE);
    });
    reader = saved;
    EXPECT_NE(lines.find("Error: _ZelJQ40GetFirmwareStatus returned c86a8002\n"), std::string::npos) << lines;
    u32 mode = 7;
    r.Write32(kFwsm, 0x20);
    ASSERT_EQ(ZelGetFirmwareRecoveryMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 4u);
    r.Write32(kFwsm, 0);
    ASSERT_EQ(ZelGetFirmwareRecoveryMode(handle_, &mode), ZEL_SUCCESS);
    EXPECT_EQ(mode, 0u);
}

TEST_F(DulmeFlashLayoutTest, WriteEnableSetsOnlyTheTwoBitField)
{
    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Registers(kWq70Device);
    r.Write32(kEec, (r.Read32(kEec) & ~0x30u) | 0x30u);
    const u32 others = r.Read32(kEec) & ~0x30u;
    ASSERT_EQ(ZelFlashWriteEnable(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Read32(kEec) & 0x30u, 0x20u);
    EXPECT_EQ(r.Read32(kEec) & ~0x30u, others);
    ASSERT_EQ(ZelFlashWriteDisable(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Read32(kEec) & 0x30u, 0x10u);
    EXPECT_EQ(r.Read32(kEec) & ~0x30u, others);
}

// Watches the flash bit of SW_FW_SYNC: whether it is held at each erase the
// flash sees, and how often it is given back.
class DulmeRegisterEraseTest : public DulmeFlashLayoutTest {
protected:
    void Watch()
    {
        zkt::sim::RegisterFile &r = Registers(kWq70Device);
        sync_ = hw().rvals[DULME_RV_SW_FW_SYNC];
        r.OnWrite(sync_, [this](u64, u32 before, u32 after) {
            if ((before & 1u) && !(after & 1u))
                releases_++;
        });
    }
    std::vector<u32> Erases() { return Model(kWq70Device).flash().erases(); }
    u32 sync_ = 0;
    u32 releases_ = 0;
};

TEST_F(DulmeRegisterEraseTest, RegionErasesItsSectorsAndGivesOwnershipBackAfterSectorFour)
{
    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    Watch();
    zkt::sim::SpiFlashChip &chip = Model(kWq70Device).flash().chip();
    const std::vector<u8> programmed(0x8000, 0x5A);
    chip.ControllerProgram(0, programmed.data(), programmed.size());
    ASSERT_EQ(_ZelDulmeRegisterSetEraseFlashRegion(handle_, 0x1000, 0x5000), ZEL_SUCCESS);
    EXPECT_EQ(Erases(), (std::vector<u32>{1, 2, 3, 4, 5}));
    EXPECT_EQ(releases_, 2u); // once after sector 4, once at the end
    EXPECT_EQ(Registers(kWq70Device).Peek(sync_) & 1u, 0u);
    EXPECT_EQ(chip.WindowRead(0x0FFF), 0x5A);
    EXPECT_EQ(chip.WindowRead(0x1000), 0xFF);
    EXPECT_EQ(chip.WindowRead(0x5FFF), 0xFF);
    EXPECT_EQ(chip.WindowRead(0x6000), 0x5A);

    // A partial last sector is erased too; an unaligned start erases nothing.
    ASSERT_EQ(_ZelDulmeRegisterSetEraseFlashRegion(handle_, 0x8000, 0x1001), ZEL_SUCCESS);
    EXPECT_EQ(Erases().size(), 7u);
    EXPECT_EQ(_ZelDulmeRegisterSetEraseFlashRegion(handle_, 0x1800, 0x1000), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Erases().size(), 7u);
}

TEST_F(DulmeRegisterEraseTest, WholeDeviceEraseRestoresTheControlRegister)
{
    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Registers(kWq70Device);
    r.Write32(kEec, r.Read32(kEec) | 0x20u);
    const u32 eec = r.Read32(kEec);
    Watch();
    const u64 before = Now();
    ASSERT_EQ(ZelEraseFlashImage(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Erases(), (std::vector<u32>{~0u}));
    EXPECT_GT(Now() - before, 1000000000ull); // waited out the busy bit
    EXPECT_EQ(r.Read32(kEec), eec);
    EXPECT_EQ(_ZelDulmeRegisterSetEraseFlash(handle_, 512), ZEL_INVALID_PARAMETER);
}

TEST_F(DulmeRegisterEraseTest, AFlashThatStaysBusyTimesOut)
{
    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Registers(kWq70Device);
    r.OnRead(kFla, [](u64, u32 value) { return value | 0x40000000u; });
    const u32 eec = r.Read32(kEec);
    // The erase itself: busy through every read.
    EXPECT_EQ(_ZelDulmeRegisterSetEraseFlash(handle_, 3), DULME_FLASH_WRITE_FAILED);
    EXPECT_EQ(r.Read32(kEec), eec);
    // Ownership: a flash busy through all ten tries is a time-out, and the
    // semaphore is not left taken (the call must not report success while
    // nothing is held).
    EXPECT_EQ(_ZelWQ70AcquireFlashOwnership(handle_, 1), 0xC86A0004u);
    EXPECT_EQ(r.Peek(hw().rvals[DULME_RV_SW_FW_SYNC]) & 1u, 0u);
}

// The erase's register accesses once went unchecked: a control register
// that could not be read was written back as 0, and an erase command that
// never reached the flash, or a busy bit that could not be read, answered
// an erased sector. Each failed access is now the answer; the control
// register is kept, or restored once it was read. The write-enable field
// is not written over a control register that could not be read either.
TEST_F(DulmeRegisterEraseTest, AFailedRegisterAccessIsTheEraseAnswer)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *step;
        u32 reg;
        Access access;
        u32 skipped; // the accesses of that kind made before the one failing
        bool erased;
        bool restore_fails;
    } cases[] = {
        {"control register not read", kEec, Access::Read, 0, false, false},
        {"write enable not cleared", kEec, Access::Write, 0, false, false},
        {"erase command not written", kFla, Access::Write, 0, false, false},
        {"busy bit not read", kFla, Access::Read, 0, true, false},
        {"control register not restored", kEec, Access::Write, 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
        zkt::sim::RegisterFile &r = Registers(kWq70Device);
        r.Write32(kEec, r.Read32(kEec) | 0x20u);
        const u32 eec = r.Read32(kEec);
        const size_t erases = Erases().size();
        Model(kWq70Device).injected_faults().FailRegisters(0, c.reg, c.reg, c.access, 1, c.skipped);
        EXPECT_NE(_ZelDulmeRegisterSetEraseFlash(handle_, 3), ZEL_SUCCESS);
        EXPECT_EQ(Erases().size() - erases, c.erased ? 1u : 0u);
        if (!c.restore_fails) {
            EXPECT_EQ(r.Read32(kEec), eec);
        }
        Model(kWq70Device).injected_faults().Clear();
        Release();
    }

    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    zkt::sim::RegisterFile &r = Registers(kWq70Device);
    r.Write32(kEec, (r.Read32(kEec) & ~0x30u) | 0x10u);
    const u32 eec = r.Read32(kEec);
    Model(kWq70Device).injected_faults().FailRegisters(0, kEec, kEec, Access::Read);
    EXPECT_NE(ZelFlashWriteEnable(handle_), ZEL_SUCCESS);
    EXPECT_EQ(r.Read32(kEec), eec);
}

// A register that could not be read is no healthy reading: the active
// shadow-RAM bank is not taken for bank 0 when the control register cannot
// be read (an update would place its bank over the running one), and flash
// ownership is not taken while the flash's busy bit is unknown.
TEST_F(DulmeRegisterEraseTest, AnUnreadableRegisterIsNoHealthyAnswer)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    Model(kWq70Device).nvm().SetSecondSectorValid(true);
    zkt::sim::RegisterFile &r = Registers(kWq70Device);
    const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC];
    struct Case {
        const char *step;
        u32 reg;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    } cases[] = {
        {"active bank",
         kEec,
         [](ADAPTER_HANDLE h) {
             u32 offset = 0;
             return ZelGetFlashModuleOffset(h, 0, &offset);
         }},
        {"flash ownership", kFla, [](ADAPTER_HANDLE h) { return _ZelWQ70AcquireFlashOwnership(h, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        Model(kWq70Device).injected_faults().FailRegisters(0, c.reg, c.reg, Access::Read, ~0u);
        EXPECT_NE(c.call(handle_), ZEL_SUCCESS);
        Model(kWq70Device).injected_faults().Clear();
        EXPECT_EQ(r.Peek(sync) & 1u, 0u);
    }
    u32 offset = 0;
    ASSERT_EQ(ZelGetFlashModuleOffset(handle_, 0, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 4096u);
    // One unreadable busy bit costs one try; the next try takes the flash.
    Model(kWq70Device).injected_faults().FailRegisters(0, kFla, kFla, Access::Read, 1);
    EXPECT_EQ(_ZelWQ70AcquireFlashOwnership(handle_, 1), ZEL_SUCCESS);
    Model(kWq70Device).injected_faults().Clear();
    EXPECT_EQ(r.Peek(sync) & 1u, 1u);
    _ZelWQ70ReleaseFlashOwnership(handle_);
}

// The firmware's recovery mode is not reported "normal" from a status
// register that could not be read, and the PHY image reload does not write
// its pulse over a general control register it could not read (the other
// bits would be cleared).
TEST_F(DulmeFlashLayoutTest, AnUnreadableStatusOrControlRegisterIsTheAnswer)
{
    using Access = zkt::sim::Faults::Access;
    struct Case {
        const char *step;
        u8 device;
        u32 entry;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    } cases[] = {
        {"recovery mode", kWq72Device, DULME_RV_FWSM,
         [](ADAPTER_HANDLE h) {
             u32 mode = 7;
             const STATUS_CODE status = ZelGetFirmwareRecoveryMode(h, &mode);
             EXPECT_EQ(mode, 7u);
             return status;
         }},
        {"PHY image reload", kWq70Device, DULME_RV_GRC, [](ADAPTER_HANDLE h) { return ZelReloadPhyImage(h); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_EQ(Open(c.device, kNvm), ZEL_SUCCESS);
        const u32 reg = hw().rvals[c.entry];
        Registers(c.device).Poke(reg, Registers(c.device).Peek(reg) | 0x1000u);
        const u32 kept = Registers(c.device).Peek(reg);
        Model(c.device).injected_faults().FailRegisters(0, reg, reg, Access::Read);
        EXPECT_NE(c.call(handle_), ZEL_SUCCESS);
        Model(c.device).injected_faults().Clear();
        EXPECT_EQ(Registers(c.device).Peek(reg), kept);
        Release();
    }
}

TEST_F(DulmeFlashLayoutTest, TheFlashSizeTheEepromConfigures)
{
    constexpr u32 kStrap = 0x11048;
    struct Case {
        const char *name;
        u8 device;
        u16 word0;      // bits 8-10: the size exponent (WQ70 and the WQ72 family)
        u16 size_word;  // word (word 6) + 7: the exponent up to ZV59, bit 13 keeps the whole size
        u32 strap;      // WQ72 family: bit 2 keeps the whole size
        u32 size;
    } cases[] = {
        {"ZV59 64 KiB", 0, 0, 0x0000, 0, 0x10000},
        {"ZV59 128 KiB", 0, 0, 0x0100, 0, 0x20000},
        {"ZV59 512 KiB reduced", 0, 0, 0x0300, 0, 0x60000},
        {"ZV59 512 KiB kept", 0, 0, 0x2300, 0, 0x80000},
        {"WQ70 1 MiB reduced", kWq70Device, 0x0400, 0x0000, 0, 0xE0000},
        {"WQ70 1 MiB kept", kWq70Device, 0x0400, 0x2000, 0, 0x100000},
        {"WQ70 128 KiB", kWq70Device, 0x0100, 0x0000, 0, 0x20000},
        {"WQ72 2 MiB reduced", kWq72Device, 0x0500, 0, 0, 0x1C0000},
        {"WQ72 2 MiB kept", kWq72Device, 0x0500, 0, 4, 0x200000},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Open(c.device, kNvm), ZEL_SUCCESS) << c.name;
        // The size word sits in the block word 6 points at, as the image has it.
        u16 block = 0;
        ASSERT_EQ(ZelReadEeprom16(handle_, 6, &block), ZEL_SUCCESS);
        if (c.device == 0) {
            SetWord(block + 7u, c.size_word);
            ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS) << c.name;
        } else {
            u16 word0 = 0;
            ASSERT_EQ(ZelReadEeprom16(handle_, 0, &word0), ZEL_SUCCESS);
            SetWord(0, (u16)((word0 & ~0x0700u) | c.word0));
            if (c.device == kWq70Device)
                SetWord(block + 7u, c.size_word);
            Registers(c.device).Write32(kStrap, c.strap);
        }
        EXPECT_EQ(ZelGetEepromFlashSize(handle_), c.size) << c.name;
        Release();
    }
    // An invalid checksum on ZV59: the smallest size.
    ASSERT_EQ(Open(0, kNvm), ZEL_SUCCESS);
    u16 block = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 6, &block), ZEL_SUCCESS);
    SetWord(block + 7u, 0x0300);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    u16 checksum = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x3F, &checksum), ZEL_SUCCESS);
    SetWord(0x3F, (u16)(checksum ^ 1));
    ASSERT_NE(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetEepromFlashSize(handle_), 0x10000u);
}

TEST_F(DulmeFlashLayoutTest, ThePhyImageReloadPulsesTheControlBitAndRestartsThePhy)
{
    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    std::vector<u32> writes;
    const u32 grc = hw().rvals[DULME_RV_GRC];
    Registers(kWq70Device).OnWrite(grc, [&writes](u64, u32, u32 after) { writes.push_back(after); });
    ASSERT_EQ(ZelWritePhyRegister16Ex(handle_, 30, 0xC474, 0x0003), ZEL_SUCCESS);
    ASSERT_EQ(ZelWritePhyRegister16Ex(handle_, 30, 0xC442, 0x0100), ZEL_SUCCESS);
    const u64 before = Now();
    ASSERT_EQ(ZelReloadPhyImage(handle_), ZEL_SUCCESS);
    EXPECT_GE(Now() - before, 1000000000ull);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_TRUE(writes[0] & 0x40u);
    EXPECT_FALSE(writes[1] & 0x40u);
    u16 value = 0;
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 30, 0xC474, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0002);
    ASSERT_EQ(ZelReadPhyRegister16Ex(handle_, 30, 0xC442, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x0101);
}

TEST_F(DulmeRegisterEraseTest, TheBitBangedInterfaceIdentifiesTheChipUnderOwnership)
{
    ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
    Watch();
    _ZelDulmeSetFlashDetectRegisters(&adapter());
    EXPECT_EQ(adapter().Flash.BitBangControlRegister, 0x1001Cu);
    ASSERT_EQ(_ZelSerialGetFlashInformation(handle_), ZEL_SUCCESS);
    const zkt::sim::SpiFlashConfig &chip = Model(kWq70Device).flash().chip().config();
    EXPECT_EQ(adapter().Flash.FlashChipSize, chip.size);
    EXPECT_EQ(adapter().Flash.FlashId >> 8, chip.manufacturer);
    // Every opening took the flash bit and every closing gave it back.
    EXPECT_GT(releases_, 0u);
    EXPECT_EQ(Registers(kWq70Device).Peek(sync_) & 1u, 0u);
    EXPECT_EQ(Registers(kWq70Device).Read32(kFla) & 0x30u, 0u);
}

// The bit interface sets and clears its request in the access register as
// read. One that could not be read is not written from nothing (its lines
// and the firmware's bits would be cleared); the opening answers the failure
// and drives no line, and both give the flash ownership back.
TEST_F(DulmeRegisterEraseTest, AnUnreadAccessRegisterIsNotWrittenByTheBitInterface)
{
    using Access = zkt::sim::Faults::Access;
    const struct {
        const char *name;
        bool open;
    } cases[] = {{"opening", true}, {"closing", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(kWq70Device, kNvm), ZEL_SUCCESS);
        Watch();
        Registers(kWq70Device).Poke(kFla, 0x40 | 0x2 | (c.open ? 0 : 0x10));
        const u32 kept = Registers(kWq70Device).Peek(kFla);
        zkt::sim::Faults &faults = Model(kWq70Device).injected_faults();
        const STATUS_CODE failed = ArmFailedRegisterRead(faults, handle_, kFla);
        // The opening's ownership reads the busy bit first.
        faults.Clear();
        faults.FailRegisters(0, kFla, kFla + 3, Access::Read, 1, c.open ? 1 : 0);
        if (c.open)
            EXPECT_EQ(_ZelDulmeOpenSerialFlash(handle_), failed);
        else
            _ZelDulmeSerialFlashDisableBitInterface(handle_);
        EXPECT_EQ(faults.RegisterFaultsLeft(0, kFla), 0u);
        faults.Clear();
        EXPECT_EQ(Registers(kWq70Device).Peek(kFla), kept);
        EXPECT_EQ(Registers(kWq70Device).Peek(sync_) & 1u, 0u) << "the flash is given back";
        Release();
    }
}

TEST_F(DulmeFlashLayoutTest, VerificationSkipsTheTwoShadowRamBanks)
{
    u32 offset = 0x100;
    EXPECT_EQ(_ZelWQ70GetFlashVerifyStartOffset(nullptr, nullptr, 0, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0x100u + 8192u);
}

} // namespace
} // namespace zkt::test
