// Flash images of the WQ72 through the firmware's host interface: chunked
// reads and writes, single values, 3- and 1-sector erases, a whole combo
// image written module by module (checked against what a Python script takes
// from the image), the checks of an image before an update, and the update
// of single modules.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "../debug_capture_support.h"
#include "dulme_test_support.h"
#include "tests/vendor/python_process.h"
#include "zel/adapters/module3/dulme_flash.h"
#include "zel/adapters/module3/dulme_flash_update.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kUpdateFull = 0x40000000;
constexpr u8 kUpdateWq72 = 3;
constexpr u32 kShadowWords = 1024;

std::vector<u32> g_progress;
void Progress(u32 percent)
{
    g_progress.push_back(percent);
}

class DulmeFlashUpdateTest : public DulmeHostTest {
protected:
    void SetUp() override
    {
        DulmeHostTest::SetUp();
        g_progress.clear();
        ASSERT_EQ(Open(kUpdateWq72, kUpdateFull), ZEL_SUCCESS);
    }
    zkt::sim::SpiFlashChip &Chip() { return Model(kUpdateWq72).flash().chip(); }
    zkt::sim::DulmeFlashHostif &Peer() { return Model(kUpdateWq72).flash_hostif(); }
    zkt::sim::GbeEeprom &Shadow() { return Model(kUpdateWq72).nvm().eeprom(); }

    std::string Python(const std::vector<std::string> &arguments)
    {
        PythonProcess process;
        std::string output;
        if (process.Start("dulme_combo_image.py", arguments, "tests/zel/module3/"))
            output = process.ReadAll();
        EXPECT_EQ(process.Wait(), 0) << output;
        return output;
    }
    std::vector<u8> File(const std::string &path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<u8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    // A combo image from the script: its revision, payload seed and words.
    std::vector<u8> Build(const std::string &name, u32 revision, u32 seed, const std::vector<std::string> &words = {},
                          const char *bank = "0")
    {
        std::vector<std::string> arguments = {"build", scratch_.file(name), "0x200000", bank,
                                              std::to_string(revision), std::to_string(seed)};
        arguments.insert(arguments.end(), words.begin(), words.end());
        Python(arguments);
        return File(scratch_.file(name));
    }
    // The image the adapter runs: the flash holds it, the shadow RAM its bank.
    void Run(const std::vector<u8> &image)
    {
        Chip().ControllerErase(0xC7, 0, Chip().config().size);
        Chip().ControllerProgram(0, image.data(), image.size());
        for (u32 w = 0; w < kShadowWords; w++)
            Shadow().SetWord(w, (u16)(image[2 * w] | image[2 * w + 1] << 8));
    }
    std::vector<u8> ModuleOf(const std::string &name, u32 module)
    {
        const std::string out = scratch_.file(name + "." + std::to_string(module));
        Python({"module", scratch_.file(name), std::to_string(module), out});
        return File(out);
    }
    std::vector<u8> FlashModule(u32 module, u32 size)
    {
        std::vector<u8> bytes(size);
        EXPECT_EQ(ZelReadFlashModule(handle_, module, 0, bytes.data(), size), ZEL_SUCCESS) << module;
        return bytes;
    }
    std::vector<u8> HostCommands()
    {
        std::vector<u8> codes;
        for (const auto &command : Model(kUpdateWq72).firmware().log())
            codes.push_back(command.bytes[0]);
        return codes;
    }
};

TEST_F(DulmeFlashUpdateTest, ValuesAndChunksGoThroughTheFirmware)
{
    ASSERT_EQ(ZelWriteFlash16(handle_, 0x1000, 0x1234), ZEL_SUCCESS);
    EXPECT_EQ(Chip().WindowRead(0x1000), 0x34);
    EXPECT_EQ(Chip().WindowRead(0x1001), 0x12);
    EXPECT_EQ(Chip().WindowRead(0x1002), 0xFF);
    u32 value = 0;
    ASSERT_EQ(ZelReadFlash32(handle_, 0x1000, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0xFFFF1234u);
    const std::vector<u8> codes = HostCommands();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0x32), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0x30), codes.end());

    struct Case {
        const char *name;
        u32 offset, length;
        bool buffer;
        STATUS_CODE status;
    } reads[] = {
        {"6 bytes is no whole number of dwords", 0, 6, true, ZEL_INVALID_PARAMETER},
        {"past the flash", 0x1FFFFC, 8, true, ZEL_INVALID_PARAMETER},
        {"no buffer", 0, 8, false, ZEL_NOT_ENOUGH_SPACE},
        {"three chunks", 0x1000, 2600, true, ZEL_SUCCESS},
    };
    for (const Case &c : reads) {
        std::vector<u8> buffer(c.length);
        EXPECT_EQ(_ZelDulmeHostIfReadFlashData(handle_, c.offset, c.length, c.buffer ? buffer.data() : nullptr, nullptr),
                  c.status)
            << c.name;
        if (c.status == ZEL_SUCCESS) {
            EXPECT_EQ(buffer[0], 0x34) << c.name;
            EXPECT_EQ(buffer[2599], 0xFF) << c.name;
        }
    }
    u32 size = 16;
    u8 small[16];
    EXPECT_EQ(ZelReadFlashImage(handle_, small, &size, nullptr), ZEL_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, 0x200000u);
}

