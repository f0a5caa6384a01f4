// The 100-megabit microwire EEPROM on the simulated 93C46 and 93C66 parts:
// size detection and the index bound, word writes through the part's own
// enable forms, the 0xBABA checksum (summed again outside the module), the
// MAC address, image writes against a compare image, ASF support, and the
// size detected on first use when the opening did not.
#include <cstdio>
#include <fstream>
#include <vector>

#include "kzq7x_test_support.h"
#include "os_process.h"
#include "sim/core/operation_faults.h"
#include "tests/support/test_paths.h"

namespace {

using zkt::test::Kzq7xHostTest;

using Kzq7xEeprom = Kzq7xHostTest;

TEST_F(Kzq7xEeprom, SizeBoundAndWordWritesOnBothParts)
{
    struct Case {
        u8 device;
        u32 words;
    } cases[] = {{0, 64}, {5, 256}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        ASSERT_EQ(Open(c.device, 0x20000000), ZEL_SUCCESS);
        EXPECT_EQ(data().EepromSize, c.words);
        u32 size = 0;
        EXPECT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, c.words);
        u16 word = 0;
        EXPECT_EQ(ZelReadEeprom16(handle_, c.words - 1, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, Model(c.device).eeprom().Word(c.words - 1));
        EXPECT_EQ(ZelReadEeprom16(handle_, c.words, &word), 0xC86A200Au);
        EXPECT_EQ(ZelWriteEeprom16(handle_, c.words, 1), 0xC86A200Au);
        // The part takes a write only after its own erase/write enable form,
        // and at the address sent in its own address width.
        EXPECT_EQ(ZelWriteEeprom16(handle_, c.words - 2, 0x1234), ZEL_SUCCESS);
        EXPECT_EQ(Model(c.device).eeprom().Word(c.words - 2), 0x1234);
        EXPECT_EQ(ZelWriteEeprom16(handle_, 5, 0xA55A), ZEL_SUCCESS);
        EXPECT_EQ(Model(c.device).eeprom().Word(5), 0xA55A);
        EXPECT_EQ(ZelReadEeprom16(handle_, 5, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, 0xA55A);
        Release();
    }
}

TEST_F(Kzq7xEeprom, ChecksumUpdateSumsToBabaOutsideTheModule)
{
    ASSERT_EQ(Open(5, 0x20000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, 0x4242), ZEL_SUCCESS);
    u16 checksum = 0;
    ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &checksum), ZEL_SUCCESS);
    EXPECT_NE(checksum, Model(5).eeprom().Word(255)) << "the write left the checksum valid";
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(Model(5).eeprom().Word(255), checksum);
    // Python sums the part's words on its own.
    // A path of this process's own: another build tree may run the same test at the same time.
    const std::string path = zkt::test::UniqueTempPath("kzq7x_eeprom_words.bin");
    {
        std::ofstream file(path, std::ios::binary);
        for (u16 word : Model(5).eeprom().image())
            file.put((char)(word & 0xFF)).put((char)(word >> 8));
    }
    EXPECT_EQ(zel::os::RunProgram("/usr/bin/python3",
                                  {"-c",
                                   "import struct,sys\nd=open(sys.argv[1],'rb').read()\n"
                                   "w=struct.unpack('<%dH' % (len(d)//2), d)\n"
                                   "sys.exit(0 if len(w)==256 and sum(w) & 0xFFFF == 0xBABA else 1)",
                                   path}),
              0);
    std::remove(path.c_str());
}

TEST_F(Kzq7xEeprom, MacAddressFromTheFirstThreeWords)
{
    ASSERT_EQ(Open(0, 0x20000000), ZEL_SUCCESS);
    const u16 words[] = {0xAA00, 0xCCBB, 0xEEDD};
    for (u32 i = 0; i < 3; i++)
        Model(0).eeprom().SetWord(i, words[i]);
    u8 mac[7] = {0, 0, 0, 0, 0, 0, 0x77};
    EXPECT_EQ(ZelReadAdapterMacAddress(handle_, mac), ZEL_SUCCESS);
    const u8 expected[7] = {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x77};
    EXPECT_EQ(0, memcmp(mac, expected, sizeof(expected)));
    EXPECT_EQ(_ZelKzq7xReadAdapterMacAddress(handle_, nullptr), ZEL_INVALID_PARAMETER);
}

