// The iWARP cluster EEPROM on the simulated board: the section chain, word
// access and its edges, the software checksum and its update, the MAC
// address of both ports, image writes, and the generated images checked by
// an independent validator (vanq_eeprom_image.py).
#include <fstream>
#include <sstream>
#include <vector>

#include "sim/core/program_output.h"
#include "sim/vanq/vanq_board.h"
#include "tests/support/test_paths.h"
#include "vanq_test_support.h"
#include "zel_eeprom_calls.h"

namespace {

using zkt::test::VanqHostTest;
using VanqEeprom = VanqHostTest;

zkt::sim::VanqEeprom &Part(zkt::sim::VanqModel &model)
{
    return model.board().eeprom;
}

TEST_F(VanqEeprom, SectionChainFollowsTheHeaderWords)
{
    struct Case {
        u16 word0, header1, header2, header3, header4;
        u16 starts[5];
    } cases[] = {
        // Word 0's low byte places section 1; header 0x0102 (L 2, H 1) puts S2 16 words on.
        {0x0003, 0x0102, 0x0010, 0x0004, 0x0004, {13, 29, 93, 109, 213}},
        // Bit 7 doubles the count.
        {0xAB83, 0x0102, 0x0010, 0x0004, 0x0004, {25, 41, 105, 121, 225}},
        // S5 adds the four low bytes without their high-byte factors.
        {0x0003, 0x0101, 0x0110, 0x0202, 0x0303, {13, 21, 149, 173, 261}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word0);
        zkt::sim::VanqEeprom &part = Part(Model(0));
        part.SetWord(0, c.word0);
        part.SetWord(c.starts[0] + 1, c.header1);
        part.SetWord(c.starts[1] + 1, c.header2);
        part.SetWord(c.starts[2] + 1, c.header3);
        part.SetWord(c.starts[3] + 1, c.header4);
        ASSERT_EQ(Open(0), ZEL_SUCCESS);
        for (u16 section = 1; section <= 5; section++)
            EXPECT_EQ(_ZelVanqGetEepromSectionStartOffset(handle(), section), c.starts[section - 1]) << section;
        EXPECT_EQ(_ZelVanqGetEepromSectionStartOffset(handle(), 0), 0);
        EXPECT_EQ(_ZelVanqGetEepromSectionStartOffset(handle(), 6), 0);
        EXPECT_EQ(data().EepromLayoutValid, 1u);
        Release(0);
    }
}

TEST_F(VanqEeprom, SignaturesOfTheSections)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    for (u16 section = 1; section <= 5; section++)
        EXPECT_EQ(_ZelVanqVerifyEepromSignature(handle(), section), ZEL_SUCCESS) << section;
    // Outside 1 to 5 the start is 0 and word 2 must read 0.
    EXPECT_EQ(_ZelVanqVerifyEepromSignature(handle(), 6), ZEL_SUCCESS);
    Part(Model(0)).SetWord(2, 0x1234);
    EXPECT_EQ(_ZelVanqVerifyEepromSignature(handle(), 6), 0xC86A200Bu);
    Part(Model(0)).SetWord(109 + 2, 0x0000);
    EXPECT_EQ(_ZelVanqVerifyEepromSignature(handle(), 4), 0xC86A200Bu);
}

TEST_F(VanqEeprom, WordAccessEdges)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    u32 size = 0;
    EXPECT_EQ(ZelGetEepromSize(handle(), &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 1024u);
    Part(Model(0)).SetWord(1023, 0xBEEF);
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(handle(), 1023, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xBEEF);
    const u32 command = Model(0).board().eeprom.ReadCommand();
    EXPECT_EQ(ZelReadEeprom16(handle(), 1024, &word), 0xC86A200Au);
    EXPECT_EQ(ZelWriteEeprom16(handle(), 1024, 1), 0xC86A200Au);
    EXPECT_EQ(Model(0).board().eeprom.ReadCommand(), command) << "no command for a bad offset";
    EXPECT_EQ(ZelWriteEeprom16(handle(), 1000, 0x4242), ZEL_SUCCESS);
    EXPECT_EQ(Part(Model(0)).Word(1000), 0x4242);
    EXPECT_EQ(_ZelVanqReadEeprom16(handle(), 0, nullptr), ZEL_INVALID_PARAMETER);
}