// A flash that stays busy cannot be owned: single values, chunked reads and
// writes answer the time-out of the ownership and send the firmware no
// flash command, and the flash is left as it was.
TEST_F(DulmeFlashUpdateTest, AFlashThatCannotBeOwnedGetsNoFlashCommand)
{
    ASSERT_EQ(ZelWriteFlash16(handle_, 0x1000, 0x1234), ZEL_SUCCESS);
    zkt::sim::RegisterFile &registers = Model(kUpdateWq72).registers();
    const u32 fla = hw().rvals[DULME_RV_FLA];
    registers.OnRead(fla, [](u64, u32 value) { return value | 0x40000000u; });
    std::vector<u8> data(2100, 0x6B);
    u32 value = 0x55;
    struct Case {
        const char *name;
        std::function<STATUS_CODE()> run;
    } cases[] = {
        {"16-bit write", [&] { return ZelWriteFlash16(handle_, 0x1000, 0xBEEF); }},
        {"32-bit read", [&] { return ZelReadFlash32(handle_, 0x1000, &value); }},
        {"chunked write", [&] { return _ZelDulmeHostIfWriteFlashData(handle_, 0x20000, 2100, data.data(), nullptr); }},
        {"chunked read", [&] { return _ZelDulmeHostIfReadFlashData(handle_, 0x1000, 2048, data.data(), nullptr); }},
    };
    for (const Case &c : cases) {
        const size_t logged = HostCommands().size();
        EXPECT_EQ(c.run(), 0xC86A0004u) << c.name;
        EXPECT_EQ(HostCommands().size(), logged) << c.name << ": nothing sent";
    }
    EXPECT_EQ(value, 0x55u) << "no value read";
    EXPECT_EQ(data, std::vector<u8>(2100, 0x6B)) << "nothing copied in";
    EXPECT_EQ(Chip().WindowRead(0x1000), 0x34);
    EXPECT_EQ(Chip().WindowRead(0x20000), 0xFF);
    registers.OnRead(fla, [](u64, u32 value) { return value; });
    ASSERT_EQ(ZelReadFlash32(handle_, 0x1000, &value), ZEL_SUCCESS);
    EXPECT_EQ(value & 0xFFFF, 0x1234u);
}

