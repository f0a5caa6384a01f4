// The 10-gigabit module's EEPROM glue through the access layer's public
// EEPROM calls: the size and its detection (stored settings, manual detection
// on an EEC that does not report the EEPROM, the access test), word and
// buffer access with their statuses, checksums, the size word, the version
// texts, ETrack, word pointers and the LAN port.
#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../support/test_paths.h"
#include "../operation_fault_support.h"
#include "dulme_test_support.h"
#include "os_process.h"
#include "sim/core/operation_faults.h"
#include "zel_eeprom_calls.h"
#include "zel_flash.h"
#include "zel_adapter.h"
#include "zel_generic.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kNvm = 0x20000000;

class DulmeNvmGlueTest : public DulmeHostTest {
protected:
    zkt::sim::DulmeNvm &Nvm(u8 device, u8 function = 0) { return Model(device, function).nvm(); }
};

TEST_F(DulmeNvmGlueTest, WithoutTheNvmFlagEveryWordIsOutOfRange)
{
    ASSERT_EQ(Open(0), ZEL_SUCCESS);
    u32 size = 7;
    u16 word = 0;
    EXPECT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ZelReadEeprom16(handle_, 0, &word), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0, 1), ZEL_EEPROM_INDEX_BAD);
}

TEST_F(DulmeNvmGlueTest, WordsBuffersAndChecksumsOnBothPaths)
{
    struct Case {
        const char *name;
        u8 device;
        bool present; // false: EEC does not report the EEPROM, manual detection and bit-banged reads
        u32 type;     // the WQ70 reaches the shadow RAM of its flash
    } cases[] = {{"ZV59 read register", 0, true, ZEL_EEPROM_TYPE_SPI},
                 {"ZV59 bit-banged", 0, false, ZEL_EEPROM_TYPE_SPI},
                 {"WQ70", 1, true, ZEL_EEPROM_TYPE_FLASH}};
    u16 value = 0xC0DE;
    for (const Case &c : cases) {
        value++; // each case changes the word, also on a port an earlier case wrote
        Nvm(c.device).SetPresent(c.present);
        ASSERT_EQ(Open(c.device, kNvm), ZEL_SUCCESS) << c.name;
        u32 size = 0;
        ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, 1024u) << c.name;
        EXPECT_EQ(adapter().EepromInfo.eeprom_type, c.type) << c.name;
        EXPECT_EQ(adapter().EepromInfo.eeprom_detected, c.present ? 0 : 1) << c.name;
        std::vector<u16> words(0x40);
        ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0, 0x40, words.data()), ZEL_SUCCESS) << c.name;
        for (u32 i = 0; i < 0x40; i++)
            ASSERT_EQ(words[i], Nvm(c.device).eeprom().Word(i)) << c.name << " word " << i;
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS) << c.name;

        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x30, value), ZEL_SUCCESS) << c.name;
        u16 word = 0;
        ASSERT_EQ(ZelReadEeprom16(handle_, 0x30, &word), ZEL_SUCCESS);
        EXPECT_EQ(word, value) << c.name;
        EXPECT_EQ(Nvm(c.device).eeprom().Word(0x30), value) << c.name;
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_EEPROM_READ_FAILED) << c.name;
        const bool shadow = c.type == ZEL_EEPROM_TYPE_FLASH;
        if (shadow) {
            EXPECT_NE(Nvm(c.device).BankWord(0x30), value) << "the flash holds the word only after the commit";
        }
        ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS) << c.name;
        if (shadow) {
            EXPECT_EQ(Nvm(c.device).BankWord(0x30), value) << c.name;
            EXPECT_EQ(Nvm(c.device).BankWord(0x3F), Nvm(c.device).eeprom().Word(0x3F)) << c.name;
        }
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS) << c.name;
        u16 checksum = 0;
        ASSERT_EQ(ZelCalculateEepromChecksum(handle_, &checksum), ZEL_SUCCESS);
        EXPECT_EQ(checksum, Nvm(c.device).eeprom().Word(0x3F)) << c.name;

        // Bad arguments change nothing.
        const u16 buffer[2] = {1, 2};
        EXPECT_EQ(ZelReadEeprom16(handle_, 1024, &word), ZEL_EEPROM_INDEX_BAD) << c.name;
        EXPECT_EQ(ZelWriteEeprom16(handle_, 1024, 0), ZEL_EEPROM_INDEX_BAD) << c.name;
        EXPECT_EQ(ZelReadEepromBuffer16(handle_, 1023, 2, words.data()), ZEL_INVALID_PARAMETER) << c.name;
        EXPECT_EQ(ZelWriteEepromBuffer16(handle_, 0, 0, buffer), ZEL_INVALID_PARAMETER) << c.name;
        EXPECT_EQ(ZelWriteEepromBuffer16(handle_, 1023, 2, buffer), ZEL_INVALID_PARAMETER) << c.name;
        EXPECT_EQ(Nvm(c.device).eeprom().Word(1023), 0xFFFF) << c.name;
        Release();
    }
}