// A word command whose register write never reached the part finds the
// last command's bit clear: answered as success, a read would give the word
// read before it and a write would leave the word as it was. The write's
// failure is the answer.
TEST_F(VanqEeprom, ACommandThatWasNotWrittenIsTheAnswer)
{
    using Access = zkt::sim::Faults::Access;
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Part(Model(0)).SetWord(1023, 0xBEEF);
    Part(Model(0)).SetWord(1000, 0x1234);
    u16 word = 0;
    ASSERT_EQ(ZelReadEeprom16(handle(), 1023, &word), ZEL_SUCCESS);
    Model(0).injected_faults().FailRegisters(0, 0x20, 0x23, Access::Write, 1);
    EXPECT_EQ(ZelReadEeprom16(handle(), 1000, &word), ZEL_OS_IO_FAILURE);
    EXPECT_EQ(word, 0xBEEF) << "nothing stored";
    for (const u32 reg : {0x20u, 0x24u}) {
        SCOPED_TRACE(reg);
        Model(0).injected_faults().FailRegisters(0, reg, reg + 3, Access::Write, 1);
        EXPECT_EQ(ZelWriteEeprom16(handle(), 1000, 0x4242), ZEL_OS_IO_FAILURE);
        Model(0).injected_faults().Clear();
        EXPECT_NE(Part(Model(0)).Word(1000), 0x4242);
    }
    EXPECT_EQ(ZelReadEeprom16(handle(), 1000, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x1234);
}

// A poll of the command register that could not be read would show the
// command's bit clear, and a data register that could not be read would give
// a word of 0: either failed read is the word command's answer, and a read
// leaves the caller's word as it was.
TEST_F(VanqEeprom, AWordCommandRegisterThatCannotBeReadIsTheAnswer)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Part(Model(0)).SetWord(1000, 0x1234);
    const struct {
        const char *what;
        u32 reg;
        bool write;
    } cases[] = {
        {"read, command poll", VANQ_EEPROM_COMMAND, false},
        {"read, data", VANQ_EEPROM_DATA, false},
        {"write, command poll", VANQ_EEPROM_COMMAND, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const STATUS_CODE failed_read = zkt::test::ArmFailedRegisterRead(Model(0).injected_faults(), handle(), c.reg);
        ASSERT_NE(failed_read, ZEL_SUCCESS);
        u16 word = 0xBEEF;
        EXPECT_EQ(c.write ? ZelWriteEeprom16(handle(), 1000, 0x1234) : ZelReadEeprom16(handle(), 1000, &word),
                  failed_read);
        EXPECT_EQ(word, 0xBEEF);
        Model(0).injected_faults().Clear();
    }
}

class VanqEepromStuck : public VanqHostTest {
protected:
    std::string BoardSettings() override { return "  setting eeprom-busy-us 100000000\n"; }
};

// A part that stays busy for far longer than the one-second poll.
TEST_F(VanqEepromStuck, BusyPartTimesOut)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS); // the opening's own read already timed out
    u16 word = 0;
    EXPECT_EQ(_ZelVanqReadEeprom16(handle(), 5, &word), ZEL_TIMEOUT_ERROR);
    // The checksum stops at the first failed read and keeps what it summed;
    // the check and the update stop at word 0.
    u16 sum = 0x5555;
    EXPECT_EQ(_ZelVanqCalculateEepromSwChecksum(handle(), &sum), ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), 0xC86A2029u);
}

