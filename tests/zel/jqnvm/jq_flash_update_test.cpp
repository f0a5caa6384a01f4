// Image updates and verification on the simulated JQ40 and JQ63 ports: a
// firmware module update through the device's authentication handshake and
// each of its failure answers, combined images written around the running
// firmware and verified afterwards, images refused before anything is
// written, the verification's skip lists and mismatches, and the whole-image
// write and erase of an unprotected flash.
#include <algorithm>

#include "jqnvm_test_support.h"
#include "sim/core/heap_shortage.h"

namespace zkt::test {
namespace {

using zkt::sim::GbeJqFlash;
using zkt::sim::JqImageLayout;

std::vector<u32> g_progress;
void Progress(u32 percent)
{
    g_progress.push_back(percent);
}

class JqUpdate : public JqNvmTest {
protected:
    // A new firmware module of the device's free-area size.
    std::vector<u8> Firmware(u8 seed)
    {
        u32 size = 0;
        EXPECT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_FREE_AREA, &size), ZEL_SUCCESS);
        return zkt::sim::BuildJqFirmwareModule(size, seed, 0x1000, jq63_);
    }
    u32 Offset(u32 module)
    {
        u32 offset = 0;
        EXPECT_EQ(ZelGetFlashModuleOffset(handle_, module, &offset), ZEL_SUCCESS);
        return offset;
    }
    // What a failed update must leave: flash and shadow RAM as they were.
    struct Snapshot {
        std::vector<u8> flash;
        std::vector<u16> words;
    };
    Snapshot Take()
    {
        Snapshot s{bytes(), {}};
        for (u32 w = 0; w < 0x80; w++)
            s.words.push_back(model().eeprom().Word(w));
        return s;
    }
    void ExpectUnchanged(const Snapshot &s)
    {
        EXPECT_TRUE(bytes() == s.flash) << "the flash was written";
        for (u32 w = 0; w < 0x80; w++)
            EXPECT_EQ(model().eeprom().Word(w), s.words[w]) << "word " << w;
    }
};

TEST_F(JqUpdate, FirmwareModuleGoesThroughTheFreeAreaAndTheHandshake)
{
    OpenPort(false);
    const u32 old_firmware = Offset(KZQ6X_MODULE_FIRMWARE);
    const u32 free_area = Offset(KZQ6X_MODULE_FREE_AREA);
    u8 mac[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, mac), ZEL_SUCCESS);
    std::vector<u8> firmware = Firmware(9);
    const u64 start = Now();
    ASSERT_EQ(ZelUpdateFlashModule(handle_, KZQ6X_MODULE_FIRMWARE, firmware.data(), (u32)firmware.size()),
              ZEL_SUCCESS);
    EXPECT_EQ(flash().updates_started(), 1u);
    EXPECT_EQ(flash().updates_accepted(), 1u);
    EXPECT_GE(Now() - start, GbeJqFlash::kAuthenticationNs);
    // Staged in the free area, which the device now runs.
    EXPECT_TRUE(std::equal(firmware.begin(), firmware.end(), bytes().begin() + free_area));
    EXPECT_EQ(Offset(KZQ6X_MODULE_FIRMWARE), free_area);
    EXPECT_NE(old_firmware, free_area);
    u32 control = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle_, GbeJqFlash::kUpdateControl, &control), ZEL_SUCCESS);
    EXPECT_EQ(control & (GbeJqFlash::kUpdateFinished | GbeJqFlash::kUpdateRefused | GbeJqFlash::kUpdateStart),
              GbeJqFlash::kUpdateFinished);
    u8 after[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, after), ZEL_SUCCESS);
    EXPECT_EQ(0, memcmp(mac, after, 6));
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

