// The simulator model's EEPROM glue through the access layer: word reads
// and writes that wait for the simulator-layout completion event, a
// read-only word, the checksum against an outside computation, the
// image write in chunks, ETrack and versions, the pointer words against
// module 7's, and the completion wait's limits.
#include <cstdio>
#include <fstream>
#include <functional>

#include "ozukx_test_support.h"

namespace {

using zkt::sim::DescPut16;
using zkt::sim::DescPut32;
using zkt::sim::QueueDescriptor;
using zkt::test::OzukxHostTest;

class OzukxEeprom : public OzukxHostTest {
protected:
    void SetUp() override
    {
        OzukxHostTest::SetUp();
        ASSERT_EQ(OpenSim(0x20000000), ZEL_SUCCESS);
        peer().ClearCommands();
    }
    // A completion event of an update as the peer would post it.
    static QueueDescriptor UpdateEvent(u8 module, u32 offset, u16 length)
    {
        QueueDescriptor event{};
        DescPut16(event, 2, 0x0703);
        event[17] = module;
        DescPut16(event, 18, length);
        DescPut32(event, 20, offset);
        return event;
    }
};

TEST_F(OzukxEeprom, WordsRoundTripAndWritesWaitForTheirEvent)
{
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(handle_, 0x2D, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x8001);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0x100, 0x55AA), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadEeprom16(handle_, 0x100, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x55AA);
    ozuk_received_event left = {};
    EXPECT_EQ(ozukx_clean_rq_element(hw(), &hw()->aq, &left, nullptr), OZUK_ERR_AQ_NO_WORK)
        << "the write took its completion event";
    u16 buffer[3] = {};
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0x2D, 2, buffer), ZEL_SUCCESS);
    EXPECT_EQ(buffer[1], 0x5A5A);
    struct Refused {
        u32 offset, count;
    } refused[] = {{8192, 1}, {8191, 2}, {0, 0}};
    for (const Refused &r : refused)
        EXPECT_EQ(ZelReadEepromBuffer16(handle_, r.offset, r.count, buffer), ZEL_INVALID_PARAMETER) << r.offset;
    EXPECT_EQ(ZelReadEeprom16(handle_, 8192, &word), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 8192, 1), ZEL_INVALID_PARAMETER);
    peer().nvm.read_only_words.insert(0x101);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0x101, 1), 0xC86A203Eu);
}

TEST_F(OzukxEeprom, ChecksumMatchesAnOutsideComputation)
{
    u16 calculated = 0;
    ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &calculated), ZEL_SUCCESS);
    const std::string path = scratch_.file("flash.bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(peer().nvm.image().data()), 2 * 0x10000);
    int status = -1;
    const std::string out = Python("sr_checksum.py", {path, "8192"}, &status);
    ASSERT_EQ(status, 0) << out;
    unsigned computed = 0, stored = 0;
    ASSERT_EQ(sscanf(out.c_str(), "%x %x", &computed, &stored), 2) << out;
    EXPECT_EQ(calculated, computed);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    peer().nvm.SetWord(0x200, (u16)(peer().nvm.Word(0x200) ^ 0x0101));
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), 0xC86A202Au);
    // Updating writes the software checksum to word 0x3F and waits for it.
    EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(peer().nvm.Word(0x3F), peer().nvm.Checksum());
}