// A bit-banged buffer write whose first, middle or last register write the
// OS layer could not make (the semaphore, a clock edge or data bit, the
// semaphore given back) was once answered as written. Each is now the
// write's failure.
TEST_F(DulmeNvmGlueTest, ABitBangedBufferWriteWithAFailedRegisterWriteFails)
{
    using zkt::sim::OperationFaults;
    using zkt::sim::OperationKind;
    Nvm(0).SetPresent(false);
    ASSERT_EQ(Open(0, kNvm), ZEL_SUCCESS);
    u16 words[2] = {};
    ASSERT_EQ(ZelReadEepromBuffer16(handle_, 0x30, 2, words), ZEL_SUCCESS);
    OperationFaults::Count();
    ASSERT_EQ(ZelWriteEepromBuffer16(handle_, 0x30, 2, words), ZEL_SUCCESS);
    OperationFaults::Stop();
    const u64 writes = OperationFaults::Counted(OperationKind::RegisterWrite);
    ASSERT_GE(writes, 3u);
    for (u64 k : {(u64)1, writes / 2, writes}) {
        SCOPED_TRACE(k);
        OperationFaults::FailNth(k, OperationKind::RegisterWrite);
        const STATUS_CODE status = ZelWriteEepromBuffer16(handle_, 0x30, 2, words);
        OperationFaults::Stop();
        ASSERT_TRUE(OperationFaults::Failed());
        EXPECT_EQ(status, ZEL_EEPROM_WRITE_FAILURE);
    }
}

// The checksum calls clock every word in (and the update its checksum word
// out) bit by bit; a register read or write the OS layer could not make on
// the way (a grant, a clock edge, a data bit, the semaphore taken or given
// back) was once answered as a valid, computed or updated checksum. Each is
// now the call's failure.
TEST_F(DulmeNvmGlueTest, AChecksumCallWithAFailedRegisterAccessFails)
{
    using zkt::sim::OperationKind;
    struct Case {
        const char *name;
        STATUS_CODE (*call)(ADAPTER_HANDLE);
    };
    const Case cases[] = {
        {"validate", [](ADAPTER_HANDLE h) { return ZelValidateEepromChecksum(h); }},
        {"calculate",
         [](ADAPTER_HANDLE h) {
             u16 checksum = 0;
             return ZelCalculateEepromChecksum(h, &checksum);
         }},
        {"update", [](ADAPTER_HANDLE h) { return ZelUpdateEepromChecksum(h); }},
    };
    Nvm(0).SetPresent(false);
    for (const Case &c : cases) {
        for (OperationKind kind : {OperationKind::RegisterRead, OperationKind::RegisterWrite}) {
            SCOPED_TRACE(std::string(c.name) + " " + zkt::sim::OperationKindName(kind));
            ASSERT_EQ(Open(0, kNvm), ZEL_SUCCESS);
            u32 size = 0;
            ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS); // settles the addressing
            FailFirstMiddleAndLast(
                kind, [] {}, [&] { return c.call(handle_); },
                [&](STATUS_CODE status) {
                    EXPECT_NE(status, ZEL_SUCCESS);
                    if (c.call == cases[2].call) {
                        EXPECT_EQ(status, ZEL_EEPROM_WRITE_FAILURE);
                    }
                });
            Release();
        }
    }
}

TEST_F(DulmeNvmGlueTest, BadChecksumRetriesTheOtherAddressingThenProbes)
{
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x3F] ^= 1;
    image[1023] = 0x7777;
    Nvm(0).eeprom().SetImage(image);
    ASSERT_EQ(Open(0, kNvm), ZEL_SUCCESS);
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 1024u);
    EXPECT_EQ(hw().eeprom.address_bits, 16);
    EXPECT_EQ(adapter().EepromInfo.eeprom_detected, 1);
    EXPECT_GT(Nvm(0).eeprom().programmed_words(), 0u) << "the access test wrote its pattern";
    EXPECT_EQ(Nvm(0).eeprom().Word(1023), 0x7777) << "the probed word is put back";
}