// A module update the device took moves only the firmware's pointer: the
// free area still names the place the device now runs. The next firmware is
// refused before anything of it reaches the flash instead of overwriting the
// running one; a combined image lays the free area out anew.
TEST_F(JqUpdate, ASecondModuleUpdateIsNotStagedOverTheRunningFirmware)
{
    for (bool jq63 : {false, true}) {
        SCOPED_TRACE(jq63 ? "JQ63" : "JQ40");
        OpenPort(jq63);
        const u32 module = jq63 ? KZQ6X_MODULE_SECURED : KZQ6X_MODULE_FIRMWARE;
        std::vector<u8> first = Firmware(14);
        ASSERT_EQ(ZelUpdateFlashModule(handle_, module, first.data(), (u32)first.size()), ZEL_SUCCESS);
        const u32 running = Offset(module);
        ASSERT_EQ(Offset(KZQ6X_MODULE_FREE_AREA), running);
        const std::vector<u8> before = bytes();
        const u32 started = flash().updates_started();
        std::vector<u8> second = Firmware(15);
        EXPECT_EQ(ZelUpdateFlashModule(handle_, module, second.data(), (u32)second.size()),
                  KZQ6X_FLASH_REGION_PROTECTED);
        EXPECT_TRUE(bytes() == before) << "the running firmware was overwritten";
        EXPECT_EQ(flash().updates_started(), started);
        std::vector<u8> image = Image(16);
        EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x4, nullptr), ZEL_SUCCESS);
        EXPECT_NE(Offset(KZQ6X_MODULE_FREE_AREA), Offset(module));
        Release();
    }
}

TEST_F(JqUpdate, EachHandshakeFailureLeavesTheOldFirmwareRunning)
{
    const struct {
        const char *name;
        const char *peer;
        STATUS_CODE status;
        bool written; // the free area holds the new image
    } cases[] = {
        {"refused", "refuse", KZQ6X_FIRMWARE_IMAGE_REFUSED, true},
        {"never answers", "silent", KZQ6X_AUTHENTICATION_TIMEOUT, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        jq40_port_.peer = c.peer;
        Rebuild();
        OpenPort(false);
        const u16 firmware_word = Word(KZQ6X_WORD_FIRMWARE_POINTER);
        const u32 old_firmware = Offset(KZQ6X_MODULE_FIRMWARE);
        const std::vector<u8> running(bytes().begin() + old_firmware, bytes().begin() + old_firmware + 0x1000);
        std::vector<u8> firmware = Firmware(11);
        const u64 start = Now();
        EXPECT_EQ(ZelUpdateFlashModule(handle_, KZQ6X_MODULE_FIRMWARE, firmware.data(), (u32)firmware.size()),
                  c.status);
        if (c.status == KZQ6X_AUTHENTICATION_TIMEOUT) {
            // 25 polls, 200 ms apart, after the first 200 ms.
            EXPECT_GE(Now() - start, 26 * 200000000ull);
            EXPECT_LT(Now() - start, 27 * 200000000ull);
        }
        EXPECT_EQ(Word(KZQ6X_WORD_FIRMWARE_POINTER), firmware_word);
        EXPECT_TRUE(std::equal(running.begin(), running.end(), bytes().begin() + old_firmware));
        EXPECT_EQ(flash().updates_accepted(), 0u);
        // The next firmware write is refused while the last update has not finished.
        if (c.status == KZQ6X_AUTHENTICATION_TIMEOUT) {
            const Snapshot before = Take();
            EXPECT_EQ(ZelUpdateFlashModule(handle_, KZQ6X_MODULE_FIRMWARE, firmware.data(), (u32)firmware.size()),
                      KZQ6X_PREVIOUS_UPDATE_UNFINISHED);
            ExpectUnchanged(before);
        }
        Release();
    }
}

TEST_F(JqUpdate, APendingShadowRamDumpIsNotReportedAsDone)
{
    OpenPort(false);
    // A commit of the shadow RAM that never finishes.
    model().SetFlashUpdateStuck(true);
    ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x10, 0x00800000), ZEL_SUCCESS);
    const Snapshot before = Take();
    std::vector<u8> firmware = Firmware(12);
    EXPECT_EQ(ZelUpdateFlashModule(handle_, KZQ6X_MODULE_FIRMWARE, firmware.data(), (u32)firmware.size()),
              KZQ6X_FLASH_BUSY);
    ExpectUnchanged(before);
    EXPECT_EQ(flash().updates_started(), 0u);
}

