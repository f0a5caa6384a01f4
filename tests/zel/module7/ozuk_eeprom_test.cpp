// The 100-gigabit shadow RAM as the access layer's EEPROM, on the tools ring
// and through the register window: words, ranges, read-only words, the
// checksums against an outside computation, activation bytes and
// statuses, pointer words, the image write with its fallback, and nested
// flash ownership.
#include <fstream>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel/adapters/module7/ozuk_i2c_tlv.h"
#include "zel/adapters/module7/ozuk_link.h"
#include "zel_eeprom_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukFirmware;
using zkt::sim::QueueFault;
using zkt::test::OzukHostTest;

class OzukEeprom : public OzukHostTest {
protected:
    OzukFirmware &firmware(u8 device) { return Model(device).firmware(); }
    size_t Count(u8 device, u16 opcode)
    {
        const std::vector<u16> opcodes = firmware(device).Opcodes();
        return (size_t)std::count(opcodes.begin(), opcodes.end(), opcode);
    }
};

// The largest shadow RAM (size code 7) holds 65536 words, which the size
// query reports; a buffer read of all of it was refused as a count beyond
// 16 bits. It now reads in pieces, up to the last word.
TEST_F(OzukEeprom, TheWholeLargestShadowRamReadsAsOneRange)
{
    StopHost();
    StartHostFromText(zkt::test::OzukFunctionsTopology({{0, "  setting sr-size-code 7\n"}}));
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(0);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    ASSERT_EQ(size, 65536u);
    std::vector<u16> all(size, 0xA5A5);
    ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0, size, all.data()), ZEL_SUCCESS);
    for (u32 at : {0u, 0x7FFFu, 0x8000u, 0xFFFFu})
        EXPECT_EQ(all[at], fw.nvm.Word(at)) << at;
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 1, size, all.data()), ZEL_INVALID_PARAMETER);
}

