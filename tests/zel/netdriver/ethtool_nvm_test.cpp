// NVM through the OS network driver on the simulated host: the transaction
// codes the access types give by the transaction state, the access word and
// offsets the driver receives, NVM words read and written end to end, the OS
// error table, and the capability query with its retries on the virtual clock.
#include <errno.h>

#include "netdriver_test_support.h"

namespace zkt::test {
namespace {

TEST(AccessTypeTranslation, CodesFollowTheTransactionState)
{
    struct Case {
        u32 type;
        u8 flag_before;
        s32 code;
        u8 flag_after;
    };
    const Case cases[] = {
        {0, 0, 0x100, 1}, {0, 1, 0x000, 1}, {1, 0, 0x100, 1}, {1, 1, 0x000, 1}, {2, 0, 0x300, 0},
        {2, 1, 0x200, 0}, {3, 0, 0x300, 0}, {3, 1, -1, 1},    {4, 0, 0xA00, 0}, {4, 1, 0xA00, 0},
        {5, 0, 0x400, 0}, {5, 1, -1, 1},    {6, 0, 0xE00, 0}, {6, 1, 0xE00, 1}, {7, 1, 0xF00, 1},
        {8, 0, 0xF00, 0}, {9, 0, 0x100, 0}, {9, 1, 0x100, 1}, {10, 0, -1, 0},   {0xFFFFFFFF, 1, -1, 1},
    };
    for (const Case &c : cases) {
        u8 flag = c.flag_before;
        EXPECT_EQ(_ZelOsIoctlAccessTypeTranslation(c.type, &flag), c.code) << "type " << c.type;
        EXPECT_EQ(flag, c.flag_after) << "type " << c.type;
    }
    EXPECT_EQ(_ZelOsIoctlAccessTypeTranslation(0, nullptr), -1);
}

TEST(IoctlErrors, MapToStatusCodes)
{
    const std::pair<int, STATUS_CODE> table[] = {
        {EPERM, 0xC86A2035},  {EACCES, 0xC86A2035}, {ESRCH, 0xC86A0003}, {EBADF, 0xC86A2016},
        {ENOTTY, 0xC86A2016}, {EAGAIN, 0xC86A2045}, {EBUSY, 0xC86A2045}, {ENOMEM, 0xC86A0002},
        {EFAULT, 0x12345678}, {EINVAL, 1},          {EIO, 0xC86A4009},   {ENODEV, 0xC86A4009},
        {0, 0xC86A4009},
    };
    for (const auto &[error, status] : table)
        EXPECT_EQ(_ZelOsSpecIoctlResultToZelErrorCode(error, 0x12345678), status) << "errno " << error;
}

class EthtoolNvmTest : public NetDriverTest {
protected:
    void SetUp() override
    {
        NetDriverTest::SetUp();
        handle_ = OpenDriverless(0);
        ASSERT_NE(handle_, nullptr);
        for (size_t i = 0; i < Nvm(0).image.size(); i++)
            Nvm(0).image[i] = (u8)(i * 3 + 1);
        Nvm(0).log.clear();
    }
    const zkt::sim::SimNvmRequest &Last() { return Nvm(0).log.back(); }
    static u32 Word(u32 transaction, u32 module = 0, u32 flags = 0)
    {
        return 0x0F01u << 16 | flags << 12 | transaction | module;
    }

    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(EthtoolNvmTest, NvmWordsAreReadAndWrittenThroughTheDriver)
{
    u16 word = 0;
    ASSERT_EQ(_ZelBaseDriverReadEeprom16(handle_, 0x2F, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, (u16)(((0x5E * 3 + 1) & 0xFF) | ((0x5F * 3 + 1) & 0xFF) << 8));
    EXPECT_EQ(Last().command, ZEL_ETHTOOL_GET_EEPROM);
    EXPECT_EQ(Last().magic, Word(0x300));
    EXPECT_EQ(Last().offset, 0x5Eu);
    EXPECT_EQ(Last().length, 2u);

    const u16 value = 0xBEEF;
    ASSERT_EQ(_ZelBaseDriverWriteEeprom16(handle_, 9, 0x10, &value), ZEL_SUCCESS);
    EXPECT_EQ(Last().command, ZEL_ETHTOOL_SET_EEPROM);
    EXPECT_EQ(Last().magic, Word(0x100));
    EXPECT_EQ(Last().offset, 0x20u);
    EXPECT_EQ(Nvm(0).image[0x20], 0xEF);
    EXPECT_EQ(Nvm(0).image[0x21], 0xBE);
    ASSERT_EQ(_ZelBaseDriverReadEeprom16(handle_, 0x10, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_EQ(_ZelBaseDriverReadEeprom16(handle_, 0x10, nullptr), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelBaseDriverReadEeprom16(nullptr, 0x10, &word), ZEL_INVALID_ADAPTER_HANDLE);
}

TEST_F(EthtoolNvmTest, AMultiPartWriteCarriesStartContinueAndEndCodes)
{
    const u8 part[4] = {1, 2, 3, 4};
    ASSERT_EQ(_ZelBaseDriverWriteFlash(handle_, 0, 2, 0, 0x100, part, 4), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverWriteFlash(handle_, 1, 2, 0, 0x104, part, 4), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverWriteFlash(handle_, 1, 2, 0, 0x108, part, 4), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverWriteFlash(handle_, 2, 2, 0, 0x10C, part, 4), ZEL_SUCCESS);
    const std::vector<zkt::sim::SimNvmRequest> &log = Nvm(0).log;
    ASSERT_EQ(log.size(), 4u);
    const u32 codes[] = {0x100, 0x000, 0x000, 0x200};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(log[i].magic, Word(codes[i], 0, 2)) << i;
        EXPECT_EQ(log[i].offset, 0x100u + 4 * i);
        EXPECT_EQ(log[i].data, std::vector<u8>(part, part + 4));
    }
    EXPECT_EQ(Global_BaseDriverWriteTransaction, 0);
    EXPECT_EQ(Nvm(0).image[0x10F], 4);

    // A start the driver refuses leaves no transfer open: the next one starts anew.
    Nvm(0).errors = {EBUSY};
    EXPECT_EQ(_ZelBaseDriverWriteFlash(handle_, 0, 0, 0, 0, part, 4), ZEL_FLASH_BUSY);
    EXPECT_EQ(Global_BaseDriverWriteTransaction, 0);
    ASSERT_EQ(_ZelBaseDriverWriteFlash(handle_, 0, 0, 0, 0, part, 4), ZEL_SUCCESS);
    EXPECT_EQ(Last().magic, Word(0x100));
    ASSERT_EQ(_ZelBaseDriverWriteFlash(handle_, 2, 0, 0, 4, part, 4), ZEL_SUCCESS);
}

TEST_F(EthtoolNvmTest, ARequestTheStateRefusesIsNotSent)
{
    Global_BaseDriverReadTransaction = 1;
    u8 buffer[4];
    EXPECT_EQ(_ZelBaseDriverReadFlash(handle_, 0, 0, buffer, 4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelBaseDriverEraseFlashModule(handle_, 0, 16), ZEL_SUCCESS) << "erases use the write state";
    Global_BaseDriverWriteTransaction = 1;
    EXPECT_EQ(_ZelBaseDriverEraseFlashModule(handle_, 0, 16), ZEL_INVALID_PARAMETER);
    ASSERT_EQ(Nvm(0).log.size(), 1u) << "only the first erase reached the driver";
    EXPECT_EQ(Nvm(0).log[0].magic, Word(0x400));
    EXPECT_TRUE(Nvm(0).log[0].data.empty() || Nvm(0).log[0].data == std::vector<u8>(16, 0));
    EXPECT_EQ(Nvm(0).image[0], 0xFF);
    // A failed read leaves the read state as the translation set it.
    Global_BaseDriverReadTransaction = 0;
    Nvm(0).errors = {EIO};
    EXPECT_EQ(_ZelBaseDriverReadFlashEx(handle_, 0, 0, 0, buffer, 4), ZEL_PCI_IO_DRIVER_CALL_FAILED);
    EXPECT_EQ(Global_BaseDriverReadTransaction, 1);
}

TEST_F(EthtoolNvmTest, DriverErrorsBecomeStatusCodes)
{
    const u8 data[2] = {0, 0};
    const std::pair<int, STATUS_CODE> answers[] = {
        {EBUSY, ZEL_FLASH_BUSY}, {EACCES, ZEL_FLASH_REGION_PROTECTED}, {EINVAL, ZEL_INVALID_PARAMETER},
        {EFAULT, ZEL_FLASH_WRITE_FAILED}};
    for (const auto &[error, status] : answers) {
        Nvm(0).errors = {error};
        EXPECT_EQ(_ZelBaseDriverWriteFlash(handle_, 9, 0, 0, 0, data, 2), status) << "errno " << error;
    }
    u8 buffer[2];
    Nvm(0).errors = {EFAULT};
    EXPECT_EQ(_ZelBaseDriverReadFlashEx(handle_, 9, 0, 0, buffer, 2), ZEL_FLASH_READ_FAILED);
    // Out of the NVM, another module, a word for another device.
    EXPECT_EQ(_ZelBaseDriverReadFlash(handle_, 0, 0x10000, buffer, 2), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(_ZelBaseDriverReadFlash(handle_, 3, 0, buffer, 2), ZEL_INVALID_PARAMETER);
    _ZelHandleToStructurePtr(handle_)->DeviceId = 0x1234;
    EXPECT_EQ(_ZelBaseDriverReadFlash(handle_, 0, 0, buffer, 2), ZEL_INVALID_PARAMETER);
    _ZelHandleToStructurePtr(handle_)->DeviceId = 0x0F01;
    // No connection.
    const s32 descriptor = _ZelHandleToStructurePtr(handle_)->BaseDriverDescriptor;
    _ZelHandleToStructurePtr(handle_)->BaseDriverDescriptor = -1;
    EXPECT_EQ(_ZelBaseDriverReadFlash(handle_, 0, 0, buffer, 2), ZEL_INVALID_DRIVER_HANDLE);
    _ZelHandleToStructurePtr(handle_)->BaseDriverDescriptor = descriptor;
    // A length whose record size would not fit 32 bits is refused, not cut.
    EXPECT_EQ(_ZelBaseDriverEraseFlashModule(handle_, 0, 0xFFFFFFF0u), ZEL_RESOURCE_ALLOCATION_FAILED);
}

TEST_F(EthtoolNvmTest, FirmwareCommandsAndTheirAnswers)
{
    const u8 command[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    ASSERT_EQ(_ZelBaseDriverSendCommand(handle_, 0x40, command, sizeof(command)), ZEL_SUCCESS);
    EXPECT_EQ(Last().magic, Word(0xF00));
    EXPECT_EQ(Last().offset, 0x40u);
    u8 answer[8] = {};
    ASSERT_EQ(_ZelBaseDriverReceiveDescriptor(handle_, 0, answer, sizeof(answer)), ZEL_SUCCESS);
    EXPECT_EQ(Last().magic, Word(0xF00));
    EXPECT_EQ(0, memcmp(answer, command, sizeof(answer)));
    ASSERT_EQ(_ZelBaseDriverReceiveDescriptor(handle_, 3, answer, sizeof(answer)), ZEL_SUCCESS);
    EXPECT_EQ(Last().magic, Word(0xE00));
    EXPECT_EQ(Last().offset, 3u);
}

TEST_F(EthtoolNvmTest, TheCapabilityQueryAsksForMoreRoomAndRetriesWhileBusy)
{
    u8 block[16] = {};
    EXPECT_EQ(ZelGetBaseDriverCapabilities(Port(0), block, 15), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(Nvm(0).log.empty()) << "no request for a short buffer";

    for (int i = 0; i < 16; i++)
        Nvm(0).capabilities[i] = (u8)(0xA0 + i);
    Nvm(0).log.clear();
    u64 start = Now();
    ASSERT_EQ(ZelGetBaseDriverCapabilities(Port(0), block, 16), ZEL_SUCCESS);
    EXPECT_EQ(block[15], 0xAF);
    ASSERT_EQ(Nvm(0).log.size(), 2u);
    EXPECT_EQ(Nvm(0).log[0].magic, Word(0xF00, 14));
    EXPECT_EQ(Nvm(0).log[0].length, 4u);
    EXPECT_EQ(Nvm(0).log[0].error, ENOMEM);
    EXPECT_EQ(Nvm(0).log[1].length, 16u);
    EXPECT_GE(Now() - start, 100 * kMillisecond);

    // Busy answers are retried every 100 ms.
    Nvm(0).log.clear();
    Nvm(0).errors = {ENOMEM, EBUSY, EAGAIN, EBUSY};
    start = Now();
    ASSERT_EQ(ZelGetBaseDriverCapabilities(Port(0), block, 16), ZEL_SUCCESS);
    EXPECT_EQ(Nvm(0).log.size(), 5u);
    EXPECT_GE(Now() - start, 400 * kMillisecond);
    EXPECT_LT(Now() - start, 500 * kMillisecond);

    // A driver that stays busy is given up after about three minutes.
    Nvm(0).errors = {ENOMEM};
    Nvm(0).busy_answers = ~0u;
    start = Now();
    EXPECT_EQ(ZelGetBaseDriverCapabilities(Port(0), block, 16), ZEL_FLASH_BUSY);
    EXPECT_GE(Now() - start, 180000 * kMillisecond);
    EXPECT_LT(Now() - start, 181000 * kMillisecond);
    Nvm(0).busy_answers = 0;

    // Other failures, and a driver that does not know the query.
    Nvm(0).errors = {ENOMEM, EIO};
    EXPECT_EQ(ZelGetBaseDriverCapabilities(Port(0), block, 16), ZEL_IOCTL_FAILED);
    Nvm(0).errors = {EIO};
    EXPECT_EQ(ZelGetBaseDriverCapabilities(Port(0), block, 16), ZEL_IOCTL_FAILED);
    netdrivers().Driver(kDriver)->knows_capability_query = false;
    EXPECT_EQ(ZelGetBaseDriverCapabilities(Port(0), block, 16), ZEL_BASE_DRIVER_FEATURE_NOT_SUPPORTED);
    sim().machine.Find(Address(1))->SetOsDriver("");
    EXPECT_EQ(ZelGetBaseDriverCapabilities(Port(1), block, 16), ZEL_UNKNOWN_BASE_DRIVER);
    // No socket to ask the driver through: nothing is asked.
    netdrivers().Driver(kDriver)->knows_capability_query = true;
    netdrivers().refuse_sockets = true;
    Nvm(0).log.clear();
    EXPECT_EQ(ZelGetBaseDriverCapabilities(Port(0), block, 16), ZEL_BASE_DRIVER_NOT_CONNECTED);
    EXPECT_TRUE(Nvm(0).log.empty());
    netdrivers().refuse_sockets = false;
}

} // namespace
} // namespace zkt::test