// The shadow-RAM accesses around a firmware write that the device fails:
// the failure is what the caller is told. An address that cannot be stored
// stops the write before anything reaches the flash; one that cannot be put
// back is reported although the device took the new firmware.
TEST_F(JqUpdate, FirmwareWriteAnswersTheFailedShadowRamAccess)
{
    using zkt::sim::Faults;
    constexpr u32 kShadowRead = 0x14, kShadowWrite = 0x12018;
    const struct {
        const char *name;
        u32 offset;
        Faults::Access access;
        bool accepted; // the device runs the new firmware
    } cases[] = {
        {"address not stored", kShadowRead, Faults::Access::Read, false},
        {"address not put back", kShadowWrite, Faults::Access::Write, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        OpenPort(false);
        const Snapshot before = Take();
        std::vector<u8> firmware = Firmware(13);
        Faults &faults = model().injected_faults();
        faults.FailRegisters(0, c.offset, c.offset + 3, c.access, Faults::kEvery);
        // What a single word access answers while the register fails.
        u16 word = 0;
        const STATUS_CODE refused = c.access == Faults::Access::Read ? ZelReadEeprom16(handle_, 0, &word)
                                                                      : ZelWriteEeprom16(handle_, 0x7F, 0x1234);
        ASSERT_NE(refused, ZEL_SUCCESS);
        EXPECT_EQ(ZelUpdateFlashModule(handle_, KZQ6X_MODULE_FIRMWARE, firmware.data(), (u32)firmware.size()),
                  refused);
        faults.Clear();
        EXPECT_EQ(flash().updates_accepted(), c.accepted ? 1u : 0u);
        if (!c.accepted)
            ExpectUnchanged(before);
        Release();
    }
}

// A shared image whose free-area pointer cannot be written is stopped before
// the new firmware reaches the flash, and the caller is told why.
TEST_F(JqUpdate, SharedImageStopsWhenTheFreeAreaPointerCannotBeWritten)
{
    using zkt::sim::Faults;
    OpenPort(false);
    std::vector<u8> image = Image(25);
    const Snapshot before = Take();
    Faults &faults = model().injected_faults();
    faults.FailRegisters(0, 0x12018, 0x1201B, Faults::Access::Write, Faults::kEvery);
    const STATUS_CODE refused = ZelWriteEeprom16(handle_, KZQ6X_WORD_FREE_AREA_POINTER, 0x8123);
    ASSERT_NE(refused, ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x4, nullptr), refused);
    faults.Clear();
    ExpectUnchanged(before);
    EXPECT_EQ(flash().updates_started(), 0u);
}

TEST_F(JqUpdate, ModuleUpdateAtAnOffsetKeepsTheRestOfTheModule)
{
    OpenPort(false);
    const u32 rom = Offset(KZQ6X_MODULE_OPTION_ROM);
    u32 rom_size = 0;
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_OPTION_ROM, &rom_size), ZEL_SUCCESS);
    const std::vector<u8> old(bytes().begin() + rom, bytes().begin() + rom + rom_size);
    u8 patch[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(_ZelJQ40UpdateFlashModule(handle_, KZQ6X_MODULE_OPTION_ROM, 0x100, patch, sizeof(patch)),
              ZEL_INVALID_PARAMETER)
        << "an offset beyond the data writes nothing and says so";
    EXPECT_TRUE(std::equal(old.begin(), old.end(), bytes().begin() + rom));
    u8 bigger[0x200];
    memset(bigger, 0xA5, sizeof(bigger));
    ASSERT_EQ(_ZelJQ40UpdateFlashModule(handle_, KZQ6X_MODULE_OPTION_ROM, 0x100, bigger, sizeof(bigger)),
              ZEL_SUCCESS);
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + 0x100, bytes().begin() + rom));
    EXPECT_EQ(bytes()[rom + 0x100], 0xA5);
    EXPECT_EQ(bytes()[rom + 0x2FF], 0xA5);
    EXPECT_TRUE(std::equal(old.begin() + 0x300, old.end(), bytes().begin() + rom + 0x300));
    EXPECT_EQ(flash().updates_started(), 0u) << "no handshake for the option ROM";
}

