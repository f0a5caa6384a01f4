// The 100-gigabit flash through the device's SPI controller: transfers
// inside one 64-byte block, the byte/word/dword reads the function table
// binds in debug mode, retries and a busy controller, the valid bank read
// through the controller, the size search and the one rediscovery of debug
// mode, and the shadow-RAM words of a blank flash.
#include <algorithm>
#include <cstring>

#include "ozuk_test_support.h"
#include "zel/adapters/module7/ozuk_common.h"
#include "zel_eeprom_calls.h"

namespace {

using namespace zel::ozuk;
using zkt::sim::OzukSpiController;
using zkt::test::OzukHostTest;

constexpr u8 kDebugMode = 9, kBlank = 7;

class OzukSpi : public OzukHostTest {
protected:
    OzukSpiController &spi(u8 device) { return Model(device).spi(); }
    std::vector<u8> &image(u8 device) { return Model(device).firmware().nvm.image(); }
    zkt::sim::RegisterFile &registers(u8 device) { return Model(device).registers(); }
};

TEST_F(OzukSpi, TransfersStayInsideOneBlock)
{
    ASSERT_EQ(Open(kDebugMode, 0x60000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), 1u);
    const std::vector<u8> &flash = image(kDebugMode);
    struct Case {
        u32 offset, count;
        STATUS_CODE status;
    } cases[] = {{0x3C, 8, ZEL_INVALID_PARAMETER}, {0x40, 64, ZEL_SUCCESS}, {0x40, 65, ZEL_INVALID_PARAMETER},
                 {0x44, 6, ZEL_INVALID_PARAMETER}, {0x7C, 4, ZEL_SUCCESS},  {0x20004, 60, ZEL_SUCCESS}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.offset << " " << c.count);
        std::vector<u8> buffer(80, 0xEE);
        const u32 before = spi(kDebugMode).operations();
        ASSERT_EQ(_ZelOzukSpiReadFlash(handle_, c.offset, buffer.data(), c.count), c.status);
        if (c.status != ZEL_SUCCESS) {
            EXPECT_EQ(spi(kDebugMode).operations(), before) << "refused before the controller";
            continue;
        }
        EXPECT_EQ(spi(kDebugMode).last_control(), 0x80000003u | (c.count / 4) << 8);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.count, flash.begin() + c.offset));
        EXPECT_EQ(buffer[c.count], 0xEE) << "nothing past the count";
    }
    // The table's flash reads go through the controller in debug mode.
    EXPECT_STREQ(_ZelOzukFilledName(&adapter(), 141), "_ZelOzukSpiReadFlash16");
    u8 byte = 0;
    u16 word = 0;
    u32 dword = 0;
    ASSERT_EQ(ZelReadFlash8(handle_, 0x20007, &byte), ZEL_SUCCESS);
    EXPECT_EQ(byte, flash[0x20007]);
    ASSERT_EQ(ZelReadFlash16(handle_, 0x20006, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, flash[0x20006] | flash[0x20007] << 8);
    ASSERT_EQ(ZelReadFlash32(handle_, 0x20008, &dword), ZEL_SUCCESS);
    EXPECT_EQ(dword, flash[0x20008] | flash[0x20009] << 8 | flash[0x2000A] << 16 | (u32)flash[0x2000B] << 24);
    EXPECT_EQ(ZelReadFlash16(handle_, 0x20007, &word), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReadFlash32(handle_, 0x20006, &dword), ZEL_INVALID_PARAMETER);
}