TEST_F(Kzq7xEeprom, ImageWritesAgainstACompareImage)
{
    struct Case {
        u8 device;
        u32 words;
        u32 asf;
        u32 written_when_equal; // the checksum word, and the CRC word with ASF
    } cases[] = {{0, 64, 0, 1}, {10, 256, 1, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        ASSERT_EQ(Open(c.device, 0x20000000), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetAsfEepromSupport(handle_, nullptr, 0), c.asf);
        std::vector<u16> image = Model(c.device).eeprom().image();
        std::vector<u16> compare = image;
        u32 before = Model(c.device).eeprom().programmed_words();
        EXPECT_EQ(ZelWriteEepromImage(handle_, image.data(), c.words, 1, compare.data()), ZEL_SUCCESS);
        EXPECT_EQ(Model(c.device).eeprom().programmed_words() - before, c.written_when_equal);
        // Without the address flag words 0-2 stay; the others are written.
        image[0] = 0x1111;
        image[7] = 0x7777;
        before = Model(c.device).eeprom().programmed_words();
        EXPECT_EQ(ZelWriteEepromImage(handle_, image.data(), c.words, 0, compare.data()), ZEL_SUCCESS);
        EXPECT_EQ(Model(c.device).eeprom().programmed_words() - before, 1 + c.written_when_equal);
        EXPECT_NE(Model(c.device).eeprom().Word(0), 0x1111);
        EXPECT_EQ(Model(c.device).eeprom().Word(7), 0x7777);
        u16 sum = 0;
        for (u16 word : Model(c.device).eeprom().image())
            sum = (u16)(sum + word);
        EXPECT_EQ(sum, 0xBABA);
        if (c.asf) {
            EXPECT_EQ(ZelValidateManageabilityCrcs(handle_, nullptr, 0), ZEL_SUCCESS);
        }
        EXPECT_EQ(_ZelKzq7xWriteEepromImage(handle_, nullptr, c.words, 1, nullptr), 0xC86A200Bu);
        Release();
    }
}

// A word the part never takes (its ready pin stays low after the data) is
// a failed write, not a silent one: the word write answers "EEPROM write
// failure", an image write stops there without rewriting the checksum, so
// the part does not pass for written, and a checksum word that is lost
// fails the checksum update. The part disables itself again, so the next
// word is taken.
TEST_F(Kzq7xEeprom, AWordThePartDoesNotTakeFailsTheWrite)
{
    for (u8 device : {0, 5}) {
        SCOPED_TRACE(device);
        ASSERT_EQ(Open(device, 0x20000000), ZEL_SUCCESS);
        zkt::sim::GbeEeprom &part = Model(device).eeprom();
        const u32 words = part.word_count();
        const std::vector<u16> before = part.image();

        part.SetFailingWord(7);
        EXPECT_EQ(ZelWriteEeprom16(handle_, 7, 0x7777), 0xC86A200Cu);
        EXPECT_EQ(part.Word(7), before[7]);
        EXPECT_EQ(ZelWriteEeprom16(handle_, 8, 0x8888), ZEL_SUCCESS) << "the next word is taken";
        EXPECT_EQ(part.Word(8), 0x8888);
        ASSERT_EQ(ZelWriteEeprom16(handle_, 8, before[8]), ZEL_SUCCESS);

        std::vector<u16> image = before;
        image[6] = 0x6666;
        image[7] = 0x7777;
        image[9] = 0x9999;
        EXPECT_EQ(ZelWriteEepromImage(handle_, image.data(), words, 1, nullptr), 0xC86A200Cu);
        EXPECT_EQ(part.Word(6), 0x6666);
        EXPECT_EQ(part.Word(7), before[7]);
        EXPECT_EQ(part.Word(9), before[9]) << "the write stops at the failed word";
        EXPECT_EQ(part.Word(words - 1), before[words - 1]) << "the checksum is not rewritten";

        part.SetFailingWord((int)words - 1);
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), 0xC86A200Cu);
        part.SetFailingWord(-1);
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
        Release();
    }
}

// The word is clocked in and out bit by bit through the control register: a
// clock edge, command or data bit whose write never reached the part gives a
// word the part never sent, or one it never took. Either is the access's
// failure, wherever in the exchange the write was lost.
TEST_F(Kzq7xEeprom, AnExchangeWriteThatWasLostFailsTheWord)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(5, 0x20000000), ZEL_SUCCESS);
    zkt::sim::GbeEeprom &part = Model(5).eeprom();
    const u16 kept = part.Word(9);
    for (const u32 skip : {0u, 4u, 17u, 40u}) {
        SCOPED_TRACE(skip);
        u16 word = 0;
        Model(5).injected_faults().FailRegisters(0, KZQ7X_EEPROM_CONTROL, KZQ7X_EEPROM_CONTROL, Access::Write, 1, skip);
        EXPECT_EQ(ZelReadEeprom16(handle_, 9, &word), ZEL_OS_IO_FAILURE);
        Model(5).injected_faults().FailRegisters(0, KZQ7X_EEPROM_CONTROL, KZQ7X_EEPROM_CONTROL, Access::Write, 1, skip);
        EXPECT_NE(ZelWriteEeprom16(handle_, 9, 0x9999), ZEL_SUCCESS);
        Model(5).injected_faults().Clear();
        ASSERT_EQ(ZelWriteEeprom16(handle_, 9, kept), ZEL_SUCCESS);
        ASSERT_EQ(ZelReadEeprom16(handle_, 9, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, kept);
    }
}