// The access test keeps the last word to put it back after its pattern; a
// kept word it could not read was once written back as 0. On an 8-bit part
// with a bad checksum the 16-bit probe fails and the 8-bit one reaches the
// last word through the read register, whose read of it never completes:
// the probe now counts the settings as not working and leaves the word alone.
TEST_F(DulmeNvmGlueTest, AProbedWordItCouldNotReadIsNotWrittenOver)
{
    std::string error;
    bool handled = false;
    ASSERT_TRUE(Nvm(0).Configure("eeprom", "spi8", &error, &handled)) << error;
    ASSERT_TRUE(Nvm(0).Configure("eeprom-words", "256", &error, &handled)) << error;
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(256);
    image[0x3F] ^= 1;
    image[255] = 0x7777;
    Nvm(0).eeprom().SetImage(image);
    Nvm(0).SetFailingRead(255, true);
    ASSERT_EQ(Open(0, kNvm), ZEL_SUCCESS);
    u32 size = 0;
    EXPECT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(hw().eeprom.address_bits, 8);
    EXPECT_EQ(adapter().EepromInfo.eeprom_detected, 0) << "no addressing could be shown to work";
    EXPECT_EQ(Nvm(0).eeprom().Word(255), 0x7777);
}

TEST_F(DulmeNvmGlueTest, SizeWordVersionsEtrackPointersAndPort)
{
    std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
    image[0x00] = 0x0F12;
    image[0x29] = 0x0102;
    image[0x2A] = 0xA0B0;
    image[0x06] = 0x80;
    image[0x85] = 0x0008; // LAN function select
    Nvm(0).eeprom().SetImage(image);
    Nvm(0, 1).eeprom().SetImage(image);
    ASSERT_EQ(Open(0, kNvm), ZEL_SUCCESS);
    u16 word = 0;
    ASSERT_EQ(ZelCalculateEepromSizeWord(handle_, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x0412);
    EXPECT_EQ(ZelVerifyEepromSizeWord(handle_), ZEL_EEPROM_SIZE_BAD);
    u8 changed = 0;
    ASSERT_EQ(ZelUpdateEepromSizeWord(handle_, nullptr, 0, &changed), ZEL_SUCCESS);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(Nvm(0).eeprom().Word(0), 0x0412);
    EXPECT_EQ(ZelVerifyEepromSizeWord(handle_), ZEL_SUCCESS);

    char text[64] = {};
    ASSERT_EQ(ZelGetEepromVersion(handle_, text), ZEL_SUCCESS);
    EXPECT_STREQ(text, "0102.a0b0");
    ASSERT_EQ(ZelWriteETrackId(handle_, 0x80123456), ZEL_SUCCESS);
    EXPECT_EQ(Nvm(0).eeprom().Word(0x2D), 0x3456);
    EXPECT_EQ(Nvm(0).eeprom().Word(0x2E), 0x8012);
    u32 etrack = 0;
    ASSERT_EQ(ZelReadETrackId(handle_, &etrack), ZEL_SUCCESS);
    EXPECT_EQ(etrack, 0x80123456u);
    for (u32 w : {3u, 15u, 0x2Bu})
        EXPECT_TRUE(ZelIsEepromWordPointer(handle_, w)) << w;
    for (u32 w : {2u, 16u, 0x2Au})
        EXPECT_FALSE(ZelIsEepromWordPointer(handle_, w)) << w;
    // The select bit swaps ports 0 and 1.
    EXPECT_EQ(ZelGetLanPort(handle_), 1u);
    Release();
    ASSERT_EQ(Open(0, kNvm, 1), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetLanPort(handle_), 0u);
    Release();

    struct Case {
        u8 device;
        const char *text;
    } versions[] = {{1, "1.23.4"}, {3, "1.34"}};
    for (const Case &c : versions) {
        Nvm(c.device).eeprom().SetWord(0x18, 0x1234);
        ASSERT_EQ(Open(c.device, kNvm), ZEL_SUCCESS);
        ASSERT_EQ(ZelGetEepromVersion(handle_, text), ZEL_SUCCESS);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(ZelGetEepromVersion(handle_, nullptr), ZEL_INVALID_PARAMETER);
        Release();
    }
}

// Every family answers the original ETrack ID's offset through the second
// table; an adapter without the operation would answer Not Implemented.
TEST_F(DulmeNvmGlueTest, EveryFamilyAnswersTheOriginalEtrackOffset)
{
    for (const DulmeFunction &f : kDulmeFunctions) {
        ASSERT_EQ(Open(f.device), ZEL_SUCCESS) << f.name;
        u32 offset = 0xFFFF;
        EXPECT_EQ(_ZelGetOriginalETrackIdOffset(handle_, &offset), ZEL_SUCCESS) << f.name;
        EXPECT_EQ(offset, 0u) << f.name;
        EXPECT_EQ(_ZelGetOriginalETrackIdOffset(handle_, nullptr), ZEL_INVALID_PARAMETER) << f.name;
        Release();
    }
}

// An independent computation: python3 sums words 0x00-0x3E and the pointer
// blocks of the model's image and takes 0xBABA minus the sum; the WQ70 leaves
// the blocks of pointers 0x04 and 0x05 out, and its flash holds the result
// after the commit.
TEST_F(DulmeNvmGlueTest, AShadowRamOfSixtyFourKWordsIsReachedWithoutAliasing)
{
    // An EEC size field of 10 or more gives a shadow RAM of 64K words or
    // more, while the shared code counts words in 16 bits: a word past
    // 0xFFFF must not land on a word below it, and a whole 64K-word buffer
    // must not reach it as a count of 0 (an answer without a word moved).
    std::string error;
    ASSERT_TRUE(Model(3).Configure("eeprom-words", "32768", &error)) << error;
    ASSERT_EQ(Open(3, kNvm), ZEL_SUCCESS);
    for (u32 i = 0; i < 0x8000; i++)
        Nvm(3).eeprom().SetWord(i, (u16)(i * 5 + 3));
    u32 size = 0;
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS); // the parameters from EEC
    hw().eeprom.word_size = 0x20000; // the model stops at 32K words
    ASSERT_EQ(ZelGetEepromSize(handle_, &size), ZEL_SUCCESS);
    ASSERT_EQ(size, 0x20000u);
    u16 word = 0;
    EXPECT_EQ(ZelReadEeprom16(handle_, 0x10000, &word), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(ZelWriteEeprom16(handle_, 0x10005, 0x1111), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(Nvm(3).eeprom().Word(5), 5 * 5 + 3);
    std::vector<u16> words(0x10000, 0xDEAD);
    EXPECT_EQ(ZelReadEepromBuffer16(handle_, 0xFFFF, 2, words.data()), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(ZelWriteEepromBuffer16(handle_, 0xFFFF, 2, words.data()), ZEL_EEPROM_INDEX_BAD);
    EXPECT_EQ(Nvm(3).eeprom().Word(0), 3);

    hw().eeprom.word_size = 0x10000;
    const STATUS_CODE status = ZelReadEepromBuffer16(handle_, 0, 0x10000, words.data());
    for (u32 i : {0u, 0x1234u, 0x7FFFu})
        EXPECT_EQ(words[i], (u16)(i * 5 + 3)) << "word " << i << ", status " << std::hex << status;
}

TEST_F(DulmeNvmGlueTest, UpdatedChecksumMatchesAnIndependentSum)
{
    struct Case {
        const char *name;
        u8 device;
        const char *pointers; // python list of the summed pointer words
    } cases[] = {{"ZV59", 0, "range(0x03, 0x0F)"}, {"WQ70", 1, "[3] + list(range(0x06, 0x0F))"}};
    for (const Case &c : cases) {
        std::vector<u16> image = zkt::sim::DulmeNvm::DefaultImage(1024);
        image[0x05] = 0x300;
        image[0x300] = 3;
        image[0x301] = 0x1111;
        image[0x302] = 0x2222;
        image[0x303] = 0x3333;
        image[0x04] = 0x310;
        image[0x310] = 1;
        image[0x311] = 0x0707;
        image[0x20] = 0x4242;
        Nvm(c.device).eeprom().SetImage(image);
        ASSERT_EQ(Open(c.device, kNvm), ZEL_SUCCESS) << c.name;
        ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS) << c.name;

        const std::string in = UniqueTempPath("eeprom-words"), out = UniqueTempPath("eeprom-sum");
        {
            std::ofstream file(in);
            for (u16 w : Nvm(c.device).eeprom().image())
                file << w << ' ';
        }
        const std::string script = std::string("import sys\n"
                                               "w = [int(v) for v in open(sys.argv[1]).read().split()]\n"
                                               "s = sum(w[0:0x3F])\n"
                                               "for i in ") +
                                   c.pointers +
                                   ":\n"
                                   "    p = w[i]\n"
                                   "    if p in (0, 0xFFFF): continue\n"
                                   "    n = w[p]\n"
                                   "    if n in (0, 0xFFFF): continue\n"
                                   "    s += sum(w[p + 1:p + 1 + n])\n"
                                   "open(sys.argv[2], 'w').write(str((0xBABA - s) & 0xFFFF))\n";
        ASSERT_EQ(zel::os::RunProgram("/usr/bin/python3", {"-c", script, in, out}), 0);
        unsigned expected = 0;
        std::ifstream(out) >> expected;
        std::remove(in.c_str());
        std::remove(out.c_str());
        EXPECT_EQ(Nvm(c.device).eeprom().Word(0x3F), expected) << c.name;
        if (c.device == 1) {
            EXPECT_EQ(Nvm(c.device).BankWord(0x3F), expected) << c.name;
        }
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS) << c.name;
        Release();
    }
}

} // namespace
} // namespace zkt::test