// No memory for the module's buffer: nothing is written and the caller is
// told, whether the data replaces the module or patches it at an offset.
TEST_F(JqUpdate, ModuleUpdateWithoutMemoryForItsBufferWritesNothing)
{
    OpenPort(false);
    u32 rom_size = 0;
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_OPTION_ROM, &rom_size), ZEL_SUCCESS);
    std::vector<u8> data(0x2A0, 0x5C);
    const struct {
        const char *name;
        u32 offset;
        u32 buffer; // the bytes the update asks for
    } cases[] = {
        {"whole module", 0, (u32)data.size()},
        {"patch at an offset", 0x100, std::max<u32>(0x100 + (u32)data.size(), rom_size)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = Take();
        zkt::sim::HeapShortage shortage(c.buffer);
        EXPECT_EQ(_ZelJQ40UpdateFlashModule(handle_, KZQ6X_MODULE_OPTION_ROM, c.offset, data.data(), (u32)data.size()),
                  ZEL_RESOURCE_ALLOCATION_FAILED);
        EXPECT_GE(shortage.refused(), 1u);
        ExpectUnchanged(before);
    }
}

TEST_F(JqUpdate, Jq40SharedImageIsWrittenAroundTheFirmwareAndVerifies)
{
    OpenPort(false);
    JqImageLayout layout;
    std::vector<u8> image = Image(21, &layout);
    // The same layout as the device: the new firmware does not fit below the
    // running one and goes above it, into the free area.
    const u32 running = Offset(KZQ6X_MODULE_FIRMWARE);
    g_progress.clear();
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0, Progress), ZEL_SUCCESS);
    EXPECT_EQ(flash().updates_accepted(), 1u);
    const u32 moved = Offset(KZQ6X_MODULE_FIRMWARE);
    EXPECT_EQ(moved, running + layout.module_size);
    EXPECT_EQ(Offset(KZQ6X_MODULE_FREE_AREA), layout.firmware) << "the free area is the image's lower slot";
    EXPECT_EQ(Word(KZQ6X_WORD_FREE_AREA_SIZE), layout.module_size >> 12);
    EXPECT_TRUE(std::equal(image.begin() + layout.firmware, image.begin() + layout.firmware + layout.module_size,
                           bytes().begin() + moved));
    EXPECT_TRUE(std::equal(image.begin() + 0x2000, image.begin() + 0x2000 + layout.option_rom_size,
                           bytes().begin() + 0x2000));
    ASSERT_FALSE(g_progress.empty());
    EXPECT_EQ(g_progress.front(), 0u);
    EXPECT_EQ(g_progress.back(), 100u);
    EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));

    u32 failing = 0xDEAD;
    EXPECT_EQ(_ZelVerifyFlashJQ40(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr), ZEL_SUCCESS)
        << std::hex << failing;
    u32 module = 0;
    EXPECT_EQ(ZelVerifyNvm(handle_, image.data(), (u32)image.size(), &module, &failing, nullptr), ZEL_SUCCESS);

    // The next image fits below the running firmware: it goes to the lower
    // slot and the free area follows it.
    std::vector<u8> next = Image(22);
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, next.data(), (u32)next.size(), 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Offset(KZQ6X_MODULE_FIRMWARE), layout.firmware);
    EXPECT_EQ(Offset(KZQ6X_MODULE_FREE_AREA), layout.firmware + layout.module_size);
    EXPECT_EQ(_ZelVerifyFlashJQ40(handle_, 0, next.data(), (u32)next.size(), &failing, nullptr), ZEL_SUCCESS);
    // The first image no longer matches.
    EXPECT_NE(_ZelVerifyFlashJQ40(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr), ZEL_SUCCESS);
}

TEST_F(JqUpdate, ANewFirmwareNeverLandsOnTheRunningOne)
{
    OpenPort(false);
    const u32 running = Offset(KZQ6X_MODULE_FIRMWARE);
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_FIRMWARE, &size), ZEL_SUCCESS);
    const std::vector<u8> old(bytes().begin() + running, bytes().begin() + running + size);
    // The image's lower slot starts inside the running firmware (above its
    // start): the new firmware goes above both.
    zkt::sim::JqImageSpec spec = flash().spec();
    spec.seed = 61;
    spec.firmware_offset = running + size / 2;
    JqImageLayout layout;
    std::vector<u8> image = zkt::sim::BuildJqImage(spec, &layout);
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x4, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Offset(KZQ6X_MODULE_FIRMWARE), layout.free_area);
    EXPECT_TRUE(std::equal(old.begin(), old.end(), bytes().begin() + running)) << "the old firmware was overwritten";
    EXPECT_TRUE(std::equal(image.begin() + layout.firmware, image.begin() + layout.firmware + size,
                           bytes().begin() + layout.free_area));
}