TEST_F(OzukxEeprom, ImageWriteInChunksThenTheChecksum)
{
    std::vector<u16> image(8192);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = peer().nvm.Word(i);
    for (u32 i = 0x1000; i < 0x1010; i++)
        image[i] = (u16)(0xA000 + i);
    image[0x3F] = 0;
    ASSERT_EQ(ZelWriteEepromImage(handle_, image.data(), (u32)image.size(), 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(peer().nvm.Word(0x1005), 0xB005);
    EXPECT_EQ(peer().nvm.Word(0x3F), peer().nvm.Checksum());
    const auto updates = Requests(0x0703);
    ASSERT_EQ(updates.size(), 5u) << "four chunks, then the checksum word";
    EXPECT_EQ(zkt::sim::DescGet32(updates[1], 20), 2u * 2048);
    EXPECT_EQ(zkt::sim::DescGet16(updates[1], 18), 2 * 2048);
    EXPECT_EQ(updates[4][16], 1) << "the checksum word is the last command";
}

TEST_F(OzukxEeprom, RefusedChunkIsWrittenWordByWord)
{
    std::vector<u16> image(16);
    image[0] = peer().nvm.Word(0); // the control word keeps its bank valid
    for (u16 i = 1; i < image.size(); i++)
        image[i] = (u16)(0xC000 + i);
    peer().nvm.read_only_words.insert(5);
    const u16 kept = peer().nvm.Word(5);
    Model(kSimulator).faults().Arm(0x0703, zkt::sim::QueueFault{zkt::sim::QueueFault::Kind::ReturnCode, 14});
    ASSERT_EQ(ZelWriteSharedEepromImage(handle_, image.data(), (u32)image.size(), 1, 0, nullptr), ZEL_SUCCESS);
    for (u16 i = 0; i < image.size(); i++) {
        if (i != 5) {
            EXPECT_EQ(peer().nvm.Word(i), image[i]) << i;
        }
    }
    EXPECT_EQ(peer().nvm.Word(5), kept) << "a read-only word is passed over";
    // The transport refused the chunk before the firmware saw it: sixteen
    // words, then the checksum word.
    EXPECT_EQ(Requests(0x0703).size(), 16u + 1u);
    EXPECT_EQ(Requests(0x0703).front()[16], 0) << "a word of the fallback, not the last command";
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

// The word-by-word fallback passes over the words the reference image
// already holds: only the one word that differs goes out, then the checksum.
TEST_F(OzukxEeprom, RefusedChunkFallbackSkipsWordsTheReferenceHolds)
{
    std::vector<u16> image(16);
    for (u16 i = 0; i < image.size(); i++)
        image[i] = peer().nvm.Word(i);
    std::vector<u16> reference = image;
    image[7] = (u16)(reference[7] ^ 0x5AA5);
    Model(kSimulator).faults().Arm(0x0703, zkt::sim::QueueFault{zkt::sim::QueueFault::Kind::ReturnCode, 14});
    ASSERT_EQ(ZelWriteSharedEepromImage(handle_, image.data(), (u32)image.size(), 1, 0, reference.data()),
              ZEL_SUCCESS);
    EXPECT_EQ(peer().nvm.Word(7), image[7]);
    const auto updates = Requests(0x0703);
    ASSERT_EQ(updates.size(), 2u) << "word 7, then the checksum word";
    EXPECT_EQ(zkt::sim::DescGet32(updates[0], 20), 2u * 7);
    EXPECT_EQ(zkt::sim::DescGet16(updates[0], 18), 2);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

// A firmware that refuses an NVM command: the caller gets the status the
// glue gives that step, with its message, and nothing reads as success.
TEST_F(OzukxEeprom, RefusedNvmCommandsReachTheCaller)
{
    using zkt::sim::QueueFault;
    char text[64] = {};
    u16 words[2] = {};
    const u16 before = peer().nvm.Word(0x100);
    const struct Case {
        const char *name;
        u16 opcode;
        std::function<STATUS_CODE()> call;
        STATUS_CODE status;
        const char *message;
    } cases[] = {
        {"word write", 0x0703, [&] { return ZelWriteEeprom16(handle_, 0x100, 0x1234); }, 0xC86A0A02u,
         "ERROR: Failed to write the Shadow RAM word 0x100\n"},
        {"checksum update", 0x0703, [&] { return ZelUpdateEepromChecksum(handle_); }, 0xC86A0A02u,
         "ERROR: Failed to update checksum\n"},
        {"version", 0x0701, [&] { return ZelGetEepromVersion(handle_, text); }, 0xC86A2029u,
         "ERROR: Failed to read the Shadow RAM word 0x2a\n"},
        {"checksum check", 0x0701, [&] { return ZelValidateEepromChecksum(handle_); }, 0xC86A202Au, ""},
        // The NVM resource refused: what takes it reads nothing without it.
        {"buffer read without the NVM", 0x0008, [&] { return ZelReadEepromBuffer16(handle_, 0x2D, 2, words); },
         0xC86A2029u, "resource 1 acquire type 1 failed.\n"},
        {"checksum check without the NVM", 0x0008, [&] { return ZelValidateEepromChecksum(handle_); }, 0xC86A202Au,
         "resource 1 acquire type 1 failed.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model(kSimulator).faults().Arm(c.opcode, QueueFault{QueueFault::Kind::ReturnCode, 2});
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string log = zkt::test::CaptureDebug(0x40040, [&] { status = c.call(); });
        EXPECT_EQ(status, c.status);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        Model(kSimulator).faults().Clear();
    }
    EXPECT_EQ(peer().nvm.Word(0x100), before) << "the refused word was not written";
    // Refusals after the first commands went through: the stored checksum
    // word's NVM resource (the sum was calculated under the first one), and
    // the first word of the sum an update calculates (no word is written).
    const u16 stored = peer().nvm.Word(0x3F);
    const struct Later {
        const char *name;
        u16 opcode;
        u32 spared;
        std::function<STATUS_CODE()> call;
        STATUS_CODE status;
        const char *message;
    } later[] = {
        {"stored checksum without the NVM", 0x0008, 1, [&] { return ZelValidateEepromChecksum(handle_); }, 0xC86A202Au,
         "resource 1 acquire type 1 failed.\n"},
        {"update of an unreadable sum", 0x0701, 0, [&] { return ZelUpdateEepromChecksum(handle_); }, 0xC86A0A02u,
         "ERROR: Failed to update checksum\n"},
    };
    for (const Later &c : later) {
        SCOPED_TRACE(c.name);
        peer().ClearCommands();
        Model(kSimulator).injected_faults().AnswerCommand("firmware", c.opcode, 5, 1, c.spared);
        STATUS_CODE status = ZEL_SUCCESS;
        const std::string log = zkt::test::CaptureDebug(0x40040, [&] { status = c.call(); });
        Model(kSimulator).injected_faults().Clear();
        EXPECT_EQ(status, c.status);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_TRUE(Requests(0x0703).empty()) << "nothing written";
        EXPECT_EQ(peer().ResourceOwner(OZUK_RES_NVM), -1);
    }
    EXPECT_EQ(peer().nvm.Word(0x3F), stored);
}

// An image write whose chunk and then its first word the firmware refuses
// reports the refusal, not the checksum update that still follows it: the
// image was answered with success although it never reached the shadow RAM.
TEST_F(OzukxEeprom, ARefusedImageWriteIsNotReportedAsWritten)
{
    std::vector<u16> image(3000);
    for (u32 i = 0; i < image.size(); i++)
        image[i] = (u16)(i * 7 + 3);
    image[0] = peer().nvm.Word(0);
    const u16 before = peer().nvm.Word(1);
    Model(kSimulator).injected_faults().AnswerCommand("firmware", 0x0703, 5, 2);
    const STATUS_CODE status = ZelWriteSharedEepromImage(handle_, image.data(), (u32)image.size(), 1, 0, nullptr);
    Model(kSimulator).injected_faults().Clear();
    EXPECT_EQ(status, 0xC86A0A02u);
    EXPECT_EQ(peer().nvm.Word(1), before);
    const auto updates = Requests(0x0703);
    ASSERT_EQ(updates.size(), 3u) << "the first chunk, its first word, then the checksum word; no later chunk";
    EXPECT_EQ(updates[2][16], 1) << "the checksum is still updated";
    EXPECT_EQ(peer().ResourceOwner(OZUK_RES_NVM), -1);
}

TEST_F(OzukxEeprom, ETrackVersionsAndProgrammingMode)
{
    u32 etrack = 0;
    EXPECT_EQ(ZelReadETrackId(handle_, &etrack), ZEL_SUCCESS);
    EXPECT_EQ(etrack, 0x5A5A8001u);
    EXPECT_EQ(ZelWriteETrackId(handle_, 0x12345678), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadETrackId(handle_, &etrack), ZEL_SUCCESS);
    EXPECT_EQ(etrack, 0x12345678u);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    char text[64] = {};
    EXPECT_EQ(ZelGetEepromVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "2.17 MAP1.03");
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 0u);
    hw()->nvm.blank_nvm_mode = 1;
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 4u);
    hw()->nvm.blank_nvm_mode = 0;
}

TEST_F(OzukxEeprom, PointerWordsDifferFromModule7)
{
    struct Case {
        u32 offset;
        u8 here;
    } cases[] = {{0x0A, 1}, {0x132, 0}, {0x17, 1}, {0x46, 1}, {0x49, 1}, {0x4B, 1}, {0x50, 1},
                 {0x04, 1}, {0x10, 0}, {0x3F, 0}, {0x51, 0}, {0x03, 0}, {0x43, 0}};
    u32 count = 0;
    for (u32 offset = 0; offset < 0x200; offset++)
        count += ZelIsEepromWordPointer(handle_, offset);
    EXPECT_EQ(count, 37u);
    for (const Case &c : cases)
        EXPECT_EQ(ZelIsEepromWordPointer(handle_, c.offset), c.here) << c.offset;
    EXPECT_EQ(_ZelOzukIsShadowRamWordAPointer(handle_, 0x0A), 0);
    EXPECT_EQ(_ZelOzukIsShadowRamWordAPointer(handle_, 0x132), 1);
}

TEST_F(OzukxEeprom, CompletionWaitLimits)
{
    // An empty queue: 800 empty polls, about 82 virtual seconds.
    u64 start = NowMs();
    EXPECT_EQ(_ZelOzukxWaitForNvmUpdateCompletion(handle_, 0, 0x200, 2), 0xC86A0A02u);
    EXPECT_GE(NowMs() - start, 800u * 102u);
    EXPECT_LT(NowMs() - start, 801u * 102u);
    // The right offset with another length, another module or another
    // opcode does not end it; the right event does.
    QueueDescriptor other = UpdateEvent(0, 0x200, 4);
    QueueDescriptor module = UpdateEvent(1, 0x200, 2);
    QueueDescriptor read = UpdateEvent(0, 0x200, 2);
    DescPut16(read, 2, 0x0701);
    for (const QueueDescriptor &event : {other, module, read})
        ASSERT_TRUE(admin().PostEvent(event, {}));
    start = NowMs();
    EXPECT_EQ(_ZelOzukxWaitForNvmUpdateCompletion(handle_, 0, 0x200, 2), 0xC86A0A02u);
    EXPECT_GE(NowMs() - start, 800u * 100u);
    for (const QueueDescriptor &event : {other, UpdateEvent(0, 0x200, 2)})
        ASSERT_TRUE(admin().PostEvent(event, {}));
    EXPECT_EQ(_ZelOzukxWaitForNvmUpdateCompletion(handle_, 0, 0x200, 2), ZEL_SUCCESS);
}

// An event the firmware flags as an error is reported and passed over: the
// wait goes on to the update's own event.
TEST_F(OzukxEeprom, CompletionWaitReportsAnErrorEventAndGoesOn)
{
    QueueDescriptor failed{};
    DescPut16(failed, 0, OZUK_AQ_FLAG_ERR);
    DescPut16(failed, 2, 0x0680);
    DescPut16(failed, 6, 0x0005);
    for (const QueueDescriptor &event : {failed, UpdateEvent(0, 0x200, 2)})
        ASSERT_TRUE(admin().PostEvent(event, {}));
    STATUS_CODE status = 0xFFFFFFFFu;
    const std::string log =
        zkt::test::CaptureDebug(0x40000, [&] { status = _ZelOzukxWaitForNvmUpdateCompletion(handle_, 0, 0x200, 2); });
    EXPECT_EQ(status, ZEL_SUCCESS);
    EXPECT_NE(log.find("ERROR: SC error -100 on CQ (CQ retval: 0x5) \n"), std::string::npos) << log;
}

TEST_F(OzukxEeprom, CompletionWaitEndsWhileOtherEventsKeepArriving)
{
    // Another event every millisecond keeps the queue from ever being empty;
    // the wait still ends by the clock instead of running for ever.
    bool posting = true;
    std::function<void()> post = [&] {
        if (!posting)
            return;
        QueueDescriptor event{};
        DescPut16(event, 2, 0x0680);
        admin().PostEvent(event, {});
        sim_->clock.ScheduleAfter(1000000, post);
    };
    post();
    const u64 start = NowMs();
    EXPECT_EQ(_ZelOzukxWaitForNvmUpdateCompletion(handle_, 0, 0x200, 2), 0xC86A0A02u);
    posting = false;
    EXPECT_GE(NowMs() - start, 800u * 102u);
    EXPECT_LT(NowMs() - start, 800u * 102u + 1000u);
}

} // namespace
