// The shadow RAM of the WQ70 and the WQ72 against the banks in the model's
// serial flash: a committed EEPROM write lands in the bank that turns active
// (EEC bit 9, module 0's offset) and the other bank loses its signature;
// a bank written through the flash calls is what the EEPROM reads then; an
// erased bank is not loaded.
#include <vector>

#include "dulme_test_support.h"
#include "zel_eeprom_calls.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

constexpr INIT_FLAGS kBanksFull = 0x40000000;
constexpr u8 kBanksWq72Device = 3, kBanksWideWq70Device = 9;
constexpr u32 kBanksEec = 0x10010;

struct BankCase {
    const char *name;
    u8 device;
    u32 bank_bytes;
};
constexpr BankCase kBankCases[] = {
    {"WQ70 through the memory window", kBanksWideWq70Device, 4096},
    {"WQ72 through the firmware", kBanksWq72Device, 0x4000},
};

class DulmeShadowBanksTest : public DulmeHostTest {
protected:
    void SetUp() override { StartHostFromText(DulmeWideWq70Topology(kBanksWideWq70Device)); }
    const zkt::sim::FlashStore &Store(u8 device) { return Model(device).flash().chip().store(); }
    u16 FlashWord(u8 device, u32 at) { return (u16)(Store(device).Byte(at) | Store(device).Byte(at + 1) << 8); }
    std::vector<u8> ActiveBank(const BankCase &c)
    {
        std::vector<u8> bank(c.bank_bytes);
        EXPECT_EQ(ZelReadFlashModule(handle_, 0, 0, bank.data(), c.bank_bytes), ZEL_SUCCESS) << c.name;
        return bank;
    }
};

TEST_F(DulmeShadowBanksTest, ACommittedWordLandsInTheBankThatTurnsActive)
{
    for (const BankCase &c : kBankCases) {
        ASSERT_EQ(Open(c.device, kBanksFull), ZEL_SUCCESS) << c.name;
        zkt::sim::RegisterFile &r = Model(c.device).registers();
        ASSERT_FALSE(r.Read32(kBanksEec) & 0x200u) << c.name;
        EXPECT_EQ(FlashWord(c.device, 0x30 * 2), Model(c.device).nvm().eeprom().Word(0x30))
            << c.name << ": the flash's first bank holds the shadow RAM at power-on";

        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x30, 0x4321), ZEL_SUCCESS) << c.name;
        EXPECT_NE(FlashWord(c.device, c.bank_bytes + 0x60), 0x4321) << c.name << ": not before the commit";
        ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS) << c.name;
        sim_->clock.Advance(10000000); // the commit's time

        EXPECT_TRUE(r.Read32(kBanksEec) & 0x200u) << c.name << ": the second bank is active";
        u32 offset = 0;
        ASSERT_EQ(ZelGetFlashModuleOffset(handle_, 0, &offset), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(offset, c.bank_bytes) << c.name;
        EXPECT_EQ(FlashWord(c.device, c.bank_bytes + 0x60), 0x4321) << c.name;
        EXPECT_EQ(Store(c.device).Byte(c.bank_bytes) & 0xC0, 0x40) << c.name << ": the new bank is signed";
        EXPECT_NE(Store(c.device).Byte(0) & 0xC0, 0x40) << c.name << ": the old one is not";
        // The module read through the flash calls sees the same bank, the
        // checksum word included.
        const std::vector<u8> bank = ActiveBank(c);
        u16 checksum = 0;
        ASSERT_EQ(ZelReadEeprom16(handle_, 0x3F, &checksum), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(bank[0x60] | bank[0x61] << 8, 0x4321) << c.name;
        EXPECT_EQ(bank[0x7E] | bank[0x7F] << 8, checksum) << c.name;

        // A second commit goes back to the first bank.
        ASSERT_EQ(ZelWriteEeprom16(handle_, 0x30, 0x1234), ZEL_SUCCESS) << c.name;
        ASSERT_EQ(ZelUpdateEepromChecksum(handle_), ZEL_SUCCESS) << c.name;
        sim_->clock.Advance(10000000);
        EXPECT_FALSE(r.Read32(kBanksEec) & 0x200u) << c.name;
        EXPECT_EQ(FlashWord(c.device, 0x60), 0x1234) << c.name;
        EXPECT_NE(Store(c.device).Byte(c.bank_bytes) & 0xC0, 0x40) << c.name;
        Release();
    }
}

TEST_F(DulmeShadowBanksTest, ABankWrittenThroughTheFlashIsWhatTheEepromReads)
{
    for (const BankCase &c : kBankCases) {
        ASSERT_EQ(Open(c.device, kBanksFull), ZEL_SUCCESS) << c.name;
        u16 before = 0;
        ASSERT_EQ(ZelReadEeprom16(handle_, 0x31, &before), ZEL_SUCCESS) << c.name;

        // The whole active bank rewritten with one word changed: the erase
        // in front of the write does not empty the shadow RAM.
        std::vector<u8> bank = ActiveBank(c);
        bank[0x62] = 0x5A;
        bank[0x63] = 0xA5;
        ASSERT_EQ(ZelWriteFlashRegion(handle_, bank.data(), c.bank_bytes, 0, nullptr), ZEL_SUCCESS) << c.name;
        u16 word = 0;
        ASSERT_EQ(ZelReadEeprom16(handle_, 0x31, &word), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(word, 0xA55A) << c.name;
        ASSERT_EQ(ZelReadEeprom16(handle_, 0x30, &word), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(word, bank[0x60] | bank[0x61] << 8) << c.name;

        // An erased bank is no image: the shadow RAM keeps its words.
        ASSERT_EQ(ZelEraseFlashRegion(handle_, 0, c.bank_bytes), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(Store(c.device).Byte(0x62), 0xFF) << c.name;
        ASSERT_EQ(ZelReadEeprom16(handle_, 0x31, &word), ZEL_SUCCESS) << c.name;
        EXPECT_EQ(word, 0xA55A) << c.name;
        Release();
    }
}

} // namespace
} // namespace zkt::test