TEST_F(JqUpdate, KeepingTheOptionRomAndARefusedImage)
{
    OpenPort(false);
    const std::vector<u8> rom_before(bytes().begin() + 0x2000, bytes().begin() + 0x3000);
    JqImageLayout layout;
    std::vector<u8> image = Image(23, &layout);
    g_progress.clear();
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x4, Progress), ZEL_SUCCESS);
    ASSERT_GE(g_progress.size(), 4u);
    EXPECT_EQ(std::vector<u32>(g_progress.begin(), g_progress.begin() + 3), (std::vector<u32>{0, 30, 70}));
    EXPECT_EQ(g_progress.back(), 100u);
    EXPECT_TRUE(std::equal(rom_before.begin(), rom_before.end(), bytes().begin() + 0x2000));
    u32 failing = 0;
    EXPECT_EQ(_ZelVerifyFlashJQ40(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(failing, 0x2000u) << "the option ROM was left as it was";

    // An image the device refuses: the firmware and free area stay as they were.
    zkt::sim::JqImageSpec spec = flash().spec();
    spec.seed = 24;
    spec.bad_checksum = true;
    std::vector<u8> bad = zkt::sim::BuildJqImage(spec);
    const u16 firmware_word = Word(KZQ6X_WORD_FIRMWARE_POINTER);
    const u16 free_word = Word(KZQ6X_WORD_FREE_AREA_POINTER);
    const u16 size_word = Word(KZQ6X_WORD_FREE_AREA_SIZE);
    const u32 running = Offset(KZQ6X_MODULE_FIRMWARE);
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, bad.data(), (u32)bad.size(), 0x4, nullptr),
              KZQ6X_FIRMWARE_IMAGE_REFUSED);
    EXPECT_EQ(Word(KZQ6X_WORD_FIRMWARE_POINTER), firmware_word);
    EXPECT_EQ(Word(KZQ6X_WORD_FREE_AREA_POINTER), free_word);
    EXPECT_EQ(Word(KZQ6X_WORD_FREE_AREA_SIZE), size_word);
    EXPECT_TRUE(std::equal(image.begin() + layout.firmware, image.begin() + layout.firmware + layout.module_size,
                           bytes().begin() + running))
        << "the running firmware is the last good one";
}

// What a failed firmware step leaves in the free-area words depends on the
// device's state: one that took the new firmware before a later step failed
// runs it where the free area was, so the free area must move off it; one
// that never answered may still take the staged image from where word 0x40
// shows it.
TEST_F(JqUpdate, AFailedFirmwareStepLeavesTheFreeAreaWhereTheDeviceNeedsIt)
{
    using zkt::sim::Faults;
    {
        SCOPED_TRACE("taken, the address not put back");
        OpenPort(false);
        JqImageLayout layout;
        std::vector<u8> image = Image(21, &layout);
        // The free-area pointer is written; the address put back after the
        // device took the firmware is not.
        model().injected_faults().FailRegisters(0, 0x12018, 0x1201B, Faults::Access::Write, 3, 1);
        EXPECT_NE(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x4, nullptr), ZEL_SUCCESS);
        model().injected_faults().Clear();
        ASSERT_EQ(flash().updates_accepted(), 1u);
        const u32 running = Offset(KZQ6X_MODULE_FIRMWARE);
        EXPECT_EQ(Offset(KZQ6X_MODULE_FREE_AREA), layout.firmware);
        EXPECT_NE(Offset(KZQ6X_MODULE_FREE_AREA), running);
        EXPECT_EQ(Word(KZQ6X_WORD_FREE_AREA_SIZE), layout.module_size >> 12);
        Release();
    }
    {
        SCOPED_TRACE("no answer");
        jq40_port_.peer = "silent";
        Rebuild();
        OpenPort(false);
        const u32 running = Offset(KZQ6X_MODULE_FIRMWARE);
        u32 size = 0;
        ASSERT_EQ(ZelGetFlashModuleSize(handle_, KZQ6X_MODULE_FIRMWARE, &size), ZEL_SUCCESS);
        // The image's lower slot lies inside the running firmware: staged
        // above both, not where the device's free area was.
        zkt::sim::JqImageSpec spec = flash().spec();
        spec.seed = 62;
        spec.firmware_offset = running + size / 2;
        JqImageLayout layout;
        std::vector<u8> image = zkt::sim::BuildJqImage(spec, &layout);
        ASSERT_NE(Offset(KZQ6X_MODULE_FREE_AREA), layout.free_area);
        EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0x4, nullptr),
                  KZQ6X_AUTHENTICATION_TIMEOUT);
        EXPECT_EQ(Word(KZQ6X_WORD_FREE_AREA_POINTER), zkt::sim::JqSectorPointer(layout.free_area));
        EXPECT_EQ(Offset(KZQ6X_MODULE_FIRMWARE), running);
    }
}