// A preserved-field area at the top of the largest shadow RAM whose TLVs
// run past word 0xFFFF: the part number and a port's link override read
// there fail, the words beyond not being there. Cut to 16 bits they were
// words 0, 1, ..., handed back as the TLVs' contents.
TEST_F(OzukEeprom, PreservedFieldsPastTheLastWordAreNotReadFromTheFirstWords)
{
    StopHost();
    StartHostFromText(zkt::test::OzukFunctionsTopology({{0, "  setting sr-size-code 7\n"}}));
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    auto &nvm = firmware(0).nvm;
    hw_100g *hw = &block().Hw;
    ASSERT_EQ(hw->nvm.sr_words, 0x10000u);
    const struct {
        const char *what;
        u16 type;
        u32 tlv;
    } cases[] = {{"part number", OZUK_SR_PBA_BLOCK_TLV, 0xFFF1}, {"link override", OZUK_SR_LINK_DEFAULT_OVERRIDE_TLV, 0xFFF8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        nvm.SetWord(0x40, (u16)(c.tlv - 1));
        nvm.SetWord(c.tlv - 1, 0x20);
        nvm.SetWord(c.tlv, c.type);
        nvm.SetWord(c.tlv + 1, 0x20);
        nvm.SetWord(c.tlv + 2, 0x10); // the part number's size: words up to 0x10002
        u16 offset = 0, length = 0;
        ASSERT_EQ(ozuk_get_pfa_module_tlv(hw, &offset, &length, c.type), OZUK_SUCCESS);
        ASSERT_EQ(offset, c.tlv);
        if (c.type == OZUK_SR_PBA_BLOCK_TLV) {
            u8 text[64] = {};
            EXPECT_NE(ozuk_read_pba_string(hw, text, sizeof(text)), OZUK_SUCCESS);
        } else {
            ozuk_link_default_override rec = {};
            const u8 lport = hw->port_info->lport;
            hw->port_info->lport = 0; // its record runs from word 0xFFFA to 0x10003
            EXPECT_NE(ozuk_get_link_default_override(&rec, hw->port_info), OZUK_SUCCESS);
            hw->port_info->lport = lport;
        }
    }
}

TEST_F(OzukEeprom, WordsRangesAndReadOnlyWordsOnBothToolsQueues)
{
    for (u8 device : {13, 0}) { // the tools ring, the register window
        SCOPED_TRACE(int(device));
        ASSERT_EQ(Open(device, 0x20000000), ZEL_SUCCESS);
        OzukFirmware &fw = firmware(device);
        u32 size = 0;
        ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, 8192u);
        EXPECT_EQ(adapter().EepromInfo.eeprom_type, ZEL_EEPROM_TYPE_FLASH);
        u16 word = 0;
        ASSERT_EQ(ZelReadEeprom16(handle_, 0x2D, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, fw.nvm.Word(0x2D));
        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x100, 0x1234), ZEL_SUCCESS);
        ASSERT_EQ(ZelReadEeprom16(handle_, 0x100, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, 0x1234);
        fw.nvm.read_only_words.insert(0x101);
        EXPECT_EQ(ZelWriteEeprom16(handle_, 0x101, 0x1234), 0xC86A203Eu);
        EXPECT_EQ(ZelReadEeprom16(handle_, size, &word), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelWriteEeprom16(handle_, size, 1), ZEL_INVALID_PARAMETER);
        std::vector<u16> words(2048);
        EXPECT_EQ(ZelReadEepromBuffer16(handle_, size - 2048, 2048, words.data()), ZEL_SUCCESS);
        EXPECT_EQ(words[2047], fw.nvm.Word(size - 1));
        EXPECT_EQ(ZelReadEepromBuffer16(handle_, size - 2047, 2048, words.data()), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelReadEepromBuffer16(handle_, 2047, 2048, words.data()), ZEL_SUCCESS) << "split by sector";
        EXPECT_EQ(words[1], fw.nvm.Word(2048));
        EXPECT_EQ(block().FlashOwnershipHeld, 0);
        EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1) << "every ownership given back";
        Release();
    }
}

TEST_F(OzukEeprom, ChecksumsAgreeWithAnOutsideComputation)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    fw.nvm.SetWord(0x200, 0x4321); // the stored checksum is now wrong
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), 0xC86A2043u);
    u16 calculated = 0;
    ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &calculated), ZEL_SUCCESS);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(fw.activation_flags, 6) << "committed with activation byte 6";
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    const std::string path = scratch_.file("flash.bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(fw.nvm.image().data()), (std::streamsize)fw.nvm.image().size());
    int status = 0;
    const std::string out = Python("sr_checksum.py", {path, "8192"}, &status);
    ASSERT_EQ(status, 0) << out;
    char expected[16];
    snprintf(expected, sizeof(expected), "%04x %04x\n", calculated, calculated);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1);
}

