// The simulator model's NVM layer: the simulator layouts of read, update and
// erase (module pointer at byte 17, length at 18-19, offset at 20-23),
// offsets beyond 24 bits and shadow-RAM ranges refused before anything is
// sent, the firmware checksum's 0xBABA rule, the start-up reads through the
// boot-configuration pointer, the part-number block, the largest shadow RAMs
// and resources whose "no work" is a return code.
#include <string>

#include "ozukx_test_support.h"

namespace {

using zkt::sim::DescGet16;
using zkt::sim::DescGet32;
using zkt::test::OzukxHostTest;

class OzukxNvm : public OzukxHostTest {
protected:
    void SetUp() override
    {
        OzukxHostTest::SetUp();
        ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
        peer().ClearCommands();
    }
    // A host of the simulator model alone, with further setting lines.
    void RestartWith(const std::string &settings)
    {
        Release();
        StopHost();
        char head[200];
        snprintf(head, sizeof(head),
                 "function 0004:00:04.0\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n  class 0x020000\n  revision 0x01\n"
                 "  bar 0 mem64 32M\n  model ozuk-traxim\n",
                 zel::ozuk::kVendorId, zel::ozuk::kSimulatorId, zel::ozuk::kVendorId);
        StartHostFromText(head + settings);
    }
};

TEST_F(OzukxNvm, ReadAndUpdateUseTheSimulatorLayout)
{
    u16 words[2] = {};
    ASSERT_EQ(ozukx_aq_read_nvm(hw(), 0, 2 * 0x2D, 4, words, true, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(words[0], 0x8001);
    EXPECT_EQ(words[1], 0x5A5A);
    u16 value = 0x1234;
    ASSERT_EQ(ozukx_aq_update_nvm(hw(), 0, 2 * 0x120, 2, &value, false, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(peer().nvm.Word(0x120), 0x1234);
    const auto reads = Requests(0x0701);
    const auto updates = Requests(0x0703);
    ASSERT_EQ(reads.size(), 1u);
    ASSERT_EQ(updates.size(), 1u);
    struct Field {
        const zkt::sim::QueueDescriptor &desc;
        u8 flags, module;
        u16 length;
        u32 offset;
    } fields[] = {{reads[0], 1, 0, 4, 0x5A}, {updates[0], 0, 0, 2, 0x240}};
    for (const Field &f : fields) {
        EXPECT_EQ(f.desc[16], f.flags);
        EXPECT_EQ(f.desc[17], f.module);
        EXPECT_EQ(DescGet16(f.desc, 18), f.length);
        EXPECT_EQ(DescGet32(f.desc, 20), f.offset);
    }
    EXPECT_NE(DescGet16(updates[0], 0) & OZUK_AQ_FLAG_RD, 0);
    // The update's completion event carries the same layout.
    ozuk_received_event event = {};
    ASSERT_EQ(ozukx_clean_rq_element(hw(), &hw()->aq, &event, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(event.desc.opcode, 0x0703);
    EXPECT_EQ(ozuk_desc_get16(&event.desc, 18), 2);
    EXPECT_EQ(ozuk_desc_get32(&event.desc, 20), 0x240u);
}

TEST_F(OzukxNvm, EraseSendsLength0xFFFFWhateverTheModuleSize)
{
    for (u8 module : {0x42, 0x44, 0x46}) {
        ASSERT_EQ(ozukx_aq_erase_nvm(hw(), module, nullptr), OZUK_SUCCESS) << (int)module;
        const auto erases = Requests(0x0702);
        ASSERT_FALSE(erases.empty());
        EXPECT_EQ(erases.back()[17], module);
        EXPECT_EQ(DescGet16(erases.back(), 18), 0xFFFF);
        EXPECT_EQ(DescGet32(erases.back(), 20), 0u);
    }
    EXPECT_EQ(Requests(0x0701).size(), 0u) << "no shadow-RAM read before an erase";
}

TEST_F(OzukxNvm, BadInputIsRefusedBeforeAnythingIsSent)
{
    u16 words[4] = {};
    EXPECT_EQ(ozukx_aq_read_nvm(hw(), 0, 0x1000000, 2, words, true, nullptr), OZUK_ERR_PARAM);
    EXPECT_EQ(ozukx_aq_update_nvm(hw(), 0, 0x80000000u, 2, words, true, nullptr), OZUK_ERR_PARAM);
    struct Range {
        u32 offset;
        u16 words;
    } ranges[] = {{8191, 2}, {8192, 1}, {2047, 2}, {0, 2049}};
    for (const Range &r : ranges)
        EXPECT_EQ(ozukx_check_sr_access_params(hw(), r.offset, r.words), OZUK_ERR_PARAM) << r.offset;
    EXPECT_EQ(ozukx_read_sr_aq(hw(), 2047, 2, words, true), OZUK_ERR_PARAM);
    EXPECT_EQ(ozukx_write_sr_aq(hw(), 8192, words, true), OZUK_ERR_PARAM);
    EXPECT_TRUE(peer().commands().empty());
    EXPECT_EQ(ozukx_check_sr_access_params(hw(), 2046, 2), OZUK_SUCCESS);
}

TEST_F(OzukxNvm, ChecksumCommandWantsBabaInBothModes)
{
    EXPECT_EQ(ozukx_aq_nvm_checksum(hw(), 2, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(ozukx_nvm_validate_checksum(hw()), OZUK_SUCCESS);
    peer().simulator_checksum_answer = 0x1234;
    EXPECT_EQ(ozukx_aq_nvm_checksum(hw(), 2, nullptr), OZUK_ERR_NVM_CHECKSUM);
    EXPECT_EQ(ozukx_aq_nvm_checksum(hw(), 1, nullptr), OZUK_ERR_NVM_CHECKSUM);
    peer().simulator_checksum_answer = 0;
    // A word changed behind the checksum: the firmware's verification and
    // the software comparison both see it.
    peer().nvm.SetWord(0x100, (u16)(peer().nvm.Word(0x100) + 1));
    EXPECT_EQ(ozukx_nvm_validate_checksum(hw()), OZUK_ERR_NVM_CHECKSUM);
    EXPECT_EQ(ozukx_validate_sr_checksum(hw(), nullptr), OZUK_ERR_NVM_CHECKSUM);
    EXPECT_EQ(peer().ResourceOwner(OZUK_RES_NVM), -1) << "ownership given back";
}

TEST_F(OzukxNvm, ConfigurationCommandsKeepTheFullLayout)
{
    u8 buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    u16 elements = 0;
    ASSERT_EQ(ozukx_aq_read_nvm_cfg(hw(), 0x02, 0x0123, buffer, sizeof(buffer), &elements, nullptr), OZUK_SUCCESS);
    EXPECT_EQ(elements, 1);
    ASSERT_EQ(ozukx_aq_write_nvm_cfg(hw(), 0x01, buffer, sizeof(buffer), 2, nullptr), OZUK_SUCCESS);
    const auto reads = Requests(0x0704);
    const auto writes = Requests(0x0705);
    ASSERT_EQ(reads.size(), 1u);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(reads[0][16], 0x02);
    EXPECT_EQ(DescGet16(reads[0], 20), 0x0123);
    EXPECT_EQ(writes[0][16], 0x01);
    EXPECT_EQ(DescGet16(writes[0], 18), 2);
    EXPECT_NE(DescGet16(writes[0], 0) & OZUK_AQ_FLAG_RD, 0);
}

TEST_F(OzukxNvm, BootConfigurationPointerWrapsAt16Bits)
{
    peer().nvm.SetWord(0x17, 0xFFF0);
    peer().nvm.SetWord(0x73, 0x0A0B);
    peer().nvm.SetWord(0x74, 0x0C0D);
    ASSERT_EQ(ozukx_init_nvm(hw()), OZUK_SUCCESS);
    EXPECT_EQ(hw()->nvm.oem_ver, 0x0A0B0C0Du);
    std::vector<u32> offsets;
    for (const auto &desc : Requests(0x0701))
        offsets.push_back(DescGet32(desc, 20) / 2);
    EXPECT_EQ(offsets, (std::vector<u32>{0x18, 0x2D, 0x2E, 0x17, 0x73, 0x74}));
}

TEST_F(OzukxNvm, PartNumberBlock)
{
    char text[32] = {};
    EXPECT_EQ(ozukx_read_pba_string(hw(), reinterpret_cast<u8 *>(text), sizeof(text)), OZUK_SUCCESS);
    EXPECT_STREQ(text, "S00001-002");
    EXPECT_EQ(ozukx_read_pba_string(hw(), reinterpret_cast<u8 *>(text), 10), OZUK_ERR_PARAM) << "needs 11 bytes";
    u32 length = sizeof(text);
    memset(text, 0, sizeof(text));
    EXPECT_EQ(ZelReadPartNumberString(handle_, text, &length), ZEL_SUCCESS);
    EXPECT_STREQ(text, "S00001-002");
    // A flag word that reads but is not the flag is a failure, not success
    // with an untouched buffer.
    peer().nvm.SetWord(0x15, 0x1234);
    memset(text, 0, sizeof(text));
    EXPECT_EQ(ZelReadPartNumberString(handle_, text, &length), 0xC86A2029u);
    EXPECT_STREQ(text, "");
    peer().nvm.SetWord(0x15, 0xFAFA);
    // The pointer word refused after the flag word was read (the setting's
    // spared count lets the flag's read through): the step's message, the
    // glue's failure, nothing written into the caller's buffer.
    {
        std::string error;
        ASSERT_TRUE(Model(kSimulator).injected_faults().Configure("fault-command", "firmware:0x0701:5:1:1", &error))
            << error;
        memset(text, 0, sizeof(text));
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string log =
            zkt::test::CaptureDebug(0x40040, [&] { status = ZelReadPartNumberString(handle_, text, &length); });
        EXPECT_EQ(status, 0xC86A2029u);
        EXPECT_NE(log.find("Failed to read PBA Block pointer."), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR: Failed to read Part Number string."), std::string::npos) << log;
        EXPECT_STREQ(text, "");
        u32 status_left = 0;
        EXPECT_FALSE(Model(kSimulator).injected_faults().TakeCommand("firmware", 0x0701, &status_left)) << "spent";
    }
    // A block whose size word or one of whose words lies past the shadow RAM
    // fails the read with the step's message; the part number is not read.
    const u16 last = (u16)(hw()->nvm.sr_size - 1);
    const struct Block {
        u16 pointer, size;
        const char *message;
    } blocks[] = {{0xFFF0, 0, "Failed to read PBA Block size."},
                  {last, 0, "Failed to read PBA Block word 0."},
                  {(u16)(last - 2), 6, "Failed to read PBA Block word 2."}};
    for (const Block &b : blocks) {
        SCOPED_TRACE(b.message);
        peer().nvm.SetWord(0x16, b.pointer);
        if (b.pointer <= last)
            peer().nvm.SetWord(b.pointer, b.size ? b.size : 6);
        memset(text, 0, sizeof(text));
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string log =
            zkt::test::CaptureDebug(0x40040, [&] { status = ZelReadPartNumberString(handle_, text, &length); });
        EXPECT_EQ(status, 0xC86A2029u);
        EXPECT_NE(log.find(b.message), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR: Failed to read Part Number string."), std::string::npos) << log;
    }
}

// A blank NVM (flash access bit 6 clear): the NVM initialisation answers
// the blank mode with its message and reads no word; the NVM resource is
// then neither asked for nor given back.
TEST_F(OzukxNvm, BlankNvmIsAnsweredBeforeAnyWordIsRead)
{
    RestartWith("  setting blank-flash yes\n");
    ASSERT_EQ(OpenSim(0), ZEL_SUCCESS) << "the light open reads no NVM";
    s32 status = OZUK_SUCCESS;
    const std::string log = zkt::test::CaptureDebug(0x40040, [&] { status = ozukx_init_nvm(hw()); });
    EXPECT_EQ(status, OZUK_ERR_NVM_BLANK_MODE);
    EXPECT_NE(log.find("NVM init error: unsupported blank mode.\n"), std::string::npos) << log;
    EXPECT_EQ(hw()->nvm.blank_nvm_mode, 1);
    EXPECT_EQ(hw()->nvm.sr_size, 8192) << "the size is still taken from the flash status";
    EXPECT_EQ(ozukx_acquire_nvm(hw()), OZUK_SUCCESS);
    ozukx_release_nvm(hw());
    EXPECT_TRUE(peer().commands().empty());
}

// NVM registers that cannot be read give neither a shadow-RAM size (the
// zeros of a failed read sized it 512 words) nor a blank flash: the start-up
// fails and the NVM record keeps what it held.
TEST_F(OzukxNvm, NvmStartUpFailsOnARegisterItCannotRead)
{
    for (u32 reg : {0xB6100u, 0xB6108u}) {
        SCOPED_TRACE(::testing::Message() << std::hex << reg);
        hw()->nvm.sr_size = 0x1234;
        hw()->nvm.blank_nvm_mode = 0;
        Model(kSimulator).injected_faults().FailRegisters(0, reg, reg, zkt::sim::Faults::Access::Read, 1);
        EXPECT_EQ(ozukx_init_nvm(hw()), OZUK_ERR_NVM);
        EXPECT_EQ(hw()->nvm.sr_size, 0x1234u);
        EXPECT_EQ(hw()->nvm.blank_nvm_mode, 0);
        Model(kSimulator).injected_faults().Clear();
    }
    EXPECT_EQ(ozukx_init_nvm(hw()), OZUK_SUCCESS);
}

// A part-number block near the top of a 65536-word shadow RAM whose size
// runs past word 0xFFFF: the words beyond are not there, and the read fails
// on the first of them. Cut to 16 bits they were words 0, 1, ..., handed
// back as characters of the part number.
TEST_F(OzukxNvm, APartNumberBlockPastTheLastWordIsNotReadFromTheFirstWords)
{
    RestartWith("  setting sr-size-code 7\n");
    ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
    peer().nvm.SetWord(0x16, 0xFFFE);
    peer().nvm.SetWord(0xFFFE, 4); // three words: 0xFFFF, then two beyond
    peer().nvm.SetWord(0xFFFF, 0x4142);
    char text[32] = {};
    EXPECT_EQ(ozukx_read_pba_string(hw(), reinterpret_cast<u8 *>(text), sizeof(text)), OZUK_ERR_PARAM);
    u32 length = sizeof(text);
    EXPECT_NE(ZelReadPartNumberString(handle_, text, &length), ZEL_SUCCESS);
}

// The largest size codes: the shadow RAM holds 512 << code words, so its
// last word (0xFFFF for code 7, whose size does not fit 16 bits) is read,
// written and counted in the software checksum like any other, and the
// whole range reads as one buffer.
TEST_F(OzukxNvm, TheLargestShadowRamsReachTheirLastWord)
{
    for (u32 code : {6u, 7u}) {
        SCOPED_TRACE(code);
        RestartWith("  setting sr-size-code " + std::to_string(code) + "\n");
        ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
        const u32 words = 512u << code;
        u32 size = 0;
        ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, words);
        const u32 last = words - 1;
        EXPECT_EQ(ZelWriteEeprom16(handle_, last, 0x2468), ZEL_SUCCESS);
        EXPECT_EQ(peer().nvm.Word(last), 0x2468);
        u16 word = 0;
        EXPECT_EQ(ZelReadEeprom16(handle_, last, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, 0x2468);
        EXPECT_EQ(ZelReadEeprom16(handle_, words, &word), ZEL_INVALID_PARAMETER);
        // The whole range as one buffer read: 65536 words once read nothing
        // and answered success.
        std::vector<u16> all(words, 0xA5A5);
        ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0, words, all.data()), ZEL_SUCCESS);
        EXPECT_EQ(all[0], peer().nvm.Word(0));
        EXPECT_EQ(all[0x8000 % words], peer().nvm.Word(0x8000 % words));
        EXPECT_EQ(all[last], 0x2468);
        u16 calculated = 0;
        ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &calculated), ZEL_SUCCESS);
        EXPECT_EQ(calculated, peer().nvm.Checksum()) << "the last word is counted";
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    }
}

TEST_F(OzukxNvm, ResourcesRetryWhileBusyAndNoWorkIsAReturnCode)
{
    peer().HoldResource(OZUK_RES_NVM, 50);
    const u64 start = NowMs();
    EXPECT_EQ(ozukx_acquire_nvm(hw()), OZUK_SUCCESS);
    EXPECT_GE(NowMs() - start, 50u);
    EXPECT_EQ(peer().ResourceOwner(OZUK_RES_NVM), (int)zkt::sim::OzukFirmware::kAdmin);
    ozukx_release_nvm(hw());
    EXPECT_EQ(peer().ResourceOwner(OZUK_RES_NVM), -1);
    peer().SetGlobalLockNoWork(true);
    EXPECT_EQ(ozukx_acquire_res(hw(), OZUK_RES_GLOBAL_CFG_LOCK, OZUK_RES_WRITE), OZUK_ERR_AQ_NO_WORK);
    EXPECT_EQ(hw()->aq.sq_last_retval, 13u);
    const auto requests = Requests(0x0008);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(DescGet16(requests.back(), 18), OZUK_RES_WRITE);
    EXPECT_EQ(DescGet32(requests.back(), 20), 0u) << "no time-out sent";
    // "No work" answered to a retry ends the wait at once with its message.
    peer().SetGlobalLockNoWork(false);
    peer().HoldResource(OZUK_RES_NVM, 50);
    Model(kSimulator).injected_faults().AnswerCommand("firmware", 0x0008, 13, 1, 1);
    const u64 retried = NowMs();
    s32 status = OZUK_SUCCESS;
    const std::string log = zkt::test::CaptureDebug(
        0x40040, [&] { status = ozukx_acquire_res(hw(), OZUK_RES_NVM, OZUK_RES_WRITE); });
    EXPECT_EQ(status, OZUK_ERR_AQ_NO_WORK);
    EXPECT_LT(NowMs() - retried, 50u) << "ends before the resource is free";
    EXPECT_NE(log.find("resource indicates no work to do.\n"), std::string::npos) << log;
    EXPECT_NE(peer().ResourceOwner(OZUK_RES_NVM), (int)zkt::sim::OzukFirmware::kAdmin);
}

} // namespace