TEST_F(VanqEeprom, ChecksumVerifyAndUpdate)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), ZEL_SUCCESS);
    u16 sum = 0;
    EXPECT_EQ(ZelCalculateEepromChecksum(handle(), &sum), ZEL_SUCCESS);
    EXPECT_EQ(sum, Part(Model(0)).Word(29 + 63));
    EXPECT_EQ(_ZelVanqCalculateEepromSwChecksum(handle(), nullptr), ZEL_SUCCESS);
    // Any of the 63 summed words, the signature among them.
    for (u16 offset : {0u, 2u, 40u, 62u}) {
        SCOPED_TRACE(offset);
        zkt::sim::VanqEeprom &part = Part(Model(0));
        const u16 was = part.Word(29 + offset);
        part.SetWord(29 + offset, (u16)(was + 1));
        EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), 0xC86A202Au);
        part.ClearWrites();
        EXPECT_EQ(ZelUpdateEepromChecksum(handle()), ZEL_SUCCESS);
        ASSERT_EQ(part.writes().size(), 2u);
        EXPECT_EQ(part.writes()[0], (std::pair<u32, u16>(31, 0x5753))) << "the signature first";
        EXPECT_EQ(part.writes()[1].first, 92u) << "then the checksum";
        EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), ZEL_SUCCESS);
    }
}

// The check reads every summed word and the checksum word; one that cannot
// be read fails it as a read failure. The board's section 2 ends in zero
// words, so a sum stopped at one of them, or a checksum word taken as 0,
// would otherwise pass for a good section.
TEST_F(VanqEeprom, UnreadableWordsFailTheChecksumCheck)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::VanqEeprom &part = Part(Model(0));
    ASSERT_EQ(part.Word(29 + 62), 0u) << "the last summed word is 0 on this board";
    ASSERT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), ZEL_SUCCESS);
    const std::vector<std::vector<u32>> cases = {{29 + 62}, {29, 29 + 63}};
    for (const std::vector<u32> &unreadable : cases) {
        SCOPED_TRACE(unreadable.back());
        for (u32 word : unreadable)
            part.SetFailingRead(word, true);
        EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), 0xC86A2029u);
        for (u32 word : unreadable)
            part.SetFailingRead(word, false);
    }
    EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), ZEL_SUCCESS);
    // Word 2, the signature word of a section outside 1 to 5, reads 0 here;
    // unreadable it is no signature.
    ASSERT_EQ(_ZelVanqVerifyEepromSignature(handle(), 6), ZEL_SUCCESS);
    part.SetFailingRead(2, true);
    EXPECT_EQ(_ZelVanqVerifyEepromSignature(handle(), 6), 0xC86A200Bu);
    part.SetFailingRead(2, false);
}

class VanqEepromAddress : public VanqHostTest {
protected:
    std::string BoardSettings() override { return "  setting mac 02:1e:5a:77:88:ff\n"; }
};

TEST_F(VanqEepromAddress, BothPortsShareOneAddress)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    struct Case {
        u32 port;
        u8 mac[6];
    } cases[] = {
        {0, {0x02, 0x1E, 0x5A, 0x77, 0x88, 0xFF}},
        {1, {0x02, 0x1E, 0x5A, 0x77, 0x88, 0x00}}, // the last byte wraps, the fifth stays
    };
    for (const Case &c : cases) {
        u8 mac[6] = {};
        EXPECT_EQ(ZelReadAdapterMacAddress(handle(c.port), mac), ZEL_SUCCESS);
        EXPECT_EQ(memcmp(mac, c.mac, 6), 0) << c.port;
    }
    // A bad section-2 signature: refused, the caller's bytes as they were.
    Part(Model(0)).SetWord(31, 0x1111);
    u8 mac[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ZelReadAdapterMacAddress(handle(1), mac), 0xC86A200Bu);
    const u8 untouched[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(memcmp(mac, untouched, 6), 0);
}