// The whole-flash read answers its size through the caller's pointer: with
// none it is refused and nothing is read.
TEST_F(DulmeFlashUpdateTest, AWholeFlashReadWithoutASizeReadsNothing)
{
    std::vector<u8> buffer(0x200000, 0x6B);
    const size_t logged = HostCommands().size();
    EXPECT_EQ(ZelReadFlashImage(handle_, buffer.data(), nullptr, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(HostCommands().size(), logged);
    EXPECT_EQ(buffer[0], 0x6B);
}

TEST_F(DulmeFlashUpdateTest, ErasesSendThreeSectorsWhileTheyFitThenSingleOnes)
{
    using Erase = std::pair<u32, u32>;
    struct Case {
        const char *name;
        u32 offset, size;
        STATUS_CODE status;
        std::vector<Erase> erases;
    } cases[] = {
        {"0x5000 at 0", 0, 0x5000, ZEL_SUCCESS, {{0, 3}, {0x3000, 1}, {0x4000, 1}}},
        // The end comes from the region's own end: its tail sector is erased too.
        {"an unaligned region keeps its tail", 0x10800, 0x1000, ZEL_SUCCESS, {{0x10000, 1}, {0x11000, 1}}},
        {"past the flash", 0x1FF000, 0x2000, ZEL_INVALID_PARAMETER, {}},
    };
    size_t seen = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(ZelEraseFlashRegion(handle_, c.offset, c.size), c.status) << c.name;
        const std::vector<Erase> all = Peer().erases();
        EXPECT_EQ(std::vector<Erase>(all.begin() + (long)seen, all.end()), c.erases) << c.name;
        seen = all.size();
    }
}

TEST_F(DulmeFlashUpdateTest, RegionWriteProgressCountsUp)
{
    std::vector<u8> data(2500, 0x5A);
    ASSERT_EQ(ZelWriteFlashRegion(handle_, data.data(), (u32)data.size(), 0x20000, &Progress), ZEL_SUCCESS);
    EXPECT_EQ(g_progress, (std::vector<u32>{40, 81, 100}));
    EXPECT_EQ(Chip().WindowRead(0x20000 + 2499), 0x5A);
    EXPECT_EQ(Chip().WindowRead(0x20000 + 2500), 0xFF);
    EXPECT_EQ(ZelWriteFlashRegion(handle_, data.data(), (u32)data.size(), 0x1FFFF0, nullptr), DULME_FLASH_IMAGE_BAD);
}

TEST_F(DulmeFlashUpdateTest, ASharedImageWriteReplacesEveryModuleAndTheShadowRam)
{
    Run(Build("running.bin", 5, 1));
    const std::vector<u8> image = Build("new.bin", 6, 2, {"0x300=0xBEEF"});
    Python({"check", scratch_.file("new.bin")});
    const u32 counter = Model(kUpdateWq72).registers().Peek(zkt::sim::DulmeFlashHostif::kUpdateCounter);
    std::vector<u8> bytes = image;
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, bytes.data(), (u32)bytes.size(), 0, nullptr), ZEL_SUCCESS);
    for (u32 module : {7u, 9u, 12u, 20u}) {
        const std::vector<u8> expected = ModuleOf("new.bin", module);
        EXPECT_EQ(FlashModule(module, (u32)expected.size()), expected) << module;
    }
    // The management firmware was activated and the free area moved.
    EXPECT_GT(Model(kUpdateWq72).registers().Peek(zkt::sim::DulmeFlashHostif::kUpdateCounter), counter);
    EXPECT_EQ(Peer().authenticated(), (std::vector<u8>{0xFE, 5, 6, 1}));
    // The shadow RAM is the image's bank but for the kept words: the size
    // bits of word 0, the module and free-area pointers, the checksum.
    for (u32 w = 0; w < kShadowWords; w++) {
        const u16 fresh = (u16)(image[2 * w] | image[2 * w + 1] << 8);
        if (w == 4 || w == 5 || w == 58 || w == 63 || w == 64 || w == 65)
            continue;
        EXPECT_EQ(Shadow().Word(w), w == 0 ? (u16)((fresh & 0xF8FF) | (Shadow().Word(0) & 0x0700)) : fresh) << w;
    }
    EXPECT_EQ(Shadow().Word(0x300), 0xBEEF);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

// A device word the shared write carries into the new bank (the free area's
// pointer and size, a MAC address) that cannot be read ends the write with
// that read's status before anything is written: kept as the image has it,
// the free area's words or the address would go over the adapter's.
TEST_F(DulmeFlashUpdateTest, ASharedImageWriteStopsAtADeviceWordItCannotRead)
{
    // Both banks keep port 0's LAN address at 0x281-0x283; the new one has a
    // free area of another size.
    Run(Build("running.bin", 5, 1, {"9=0x280"}));
    const std::vector<u8> image = Build("new.bin", 6, 2, {"9=0x280", "65=0x0040"});
    ASSERT_NE(Shadow().Word(65), 0x0040);
    const std::vector<u8> running = ModuleOf("running.bin", 20);
    for (u32 failing : {65u, 0x282u}) {
        Model(kUpdateWq72).nvm().SetFailingRead(failing, true);
        u16 word = 0;
        const STATUS_CODE failed = ZelReadEeprom16(handle_, failing, &word);
        ASSERT_NE(failed, ZEL_SUCCESS) << failing;
        std::vector<u16> shadow(kShadowWords);
        for (u32 w = 0; w < kShadowWords; w++)
            shadow[w] = Shadow().Word(w);
        std::vector<u8> bytes = image;
        EXPECT_EQ(ZelWriteSharedFlashImageEx(handle_, bytes.data(), (u32)bytes.size(), DULME_UPDATE_SIGNING_KEY,
                                             nullptr),
                  failed)
            << failing;
        Model(kUpdateWq72).nvm().SetFailingRead(failing, false);
        for (u32 w = 0; w < kShadowWords; w++)
            EXPECT_EQ(Shadow().Word(w), shadow[w]) << failing << ": word " << w;
        EXPECT_EQ(FlashModule(20, (u32)running.size()), running) << failing;
        EXPECT_TRUE(Peer().authenticated().empty()) << failing;
    }
}

