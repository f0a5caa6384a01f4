// The locked size word of a ZV11 on the simulated gigabit port: rewritten
// through the firmware patch (the patch words and pointer put back
// afterwards), refused on a part too small for the patch or a semaphore that
// cannot be read, a firmware that never answers, the ZV11 erase, and whole-image writes that hand the size
// word to the firmware. The port's firmware here runs the patch: it takes
// the value of word 0x3F into word 0x12 while it holds its busy bit.
#include <vector>

#include "../module0/kzq6x_test_support.h"
#include "zel/adapters/module0/kzq6x_eeprom.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

constexpr u32 kPatchTrigger = 0x8F00;
constexpr u32 kFirmwareBusy = 0x1;

class Zv11SizeWordTest : public GbeAdapterTest {
protected:
    // The simulated port's word engine has the newer families' layout, so the
    // port keeps its own family's NVM access and the module sees code 20.
    STATUS_CODE OpenAsZv11()
    {
        const STATUS_CODE status = Open(ZEL_INIT_FLASH);
        if (status != ZEL_SUCCESS)
            return status;
        adapter().MacType = (adapter().MacType & ~(MAC_TYPE_CODE)0xFFFF) | 20;
        return ZelManuallyDetectEeprom(handle_); // sizes the part by probing

    }
    zkt::sim::GbeEeprom &part() { return model().eeprom(); }
    void UsePart(u32 words)
    {
        part().Configure(zkt::sim::GbeEeprom::Kind::Spi, 16, words, 32);
        const u8 mac[6] = {0x02, 0x5A, 0x1E, 0x00, 0x10, 0x00};
        part().SetImage(zkt::sim::GigabitModel::DefaultImage(words, mac, "G12345-001"));
        for (u32 i = 0x200; i < words && i < 0x244; i++)
            part().SetWord(i, (u16)(0x4000 + i));
    }
    // The firmware: busy for 50 ms after the trigger, then runs the patch
    // the pointer word shows it, unless it is told to hang.
    void RunFirmware(bool hangs = false)
    {
        regs().OnWrite(kPatchTrigger, [this, hangs](u64, u32, u32 after) {
            if (after != 0xC0)
                return;
            triggers_++;
            regs().Poke(TAVO_FWSM, regs().Peek(TAVO_FWSM) | kFirmwareBusy);
            if (hangs)
                return;
            sim().clock.ScheduleAfter(50'000'000, [this] {
                if (part().Word(0xF8) == 0x0200 && part().Word(0x200) == 0x5A11)
                    part().SetWord(0x12, part().Word(0x3F));
                regs().Poke(TAVO_FWSM, regs().Peek(TAVO_FWSM) & ~kFirmwareBusy);
            });
        });
    }

    u32 triggers_ = 0;
};

TEST_F(Zv11SizeWordTest, LockedSizeWordGoesThroughTheFirmwarePatch)
{
    UsePart(1024);
    RunFirmware();
    ASSERT_EQ(OpenAsZv11(), ZEL_SUCCESS);
    EXPECT_EQ(ZelIsEepromSizeWordReadOnly(handle_), 1);
    const u16 checksum = part().Word(0x3F);
    u8 changed = 0;
    ASSERT_EQ(ZelUpdateEepromSizeWord(handle_, nullptr, 0, &changed), ZEL_SUCCESS);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(triggers_, 1u);
    EXPECT_EQ(part().Word(0x12), 0x5000); // 1024 words: 1 << (4 + 6), the layout's signature kept
    // What the patch borrowed is back.
    EXPECT_EQ(part().Word(0xF8), 0xFFFF);
    EXPECT_EQ(part().Word(0x3F), checksum);
    for (u32 i = 0x200; i < 0x244; i++)
        ASSERT_EQ(part().Word(i), 0x4000 + i) << i;
}

// The size-word slots a code-20 part gets answer through the public calls.
TEST_F(Zv11SizeWordTest, SizeWordSlotsOfTheFamily)
{
    UsePart(1024);
    RunFirmware();
    ASSERT_EQ(OpenAsZv11(), ZEL_SUCCESS);
    _ZelKzq6xInitAdapterFunctions(&adapter(), adapter().InitFlags);
    EXPECT_STREQ(SlotName(ZEL_SLOT_CalculateEepromSizeWord), "_ZelKzq6xCalculateEepromSizeWord");
    u16 value = 0;
    ASSERT_EQ(ZelCalculateEepromSizeWord(handle_, &value), ZEL_SUCCESS);
    EXPECT_EQ(value & 0x3C00, 0x1000) << "1024 words: 1 << (4 + 6)";
    ASSERT_EQ(ZelUpdateEepromSizeWord(handle_, nullptr, 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(ZelVerifyEepromSizeWord(handle_), ZEL_SUCCESS);
    // A size word that does not match the part is found out, also when the
    // control register that asks for the check cannot be read.
    ASSERT_NE(regs().Peek(TAVO_EECD) & (1u << 13), 0u) << "the check applies";
    part().SetWord(0x12, (u16)(part().Word(0x12) ^ 0x0400));
    EXPECT_EQ(ZelVerifyEepromSizeWord(handle_), ZEL_EEPROM_SIZE_BAD);
    zkt::sim::Faults &faults = model().injected_faults();
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, TAVO_EECD);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    EXPECT_EQ(ZelVerifyEepromSizeWord(handle_), unreadable);
    faults.Clear();
}

// Whether the size word is locked comes from the control register: one that
// cannot be read takes neither the plain write nor the patch.
TEST_F(Zv11SizeWordTest, UnreadableLockTakesNeitherRoad)
{
    UsePart(1024);
    RunFirmware();
    ASSERT_EQ(OpenAsZv11(), ZEL_SUCCESS);
    ASSERT_EQ(ZelIsEepromSizeWordReadOnly(handle_), 1);
    zkt::sim::Faults &faults = model().injected_faults();
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, TAVO_EECD);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    const std::vector<u16> before = part().image();
    EXPECT_EQ(_ZelKZV11WriteWord12h(handle_, 0x1000, 1024), unreadable);
    faults.Clear();
    EXPECT_EQ(part().image(), before);
    EXPECT_EQ(triggers_, 0u);
}