// The checksum reads every word but the last through the family's own word
// read, not the public call: a read or clock-edge write of the exchange the
// OS layer could not make was summed as whatever the wire gave and the
// update wrote that sum. The failure is the answer, the caller's checksum
// and the part's checksum word stay as they were.
TEST_F(Kzq7xEeprom, AChecksumOverAnExchangeThatFailedIsTheAnswer)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(5, 0x20000000), ZEL_SUCCESS);
    zkt::sim::GbeEeprom &part = Model(5).eeprom();
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, (u16)(part.Word(0x20) + 1)), ZEL_SUCCESS);
    const u16 stored = part.Word(255);
    const struct {
        Access access;
        u32 skip; // accesses of the control register let through
    } cases[] = {{Access::Read, 0}, {Access::Read, 3000}, {Access::Write, 1}, {Access::Write, 9000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.skip);
        u16 checksum = 0x5555;
        Model(5).injected_faults().FailRegisters(0, KZQ7X_EEPROM_CONTROL, KZQ7X_EEPROM_CONTROL, c.access, 1, c.skip);
        EXPECT_EQ(ZelCalculateEepromChecksum(handle_, &checksum), ZEL_OS_IO_FAILURE);
        EXPECT_EQ(checksum, 0x5555) << "nothing stored";
        Model(5).injected_faults().FailRegisters(0, KZQ7X_EEPROM_CONTROL, KZQ7X_EEPROM_CONTROL, c.access, 1, c.skip);
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_OS_IO_FAILURE);
        Model(5).injected_faults().Clear();
        EXPECT_EQ(part.Word(255), stored) << "no checksum written";
    }
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_NE(part.Word(255), stored);
}

// The update's checksum write is the family's own too: a clock edge, command
// or data bit of it the OS layer could not make left the part's checksum
// word as it was (or half-written) while the update answered success.
TEST_F(Kzq7xEeprom, AChecksumWriteWhoseExchangeFailedIsTheAnswer)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    ASSERT_EQ(Open(5, 0x20000000), ZEL_SUCCESS);
    u16 checksum = 0;
    OperationFaults::Count();
    ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &checksum), ZEL_SUCCESS);
    OperationFaults::Stop();
    const u64 summed = OperationFaults::Counted(OperationKind::RegisterWrite);
    for (const u64 nth : {1u, 30u, 60u}) { // the enable form, the address, the data
        SCOPED_TRACE(nth);
        OperationFaults::FailNth(summed + nth, OperationKind::RegisterWrite);
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_OS_IO_FAILURE);
        const bool failed = OperationFaults::Failed();
        OperationFaults::Stop();
        EXPECT_TRUE(failed);
    }
}

// Opened without the size flags the module does not know the size; the
// first access detects it, so the index bound and the checksum range hold
// (an unbounded offset and an unknown checksum range would reach words the
// part does not have).
TEST_F(Kzq7xEeprom, SizeDetectedOnFirstUseWithoutTheOpeningFlags)
{
    ASSERT_EQ(Open(0, 0), ZEL_SUCCESS);
    EXPECT_EQ(data().EepromSize, 0);
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(handle_, 64, &word), 0xC86A200Au);
    EXPECT_EQ(data().EepromSize, 64);
    Release();
    ASSERT_EQ(Open(5, 0), ZEL_SUCCESS);
    u16 checksum = 0;
    EXPECT_EQ(ZelCalculateEepromChecksum(handle_, &checksum), ZEL_SUCCESS);
    EXPECT_EQ(checksum, Model(5).eeprom().Word(255)) << "the default image's checksum over 255 words";
    EXPECT_EQ(_ZelKzq7xCalculateEepromChecksum(handle_, nullptr), ZEL_INVALID_PARAMETER);
    char version[32];
    EXPECT_EQ(ZelGetEepromVersion(handle_, version), ZEL_NOT_IMPLEMENTED);
}

TEST_F(Kzq7xEeprom, AsfEnabledWord)
{
    ASSERT_EQ(Open(10, 0x20000000), ZEL_SUCCESS);
    struct Case {
        u16 word;
        u8 enabled;
    } cases[] = {{0x8000, 1}, {0xC000, 0}, {0x4000, 0}, {0x0000, 0}, {0xBFFF, 1}};
    for (const Case &c : cases) {
        Model(10).eeprom().SetWord(0x0D, c.word);
        EXPECT_EQ(_ZelKzq7xGetAsfEepromEnabled(handle_), c.enabled) << std::hex << c.word;
    }
}

} // namespace