TEST_F(DulmeFlashUpdateTest, ValidationComparesTheSelectedHeaderFields)
{
    Run(Build("running.bin", 5, 1));
    std::vector<u8> image = Build("new.bin", 6, 2);
    // Module 9 (at 0x10000): another module size, the same key.
    image[0x10000 + 24] ^= 0x01;
    struct Case {
        const char *name;
        u32 flags;
        STATUS_CODE status;
    } cases[] = {
        {"only the signing key", DULME_UPDATE_SIGNING_KEY, ZEL_SUCCESS},
        {"the module size", DULME_UPDATE_MODULE_SIZE, DULME_FLASH_IMAGE_BAD},
        {"module IDs and device IDs", DULME_UPDATE_MODULE_ID | DULME_UPDATE_DEVICE_ID, ZEL_SUCCESS},
        {"the free-area size word", DULME_UPDATE_FREE_AREA_SIZE, ZEL_SUCCESS},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelValidateImageForUpdate(handle_, c.flags, image.data(), (u32)image.size()), c.status) << c.name;
    image[0x10000 + 128 + 100] ^= 0x01;
    EXPECT_EQ(ZelValidateImageForUpdate(handle_, DULME_UPDATE_SIGNING_KEY, image.data(), (u32)image.size()),
              DULME_FLASH_IMAGE_BAD);

    // A revision below the kept minimum (module 9's words 0x46-0x47) is
    // refused unless the update behaviour is 3.
    Shadow().SetWord(0x46, 7);
    EXPECT_EQ(ZelValidateImageForUpdate(handle_, DULME_UPDATE_SECURITY_REVISION, image.data(), (u32)image.size()),
              DULME_LOWER_SECURITY_REVISION);
    Peer().SetUpdateBehaviour(3);
    EXPECT_EQ(ZelValidateImageForUpdate(handle_, DULME_UPDATE_SECURITY_REVISION, image.data(), (u32)image.size()),
              ZEL_SUCCESS);
}

TEST_F(DulmeFlashUpdateTest, AnEmptyModulePointerIsSkippedAndTheWriteGoesOn)
{
    Run(Build("running.bin", 5, 1));
    std::vector<u8> image = Build("new.bin", 6, 2, {"4=0xFFFF"});
    ASSERT_EQ(ZelWriteFlashImage(handle_, image.data(), (u32)image.size(), nullptr), ZEL_SUCCESS);
    EXPECT_EQ(Peer().authenticated(), (std::vector<u8>{0xFE, 6, 1}));
    const std::vector<u8> expected = ModuleOf("new.bin", 20);
    EXPECT_EQ(FlashModule(20, (u32)expected.size()), expected);
}

TEST_F(DulmeFlashUpdateTest, TheShadowRamBankIsTheFirstValidOne)
{
    Run(Build("running.bin", 5, 1));
    // Bank 0 starts 0x80, bank 1 0x45: the shadow RAM is taken from 0x4000.
    std::vector<u8> image = Build("banked.bin", 6, 2, {"0=0x0445"}, "0x4000");
    ASSERT_EQ(image[0], 0x80);
    u8 *bank = nullptr;
    u32 size = 0;
    ASSERT_EQ(ZelGetModuleFromComboImage(handle_, 0, image.data(), (u32)image.size(), &bank, &size), ZEL_SUCCESS);
    EXPECT_EQ(bank - image.data(), 0x4000);
    EXPECT_EQ(size, 0x4000u);
    struct Case {
        const char *name;
        u32 length;
        STATUS_CODE status;
    } cases[] = {
        {"too small", 0x7FFF, DULME_FLASH_IMAGE_BAD},
        {"the module runs past the image", 0x3FFFF, DULME_FLASH_IMAGE_BAD},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 20, image.data(), c.length, &bank, &size), c.status) << c.name;
    // No valid bank left: no bank, and no free-area size word for the sizes.
    image[0x4000] = 0x80;
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 0, image.data(), (u32)image.size(), &bank, &size),
              DULME_FLASH_IMAGE_BAD);
    EXPECT_EQ(ZelGetModuleFromComboImage(handle_, 20, image.data(), (u32)image.size(), &bank, &size),
              DULME_FLASH_POINTERS_CORRUPTED);
}