// An address word that cannot be read is the answer, the caller's bytes as
// they were: read as 0 it would hand out an address the board does not have.
TEST_F(VanqEepromAddress, UnreadableAddressWordIsTheAnswer)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Part(Model(0)).SetFailingRead(35, true); // the address's middle word
    u8 mac[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ZelReadAdapterMacAddress(handle(0), mac), ZEL_TIMEOUT_ERROR);
    const u8 untouched[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(memcmp(mac, untouched, 6), 0);
    Part(Model(0)).SetFailingRead(35, false);
    EXPECT_EQ(ZelReadAdapterMacAddress(handle(0), mac), ZEL_SUCCESS);
    EXPECT_EQ(mac[0], 0x02);
}

TEST_F(VanqEepromAddress, WritingTheAddress)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    const u8 mac[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x10};
    zkt::sim::VanqEeprom &part = Part(Model(1));
    part.ClearWrites();
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle(1), 1, mac), 0xC86A2026u);
    EXPECT_TRUE(part.writes().empty()) << "a refused kind writes nothing";
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle(1), 0, mac), ZEL_SUCCESS);
    ASSERT_EQ(part.writes().size(), 3u) << "three words, no checksum update";
    EXPECT_EQ(part.Word(34), 0x02AA);
    EXPECT_EQ(part.Word(35), 0xBBCC);
    EXPECT_EQ(part.Word(36), 0xDD10) << "stored as given, even on port 1";
    u8 back[6] = {};
    EXPECT_EQ(ZelReadAdapterMacAddress(handle(1), back), ZEL_SUCCESS);
    EXPECT_EQ(back[5], 0x11);
}

// A word of the address that cannot be written is the answer, though the
// words after it are still written: as the last word's success, an address
// with a word left old would pass for the one given.
TEST_F(VanqEepromAddress, AnUnwritableAddressWordIsTheAnswer)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    const u8 mac[6] = {0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x10};
    zkt::sim::VanqEeprom &part = Part(Model(0));
    for (u32 word : {34u, 35u, 36u}) {
        SCOPED_TRACE(word);
        const std::vector<u16> was = part.words();
        part.SetFailingWrite(word, true);
        EXPECT_EQ(ZelWriteMacAddressToEeprom(handle(0), 0, mac), ZEL_TIMEOUT_ERROR);
        part.SetFailingWrite(word, false);
        EXPECT_EQ(part.Word(word), was[word]);
        EXPECT_EQ(part.Word(36), word == 36 ? was[36] : 0xDD10) << "the words after it are written";
        part.SetImage(was);
    }
}

// The checksum update stops at an unreadable word 0 or summed word before
// the checksum is written (the sum of the words before a failed one would
// pass for the section's), and answers a checksum word that cannot be
// written: either way the caller learns the section is not summed.
TEST_F(VanqEeprom, ChecksumUpdateFailures)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::VanqEeprom &part = Part(Model(0));
    const u16 stored = part.Word(92);
    part.SetWord(40, (u16)(part.Word(40) + 1));
    struct Case {
        bool read;
        u32 word;
    } cases[] = {{true, 0}, {true, 29}, {true, 60}, {false, 92}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        if (c.read)
            part.SetFailingRead(c.word, true);
        else
            part.SetFailingWrite(c.word, true);
        EXPECT_EQ(ZelUpdateEepromChecksum(handle()), ZEL_TIMEOUT_ERROR);
        part.SetFailingRead(c.word, false);
        part.SetFailingWrite(c.word, false);
        EXPECT_EQ(part.Word(92), stored) << "the checksum is not written";
        EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), 0xC86A202Au);
    }
}

