// The 100-gigabit flash driven pin by pin in global blank flash mode on the
// simulated host: the mode rule, blank programming that skips erased runs,
// erasing, whole-flash reads, writes and verification, the RDA window's
// faults, refusals before any SPI traffic, and the line trace as a logic
// analyser decodes it.
#include <fstream>

#include "ozuk_test_support.h"
#include "sim/core/heap_shortage.h"
#include "tests/support/program_output.h"
#include "zel/adapters/module7/ozuk_ext_phy.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kFlash = OZUK_FLAG_FLASH;
// Indexes of the three simulated functions, in the order the topology lists them. The tests pass
// them to Open() and Model(), so a reordered topology needs these changed with it.
constexpr u8 kGlobalBlank = 0, kBlank = 1, kNormal = 2;
// 2 MiB: the size ZelGetFlashSize must report, and the length of every whole-flash image below.
constexpr u32 kChip = 0x200000;

std::string BitBangTopology()
{
    return OzukFunctionsTopology({
        {kGlobalBlank, "  setting blank-flash yes\n  setting recovery 0:4\n  setting rda chip-times:fast\n"},
        {kBlank, "  setting blank-flash yes\n"},
        {kNormal, ""}});
}

// The progress callback receives only a percentage and no context pointer, so the calls are
// collected in a global. OpenGlobalBlank() empties it, which keeps one test's percentages out of
// the next.
std::vector<u32> g_progress;
void Progress(u32 percent) { g_progress.push_back(percent); }

class OzukBitBangTest : public OzukHostTest {
protected:
    void SetUp() override { StartHostFromText(BitBangTopology()); }
    // The chip's history is cleared after the open so that opcode and operation checks see just
    // what the test itself sends. The ASSERT returns from this helper alone: a failed open is
    // reported, but the calling test still runs on.
    void OpenGlobalBlank()
    {
        ASSERT_EQ(Open(kGlobalBlank, kFlash), ZEL_SUCCESS);
        chip().ClearHistory();
        g_progress.clear();
    }
    // The window belongs to the device model, not to the opened adapter, so a test can inject
    // faults or read counters without going through the code under test.
    zkt::sim::OzukRdaWindow &rda(u8 device = kGlobalBlank) { return Model(device).rda(); }
    zkt::sim::SpiFlashChip &chip() { return rda().chip(); }
    std::vector<u8> Opcodes() { return chip().opcodes(); }
    u64 Now() { return sim_->clock.Peek(); }
};

TEST_F(OzukBitBangTest, GlobalBlankFlashModeIsABlankFlashWhoseFirmwareServesNoNvm)
{
    struct Case {
        u8 device;
        u32 mode;
        const char *erase;
    } kCases[] = {
        {kGlobalBlank, OZUK_GLOBAL_BLANK_FLASH_MODE, "_ZelOzukBitBangEraseFlashImage"},
        {kBlank, 4, "_ZelOzukSpiEraseFlashImage"},
        {kNormal, 0, nullptr},
    };
    // Each pass releases its adapter so that handle_ is free for the next Open().
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device, kFlash), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), c.mode);
        // EXPECT_STREQ takes two null pointers as equal and a null against a text as different, so
        // the normal function passes only if its erase slot has no name.
        EXPECT_STREQ(_ZelOzukFilledName(&adapter(), ZEL_SLOT_EraseFlashImage), c.erase);
        Release();
    }
    OpenGlobalBlank();
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, kChip);
}