TEST_F(DulmeFlashUpdateTest, ModuleWritesWaitForNoOtherUpdateAndRestoreTheShadowRam)
{
    Run(Build("running.bin", 5, 1));
    std::vector<u8> image = Build("new.bin", 6, 2);
    std::vector<u8> firmware = ModuleOf("new.bin", 20);
    // Another update holds bit 9 of SW_FW_SYNC: nothing is written.
    Model(kUpdateWq72).firmware().SetSyncBits(0x200);
    const size_t erases = Peer().erases().size();
    EXPECT_EQ(_ZelWQ72WriteFlashModule(handle_, 20, firmware.data(), (u32)firmware.size()), DULME_UPDATE_IN_PROGRESS);
    EXPECT_EQ(Peer().erases().size(), erases);
    // The register semaphore the SW_FW_SYNC read took is given back.
    const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC];
    EXPECT_EQ(Model(kUpdateWq72).registers().Peek(sync) & 0x80000000u, 0u);
    Model(kUpdateWq72).registers().Poke(sync, Model(kUpdateWq72).registers().Peek(sync) & ~0x200u);

    // Updating module 20: the firmware moves it into the free area, the
    // shadow RAM comes back as it was but for the two pointer words.
    Shadow().SetWord(0x300, 0x4242);
    const u16 home = Shadow().Word(58), area = Shadow().Word(64);
    const std::string applied = CaptureDebug(0x80000, [&] {
        ASSERT_EQ(ZelUpdateFlashModule(handle_, 20, firmware.data(), (u32)firmware.size()), ZEL_SUCCESS);
    });
    EXPECT_NE(applied.find("Succesfully applied FW update\n"), std::string::npos) << applied;
    EXPECT_EQ(Shadow().Word(58), area);
    EXPECT_EQ(Shadow().Word(64), home);
    EXPECT_EQ(Shadow().Word(0x300), 0x4242);
    EXPECT_EQ(Model(kUpdateWq72).registers().Peek(sync) & 0x200u, 0u);
    EXPECT_EQ(FlashModule(20, (u32)firmware.size()), firmware);
    // Too big for the free area.
    std::vector<u8> big(0x11000, 0);
    EXPECT_EQ(_ZelWQ72WriteFlashModule(handle_, 9, big.data(), (u32)big.size()), DULME_FLASH_TOO_SMALL);
}

TEST_F(DulmeFlashUpdateTest, RefusedAuthenticationAndAnActivationThatNeverComes)
{
    Run(Build("running.bin", 5, 1));
    Model(kUpdateWq72).firmware().SetCommandStatus(0x34, 2);
    EXPECT_EQ(_ZelDulmeHostIfFlashModuleUpdate(handle_, 9), DULME_AUTHENTICATION_FAILED);
    // Module 20 is activated even so, and the refusal stays the result.
    const u32 counter = Model(kUpdateWq72).registers().Peek(zkt::sim::DulmeFlashHostif::kUpdateCounter);
    EXPECT_EQ(_ZelDulmeHostIfFlashModuleUpdate(handle_, 20), DULME_AUTHENTICATION_FAILED);
    EXPECT_GT(Model(kUpdateWq72).registers().Peek(zkt::sim::DulmeFlashHostif::kUpdateCounter), counter);
    Model(kUpdateWq72).firmware().SetCommandStatus(0x34, 1);
    Peer().SetActivationStuck(true);
    EXPECT_EQ(_ZelDulmeHostIfFlashModuleUpdate(handle_, 20), DULME_AUTHENTICATION_TIMEOUT);
}

