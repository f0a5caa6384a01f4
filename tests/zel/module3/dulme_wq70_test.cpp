// The WQ70 family's MAC and NVM operations against the model: the register
// semaphore (SMBI, then REGSMP) and the resource bits with the forced
// take-over, the start-up clean-up, the shadow RAM under the EEPROM
// semaphore with its checksum and flash commit, the protected-block table,
// the MAC reset, LED blinking with forced link and the thermal gates.
#include <functional>
#include <vector>

#include "dulme_test_support.h"

namespace zkt::test {
namespace dulme_wq70 {

constexpr u8 kWq70 = 1, kWq72 = 3;
constexpr u32 kSwsm = 0x10140, kSync = 0x10160, kFwsm = 0x10148, kRegsmp = 0x80000000u;
constexpr u32 kLinks = 0x42A4, kMacc = 0x4330, kLedCtl = 0x200, kCtrl = 0x0, kStatus = 0x8;
constexpr u64 kMs = 1000000;

class DulmeWq70Test : public DulmeHostTest {
protected:
    void OpenAt(u8 device)
    {
        ASSERT_EQ(Open(device), ZEL_SUCCESS);
        regs_ = &Model(device).registers();
        fw_ = &Model(device).firmware();
        nvm_ = &Model(device).nvm();
    }
    s32 Acquire(u32 mask) { return hw().mac.ops.acquire_swfw_sync(&hw(), mask); }
    zkt::sim::RegisterFile *regs_ = nullptr;
    zkt::sim::DulmeFirmware *fw_ = nullptr;
    zkt::sim::DulmeNvm *nvm_ = nullptr;
};

TEST_F(DulmeWq70Test, AcquisitionPerHolder)
{
    struct Case {
        const char *name;
        u8 device;
        u32 firmware_holds; // bits the firmware keeps for good
        u32 driver_holds;   // software bits another driver keeps
        u32 mask;
        s32 status;
        u32 sync_after; // SW_FW_SYNC afterwards
        u64 min_ms;     // virtual time the call takes at least
    } cases[] = {
        {"free", kWq70, 0, 0, 0x2, DULME_OK, 0x2, 0},
        {"firmware PHY bit: taken anyway after 200 tries", kWq70, 0x40, 0, 0x2, DULME_OK, 0x42, 1000},
        {"flash hardware bit: the EEPROM taken anyway", kWq70, 0x10, 0, 0x1, DULME_OK, 0x11, 1000},
        {"firmware I2C bit", kWq70, 0x2000, 0, 0x800, DULME_OK, 0x2800, 1000},
        {"another driver: its bits cleared, -16", kWq70, 0, 0x2 | 0x8, 0x2, DULME_ERR_SWFW_SYNC, 0, 1000},
        {"another driver with I2C: all software bits cleared", kWq70, 0x20, 0x1800 | 0x4, 0x800,
         DULME_ERR_SWFW_SYNC, 0x20, 1000},
        {"another driver without I2C keeps its I2C bits", kWq70, 0, 0x1800 | 0x4, 0x4, DULME_ERR_SWFW_SYNC, 0x1800,
         1000},
        {"REGSMP kept by the firmware", kWq70, kRegsmp, 0, 0x2, DULME_ERR_SWFW_SYNC, kRegsmp, 0},
        {"WQ72: 1000 tries", kWq72, 0x40, 0, 0x2, DULME_OK, 0x42, 5000},
    };
    for (const Case &c : cases) {
        OpenAt(c.device);
        if (c.firmware_holds)
            fw_->HoldSync(c.firmware_holds, ~0ull);
        fw_->SetSyncBits(c.driver_holds);
        const u64 before = Now();
        EXPECT_EQ(Acquire(c.mask), c.status) << c.name;
        EXPECT_EQ(regs_->Peek(kSync), c.sync_after) << c.name;
        EXPECT_GE(Now() - before, c.min_ms * kMs) << c.name;
        EXPECT_LT(Now() - before, (c.min_ms + 1000) * kMs) << c.name;
        EXPECT_EQ(regs_->Peek(kSwsm) & 0x1, 0u) << c.name << ": SMBI given back";
        regs_->Poke(kSync, 0);
        Release();
    }
}

TEST_F(DulmeWq70Test, ReleaseAndStartUpCleanUp)
{
    OpenAt(kWq70);
    ASSERT_EQ(Acquire(0x1 | 0x8), DULME_OK);
    EXPECT_EQ(regs_->Peek(kSync), 0x9u);
    hw().mac.ops.release_swfw_sync(&hw(), 0x8 | 0x20); // firmware bits are not the caller's to clear
    EXPECT_EQ(regs_->Peek(kSync), 0x1u);
    hw().mac.ops.release_swfw_sync(&hw(), 0x1);
    EXPECT_EQ(regs_->Peek(kSync), 0u);

    // A driver that died holding the register semaphore and resource bits.
    regs_->Poke(kSync, kRegsmp | 0x1C0F | 0x40);
    regs_->Poke(kSwsm, 0x1);
    hw().mac.ops.init_swfw_sync(&hw());
    EXPECT_EQ(regs_->Peek(kSync), 0x40u) << "stale software bits and REGSMP cleared, the firmware's kept";
    EXPECT_EQ(regs_->Peek(kSwsm) & 0x1, 0u);
    EXPECT_EQ(Acquire(0x1), DULME_OK);
}

// Under REGSMP the resource bits are read, changed and written back. A read
// the OS layer could not make (the one after the read that took REGSMP)
// once counted as all bits clear: the claim wrote its bits alone over the
// firmware's and other drivers' and answered success, the release wrote 0.
// The claim is now -16, the release writes nothing, and REGSMP and SMBI
// are given back either way.
// The register semaphore's own release (the third read) once wrote 0 over
// a read it could not make too, clearing every holder's bits after a claim
// or release that had gone through: it now writes nothing, REGSMP stays
// taken and the next take times out on it and clears it.
TEST_F(DulmeWq70Test, ASyncWordThatCannotBeReadIsNotWrittenOver)
{
    OpenAt(kWq70);
    constexpr u32 kOthers = 0x8 | 0x40; // another driver's bit, firmware's PHY bit
    struct Case {
        const char *step;
        u32 before;
        bool claim;
        u32 skipped; // the reads of SW_FW_SYNC made before the one failing
        s32 status;  // the claim's
        u32 after;
    } cases[] = {
        {"claim", kOthers, true, 1, DULME_ERR_SWFW_SYNC, kOthers},
        {"release", kOthers | 0x2, false, 1, DULME_OK, kOthers | 0x2},
        {"claim, REGSMP's release", 0x8, true, 2, DULME_OK, 0x8 | 0x2 | kRegsmp},
        {"claim the firmware blocks, REGSMP's release", kOthers, true, 2, DULME_ERR_SWFW_SYNC, kOthers},
        {"release, REGSMP's release", kOthers | 0x2, false, 2, DULME_OK, kOthers | kRegsmp},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        regs_->Poke(kSync, c.before);
        Model(kWq70).injected_faults().FailRegisters(0, kSync, kSync, zkt::sim::Faults::Access::Read, 1,
                                                     c.skipped);
        if (c.claim)
            EXPECT_EQ(Acquire(0x2), c.status);
        else
            hw().mac.ops.release_swfw_sync(&hw(), 0x2);
        EXPECT_EQ(regs_->Peek(kSync), c.after) << "every holder's bit kept";
        EXPECT_EQ(regs_->Peek(kSwsm) & 0x1, 0u) << "SMBI given back";
        if (c.after & kRegsmp) {
            EXPECT_EQ(Acquire(0x2), DULME_ERR_SWFW_SYNC) << "the next take finds REGSMP held";
            EXPECT_EQ(regs_->Peek(kSync), c.after & ~kRegsmp) << "and clears it, every bit kept";
        }
    }
    regs_->Poke(kSync, kOthers);
    ASSERT_EQ(Acquire(0x2), DULME_OK);
    EXPECT_EQ(regs_->Peek(kSync), kOthers | 0x2);
    hw().mac.ops.release_swfw_sync(&hw(), 0x2);
    EXPECT_EQ(regs_->Peek(kSync), kOthers);
}

// A claim of resource bits that the OS layer could not write was once
// answered as taken, on a free resource and on the forced take-over after
// the last attempt alike: flash ownership then went on with the firmware
// free to use the flash. The claim is now -16 with REGSMP and SMBI given
// back, and the next claim is written.
TEST_F(DulmeWq70Test, AClaimThatIsNotWrittenIsNoResource)
{
    struct Case {
        const char *when;
        u32 firmware_holds;
        u32 writes_before; // SW_FW_SYNC writes before the claim's
    } cases[] = {
        {"free resource", 0, 0},
        {"forced take-over after 200 attempts", 0x40, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        OpenAt(kWq70);
        if (c.firmware_holds)
            fw_->HoldSync(c.firmware_holds, ~0ull);
        fw_->SetSyncBits(0x8); // another driver's bit
        Model(kWq70).injected_faults().FailRegisters(0, kSync, kSync, zkt::sim::Faults::Access::Write, 1,
                                                     c.writes_before);
        EXPECT_EQ(Acquire(0x2), DULME_ERR_SWFW_SYNC);
        EXPECT_EQ(regs_->Peek(kSync), c.firmware_holds | 0x8) << "nothing claimed, REGSMP given back";
        EXPECT_EQ(regs_->Peek(kSwsm) & 0x1, 0u) << "SMBI given back";
        EXPECT_EQ(Acquire(0x2), DULME_OK) << "the next claim is written";
        EXPECT_EQ(regs_->Peek(kSync) & 0x2, 0x2u);
        hw().mac.ops.release_swfw_sync(&hw(), 0x2);
        Release();
    }
}

// REGSMP is taken by a read of SW_FW_SYNC that finds it clear (and SMBI by
// a read of the software semaphore register). A read the OS layer could
// not make once counted as such a read: with the firmware holding REGSMP
// the claim went ahead, answered success, and gave back the firmware's
// REGSMP. It now counts as a try that found the semaphore held.
TEST_F(DulmeWq70Test, ASemaphoreReadThatWasNotMadeTakesNothing)
{
    struct Case {
        const char *held;
        u32 reg;
        std::function<void()> hold;
        std::function<u32()> still_held;
    } cases[] = {
        {"REGSMP by the firmware", kSync, [this] { fw_->HoldSync(kRegsmp, ~0ull); },
         [this] { return regs_->Peek(kSync) & kRegsmp; }},
        {"SMBI by another driver", kSwsm, [this] { fw_->SetSmbiHeld(true); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held);
        OpenAt(kWq70);
        c.hold();
        Model(kWq70).injected_faults().FailRegisters(0, c.reg, c.reg, zkt::sim::Faults::Access::Read);
        EXPECT_EQ(Acquire(0x2), DULME_ERR_SWFW_SYNC);
        if (c.still_held) {
            EXPECT_NE(c.still_held(), 0u) << "the holder's semaphore is not given back";
        }
        EXPECT_EQ(regs_->Peek(kSync) & 0x2, 0u);
        Release();
    }
}

TEST_F(DulmeWq70Test, ShadowRamUnderTheEepromSemaphore)
{
    nvm_ = &Model(kWq70).nvm();
    std::string error;
    ASSERT_TRUE(Model(kWq70).Configure("eeprom-words", "2048", &error)) << error;
    OpenAt(kWq70);
    ASSERT_EQ(dulme_init_eeprom_params(&hw()), DULME_OK);
    EXPECT_EQ(hw().eeprom.type, (u32)dulme_flash);
    EXPECT_EQ(hw().eeprom.word_size, 2048u);
    EXPECT_EQ(hw().eeprom.semaphore_delay, 10u);

    u16 words[3] = {0x1111, 0x2222, 0x3333};
    ASSERT_EQ(dulme_write_eeprom_buffer(&hw(), 0x700, 3, words), DULME_OK);
    u16 back[3] = {};
    ASSERT_EQ(dulme_read_eeprom_buffer(&hw(), 0x700, 3, back), DULME_OK);
    EXPECT_EQ(back[2], 0x3333);
    EXPECT_EQ(nvm_->eeprom().Word(0x701), 0x2222);
    EXPECT_EQ(nvm_->BankWord(0x701), 0xFFFF) << "written to the shadow RAM only";
    EXPECT_EQ(regs_->Peek(kSync), 0u) << "the EEPROM bit is given back";

    // Out of range and missing buffers come from the generic routines.
    u16 word = 0;
    EXPECT_EQ(dulme_read_eeprom(&hw(), 2048, &word), DULME_ERR_EEPROM_ACCESS);
    EXPECT_EQ(dulme_read_eeprom_buffer(&hw(), 0, 0, back), DULME_ERR_BAD_ARGUMENT);
    EXPECT_EQ(dulme_write_eeprom_buffer(&hw(), 0, 1, nullptr), DULME_ERR_BAD_ARGUMENT);

    // The register semaphore withheld: -16 and nothing read.
    fw_->HoldSync(kRegsmp, ~0ull);
    word = 0xABCD;
    EXPECT_EQ(dulme_read_eeprom(&hw(), 0x700, &word), DULME_ERR_SWFW_SYNC);
    EXPECT_EQ(word, 0xABCD);
    EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), nullptr), DULME_ERR_SWFW_SYNC);
}

TEST_F(DulmeWq70Test, ChecksumSkipsPointersOutsideTheNvm)
{
    struct Case {
        const char *name;
        u16 pointer, length;
        bool summed;
    } cases[] = {
        {"inside", 0x100, 2, true},
        {"pointer at the end", 0x3FF, 0, false},
        {"pointer beyond the NVM", 0x400, 2, false},
        {"block reaching the end", 0x3FE, 2, false},
        {"length 0xFFFF", 0x100, 0xFFFF, false},
    };
    for (const Case &c : cases) {
        std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
        image[0x07] = c.pointer;
        if (c.pointer < 1024)
            image[c.pointer] = c.length;
        for (u32 i = 1; i <= 2 && c.pointer + i < 1024; i++)
            image[c.pointer + i] = 0x0101;
        // Pointers 0x04 and 0x05 are never summed on this family.
        image[0x04] = 0x200;
        image[0x05] = 0x200;
        image[0x200] = 1;
        image[0x201] = 0x5555;
        Model(kWq70).nvm().eeprom().SetImage(image);
        OpenAt(kWq70);
        u16 sum = 0;
        for (u32 i = 0; i < 0x3F; i++)
            sum = (u16)(sum + image[i]);
        for (u32 i = 1; i <= 4; i++) // the default image's block at pointer 0x06
            sum = (u16)(sum + image[0x80 + i]);
        if (c.summed)
            sum = (u16)(sum + 0x0202);
        EXPECT_EQ(hw().eeprom.ops.calc_checksum(&hw()), (s32)(u16)(0xBABA - sum)) << c.name;
        Release();
    }
}

TEST_F(DulmeWq70Test, FlashCommitPerRevision)
{
    struct Case {
        const char *name;
        u8 device;
        const char *revision;
        bool second_valid; // before the update
        u32 commits;
    } cases[] = {
        {"revision 1", kWq70, "1", false, 1},
        {"revision 0: the second sector turns valid, committed again", kWq70, "0", false, 2},
        {"revision 0 with the second sector valid before", kWq70, "0", true, 1},
        {"WQ72 revision 0 commits once", kWq72, "0", false, 1},
    };
    for (const Case &c : cases) {
        std::string error;
        ASSERT_TRUE(Model(c.device).Configure("revision", c.revision, &error)) << error;
        Model(c.device).nvm().SetSecondSectorValid(c.second_valid);
        OpenAt(c.device);
        const u32 before = nvm_->commits();
        ASSERT_EQ(dulme_write_eeprom(&hw(), 0x30, 0x4321), DULME_OK) << c.name;
        EXPECT_EQ(dulme_update_eeprom_checksum(&hw()), DULME_OK) << c.name;
        EXPECT_EQ(nvm_->commits() - before, c.commits) << c.name;
        EXPECT_EQ(nvm_->BankWord(0x30), 0x4321) << c.name;
        EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), nullptr), DULME_OK) << c.name;
        EXPECT_EQ(regs_->Peek(kSync), 0u) << c.name;
        Release();
    }

    // A commit that never completes: -1 after the polls, the semaphore given back.
    OpenAt(kWq70);
    nvm_->SetCommitStuck(true);
    EXPECT_EQ(dulme_update_eeprom_checksum(&hw()), DULME_ERR_EEPROM_ACCESS);
    EXPECT_EQ(regs_->Peek(kSync), 0u);
    EXPECT_EQ(dulme_update_eeprom_checksum(&hw()), DULME_ERR_EEPROM_ACCESS) << "an unfinished commit blocks the next";
}