TEST_F(JqUpdate, ImagesThatCannotBeWrittenAreRefusedBeforeAnythingIsWritten)
{
    OpenPort(false);
    JqImageLayout layout;
    std::vector<u8> image = Image(31, &layout);
    std::vector<u8> oversized = image;
    oversized.resize(image.size() + 4096, 0xFF);
    std::vector<u8> no_free_size = image;
    SetImageWord(no_free_size, KZQ6X_WORD_FREE_AREA_SIZE, 0xFFFF);
    // A 1 MiB firmware cannot go below the running one, and above it runs past the flash.
    zkt::sim::JqImageSpec spec = flash().spec();
    spec.firmware_size = 0x100000;
    std::vector<u8> huge = zkt::sim::BuildJqImage(spec);
    const struct {
        const char *name;
        const u8 *data;
        u32 length;
        STATUS_CODE status;
    } cases[] = {
        {"banks cut short", image.data(), 6000, KZQ6X_FLASH_IMAGE_BAD},
        {"firmware cut short", image.data(), layout.firmware + 0x1000, KZQ6X_FLASH_IMAGE_BAD},
        {"larger than the flash", oversized.data(), (u32)oversized.size(), KZQ6X_FLASH_IMAGE_BAD},
        {"free-area size corrupted", no_free_size.data(), (u32)no_free_size.size(), KZQ6X_SHADOW_POINTERS_CORRUPTED},
        {"firmware too large to move", huge.data(), (u32)huge.size(), KZQ6X_FLASH_TOO_SMALL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = Take();
        EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, const_cast<u8 *>(c.data), c.length, 0, nullptr), c.status);
        ExpectUnchanged(before);
        EXPECT_EQ(flash().updates_started(), 0u);
    }
}