TEST_F(OzukBitBangTest, BlankProgrammingSkipsErasedRuns)
{
    // Addresses count from 0x4000. In the second case the run opens at the first 0x00 and takes in
    // five erased bytes; the sixth closes it, giving length 6. The byte at 0x4006 is skipped and
    // the last 0x00 is programmed alone at 0x4007. In the fourth case the leading 0xFF is never
    // sent, so the run starts at 0x4001 and reaches the end of the data with length 3.
    struct Case {
        const char *name;
        std::vector<u8> data;
        std::vector<std::pair<u64, u64>> programs; // address, length
    } kCases[] = {
        {"a short erased gap stays in the run", {0x00, 0xFF, 0xFF, 0x00}, {{0x4000, 4}}},
        {"six erased bytes close it", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, {{0x4000, 6}, {0x4007, 1}}},
        {"nothing to program", std::vector<u8>(8, 0xFF), {}},
        {"a run open at the end keeps its erased tail", {0xFF, 0x12, 0xFF, 0xFF}, {{0x4001, 3}}},
    };
    OpenGlobalBlank();
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // The cells are reset directly in the store, with no SPI command, so that bytes left by
        // the previous case cannot pass for this case's result.
        chip().store().Erase(0x4000, 0x100);
        chip().ClearHistory();
        ASSERT_EQ(_ZelOzukBitBangProgramBlank(handle_, 0x4000, c.data.data(), (u32)c.data.size()), ZEL_SUCCESS);
        std::vector<std::pair<u64, u64>> programs;
        for (const auto &op : chip().operations()) {
            EXPECT_EQ(op.kind, zkt::sim::SpiFlashChip::Operation::Program);
            programs.emplace_back(op.address, op.length);
        }
        EXPECT_EQ(programs, c.programs);
        // The whole range is compared, skipped bytes included: leaving them out is correct only
        // because an erased cell already reads 0xFF.
        for (size_t i = 0; i < c.data.size(); i++)
            EXPECT_EQ(chip().store().Byte(0x4000 + i), c.data[i]) << i;
    }
}