// A shadow-RAM word the read register never reads: no checksum can be had,
// so the update writes no checksum word and commits nothing to the flash,
// the validation gives the read's failure, and the semaphore is given back.
TEST_F(DulmeWq70Test, AnUnreadableWordGivesNoChecksumAndNoCommit)
{
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x07] = 0x100;
    image[0x100] = 2;
    Model(kWq70).nvm().eeprom().SetImage(image);
    OpenAt(kWq70);
    const u16 checksum = nvm_->eeprom().Word(0x3F);
    struct Case {
        const char *name;
        u32 failing;
        bool validated; // the validation's own read of the checksum word fails
    } cases[] = {
        {"a summed word", 0x10, false}, {"a pointer", 0x07, false}, {"a block's length", 0x100, false},
        {"a block's word", 0x102, false}, {"the checksum word", 0x3F, true},
    };
    for (const Case &c : cases) {
        nvm_->SetFailingRead(c.failing, true);
        const u32 commits = nvm_->commits();
        EXPECT_EQ(dulme_validate_eeprom_checksum(&hw(), nullptr), DULME_ERR_EEPROM_ACCESS) << c.name;
        if (!c.validated) {
            EXPECT_EQ(dulme_update_eeprom_checksum(&hw()), DULME_ERR_EEPROM_ACCESS) << c.name;
            EXPECT_EQ(nvm_->commits(), commits) << c.name << ": nothing committed";
            EXPECT_EQ(nvm_->eeprom().Word(0x3F), checksum) << c.name;
        }
        nvm_->SetFailingRead(c.failing, false);
        EXPECT_EQ(regs_->Peek(kSync), 0u) << c.name;
    }
}