TEST_F(JqUpdate, VerifySkipsTheWordsThatDifferPerDevice)
{
    OpenPort(false);
    std::vector<u8> image = Image(flash().spec().seed);
    u32 failing = 0;
    ASSERT_EQ(_ZelVerifyFlashJQ40(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr), ZEL_SUCCESS);
    const u16 w47 = ImageWord(image, 47), w55 = ImageWord(image, 55);
    // Bytes the JQ40 skips, then bytes it compares.
    const struct {
        u32 byte;
        bool skipped;
    } cases[] = {
        {0, true},           {5, true},              {2 * 10, true},           {2 * 16 + 1, true},
        {2 * 18, true},      {2 * 48, true},         {2 * 55 + 1, true},       {2 * 63, true},
        {2 * 65 + 1, true},  {499, true},            {504, true},              {2u * w47, true},
        {2u * w47 + 1023, true}, {2u * w55 + 5, true}, {2u * w47 + 1024, false}, {2u * w55 + 6, false},
        {6, false},          {2 * 11, false},        {498, false},             {2 * 66, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.byte);
        const u8 saved = bytes()[c.byte];
        flash().store().Poke(c.byte, (u8)~saved);
        failing = 0xFFFFFFFF;
        const STATUS_CODE status = _ZelVerifyFlashJQ40(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr);
        if (c.skipped) {
            EXPECT_EQ(status, ZEL_SUCCESS);
        } else {
            EXPECT_EQ(status, KZQ6X_FLASH_READ_FAILED);
            EXPECT_EQ(failing, c.byte);
        }
        flash().store().Poke(c.byte, saved);
    }
    // A firmware byte that differs is a module mismatch at its flash offset.
    const u32 firmware = Offset(KZQ6X_MODULE_FIRMWARE);
    flash().store().Poke(firmware + 0x123, (u8)~bytes()[firmware + 0x123]);
    EXPECT_EQ(_ZelVerifyFlashJQ40(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(failing, firmware + 0x123);
    // An image cut inside the firmware does not verify.
    flash().store().Poke(firmware + 0x123, image[firmware + 0x123]);
    EXPECT_EQ(_ZelVerifyFlashJQ40(handle_, 0, image.data(), firmware + 0x100, &failing, nullptr),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(failing, firmware + 0x100);
}

// A shadow RAM that cannot be read verifies nothing: both families' verify
// answers a read failure at the first word it needs, the per-device word 47.
TEST_F(JqUpdate, VerifyWithAnUnreadableShadowRamNamesTheWord)
{
    using zkt::sim::Faults;
    for (bool jq63 : {false, true}) {
        SCOPED_TRACE(jq63 ? "JQ63" : "JQ40");
        OpenPort(jq63);
        auto verify = jq63 ? _ZelVerifyFlashJQ63 : _ZelVerifyFlashJQ40;
        std::vector<u8> image = Image(flash().spec().seed);
        u32 failing = 0;
        ASSERT_EQ(verify(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr), ZEL_SUCCESS);
        model().injected_faults().FailRegisters(0, 0x14, 0x17, Faults::Access::Read, Faults::kEvery);
        EXPECT_EQ(verify(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr), KZQ6X_FLASH_READ_FAILED);
        EXPECT_EQ(failing, 47u);
        model().injected_faults().Clear();
        Release();
    }
}

TEST_F(JqUpdate, Jq63SecuredModuleUpdateVerifyAndItsRefusals)
{
    OpenPort(true);
    JqImageLayout layout;
    std::vector<u8> image = Image(flash().spec().seed, &layout);
    u32 failing = 0;
    ASSERT_EQ(_ZelVerifyFlashJQ63(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr), ZEL_SUCCESS);
    // Its skip list: word 3 is skipped, words 4 and 82 compared; no byte exceptions.
    for (const auto &c : std::vector<std::pair<u32, bool>>{
             {6, true}, {8, false}, {499, false}, {2 * 82, false}}) {
        SCOPED_TRACE(c.first);
        std::vector<u8> other = image;
        other[c.first] ^= 0xFF;
        EXPECT_EQ(_ZelVerifyFlashJQ63(handle_, 0, other.data(), (u32)other.size(), &failing, nullptr),
                  c.second ? ZEL_SUCCESS : KZQ6X_FLASH_READ_FAILED);
    }

    // A secured module of another size: refused before anything is written.
    std::vector<u8> larger = image;
    SetImageWord(larger, KZQ6X_WORD_OPTION_ROM_POINTER, ImageWord(image, KZQ6X_WORD_SECURED_POINTER));
    const Snapshot before = Take();
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, larger.data(), (u32)larger.size(), 0, nullptr),
              KZQ6X_SECURED_SIZE_MISMATCH);
    ExpectUnchanged(before);
    // No secured module in the image at all.
    std::vector<u8> none = image;
    SetImageWord(none, KZQ6X_WORD_SECURED_POINTER, 0);
    EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, none.data(), (u32)none.size(), 0, nullptr),
              KZQ6X_MODULE_UPDATE_FAILED);
    ExpectUnchanged(before);
    // Nor does it verify: modules of different sizes are not the same module.
    EXPECT_EQ(_ZelVerifyFlashJQ63(handle_, 0, larger.data(), (u32)larger.size(), &failing, nullptr),
              ZEL_INVALID_PARAMETER);
    EXPECT_EQ(failing, layout.secured);

    std::vector<u8> next = Image(42);
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, next.data(), (u32)next.size(), 0, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(flash().updates_accepted(), 1u);
    EXPECT_EQ(Offset(KZQ6X_MODULE_SECURED), layout.free_area);
    EXPECT_EQ(Offset(KZQ6X_MODULE_FREE_AREA), layout.secured);
    EXPECT_EQ(_ZelVerifyFlashJQ63(handle_, 0, next.data(), (u32)next.size(), &failing, nullptr), ZEL_SUCCESS)
        << std::hex << failing;
    EXPECT_NE(ZelVerifyFlash(handle_, 0, image.data(), (u32)image.size(), &failing, nullptr), ZEL_SUCCESS);
}