TEST_F(OzukEeprom, ActivationBytesAndStatuses)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    struct Case {
        u32 flags;
        u8 byte;
    } cases[] = {{0x1000 | 0x400, 0x0C}, {0x10000, 0x46}, {0x200 | 0x80, 0x00}, {0x80 | 0x2000, 0x12},
                 {0x4000, 0x26}};
    for (const Case &c : cases) {
        EXPECT_EQ(_ZelOzukActivationByte(c.flags), c.byte) << std::hex << c.flags;
        EXPECT_EQ(ZelWriteActivate(handle_, c.flags), ZEL_SUCCESS);
        EXPECT_EQ(fw.activation_flags, c.byte);
    }
    fw.ClearCommands();
    EXPECT_EQ(ZelWriteActivate(handle_, 0x8000), ZEL_SUCCESS);
    EXPECT_TRUE(fw.commands().empty()) << "skipped activation sends nothing";
    QueueFault fault;
    fault.return_code = 3;
    Model(13).faults().Arm(0x0707, fault, 2);
    EXPECT_EQ(ZelWriteActivate(handle_, 0x1000), ZEL_SUCCESS) << "not supported, with flags";
    EXPECT_EQ(ZelWriteActivate(handle_, 0), 0xC86A0003u);
    fault.return_code = 5;
    Model(13).faults().Arm(0x0707, fault);
    EXPECT_EQ(ZelWriteActivate(handle_, 0x1000), 0xC86A0A02u);
    EXPECT_EQ(_ZelOzukIsShadowRamWordAPointer(handle_, 0x132), 1);
    EXPECT_EQ(_ZelOzukIsShadowRamWordAPointer(handle_, 0x10), 0);
    // The log takes no flash ownership; its tools-queue reference nests in
    // a caller's.
    u8 log[16] = {};
    ASSERT_EQ(_ZelOzukAcquireToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOzukGetFwLog(handle_, sizeof(log), log), ZEL_SUCCESS);
    EXPECT_EQ(_ZelOzukReleaseToolsAq(handle_), ZEL_SUCCESS);
    EXPECT_EQ(log[0], 'f');
    EXPECT_EQ(ZelSaveFactorySettings(handle_), ZEL_SUCCESS);
}

TEST_F(OzukEeprom, ImageWriteInChunksWithTheWordFallback)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    std::vector<u16> image(3000);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u16)(i * 5 + 1);
    image[0] = fw.nvm.Word(0); // the control word keeps its bank valid
    fw.nvm.read_only_words.insert(2500);
    const u16 kept = fw.nvm.Word(2500);
    fw.ClearCommands();
    ASSERT_EQ(ZelWriteSharedEepromImage(handle_, image.data(), (u32)image.size(), 1, 0, nullptr), ZEL_SUCCESS);
    std::vector<u32> lengths;
    for (const OzukFirmware::Command &command : fw.commands()) {
        if (zkt::sim::DescGet16(command.request, 2) == 0x0703)
            lengths.push_back(zkt::sim::DescGet16(command.request, 22));
    }
    ASSERT_GE(lengths.size(), 2u + 952u);
    EXPECT_EQ(lengths[0], 4096u);
    EXPECT_EQ(lengths[1], 1904u) << "the second chunk holds the 952 words left";
    EXPECT_EQ(lengths.size(), 2u + 952u) << "then word by word, the read-only word passed over";
    EXPECT_EQ(Count(13, 0x0706), 1u) << "one checksum update";
    EXPECT_EQ(fw.nvm.Word(2999), image[2999]);
    EXPECT_EQ(fw.nvm.Word(2500), kept);
    EXPECT_EQ(fw.nvm.Word(0x3F), fw.nvm.Checksum());
}

// An image write whose chunk and word writes the firmware refuses reports
// the refusal, not the checksum update that still follows it: the image was
// answered with success although it never reached the shadow RAM.
TEST_F(OzukEeprom, ARefusedImageWriteIsNotReportedAsWritten)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    std::vector<u16> image(3000);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u16)(i * 7 + 3);
    image[0] = fw.nvm.Word(0);
    const u16 before = fw.nvm.Word(1);
    Model(13).injected_faults().AnswerCommand("firmware", 0x0703, 5, zkt::sim::Faults::kEvery);
    fw.ClearCommands();
    EXPECT_EQ(ZelWriteSharedEepromImage(handle_, image.data(), (u32)image.size(), 1, 0, nullptr), 0xC86A0A02u);
    Model(13).injected_faults().Clear();
    EXPECT_EQ(fw.nvm.Word(1), before);
    EXPECT_EQ(Count(13, 0x0703), 2u) << "the first chunk, then its first word; no later chunk";
    EXPECT_EQ(Count(13, 0x0706), 1u) << "the checksum is still updated";
    EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1);
    EXPECT_EQ(block().ToolsQueueReferences, 0);
}