TEST_F(OzukBitBangTest, ErasesASubsectorOrTheWholeFlash)
{
    OpenGlobalBlank();
    const u8 data[2] = {0x11, 0x22};
    // 0x1800 lies in the middle of the subsector 0x1000 to 0x1FFF, so finding 0xFF there
    // afterwards shows the erase reached beyond its start address.
    chip().store().Program(0x1800, data, 2);
    ASSERT_EQ(_ZelOzukBitBangErase(handle_, 0x1000, 4096), ZEL_SUCCESS);
    // Write enable, 4 KiB erase, read status. The write enable has to come first, as a SPI flash
    // ignores an erase without it.
    EXPECT_EQ(Opcodes(), (std::vector<u8>{0x06, 0x20, 0x05}));
    EXPECT_EQ(chip().store().Byte(0x1800), 0xFF);
    chip().ClearHistory();
    // 8192 is a multiple of the subsector size and still refused: a partial erase takes one
    // subsector at a time. The status differs from the invalid parameter given for an unaligned
    // address.
    EXPECT_EQ(_ZelOzukBitBangErase(handle_, 0, 8192), OZUK_NOT_IN_CURRENT_MODE);
    EXPECT_TRUE(Opcodes().empty());
    // 0x1FF000 starts the last subsector of the 2 MiB, so a whole-flash erase that stopped early
    // would leave these bytes behind.
    chip().store().Program(0x1FF000, data, 2);
    ASSERT_EQ(ZelEraseFlashImage(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Opcodes(), (std::vector<u8>{0x06, 0x60, 0x05}));
    EXPECT_EQ(chip().store().Byte(0x1FF000), 0xFF);
    // The chip's cells are the device's flash: the SPI controller reads them too.
    EXPECT_EQ(Model(kGlobalBlank).firmware().nvm.image()[0x1FF000], 0xFF);
}

TEST_F(OzukBitBangTest, WholeFlashWriteReadAndVerify)
{
    OpenGlobalBlank();
    // Only 40 bytes, 0x1220 to 0x1247, differ from the erased value. Blank programming skips the
    // rest, which keeps a pin-by-pin write of 2 MiB short.
    std::vector<u8> image(kChip, 0xFF);
    for (u32 i = 0; i < 40; i++)
        image[0x1220 + i] = (u8)(i + 1);
    // The shared-image write is the general one, here the bit-banged.
    ASSERT_EQ(ZelWriteSharedFlashImageEx(handle_, image.data(), kChip, 0, Progress), ZEL_SUCCESS);
    EXPECT_EQ(chip().store().bytes(), image);
    // Guards the size() - 2 index below, which would wrap round on a shorter list.
    ASSERT_GE(g_progress.size(), 3u);
    EXPECT_EQ(g_progress.front(), 0u);
    EXPECT_EQ(g_progress[g_progress.size() - 2], 99u) << "the last piece starts at 99 percent";
    EXPECT_EQ(g_progress.back(), 100u);

    std::vector<u8> buffer(kChip);
    // One byte too few. The size is both input and output: the refused call must replace it with
    // the full flash size, so a caller can allocate and try again.
    u32 size = kChip - 1;
    // The count is taken just before the refused read, since the write above already used the
    // window; an unchanged count shows that the size is checked before any access.
    const u32 requests = rda().requests();
    EXPECT_EQ(ZelReadFlashImage(handle_, buffer.data(), &size, nullptr), OZUK_NOT_ENOUGH_SPACE);
    EXPECT_EQ(size, kChip);
    EXPECT_EQ(rda().requests(), requests);

    std::vector<u8> other = image;
    // Two differences are planted, at 0x1234 (0x15 becomes 0x55) and at 0x1300 (0xFF becomes
    // 0xFE). Verification must report the lower offset.
    other[0x1234] ^= 0x40;
    other[0x1300] ^= 0x01;
    u32 offset = 0;
    EXPECT_EQ(_ZelOzukBitBangVerifyFlash(handle_, other.data(), kChip, &offset, nullptr), OZUK_FLASH_IMAGE_BAD);
    EXPECT_EQ(offset, 0x1234u);
    EXPECT_EQ(_ZelOzukBitBangVerifyFlash(handle_, other.data(), kChip - 1, &offset, nullptr), OZUK_FLASH_IMAGE_BAD);
}

TEST_F(OzukBitBangTest, OutsideGlobalBlankFlashModeNothingIsTouched)
{
    // This function is in blank flash mode, but not the global one, so the calls below must test
    // for the exact mode. They are made by name because this adapter's slots hold other functions.
    ASSERT_EQ(Open(kBlank, kFlash), ZEL_SUCCESS);
    std::vector<u8> image(kChip, 0);
    u32 size = kChip, offset = 0;
    EXPECT_EQ(_ZelOzukBitBangWriteFlashImage(handle_, image.data(), kChip, nullptr), OZUK_NOT_IN_GLOBAL_BLANK_MODE);
    EXPECT_EQ(_ZelOzukBitBangReadFlashImage(handle_, image.data(), &size, nullptr), OZUK_NOT_IN_GLOBAL_BLANK_MODE);
    EXPECT_EQ(_ZelOzukBitBangEraseFlashImage(handle_), OZUK_NOT_IN_GLOBAL_BLANK_MODE);
    EXPECT_EQ(_ZelOzukBitBangVerifyFlash(handle_, image.data(), kChip, &offset, nullptr),
              OZUK_NOT_IN_GLOBAL_BLANK_MODE);
    EXPECT_EQ(rda(kBlank).requests(), 0u);
}

TEST_F(OzukBitBangTest, BadInputIsRefusedBeforeAnySpiTraffic)
{
    OpenGlobalBlank();
    // Larger than the 257 bytes of the longest ordinary program case, so that call is refused for
    // its length and not for want of data.
    u8 buffer[300] = {};
    // Limits worked out: 0x1000000 is the first address that three address bytes cannot hold;
    // 0x10FE plus 4 ends at 0x1102, past the page boundary at 0x1100; 0xFFFFFFFE plus the 4
    // command bytes wraps to 2 in 32 bits. The verify case names a length of kChip with only 300
    // bytes behind it, so the null offset must be refused before any data is read.
    struct Case {
        const char *name;
        std::function<STATUS_CODE()> call;
    } kCases[] = {
        {"read at 16 MiB", [&] { return _ZelOzukBitBangRead(handle_, 0x1000000, buffer, 4); }},
        {"read into nothing", [&] { return _ZelOzukBitBangRead(handle_, 0, nullptr, 4); }},
        {"erase at 16 MiB", [&] { return _ZelOzukBitBangErase(handle_, 0x1000000, 4096); }},
        {"unaligned erase", [&] { return _ZelOzukBitBangErase(handle_, 0x1800, 4096); }},
        {"program at 16 MiB", [&] { return _ZelOzukBitBangProgramBlank(handle_, 0x1000000, buffer, 4); }},
        {"program across a page", [&] { return _ZelOzukBitBangProgramBlank(handle_, 0x10FE, buffer, 4); }},
        {"program of 257 bytes", [&] { return _ZelOzukBitBangProgramBlank(handle_, 0x1000, buffer, 257); }},
        {"program of no bytes", [&] { return _ZelOzukBitBangProgramBlank(handle_, 0x1000, buffer, 0); }},
        {"program from nothing", [&] { return _ZelOzukBitBangProgramBlank(handle_, 0x1000, nullptr, 4); }},
        {"buffer from nothing", [&] { return _ZelOzukBitBangProgramBuffer(handle_, 0x1000, nullptr, 4); }},
        {"page program of nothing", [&] { return _ZelOzukBitBangSendCommandPageProgram(handle_, 0, buffer, 0); }},
        // The command block (4 bytes and the data) would not fit a block size.
        {"page program past a block",
         [&] { return _ZelOzukBitBangSendCommandPageProgram(handle_, 0, buffer, 0xFFFFFFFEu); }},
        {"status into nothing", [&] { return _ZelOzukBitBangSendCommandReadStatusRegister(handle_, nullptr); }},
        {"transaction without bytes", [&] { return _ZelOzukBitBang(handle_, buffer, 0, nullptr, 0); }},
        {"receive into nothing", [&] { return _ZelOzukBitBang(handle_, buffer, 1, nullptr, 1); }},
        {"byte of nothing", [&] { return _ZelOzukShiftByte(handle_, nullptr, 1); }},
        {"window value of nothing", [&] { return _ZelOzukAccessRda(handle_, nullptr, 0); }},
        {"bit-bang read into nothing", [&] { return _ZelOzukReadBitBangRegister(handle_, nullptr); }},
        {"write image of nothing", [&] { return _ZelOzukBitBangWriteFlashImage(handle_, nullptr, 4, nullptr); }},
        {"read image size of nothing",
         [&] { return _ZelOzukBitBangReadFlashImage(handle_, buffer, nullptr, nullptr); }},
        {"verify offset of nothing",
         [&] { return _ZelOzukBitBangVerifyFlash(handle_, buffer, kChip, nullptr, nullptr); }},
        {"shared image of nothing",
         [&] { return _ZelOzukBitBangWriteSharedFlashImageEx(handle_, nullptr, 4, 0, nullptr); }},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), ZEL_INVALID_PARAMETER);
    }
    // No room for the command and a page of data: nothing is sent either.
    {
        zkt::sim::HeapShortage shortage(256 + 4);
        EXPECT_EQ(_ZelOzukBitBangSendCommandPageProgram(handle_, 0x1000, buffer, 256), OZUK_ALLOCATION_FAILED);
        EXPECT_EQ(shortage.refused(), 1u);
    }
    // Counts from the open onwards, so it covers every case above as well as the failed
    // allocation.
    EXPECT_EQ(rda().requests(), 0u);
}