// An image may lay its sections out otherwise than the EEPROM it replaces:
// its signature and checksum go to its own section 2, not to the old one's
// words (which lie inside the new section 2 here and would spoil its sum).
// A word write to word 0 moves the sections at once.
TEST_F(VanqEeprom, AnImageWithAnotherLayoutIsSummedInItsOwnSectionTwo)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::VanqEeprom &part = Part(Model(0));
    const std::vector<u16> old = part.words();
    ASSERT_EQ(_ZelVanqGetEepromSectionStartOffset(handle(), 2), 29);
    // Word 0 one more moves section 1 four words on, and every section after it.
    std::vector<u16> image(1024, 0);
    image[0] = (u16)(old[0] + 1);
    for (u32 i = 1; i < 13; i++)
        image[i] = old[i];
    for (u32 i = 13; i + 4 < 1024; i++)
        image[i + 4] = old[i];
    image[33 + 40] = (u16)(image[33 + 40] + 7); // a summed word of the new section 2 changed
    EXPECT_EQ(ZelWriteEepromImage(handle(), image.data(), 1024, 1, nullptr), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqGetEepromSectionStartOffset(handle(), 2), 33);
    EXPECT_EQ(part.Word(92), image[92]) << "the old checksum word is the image's";
    EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), ZEL_SUCCESS);
    Release(0);
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), ZEL_SUCCESS);

    EXPECT_EQ(ZelWriteEeprom16(handle(), 0, old[0]), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqGetEepromSectionStartOffset(handle(), 1), 13);
}

TEST_F(VanqEeprom, ImageWrites)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::VanqEeprom &part = Part(Model(0));
    std::vector<u16> image = part.words();
    std::vector<u16> old = image;
    // Keeping the image's address, with an old image equal to it: only the
    // signature and checksum words are written.
    part.ClearWrites();
    EXPECT_EQ(ZelWriteEepromImage(handle(), image.data(), 1024, 1, old.data()), ZEL_SUCCESS);
    ASSERT_EQ(part.writes().size(), 2u);
    EXPECT_EQ(part.writes()[0].first, 31u);
    EXPECT_EQ(part.writes()[1].first, 92u);

    // Without keeping it, the adapter's address replaces the image's, and a
    // changed word is written.
    image[34] = 0x1111;
    image[500] = 0x5005;
    part.ClearWrites();
    EXPECT_EQ(ZelWriteEepromImage(handle(), image.data(), 1024, 0, old.data()), ZEL_SUCCESS);
    EXPECT_EQ(image[34], old[34]);
    EXPECT_EQ(part.Word(500), 0x5005);
    EXPECT_EQ(part.writes().size(), 3u);
    EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), ZEL_SUCCESS);
    EXPECT_EQ(_ZelVanqWriteEepromImage(handle(), nullptr, 1024, 1, nullptr), 0xC86A200Bu);

    // A word that cannot be written is the answer, though the writes after
    // it and the checksum still go on: reported as the checksum's success,
    // the image would pass for one written whole.
    old = part.words();
    image = old;
    image[400] = 0x4004;
    image[600] = 0x6006;
    part.SetFailingWrite(400, true);
    EXPECT_EQ(ZelWriteEepromImage(handle(), image.data(), 1024, 1, old.data()), ZEL_TIMEOUT_ERROR);
    part.SetFailingWrite(400, false);
    EXPECT_EQ(part.Word(400), old[400]);
    EXPECT_EQ(part.Word(600), 0x6006);
    EXPECT_EQ(_ZelVanqVerifyEepromSwChecksum(handle()), ZEL_SUCCESS);

    std::vector<u16> buffer(8, 0x7777);
    std::vector<u16> small = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(_ZelVanqWriteEepromImageToBuffer(handle(), small.data(), 10, 1, buffer.data(), 8), ZEL_SUCCESS);
    EXPECT_EQ(buffer[7], 8);
    EXPECT_EQ(_ZelVanqWriteEepromImageToBuffer(nullptr, small.data(), 10, 1, buffer.data(), 8), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelVanqWriteEepromImageToBuffer(handle(), small.data(), 10, 1, nullptr, 8), 0xC86A200Bu);
    // A short image without the address positions is not written past its end.
    EXPECT_EQ(_ZelVanqWriteEepromImageToBuffer(handle(), small.data(), 10, 0, buffer.data(), 8), ZEL_SUCCESS);
}

