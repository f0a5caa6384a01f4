// The gigabit module's NVM operations when the device fails them on the
// simulated host: word reads refused by the EEPROM read register, and what a
// caller is told then.
#include "kzq6x_test_support.h"
#include "sim/core/faults.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

using namespace zel::module0;
using zkt::sim::Faults;

constexpr u32 kEerd = 0x14;

class GbeNvmFailures : public GbeAdapterTest {
protected:
    // Every read of the EEPROM read register fails until cleared.
    void FailWordReads() { model().injected_faults().FailRegisters(0, kEerd, kEerd + 3, Faults::Access::Read, Faults::kEvery); }
    void ClearFaults() { model().injected_faults().Clear(); }
};

// On the ZV16 the second MAC address lives in a block the NVM points at; a
// pointer that cannot be read is a read failure, not an address kind the
// part lacks: the caller is told the device failed, and nothing is written.
TEST_F(GbeNvmFailures, SecondAddressPointerThatCannotBeReadIsAReadFailure)
{
    ASSERT_EQ(Open(KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    AsCode zv16(adapter(), 62);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x56, 0x30), ZEL_SUCCESS);
    const u8 address[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    ASSERT_EQ(ZelWriteMacAddressToEeprom(handle_, 2, address), ZEL_SUCCESS);
    u8 mac[6] = {};
    ASSERT_EQ(ZelReadMacAddressFromEeprom(handle_, 2, mac), ZEL_SUCCESS);
    EXPECT_EQ(0, memcmp(mac, address, 6));
    const u16 stored = model().eeprom().Word(0x39);

    // What a plain word read answers while the register fails.
    FailWordReads();
    u16 word = 0;
    const STATUS_CODE refused = ZelReadEeprom16(handle_, 0x56, &word);
    ASSERT_NE(refused, ZEL_SUCCESS);
    EXPECT_EQ(ZelReadMacAddressFromEeprom(handle_, 2, mac), refused);
    const u8 other[6] = {0x02, 0x66, 0x77, 0x88, 0x99, 0xAA};
    EXPECT_EQ(ZelWriteMacAddressToEeprom(handle_, 2, other), refused);
    ClearFaults();
    EXPECT_EQ(model().eeprom().Word(0x39), stored) << "nothing was written";
}

// A word request whose write never reached the EEPROM read register finds
// the done bit of the word read before it: answered as success, the caller
// would be given that earlier word. It is a read failure.
TEST_F(GbeNvmFailures, AWordRequestThatWasNotWrittenIsAReadFailure)
{
    ASSERT_EQ(Open(KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x10, 0x1111), ZEL_SUCCESS);
    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x11, 0x2222), ZEL_SUCCESS);
    u16 word = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x10, &word), ZEL_SUCCESS);
    ASSERT_EQ(word, 0x1111);
    model().injected_faults().FailRegisters(0, kEerd, kEerd + 3, Faults::Access::Write, 1);
    word = 0;
    EXPECT_NE(ZelReadEeprom16(handle_, 0x11, &word), ZEL_SUCCESS);
    EXPECT_NE(word, 0x1111) << "the earlier word";
    ClearFaults();
    EXPECT_EQ(ZelReadEeprom16(handle_, 0x11, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x2222);
}

// The checksum validation reads its words through the EEPROM read register;
// a poll of the done bit or a word's data that the OS layer could not read
// is a read failure. The validation used to take the failed poll for "not
// done yet" and the failed data for a word of 0, and with a word that holds
// 0 answered the checksum good without having read it.
TEST_F(GbeNvmFailures, AChecksumWordReadThatFailedFailsTheValidation)
{
    ASSERT_EQ(Open(KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    ASSERT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    u32 zero_word = 0x3F;
    for (u32 w = 0; w < 0x3F && zero_word == 0x3F; w++) {
        u16 value = 0xFFFF;
        ASSERT_EQ(ZelReadEeprom16(handle_, w, &value), ZEL_SUCCESS);
        if (value == 0)
            zero_word = w;
    }
    ASSERT_LT(zero_word, 0x3Fu) << "a checksummed word holding 0";
    // Each word is one poll that finds the done bit and one data read.
    const struct {
        const char *read;
        u32 skip;
    } cases[] = {{"first poll", 0}, {"first data", 1}, {"zero word's poll", 2 * zero_word},
                 {"zero word's data", 2 * zero_word + 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.read);
        model().injected_faults().FailRegisters(0, kEerd, kEerd + 3, Faults::Access::Read, 1, c.skip);
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_EEPROM_READ_FAILED);
        ClearFaults();
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    }
}

// The checksum is written to the SPI EEPROM bit by bit through the control
// register; the shared code drops each write's status. An update one of
// whose clock edges or data bits never reached the part answered success
// over a checksum word it had not written: it is a write failure, and once
// the register works again the update writes the word and it validates.
TEST_F(GbeNvmFailures, AnUpdateWhoseEepromClockWriteFailedIsAWriteFailure)
{
    constexpr u32 kEecd = 0x10;
    ASSERT_EQ(Open(KZQ6X_FLAG_NVM), ZEL_SUCCESS);
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    // The first control-register write of the update, one in the middle of
    // the command and address, and one among the data bits of the word.
    for (const u32 skip : {0u, 12u, 60u}) {
        SCOPED_TRACE(skip);
        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, (u16)(0x1234 + skip)), ZEL_SUCCESS);
        model().injected_faults().FailRegisters(0, kEecd, kEecd + 3, Faults::Access::Write, 1, skip);
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_EEPROM_WRITE_FAILURE);
        ClearFaults();
        EXPECT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
        EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    }
}

} // namespace
} // namespace zkt::test