// The patch is started by a bit of the software semaphore set over its
// other bits. A semaphore that cannot be read starts no patch: the register
// is not written as that bit alone, the firmware is not triggered, the words
// the patch borrowed are put back and the read's failure is the answer.
TEST_F(Zv11SizeWordTest, UnreadableSemaphoreStartsNoPatch)
{
    UsePart(1024);
    RunFirmware();
    ASSERT_EQ(OpenAsZv11(), ZEL_SUCCESS);
    // The word accesses take the semaphore too: a first patch counts the
    // semaphore reads up to the one the patch's bit is set over.
    u32 reads = 0, reads_at_patch = 0;
    regs().OnRead(TAVO_SWSM, [&reads](u64, u32 value) {
        reads++;
        return value;
    });
    regs().OnWrite(TAVO_SWSM, [&](u64, u32 before, u32 after) {
        if ((after & ~before) & 0x4)
            reads_at_patch = reads;
    });
    ASSERT_EQ(_ZelKZV11WriteWord12h(handle_, 0x1000, 1024), ZEL_SUCCESS);
    ASSERT_EQ(triggers_, 1u);
    ASSERT_GT(reads_at_patch, 0u);

    constexpr u32 kOtherBits = 0x00000088u; // neither the NVM semaphore's nor the patch's
    regs().Poke(TAVO_SWSM, kOtherBits);
    const std::vector<u16> before = part().image();
    zkt::sim::Faults &faults = model().injected_faults();
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, TAVO_SWSM);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    faults.Clear();
    reads = 0;
    faults.FailRegisters(0, TAVO_SWSM, TAVO_SWSM + 3, zkt::sim::Faults::Access::Read, 1, reads_at_patch - 1);
    EXPECT_EQ(_ZelKZV11WriteWord12h(handle_, 0x1400, 1024), unreadable);
    faults.Clear();
    EXPECT_EQ(regs().Peek(TAVO_SWSM), kOtherBits);
    EXPECT_EQ(triggers_, 1u) << "no second patch";
    EXPECT_EQ(part().image(), before);
}

TEST_F(Zv11SizeWordTest, PartTooSmallForThePatchIsRefusedAndUntouched)
{
    UsePart(512);
    RunFirmware();
    ASSERT_EQ(OpenAsZv11(), ZEL_SUCCESS);
    const std::vector<u16> before = part().image();
    u8 changed = 7;
    EXPECT_EQ(ZelUpdateEepromSizeWord(handle_, nullptr, 0, &changed), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(part().image(), before);
    EXPECT_EQ(triggers_, 0u);
}

// A firmware whose busy bit never clears, or cannot be read at all, has not
// been seen to run the patch: the size word is not reported written, and the
// patch stays for a firmware that may still be running it.
TEST_F(Zv11SizeWordTest, FirmwareThatNeverAnswersLeavesThePatch)
{
    for (bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "status unreadable" : "busy");
        UsePart(1024);
        RunFirmware(true);
        ASSERT_EQ(OpenAsZv11(), ZEL_SUCCESS);
        if (unreadable)
            model().injected_faults().FailRegisters(0, TAVO_FWSM, TAVO_FWSM + 3, zkt::sim::Faults::Access::Read,
                                                    zkt::sim::Faults::kEvery);
        const u64 start = sim().clock.Peek();
        EXPECT_EQ(_ZelKZV11WriteWord12h(handle_, 0x1000, 1024), ZEL_EEPROM_SIZE_WRITE_FAILED);
        model().injected_faults().Clear();
        EXPECT_GE(sim().clock.Peek() - start, 100u * 20'000'000u); // a hundred polls 20 ms apart
        EXPECT_EQ(part().Word(0xF8), 0x0200);
        EXPECT_EQ(part().Word(0x3F), 0x1000);
        Release();
    }
}

TEST_F(Zv11SizeWordTest, EraseLeavesAllOnesButTheSizeWord)
{
    UsePart(1024);
    RunFirmware();
    ASSERT_EQ(OpenAsZv11(), ZEL_SUCCESS);
    ASSERT_EQ(_ZelKZV11EraseEepromImage(handle_), ZEL_SUCCESS);
    for (u32 i = 0; i < 1024; i++)
        ASSERT_EQ(part().Word(i), i == 0x12 ? 0xFFEF : 0xFFFF) << i;
}

TEST_F(Zv11SizeWordTest, ImageWriteHandsTheSizeWordToTheFirmware)
{
    UsePart(1024);
    RunFirmware();
    ASSERT_EQ(OpenAsZv11(), ZEL_SUCCESS);
    std::vector<u16> image(part().image());
    for (u32 i = 0x40; i < 0x80; i++)
        image[i] = (u16)(0x2000 + i);
    ASSERT_EQ(ZelWriteEepromImage(handle_, image.data(), (u32)image.size(), 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(triggers_, 1u);
    EXPECT_EQ(part().Word(0x12), 0x5000) << "the size, the layout's signature kept";
    EXPECT_EQ(part().Word(0x45), 0x2045);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

} // namespace
} // namespace zkt::test