TEST_F(DulmeWq70Test, ProtectedBlockTable)
{
    OpenAt(kWq70);
    dulme_nvm_protected_block blocks[20] = {};
    EXPECT_EQ(dulme_get_protected_blocks(&hw(), blocks, nullptr, 0xFFFFFFFF, nullptr, 0), DULME_ERR_BAD_ARGUMENT);
    // Kind 0x10: the three plain words 0x04, 0x0F and 0x05, in the table's order.
    u16 count = 20;
    ASSERT_EQ(dulme_get_protected_blocks(&hw(), blocks, &count, 0x10, nullptr, 0), DULME_OK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(blocks[0].word, 0x04u);
    EXPECT_EQ(blocks[1].word, 0x0Fu);
    EXPECT_EQ(blocks[2].word, 0x05u);
    // Kind 0x100 through the pointer at word 0x06: its word 7 with mask 0x2000, and word 0's size bits.
    count = 20;
    ASSERT_EQ(dulme_get_protected_blocks(&hw(), blocks, &count, 0x100, nullptr, 0), DULME_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(blocks[0].offset, 7u);
    EXPECT_EQ(blocks[0].mask, 0x2000);
    EXPECT_EQ(blocks[1].mask, 0x0700);
}

TEST_F(DulmeWq70Test, MacReset)
{
    struct Case {
        const char *name;
        bool double_reset;
        bool stuck;
        bool firmware_sensor;
        s32 status;
        u32 resets;
    } cases[] = {
        {"plain", false, false, false, DULME_OK, 1},
        {"second reset asked", true, false, true, DULME_OK, 2},
        {"reset never completes", false, true, false, DULME_ERR_RESET_TIMEOUT, 1},
    };
    for (const Case &c : cases) {
        OpenAt(kWq70);
        Model(kWq70).SetResetStuck(c.stuck);
        regs_->Poke(kFwsm, c.firmware_sensor ? 0x1 : 0x0);
        hw().mac.thermal_sensor_enabled = 0;
        if (c.double_reset)
            hw().mac.flags |= DULME_FLAGS_DOUBLE_RESET_REQUIRED;
        hw().phy.phy_semaphore_mask = 0x2;
        const u32 before = Model(kWq70).mac_resets();
        EXPECT_EQ(hw().mac.ops.reset_hw(&hw()), c.status) << c.name;
        EXPECT_EQ(Model(kWq70).mac_resets() - before, c.resets) << c.name;
        EXPECT_EQ(hw().mac.flags & DULME_FLAGS_DOUBLE_RESET_REQUIRED, 0) << c.name;
        EXPECT_EQ(regs_->Peek(kSync), 0u) << c.name << ": the PHY bit is given back";
        if (c.status == DULME_OK) {
            EXPECT_EQ(regs_->Peek(0x3C00), 0x60000u) << c.name;
            EXPECT_EQ(hw().mac.num_rar_entries, 128u) << c.name << ": no SAN MAC in the default image";
            EXPECT_EQ(hw().mac.thermal_sensor_enabled, c.firmware_sensor ? 1 : 0) << c.name;
            EXPECT_EQ(hw().mac.perm_addr[5], 0x00) << c.name;
        }
        Model(kWq70).SetResetStuck(false);
        regs_->Poke(kCtrl, 0);
        Release();
    }

    // The PHY semaphore withheld: -16 before any reset.
    OpenAt(kWq70);
    hw().phy.phy_semaphore_mask = 0x2;
    fw_->HoldSync(kRegsmp, ~0ull);
    const u32 before = Model(kWq70).mac_resets();
    EXPECT_EQ(hw().mac.ops.reset_hw(&hw()), DULME_ERR_SWFW_SYNC);
    EXPECT_EQ(Model(kWq70).mac_resets(), before);
}

TEST_F(DulmeWq70Test, BlinkForcesTheLinkOnlyWithoutOne)
{
    struct Case {
        const char *name;
        bool link;
        u32 macc_while_blinking;
    } cases[] = {{"no link: forced up at 10G", false, 0x70001}, {"link up: left alone", true, 0}};
    for (const Case &c : cases) {
        OpenAt(kWq70);
        regs_->Poke(kLinks, c.link ? 0x40000000u : 0);
        regs_->Poke(kMacc, 0x100);
        regs_->Poke(kLedCtl, 0x00000504);
        ASSERT_EQ(dulme_blink_led_start(&hw(), 1), DULME_OK) << c.name;
        EXPECT_EQ(regs_->Peek(kMacc), 0x100 | c.macc_while_blinking) << c.name;
        EXPECT_EQ(regs_->Peek(kLedCtl), 0x00008004u) << c.name;
        ASSERT_EQ(dulme_blink_led_stop(&hw(), 1), DULME_OK) << c.name;
        EXPECT_EQ(regs_->Peek(kMacc), 0x100u) << c.name;
        EXPECT_EQ(regs_->Peek(kLedCtl), 0x00000404u) << c.name;
        EXPECT_EQ(dulme_blink_led_start(&hw(), 4), DULME_ERR_RANGE) << c.name;
        EXPECT_EQ(dulme_blink_led_stop(&hw(), 4), DULME_ERR_RANGE) << c.name;
        Release();
    }

    // A control that could not be read is not written over (the other LEDs'
    // modes, the MAC's settings); blinking still answers success.
    for (u32 unread : {kMacc, kLedCtl}) {
        SCOPED_TRACE(unread);
        OpenAt(kWq70);
        regs_->Poke(kLinks, 0);
        regs_->Poke(kMacc, 0x100);
        regs_->Poke(kLedCtl, 0x00000504);
        const u32 held = regs_->Peek(unread);
        Model(kWq70).injected_faults().FailRegisters(0, unread, unread + 3, zkt::sim::Faults::Access::Read,
                                                     zkt::sim::Faults::kEvery);
        EXPECT_EQ(dulme_blink_led_start(&hw(), 1), DULME_OK);
        EXPECT_EQ(regs_->Peek(unread), held) << "start";
        EXPECT_EQ(dulme_blink_led_stop(&hw(), 1), DULME_OK);
        EXPECT_EQ(regs_->Peek(unread), held) << "stop";
        Model(kWq70).injected_faults().Clear();
        Release();
    }
}

TEST_F(DulmeWq70Test, ThermalGatesMediaAndRows)
{
    OpenAt(kWq70);
    EXPECT_EQ(dulme_get_media_type(&hw()), (u32)dulme_media_copper);
    EXPECT_EQ(hw().mac.max_link_up_time, 90u);
    EXPECT_EQ(hw().mac.ops.read_analog_reg8, nullptr);
    EXPECT_EQ(hw().mac.ops.setup_link, dulme_setup_mac_link_WQ70);

    hw().mac.thermal_sensor_enabled = 0;
    EXPECT_EQ(dulme_get_thermal_sensor_data(&hw()), DULME_ERR_UNSUPPORTED_FEATURE);
    EXPECT_EQ(dulme_init_thermal_sensor_thresh(&hw()), DULME_ERR_UNSUPPORTED_FEATURE);
    // The integrated PHY's thresholds and temperature, high bytes.
    hw().mac.thermal_sensor_enabled = 1;
    ASSERT_EQ(dulme_init_thermal_sensor_thresh(&hw()), DULME_OK);
    ASSERT_EQ(dulme_get_thermal_sensor_data(&hw()), DULME_OK);
    const dulme_thermal_diode_data &sensor = hw().mac.thermal_sensor_data.sensor[0];
    EXPECT_EQ(sensor.location, 1);
    EXPECT_EQ(sensor.caution_thresh, 0x64);
    EXPECT_EQ(sensor.max_op_thresh, 0x6E);
    EXPECT_EQ(sensor.temp, 0x2D);
    // Physical layers from the extended abilities (10GBASE-T, 1000BASE-T, 100BASE-TX).
    EXPECT_EQ(dulme_get_supported_physical_layer(&hw()), 0x7u);
    Model(kWq70).phy().Poke(1, 0x0B, 0x20);
    EXPECT_EQ(dulme_get_supported_physical_layer(&hw()), 0x2u);
    // LAN function 1 has no sensor.
    regs_->Poke(kStatus, regs_->Peek(kStatus) | 0x4);
    EXPECT_EQ(dulme_get_thermal_sensor_data(&hw()), DULME_OP_ABSENT);
    EXPECT_EQ(dulme_init_thermal_sensor_thresh(&hw()), DULME_OP_ABSENT);
    // A status register that cannot be read tells neither function: no
    // reading is made or kept on a guess, and the failure is the answer.
    using Access = zkt::sim::Faults::Access;
    hw().mac.thermal_sensor_data.sensor[0].temp = 0x77;
    for (auto *routine : {dulme_get_thermal_sensor_data, dulme_init_thermal_sensor_thresh}) {
        Model(kWq70).injected_faults().FailRegisters(0, kStatus, kStatus + 3, Access::Read);
        EXPECT_EQ(routine(&hw()), (s32)ZEL_OS_IO_FAILURE);
    }
    EXPECT_EQ(hw().mac.thermal_sensor_data.sensor[0].temp, 0x77);
}

} // namespace dulme_wq70
} // namespace zkt::test