TEST_F(OzukBitBangTest, RdaWindowFaults)
{
    OpenGlobalBlank();
    u64 value = 0;
    struct Case {
        const char *name;
        std::function<void()> inject;
        const char *text;
    } kCases[] = {
        {"an error code", [&] { rda().FailNext(1, 3); }, "RDA access failed (error code: 3)\n"},
        {"a bad length", [&] { rda().BadLengthNext(1); }, "RDA access failed. Bad length\n"},
    };
    // Each fault is armed for a single access. The second read in the loop must succeed, which
    // shows that a failure leaves nothing behind in the window or the driver.
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        c.inject();
        std::string text = DebugOutput(ZEL_DEBUG_FLASH, [&] {
            EXPECT_EQ(_ZelOzukReadBitBangRegister(handle_, &value), OZUK_RDA_FAILED);
        });
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(_ZelOzukReadBitBangRegister(handle_, &value), ZEL_SUCCESS);
    }
    // A window that stays busy for a while is waited for.
    rda().SetBusyReads(50);
    EXPECT_EQ(_ZelOzukReadBitBangRegister(handle_, &value), ZEL_SUCCESS);
    rda().SetBusyReads(0);
    // A failed transaction ends a command (the select before its first byte
    // is not checked: the first byte's write fails).
    rda().FailNext(2, 2);
    u8 status = 0;
    EXPECT_EQ(_ZelOzukBitBangSendCommandReadStatusRegister(handle_, &status), OZUK_RDA_FAILED);

    // The window stays stuck for the rest of the test, so checks that need a working one belong
    // above this line.
    rda().SetStuck(true);
    const u64 start = Now();
    std::string text = DebugOutput(ZEL_DEBUG_FLASH, [&] {
        EXPECT_EQ(_ZelOzukReadBitBangRegister(handle_, &value), OZUK_TIMEOUT);
    });
    EXPECT_NE(text.find("RDA is busy or stuck\n"), std::string::npos);
    // Measured on the simulated clock, so the bounds do not depend on the speed of the machine
    // running the test.
    EXPECT_GE(Now() - start, 1000000000ull);
    EXPECT_LT(Now() - start, 1100000000ull);
    EXPECT_EQ(_ZelOzukBitBangRead(handle_, 0, &status, 1), OZUK_TIMEOUT);
}