// An update that could not read the register it decides on does not go on
// from a guess. A SW_FW_SYNC read as 0 would show no other update and be
// written over with the semaphores it holds dropped; an update counter read
// as 0 before the activation would let any count after it pass for the
// firmware having come back.
TEST_F(DulmeFlashUpdateTest, AnUnreadSyncOrUpdateCounterIsNoUpdate)
{
    using Access = zkt::sim::Faults::Access;
    Run(Build("running.bin", 5, 1));
    zkt::sim::Faults &faults = Model(kUpdateWq72).injected_faults();
    // Every SW_FW_SYNC read of a module write in turn, up to the one before
    // the module reaches the flash: none wipes the register's other bits.
    const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC];
    constexpr u32 kMarker = 0x00100000;
    std::vector<u8> module(0x1000, 0x5A);
    bool reached = false;
    for (u32 skip = 0; skip < 64 && !reached; skip++) {
        SCOPED_TRACE(skip);
        Model(kUpdateWq72).registers().Poke(sync, kMarker);
        const size_t erases = Peer().erases().size();
        faults.FailRegisters(0, sync, sync + 3, Access::Read, 1, skip);
        const STATUS_CODE status = _ZelWQ72WriteFlashModule(handle_, 9, module.data(), (u32)module.size());
        reached = Peer().erases().size() != erases;
        if (faults.RegisterFaultsLeft(0, sync) == 0) {
            EXPECT_NE(status, ZEL_SUCCESS);
        }
        faults.Clear();
        EXPECT_EQ(Model(kUpdateWq72).registers().Peek(sync) & (kMarker | 0x200u), kMarker);
    }
    EXPECT_TRUE(reached);

    // The counter read before the activation.
    Model(kUpdateWq72).registers().Poke(sync, 0);
    const size_t commands = HostCommands().size();
    const u32 counter = zkt::sim::DulmeFlashHostif::kUpdateCounter;
    const STATUS_CODE failed = ArmFailedRegisterRead(faults, handle_, counter);
    EXPECT_EQ(_ZelDulmeHostIfFlashModuleUpdate(handle_, 20), failed);
    const std::vector<u8> codes = HostCommands();
    EXPECT_EQ(std::find(codes.begin() + (long)commands, codes.end(), 0x38), codes.end()) << "no activation";
}

// The authentication of an updated module and a read are flash commands
// like the writes: a caller that holds the flash's write ownership for its
// update keeps it afterwards, one that holds nothing gets it given back.
TEST_F(DulmeFlashUpdateTest, FlashCommandsLeaveTheFlashWithTheCallerThatHeldIt)
{
    const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC];
    u8 data[8] = {};
    struct Case {
        const char *name;
        u8 code;
        std::function<void()> run;
    } cases[] = {
        {"authentication", 0x34, [&] { _ZelDulmeHostIfFlashModuleUpdate(handle_, 9); }},
        {"read", 0x30, [&] { EXPECT_EQ(_ZelDulmeHostIfReadFlashData(handle_, 0x1000, 8, data, nullptr), ZEL_SUCCESS); }},
        {"write", 0x32, [&] { EXPECT_EQ(_ZelDulmeHostIfWriteFlashData(handle_, 0x20000, 8, data, nullptr), ZEL_SUCCESS); }},
    };
    for (const Case &c : cases) {
        for (bool held : {true, false}) {
            const std::string name = std::string(c.name) + (held ? ", held" : ", not held");
            if (held) {
                ASSERT_EQ(ZelAcquireFlashOwnership(handle_, 1), ZEL_SUCCESS) << name;
            }
            const size_t logged = HostCommands().size();
            c.run();
            const std::vector<u8> codes = HostCommands();
            EXPECT_EQ(std::count(codes.begin() + (long)logged, codes.end(), c.code), 1) << name;
            EXPECT_EQ(adapter().Flash.WriteOwnershipHeld, held ? 1 : 0) << name;
            EXPECT_EQ(Model(kUpdateWq72).registers().Peek(sync) & 0x1u, held ? 1u : 0u) << name << ": the firmware's view";
            if (held) {
                EXPECT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_SUCCESS) << name;
            }
        }
    }
}