TEST_F(OzukSpi, RetriesAndABusyController)
{
    ASSERT_EQ(Open(kDebugMode, 0x60000000), ZEL_SUCCESS);
    OzukSpiController &controller = spi(kDebugMode);
    u32 dword = 0x12345678;
    struct Case {
        const char *name;
        u32 failures, bits;
        STATUS_CODE status;
        u32 operations;
    } cases[] = {
        {"three errors, then a read", 3, 0x80000000u, ZEL_SUCCESS, 4},
        {"four errors", 4, 0x80000000u, 0xC86A2052u, 4},
        {"four size mismatches", 5, 0x40000000u, 0xC86A2052u, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.FailNext(c.failures, c.bits);
        const u32 before = controller.operations();
        dword = 0x12345678;
        EXPECT_EQ(_ZelOzukSpiReadFlash32(handle_, 0x100, &dword), c.status);
        EXPECT_EQ(controller.operations() - before, c.operations);
        if (c.status != ZEL_SUCCESS) {
            EXPECT_EQ(dword, 0x12345678u) << "a failed read leaves the value";
        }
        controller.FailNext(0, 0);
    }
    // A controller that stays busy after the start fails that attempt; the
    // retries find it busy before they start and end with that.
    controller.SetStuckBusy(true);
    u32 before = controller.operations();
    EXPECT_EQ(_ZelOzukSpiReadFlash32(handle_, 0x100, &dword), 0xC86A2014u);
    EXPECT_EQ(controller.operations() - before, 1u);
    EXPECT_EQ(_ZelOzukSpiIsFlashBusy(handle_, 1000, 100), 1);
    registers(kDebugMode).Poke(OzukSpiController::kControl, 0);
    EXPECT_EQ(_ZelOzukSpiIsFlashBusy(handle_, 1000, 100), 0);
    controller.SetStuckBusy(false);
    before = controller.operations();
    EXPECT_EQ(_ZelOzukSpiReadFlash32(handle_, 0x100, &dword), ZEL_SUCCESS);
    EXPECT_EQ(controller.operations() - before, 1u);
}

// A controller register that cannot be read tells nothing of the read: a
// control that cannot be read is no idle controller, a status no clean end,
// and data that cannot be read is no data, so the read fails and the
// caller's buffer keeps what it held.
TEST_F(OzukSpi, ARegisterItCannotReadFailsTheRead)
{
    ASSERT_EQ(Open(kDebugMode, 0x60000000), ZEL_SUCCESS);
    OzukSpiController &controller = spi(kDebugMode);
    struct Row {
        u32 reg, count;
        STATUS_CODE status;
        u32 operations;
    } rows[] = {
        {OzukSpiController::kControl, zkt::sim::Faults::kEvery, 0xC86A2014u, 0},
        {OzukSpiController::kStatus, 4, 0xC86A2052u, 4},
        {0xB7300, 1, 0xC86A2052u, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.reg);
        Model(kDebugMode).injected_faults().FailRegisters(0, row.reg, row.reg, zkt::sim::Faults::Access::Read,
                                                          row.count);
        const u32 before = controller.operations();
        u8 buffer[8];
        memset(buffer, 0xEE, sizeof(buffer));
        EXPECT_EQ(_ZelOzukSpiReadFlash(handle_, 0x100, buffer, 8), row.status);
        EXPECT_EQ(controller.operations() - before, row.operations);
        EXPECT_EQ(std::count(buffer, buffer + 8, 0xEE), 8);
        Model(kDebugMode).injected_faults().Clear();
    }
    EXPECT_EQ(_ZelOzukSpiIsFlashBusy(handle_, 1000, 100), 0);
}

TEST_F(OzukSpi, ValidBankAndFlashSize)
{
    ASSERT_EQ(Open(kDebugMode, 0x60000000), ZEL_SUCCESS);
    std::vector<u8> &flash = image(kDebugMode);
    struct Bank {
        u8 first, second;
        STATUS_CODE status;
        u32 offset;
    } banks[] = {{0x40, 0x80, ZEL_SUCCESS, 0},
                 {0x80, 0x40, ZEL_SUCCESS, 0x10000},
                 {0x00, 0x7F, ZEL_SUCCESS, 0x10000},
                 {0x40, 0x40, 0xC86A200Fu, 0x55},
                 {0x80, 0x00, 0xC86A200Fu, 0x55}};
    for (const Bank &b : banks) {
        flash[0] = b.first;
        flash[0x10000] = b.second;
        u32 offset = 0x55;
        EXPECT_EQ(_ZelOzukSpiGetShadowRamValidBankOffset(handle_, &offset), b.status) << int(b.first);
        EXPECT_EQ(offset, b.offset);
    }
    flash[0] = 0x40;
    flash[0x10000] = 0x80;
    EXPECT_EQ(_ZelOzukSpiGetShadowRamValidBankOffset(handle_, nullptr), ZEL_INVALID_PARAMETER);

    // The halving search finds the first 4 KiB boundary the controller
    // cannot read.
    EXPECT_EQ(adapter().Flash.FlashSize, 0x1000000u) << "sized at open through the controller";
    // The search never reads offset 0: a flash whose first sector alone
    // answers counts as nothing readable.
    const std::pair<u32, u32> sizes[] = {
        {0x800000, 0x800000}, {0, 0}, {0x1000000, 0x1000000}, {0x123000, 0x123000}, {0x1000, 0}, {0x2000, 0x2000}};
    for (const auto &[readable, expected] : sizes) {
        spi(kDebugMode).SetReadableBytes(readable);
        u32 size = 0x55;
        EXPECT_EQ(_ZelOzukDiscoverFlashSize(handle_, &size), ZEL_SUCCESS);
        EXPECT_EQ(size, expected) << std::hex << readable;
    }
    // Debug mode: the first size query sizes the flash again, later ones
    // keep that size.
    spi(kDebugMode).SetReadableBytes(0x800000);
    u32 size = 0;
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x800000u);
    EXPECT_EQ(block().FlashSizeRediscovered, 1);
    spi(kDebugMode).SetReadableBytes(0x400000);
    ASSERT_EQ(ZelGetFlashSize(handle_, &size), ZEL_SUCCESS);
    EXPECT_EQ(size, 0x800000u);
}

TEST_F(OzukSpi, BlankFlashReadsShadowRamWordsFromTheValidBank)
{
    std::vector<u8> &flash = image(kBlank);
    ASSERT_EQ(Open(kBlank, 0x60000000), ZEL_SUCCESS);
    ASSERT_EQ(ZelGetFlashProgrammingMode(handle_), 4u);
    EXPECT_GT(spi(kBlank).operations(), 0u) << "sized through the controller at open";
    for (u32 bank : {0u, 0x10000u}) {
        flash[0] = bank ? 0x80 : 0x40;
        flash[0x10000] = bank ? 0x40 : 0x80;
        flash[bank + 0x5A] = 0x34;
        flash[bank + 0x5B] = (u8)(0x12 + bank / 0x10000);
        Model(kBlank).firmware().ClearCommands();
        u16 word = 0;
        ASSERT_EQ(_ZelOzukReadWord(handle_, 0x2D, &word, nullptr, 0), ZEL_SUCCESS);
        EXPECT_EQ(word, 0x1234 + (bank ? 0x100 : 0));
        EXPECT_TRUE(SentTo(kBlank, 0x0701).empty()) << "no firmware read";
    }
}

} // namespace