// An address word that cannot be read while the adapter's address is carried
// into an image is the answer, before anything is written: read as 0 it
// would go over the board's address, and the write would still answer
// success. The image and a caller's buffer stay as they were.
TEST_F(VanqEeprom, AnUnreadableAddressWordStopsTheImageWrite)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    zkt::sim::VanqEeprom &part = Part(Model(0));
    const std::vector<u16> old = part.words();
    std::vector<u16> image = old;
    image[34] = 0x1111;
    image[500] = 0x5005;
    const std::vector<u16> given = image;
    part.SetFailingRead(35, true); // the address's middle word
    part.ClearWrites();
    EXPECT_EQ(ZelWriteEepromImage(handle(), image.data(), 1024, 0, nullptr), ZEL_TIMEOUT_ERROR);
    EXPECT_TRUE(part.writes().empty());
    EXPECT_EQ(image, given);
    std::vector<u16> buffer(1024, 0x7777);
    EXPECT_EQ(_ZelVanqWriteEepromImageToBuffer(handle(), image.data(), 1024, 0, buffer.data(), 1024),
              ZEL_TIMEOUT_ERROR);
    EXPECT_EQ(buffer, std::vector<u16>(1024, 0x7777));
    EXPECT_EQ(image, given);
    part.SetFailingRead(35, false);
    EXPECT_EQ(part.words(), old);
}

// The images the board is programmed with, and one the module updated,
// pass an independent check of their chain and checksum; a broken one fails it.
TEST(VanqEepromImages, GeneratedImagesPassTheValidator)
{
    zkt::test::ScratchDir scratch;
    struct Case {
        const char *name;
        zkt::sim::VanqEepromDescription description;
        bool good;
    };
    std::vector<Case> cases;
    cases.push_back({"default", {}, true});
    zkt::sim::VanqEepromDescription doubled;
    doubled.word0 = 0x83;
    doubled.headers[0] = 0x0301;
    cases.push_back({"doubled", doubled, true});
    zkt::sim::VanqEepromDescription wide;
    wide.headers[1] = 0x0120;
    wide.headers[3] = 0x0208;
    cases.push_back({"wide", wide, true});
    zkt::sim::VanqEepromDescription broken;
    broken.overrides[29 + 10] = 0x0BAD; // after the checksum
    cases.push_back({"broken", broken, false});
    std::vector<std::string> arguments = {ZKT_SOURCE_DIR + std::string("/tests/zel/module4/vanq_eeprom_image.py")};
    for (const Case &c : cases) {
        const std::vector<u16> words = zkt::sim::VanqEepromImage(c.description);
        const std::string path = scratch.file(std::string(c.name) + ".bin");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(words.data()), words.size() * 2);
        arguments.push_back(path);
    }
    std::string output;
    EXPECT_FALSE(zkt::sim::RunForOutput("/usr/bin/python3", arguments, &output)) << "the broken image fails";
    std::istringstream lines(output);
    std::string line;
    for (const Case &c : cases) {
        ASSERT_TRUE(std::getline(lines, line)) << output;
        EXPECT_EQ(line.rfind(c.good ? "ok " : "bad ", 0), 0u) << c.name << ": " << line;
    }
    EXPECT_NE(output.find("ok 13 29 93 109 213"), std::string::npos) << output;
}

TEST_F(VanqEeprom, ImageUpdatedByTheModulePassesTheValidator)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    Part(Model(0)).SetWord(29 + 20, 0x7171);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle()), ZEL_SUCCESS);
    std::vector<u16> words(1024);
    for (u32 i = 0; i < 1024; i++)
        ASSERT_EQ(ZelReadEeprom16(handle(), i, &words[i]), ZEL_SUCCESS);
    const std::string path = scratch_.file("updated.bin");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(words.data()), words.size() * 2);
    std::string output;
    EXPECT_TRUE(zkt::sim::RunForOutput(
        "/usr/bin/python3", {ZKT_SOURCE_DIR + std::string("/tests/zel/module4/vanq_eeprom_image.py"), path}, &output))
        << output;
}

} // namespace