// A flash command the firmware refuses ends the operation with the read or
// write failure, gives the flash ownership back (the next operation runs) and
// leaves nothing half done behind it: a region whose erase was refused is not
// written, a module whose region write failed is not authenticated and the
// update-in-progress bit is cleared again.
TEST_F(DulmeFlashUpdateTest, ARefusedFlashCommandFailsTheOperationAndGivesTheFlashBack)
{
    Run(Build("running.bin", 5, 1));
    std::vector<u8> firmware = ModuleOf("running.bin", 20);
    zkt::sim::DulmeFirmware &peer = Model(kUpdateWq72).firmware();
    const u32 sync = hw().rvals[DULME_RV_SW_FW_SYNC];
    std::vector<u8> data(2100, 0x6B);
    struct Case {
        const char *name;
        u8 refused;
        std::function<STATUS_CODE()> run;
        STATUS_CODE status;
        const char *message;
    } cases[] = {
        {"read", 0x30,
         [&] { return _ZelDulmeHostIfReadFlashData(handle_, 0x1000, 2048, data.data(), nullptr); },
         DULME_FLASH_READ_FAILED, "Failed to read offset 0x1000, breaking!\n"},
        {"write", 0x32,
         [&] { return _ZelDulmeHostIfWriteFlashData(handle_, 0x20000, 2100, data.data(), nullptr); },
         DULME_FLASH_WRITE_FAILED, "Failed to write sector 0x20000, breaking!\n"},
        {"erase", 0x35, [&] { return ZelEraseFlashRegion(handle_, 0x20000, 0x2000); }, DULME_FLASH_WRITE_FAILED,
         "Failed to erase region 0x20000, breaking!\n"},
        {"region write, erase refused", 0x35,
         [&] { return ZelWriteFlashRegion(handle_, data.data(), (u32)data.size(), 0x20000, nullptr); },
         DULME_FLASH_WRITE_FAILED, "Flash region cannot be erased\n"},
        {"region write, write refused", 0x32,
         [&] { return ZelWriteFlashRegion(handle_, data.data(), (u32)data.size(), 0x20000, nullptr); },
         DULME_FLASH_WRITE_FAILED, "Flash region cannot be written\n"},
        {"module write, erase refused", 0x35,
         [&] { return _ZelWQ72WriteFlashModule(handle_, 20, firmware.data(), (u32)firmware.size()); },
         DULME_FLASH_WRITE_FAILED, "Error: _ZelWQ72WriteFlashModule returned c86a2051\n"},
    };
    for (const Case &c : cases) {
        peer.SetCommandStatus(c.refused, 2);
        const size_t logged = HostCommands().size();
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string printed = CaptureDebug(0x80000, [&] { status = c.run(); });
        peer.SetCommandStatus(c.refused, 1);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.name << ": " << printed;
        const std::vector<u8> codes = HostCommands();
        const std::vector<u8> sent(codes.begin() + (long)logged, codes.end());
        if (c.refused == 0x35) {
            EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x32), 0) << c.name << ": nothing written";
        }
        EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x34), 0) << c.name << ": nothing authenticated";
        EXPECT_EQ(Model(kUpdateWq72).registers().Peek(sync) & 0x200u, 0u) << c.name << ": no update left in progress";
        EXPECT_EQ(Model(kUpdateWq72).registers().Peek(sync) & 0x1u, 0u) << c.name << ": the flash is given back";
        u32 value = 0;
        EXPECT_EQ(ZelReadFlash32(handle_, 0, &value), ZEL_SUCCESS) << c.name;
    }
}

