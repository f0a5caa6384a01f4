// The chipset LAN's NVM through the access layer's EEPROM calls on an adapter
// the module opened itself: words read from the valid bank, a write and a
// checksum update that commit into the other bank, and a new open after a
// device reset that reads the committed words.
#include "chipnvm_test_support.h"
#include "zel_eeprom_calls.h"

namespace zkt::test {
namespace {

class ChipsetAdapterNvm : public ChipsetNvmTest, public ::testing::WithParamInterface<u16> {};

TEST_P(ChipsetAdapterNvm, WriteAndUpdateCommitIntoTheOtherBank)
{
    ASSERT_EQ(OpenWithModule(GetParam(), ZEL_INIT_FULL | ZEL_INIT_FLASH | ZEL_INIT_TXRX), ZEL_SUCCESS);
    EXPECT_EQ(_ZelHandleToStructurePtr(handle_)->EepromInfo.eeprom_detected, 1) << "sized by a transmit open";
    flash().SetNvmImage(Image(0x100), 1);
    u16 word = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x20, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x120) << "from bank 1, the valid one";
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);

    ASSERT_EQ(ZelWriteEeprom16(handle_, 0x20, 0xC0DE), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x20, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xC0DE);
    EXPECT_EQ(flash().Word(1, 0x20), 0x120) << "not in the flash before the update";
    ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(flash().ValidBank(), 0);
    EXPECT_EQ(flash().Word(0, 0x20), 0xC0DE);
    EXPECT_EQ(flash().Word(1, 0x13) >> 8, 0);

    model().Reset();
    ASSERT_EQ(Reopen(ZEL_INIT_FULL | ZEL_INIT_FLASH | ZEL_INIT_TXRX), ZEL_SUCCESS);
    ASSERT_EQ(ZelReadEeprom16(handle_, 0x20, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xC0DE);
    EXPECT_EQ(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
}

// With memory decoding off every register reads all ones: the flash
// controller's status never shows a cycle ending. Such a status is no
// controller at all, not a busy one: NVM reads, a checksum check and the LED
// default fail at once with their status instead of polling out their
// time-outs, and the adapter is given back as quickly.
TEST_P(ChipsetAdapterNvm, AControllerThatDoesNotAnswerFailsAtOnce)
{
    ASSERT_EQ(OpenWithModule(GetParam(), ZEL_INIT_FULL | ZEL_INIT_FLASH), ZEL_SUCCESS);
    flash().SetNvmImage(Image(0x100), 1);
    u16 word = 0;
    ASSERT_EQ(ZelReadEeprom16(handle_, 0, &word), ZEL_SUCCESS);
    zkt::sim::SimFunction &function = *host_->sim()->Function("00:19.0");
    function.ConfigWrite(0x04, 2, function.ConfigRead(0x04, 2) & ~0x0002u);
    const u64 start = host_->sim()->clock.Peek();
    EXPECT_NE(ZelReadEeprom16(handle_, 0, &word), ZEL_SUCCESS);
    EXPECT_NE(ZelValidateEepromChecksum(handle_), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;
    EXPECT_LT(host_->sim()->clock.Peek() - start, 2000000000ull) << "no 10-second polls";
}

INSTANTIATE_TEST_SUITE_P(Generations, ChipsetAdapterNvm, ::testing::Values(kWkhLan, kWkhTwq),
                         [](const ::testing::TestParamInfo<u16> &info) {
                             return info.param == kWkhLan ? std::string("Wkh") : std::string("Twq");
                         });

} // namespace
} // namespace zkt::test