// The lines as a logic analyser records them, decoded by an outside SPI
// flash decoder into the commands and addresses that were sent.
TEST_F(OzukBitBangTest, LineTraceDecodesAsTheFlashCommands)
{
    OpenGlobalBlank();
    const std::string trace = scratch_.file("spi.vcd");
    ASSERT_TRUE(rda().StartTrace(trace));
    // Erased directly in the store, so the trace holds no command for it and the decoded list
    // starts with the program.
    chip().store().Erase(0x123000, 0x1000);
    // The gap of two erased bytes is too short to close a run, so the decoder must see one page
    // program of 4 bytes, not two of 1.
    const u8 data[4] = {0x00, 0xFF, 0xFF, 0x00};
    ASSERT_EQ(_ZelOzukBitBangProgramBlank(handle_, 0x123400, data, 4), ZEL_SUCCESS);
    ASSERT_EQ(_ZelOzukBitBangErase(handle_, 0x1000, 4096), ZEL_SUCCESS);
    u8 back[4] = {};
    ASSERT_EQ(_ZelOzukBitBangRead(handle_, 0x123400, back, 4), ZEL_SUCCESS);
    EXPECT_EQ(std::vector<u8>(back, back + 4), std::vector<u8>(data, data + 4));
    // Tracing ends before the decoder is started, so that it reads a finished file.
    rda().StopTrace();
    const std::string decoded = scratch_.file("decoded.txt");
    ASSERT_EQ(RunWithOutputTo(decoded, "/usr/bin/sigrok-cli",
                              {"-I", "vcd", "-i", trace, "-P", "spi:cs=CS:clk=SCK:mosi=MOSI:miso=MISO,spiflash",
                               "-A", "spiflash"}),
              0);
    std::ifstream in(decoded);
    std::string line, text, commands, operations;
    while (std::getline(in, line)) {
        text += line + "\n";
        const std::string command = "spiflash-1: Command: ";
        // Status reads are left out because their number depends on how often the driver polls.
        // The rfind() at position 0 tests that the line starts with the prefix.
        if (line.rfind(command, 0) == 0 && line.find("(RDSR)") == std::string::npos)
            commands += line.substr(command.size()) + "; ";
        for (const char *operation : {"Page program (addr", "Erase sector", "Read data (addr"}) {
            if (line.find(operation) != std::string::npos)
                operations += line.substr(line.find(operation)) + "\n";
        }
    }
    EXPECT_EQ(commands, "Write enable (WREN); Page program (PP); Write enable (WREN); Sector erase (SE); "
                        "Read data (READ); ")
        << text;
    EXPECT_EQ(operations, "Page program (addr 0x123400, 4 bytes): 00 ff ff 00\n"
                          "Erase sector 4096 (0x001000)\n"
                          "Read data (addr 0x123400, 4 bytes): 00 ff ff 00\n")
        << text;
}

} // namespace
} // namespace zkt::test