TEST_F(DulmeFlashUpdateTest, TheFirmwareChecksTheNewHeaderAgainstTheRunningModule)
{
    const std::vector<u8> running = Build("running.bin", 5, 1);
    Build("new.bin", 6, 2);
    const std::vector<u8> phy = ModuleOf("new.bin", 9), rom = ModuleOf("new.bin", 7);
    struct Case {
        const char *name;
        u32 module;
        u32 field;   // the header field changed (offset from the header)
        u32 value;   // written there as a little-endian u32 (u8 for the key)
        u8 behaviour;
        u32 refused; // the field the firmware refuses on; 0 accepted
    } cases[] = {
        {"a higher security revision", 9, 40, 6, 0, 0},
        {"a lower security revision", 9, 40, 4, 0, 40},
        {"a lower revision with update behaviour 3", 9, 40, 4, 3, 0},
        {"another module identifier", 9, 60, 0x200, 0, 60},
        {"the last byte of the signing key", 9, 128 + 259, 0x5A, 0, 128},
        {"another device ID", 9, 644, 0x1234, 0, 644},
        {"no module size", 9, 24, 0, 0, 24},
        {"the option ROM's key, at its end", 7, 128, 0x5A, 0, 128},
        {"the option ROM, unchanged", 7, 60, 0x107, 0, 0},
    };
    for (const Case &c : cases) {
        Run(running);
        Peer().SetUpdateBehaviour(c.behaviour);
        std::vector<u8> module = c.module == 9 ? phy : rom;
        const u32 header = c.module == 7 ? (u32)module.size() - 660 : 0;
        const u32 bytes = c.field == 128 + 259 || c.field == 128 ? 1 : c.field == 644 ? 2 : 4;
        for (u32 i = 0; i < bytes; i++)
            module[header + c.field + i] = (u8)(c.value >> (8 * i));
        const u32 pointer = c.module == 9 ? 4 : 5;
        const u16 home = Shadow().Word(pointer), area = Shadow().Word(64);
        const size_t refusals = Peer().refusals().size();
        const STATUS_CODE status = _ZelWQ72WriteFlashModule(handle_, c.module, module.data(), (u32)module.size());
        if (c.refused) {
            EXPECT_EQ(status, DULME_AUTHENTICATION_FAILED) << c.name;
            ASSERT_EQ(Peer().refusals().size(), refusals + 1) << c.name;
            EXPECT_EQ(Peer().refusals().back().second, c.refused) << c.name;
            EXPECT_EQ(Shadow().Word(pointer), home) << c.name << ": the module stays where it was";
            EXPECT_EQ(Shadow().Word(64), area) << c.name;
        } else {
            EXPECT_EQ(status, ZEL_SUCCESS) << c.name;
            EXPECT_EQ(Peer().refusals().size(), refusals) << c.name;
            EXPECT_EQ(Shadow().Word(pointer), area) << c.name << ": the free area is the module's new home";
        }
    }
}

// A WQ70 with its flash window: the same combo write through the window,
// the register-set erases and the pointer swap of the free area.
class DulmeWq70FlashUpdateTest : public DulmeFlashUpdateTest {
protected:
    static constexpr u8 kWide = 9;
    void SetUp() override
    {
        StartHostFromText(DulmeWideWq70Topology(kWide));
        ASSERT_EQ(Open(kWide, kUpdateFull), ZEL_SUCCESS);
    }
};

TEST_F(DulmeWq70FlashUpdateTest, ASharedImageWriteReplacesEveryModuleThroughTheWindow)
{
    zkt::sim::SpiFlashChip &chip = Model(kWide).flash().chip();
    zkt::sim::GbeEeprom &shadow = Model(kWide).nvm().eeprom();
    // The running image: its modules in the flash, its bank in the shadow RAM.
    Python({"build70", scratch_.file("running70.bin"), "0x200000", "0", "1", "1"});
    const std::vector<u8> running = File(scratch_.file("running70.bin"));
    chip.ControllerErase(0xC7, 0, chip.config().size);
    chip.ControllerProgram(0, running.data(), running.size());
    for (u32 w = 0; w < kShadowWords && 2 * w + 1 < 4096; w++)
        shadow.SetWord(w, (u16)(running[2 * w] | running[2 * w + 1] << 8));
    Python({"build70", scratch_.file("new70.bin"), "0x200000", "0", "1", "2", "0x300=0xBEEF"});
    std::vector<u8> image = File(scratch_.file("new70.bin"));
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), (u32)image.size(), 0, nullptr), ZEL_SUCCESS);
    for (u32 module : {7u, 9u, 20u}) {
        const std::string out = scratch_.file("new70." + std::to_string(module));
        Python({"module70", scratch_.file("new70.bin"), std::to_string(module), out});
        const std::vector<u8> expected = File(out);
        std::vector<u8> bytes(expected.size());
        ASSERT_EQ(ZelReadFlashModule(handle_, module, 0, bytes.data(), (u32)bytes.size()), ZEL_SUCCESS) << module;
        EXPECT_EQ(bytes, expected) << module;
    }
    // Module 20 moved into the free area: the two pointer words traded places.
    EXPECT_EQ(shadow.Word(15), 0x80C0);
    EXPECT_EQ(shadow.Word(62), 0x8080);
    EXPECT_EQ(shadow.Word(0x300), 0xBEEF);
}

} // namespace
} // namespace zkt::test