TEST_F(JqUpdate, WholeImageWriteAndEraseOfAnUnprotectedFlash)
{
    OpenPort(false);
    std::vector<u8> image = Image(51);
    EXPECT_EQ(_ZelJQ40WriteFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr), ZEL_NOT_IMPLEMENTED);
    std::vector<u8> oversized(image.size() + 1, 0);
    EXPECT_EQ(_ZelJQ40WriteFlashImageEx(handle_, oversized.data(), (u32)oversized.size(), 3, nullptr),
              KZQ6X_FLASH_IMAGE_BAD);
    EXPECT_EQ(flash().device_erases(), 0u);

    // Flags 3: written over the current content without an erase.
    std::vector<u8> small(0x3000, 0x00);
    ASSERT_EQ(_ZelJQ40WriteFlashImageEx(handle_, small.data(), (u32)small.size(), 3, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(flash().device_erases(), 0u);
    EXPECT_EQ(bytes()[0x2FFF], 0x00);

    // The whole-image write erases the device first, with the firmware valid.
    ASSERT_EQ(ZelWriteFlashImage(handle_, image.data(), (u32)image.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(flash().device_erases(), 1u);
    EXPECT_TRUE(bytes() == image);
    ASSERT_EQ(ZelEraseFlashImage(handle_), ZEL_SUCCESS);
    EXPECT_EQ(flash().device_erases(), 2u);
    EXPECT_TRUE(std::all_of(bytes().begin(), bytes().end(), [](u8 b) { return b == 0xFF; }));

    // Without valid firmware the erase is retried once bit 19 of 0x12044 is cleared.
    model().SetFirmwarePresent(false);
    ASSERT_EQ(ZelWriteMacRegister32(handle_, 0x12044, 0x80001), ZEL_SUCCESS);
    ASSERT_EQ(ZelEraseFlashImage(handle_), ZEL_SUCCESS);
    EXPECT_EQ(flash().device_erases(), 3u);
    u32 value = 0;
    ASSERT_EQ(ZelReadMacRegister32(handle_, 0x12044, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x1u);
}

// A JQ40 with its flash keeps its address in the shadow-RAM words; whether
// the flash takes it instead is read from the flash control, and a control
// that cannot be read writes the address nowhere and says so.
TEST_F(JqUpdate, MacAddressWriteNeedsTheFlashControl)
{
    using zkt::sim::Faults;
    OpenPort(false);
    const std::vector<u8> banks(bytes().begin(), bytes().begin() + 0x2000);
    u8 before[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, before), ZEL_SUCCESS);
    const u8 mac[6] = {0x02, 0x5A, 0x1E, 0x00, 0x77, 0x01};
    Faults &faults = model().injected_faults();
    const STATUS_CODE unreadable = ArmFailedRegisterRead(faults, handle_, 0x12010);
    ASSERT_NE(unreadable, ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 0, mac), unreadable);
    faults.Clear();
    u8 after[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, after), ZEL_SUCCESS);
    EXPECT_EQ(0, memcmp(after, before, 6));
    EXPECT_TRUE(std::equal(banks.begin(), banks.end(), bytes().begin())) << "the flash was written";
    ASSERT_EQ(ZelWriteMacAddressToEeprom(handle_, 0, mac), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 0, after), ZEL_SUCCESS);
    EXPECT_EQ(0, memcmp(after, mac, 6));
}

TEST_F(JqUpdate, MacAddressKeptOnlyWhenItIsOne)
{
    OpenPort(false);
    u8 mac[6] = {};
    ASSERT_EQ(_ZelJQ40ProtectMacAddress(handle_, mac, 1), ZEL_SUCCESS);
    const u8 expected[6] = {0x02, 0x5A, 0x1E, 0x00, 0x21, 0x00};
    EXPECT_EQ(0, memcmp(mac, expected, 6));
    u8 untouched[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_EQ(_ZelJQ40ProtectMacAddress(handle_, untouched, 0), ZEL_SUCCESS);
    EXPECT_EQ(untouched[0], 9) << "no copy asked for";
    for (u32 word = 0; word < 3; word++)
        ASSERT_EQ(ZelWriteEeprom16(handle_, word, 0xFFFF), ZEL_SUCCESS);
    ASSERT_EQ(_ZelJQ40ProtectMacAddress(handle_, untouched, 1), ZEL_SUCCESS);
    EXPECT_EQ(untouched[0], 9) << "an erased address is no address";
}

} // namespace
} // namespace zkt::test