// A chunk that falls back to word-by-word writes gives NVM ownership back; the
// chunks after it take it again, so no bulk update goes out unowned.
TEST_F(OzukEeprom, ChunksAfterAWordFallbackAreOwnedAgain)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    std::vector<u16> image(4200);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u16)(i * 3 + 7);
    image[0] = fw.nvm.Word(0); // the control word keeps its bank valid
    fw.nvm.read_only_words.insert(100); // the first chunk falls back
    fw.ClearCommands();
    ASSERT_EQ(ZelWriteSharedEepromImage(handle_, image.data(), (u32)image.size(), 1, 0, nullptr), ZEL_SUCCESS);
    bool owned = false;
    std::vector<u32> bulk_offsets;
    for (const OzukFirmware::Command &command : fw.commands()) {
        const u16 opcode = zkt::sim::DescGet16(command.request, 2);
        if (opcode == 0x0008)
            owned = zkt::sim::DescGet16(command.answer, 6) == 0;
        else if (opcode == 0x0009)
            owned = false;
        else if (opcode == 0x0703 && zkt::sim::DescGet16(command.request, 22) > 2) {
            const u32 offset = zkt::sim::DescGet16(command.request, 16) | (u32)command.request[18] << 16;
            bulk_offsets.push_back(offset);
            EXPECT_TRUE(owned) << "bulk update at byte " << offset << " sent without NVM ownership";
        }
    }
    EXPECT_EQ(bulk_offsets, (std::vector<u32>{0, 4096, 8192}));
    EXPECT_EQ(fw.nvm.Word(4199), image[4199]);
    EXPECT_EQ(fw.nvm.Word(2048), image[2048]);
    EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1) << "nothing is left held";
}

TEST_F(OzukEeprom, NestedOwnershipSkipsTheInnerRelease)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    fw.ClearCommands();
    ASSERT_EQ(ZelAcquireFlashOwnership(handle_, 0), ZEL_SUCCESS);
    EXPECT_EQ(block().FlashOwnershipHeld, 1);
    u16 word = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x2E, &word), ZEL_SUCCESS);
    u16 flash = 0;
    ASSERT_EQ(ZelReadFlash16(handle_, 0x10000, &flash), ZEL_SUCCESS);
    EXPECT_EQ(flash, fw.nvm.image()[0x10000] | fw.nvm.image()[0x10001] << 8);
    EXPECT_EQ(Count(13, 0x0008), 1u);
    EXPECT_EQ(Count(13, 0x0009), 0u) << "the inner operations do not give it back";
    ASSERT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Count(13, 0x0009), 1u);
    EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1);
    // Someone else holds the NVM for a while: the acquire waits for it.
    fw.HoldResource(OZUK_RES_NVM, 200);
    EXPECT_EQ(ZelAcquireFlashOwnership(handle_, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_SUCCESS);
}

// The firmware's grant lasts the time its answer gave, for the function
// holding it as for any other: once that time has passed the NVM is free,
// whether or not the holder gave it back.
TEST_F(OzukEeprom, AGrantLapsesWithTheTimeItWasGivenFor)
{
    ASSERT_EQ(Open(13, 0x20000000), ZEL_SUCCESS);
    OzukFirmware &fw = firmware(13);
    fw.resource_timeout_ms = 500;
    ASSERT_EQ(ZelAcquireFlashOwnership(handle_, 1), ZEL_SUCCESS);
    const int holder = fw.ResourceOwner(OZUK_RES_NVM);
    EXPECT_NE(holder, -1);
    sim_->clock.Advance(499 * 1000000ull);
    EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), holder) << "within its time";
    sim_->clock.Advance(2 * 1000000ull);
    EXPECT_EQ(fw.ResourceOwner(OZUK_RES_NVM), -1) << "lapsed";
    EXPECT_EQ(ZelReleaseFlashOwnership(handle_), ZEL_SUCCESS) << "giving back a lapsed grant is no error";
}

} // namespace
