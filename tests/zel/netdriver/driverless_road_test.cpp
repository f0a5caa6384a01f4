// The whole driverless road on the simulated host, as a program using the
// access layer meets it: the adapter's network driver is found with its
// interface, its version read, NVM words read and written through it with
// the right transaction codes, and the driver unbound and bound again by an
// exclusive open and its release.
#include "netdriver_test_support.h"

namespace zkt::test {
namespace {

TEST_F(NetDriverTest, TheDriverlessRoadEndToEnd)
{
    ADAPTER_HANDLE handle = OpenDriverless(1);
    ASSERT_NE(handle, nullptr);
    EXPECT_STREQ(Context(handle)->BaseDriverName, kDriver);
    EXPECT_EQ(Context(handle)->InterfaceName, Interface(1));
    EXPECT_EQ(_ZelHandleToStructurePtr(handle)->OsMode, ZEL_OS_MODE_DRIVERLESS);

    char version[32] = {};
    ASSERT_EQ(ZelGetBaseDriverVersion(handle, version, sizeof(version)), ZEL_SUCCESS);
    EXPECT_EQ(version, netdrivers().Driver(kDriver)->version);

    Nvm(1).image[0x10] = 0x34;
    Nvm(1).image[0x11] = 0x12;
    u16 word = 0;
    ASSERT_EQ(_ZelBaseDriverReadEeprom16(handle, 0x8, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0x1234);
    // A word written as a transfer of its own: start, then end.
    const u16 words[2] = {0xCAFE, 0xF00D};
    ASSERT_EQ(_ZelBaseDriverWriteEeprom16(handle, 0, 0x40, &words[0]), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverWriteEeprom16(handle, 2, 0x41, &words[1]), ZEL_SUCCESS);
    ASSERT_EQ(_ZelBaseDriverReadEeprom16(handle, 0x41, &word), ZEL_SUCCESS);
    EXPECT_EQ(word, 0xF00D);
    std::vector<u32> transactions;
    for (const zkt::sim::SimNvmRequest &request : Nvm(1).log)
        transactions.push_back(request.magic & 0xF00);
    EXPECT_EQ(transactions, (std::vector<u32>{0x300, 0x100, 0x200, 0x300}));
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    ZelExitOs();

    // The same adapter taken over exclusively, then given back.
    ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    STATUS_CODE status = 0;
    handle = Open(1, ZEL_INIT_STOP_BASE_DRIVER, &status);
    ASSERT_EQ(status, ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(1), "");
    ASSERT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
    EXPECT_EQ(BoundDriver(1), kDriver);
    EXPECT_NE(Interface(1), "");
}

} // namespace
} // namespace zkt::test
