// The firmware-queue calls' argument rules (a descriptor always, a data
// buffer with its size or neither, whole double words for host interface
// commands) and the messages of the firmware-state reads.
#include "call_test_support.h"

namespace zkt::test {
namespace {

class FirmwareCalls : public OpenAdapterTest {};

TEST_F(FirmwareCalls, DescriptorAndBufferRules)
{
    Record<ZEL_SLOT_SendAdminQCmd>(table());
    Record<ZEL_SLOT_ReceiveAdminQCmd>(table());
    Record<ZEL_SLOT_SendControlQCmd>(table());
    Record<ZEL_SLOT_ReceiveControlQCmd>(table());
    u8 descriptor[32] = {};
    u8 buffer[16] = {};
    s32 pending = 0;
    // Receiving: a buffer and its size go together.
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, descriptor, 32, buffer, 0, &pending), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, descriptor, 32, nullptr, 16, &pending), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, descriptor, 0, nullptr, 0, &pending), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, nullptr, 32, nullptr, 0, &pending), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(Recording::calls.empty());
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, descriptor, 32, nullptr, 0, &pending), kForwarded);
    EXPECT_EQ(ZelReceiveAdminQCmd(handle_, descriptor, 32, buffer, 16, &pending), kForwarded);
    // Sending the admin queue tests only the descriptor.
    EXPECT_EQ(ZelSendAdminQCmd(handle_, descriptor, 32, buffer, 0, 0), kForwarded);
    EXPECT_EQ(ZelSendAdminQCmd(handle_, descriptor, 0, buffer, 16, 0), ZEL_INVALID_PARAMETER);
    // The control queues test both on either way.
    EXPECT_EQ(ZelSendControlQCmd(handle_, 1, descriptor, 32, buffer, 0, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelSendControlQCmd(handle_, 1, descriptor, 32, nullptr, 0, 0), kForwarded);
    EXPECT_EQ(ZelReceiveControlQCmd(handle_, 1, descriptor, 32, nullptr, 8, &pending), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelReceiveControlQCmd(handle_, 1, descriptor, 32, buffer, 16, &pending), kForwarded);
    EXPECT_EQ(Recording::calls.size(), 5u);
    EXPECT_EQ(ZelInitializeAdminQ(handle_, 0), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(ZelInitializeControlQ(handle_, 1, 0), ZEL_INVALID_PARAMETER);
}

TEST_F(FirmwareCalls, HostInterfaceCommandsAreWholeDoubleWords)
{
    Record<ZEL_SLOT_SendHostInterfaceCmd>(table());
    u8 command[12] = {};
    for (u32 size : {0u, 2u, 6u, 10u})
        EXPECT_EQ(ZelSendHostInterfaceCmd(handle_, command, size), ZEL_INVALID_PARAMETER) << size;
    EXPECT_EQ(ZelSendHostInterfaceCmd(handle_, nullptr, 8), ZEL_INVALID_PARAMETER);
    EXPECT_TRUE(Recording::calls.empty());
    EXPECT_EQ(ZelSendHostInterfaceCmd(handle_, command, 8), kForwarded);
    EXPECT_EQ(ZelSendHostInterfaceCmd(handle_, command, 12), kForwarded);
    const std::string log = Logged(ZEL_DEBUG_SDK_TRACE, [&] {
        EXPECT_EQ(ZelSendHostInterfaceCmd(nullptr, command, 8), ZEL_INVALID_ADAPTER_HANDLE);
    });
    EXPECT_NE(log.find("Enter ZelSendHostInterfaceCmd function\n"), std::string::npos);
}

TEST_F(FirmwareCalls, FirmwareStateReadsLogTheirOutcome)
{
    u32 value = 0;
    u8 flag = 0;
    std::string log = Logged(ZEL_DEBUG_FAILURES, [&] {
        EXPECT_EQ(ZelGetFirmwareRecoveryMode(handle_, &value), ZEL_NOT_IMPLEMENTED);
    });
    EXPECT_NE(log.find("Firmware recovery mode read failed with status code " +
                       std::to_string((int)ZEL_NOT_IMPLEMENTED) + ": "),
              std::string::npos);
    // Invalid handles and null pointers end before the module and log nothing.
    log = Logged(ZEL_DEBUG_FAILURES | ZEL_DEBUG_SDK_TRACE, [&] {
        EXPECT_EQ(ZelGetFirmwareStatus(nullptr, &value), ZEL_INVALID_ADAPTER_HANDLE);
        EXPECT_EQ(ZelGetFirmwareStatus(handle_, nullptr), ZEL_INVALID_PARAMETER);
    });
    EXPECT_EQ(log.find("Firmware"), std::string::npos);

    ZEL_SET_SLOT(table(), GetFirmwareVersion, [](ADAPTER_HANDLE, char *text) {
        text[0] = '1';
        text[1] = 0;
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table(), GetFirmwareStatus, [](ADAPTER_HANDLE, u32 *status) {
        *status = 7;
        return ZEL_SUCCESS;
    });
    ZEL_SET_SLOT(table(), GetFwLockdownSupport, [](ADAPTER_HANDLE, u8 *) { return ZEL_HARDWARE_FAILURE; });
    char version[8] = {};
    log = Logged(ZEL_DEBUG_SDK_TRACE, [&] {
        EXPECT_EQ(ZelGetFirmwareVersion(handle_, version), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetFirmwareStatus(handle_, &value), ZEL_SUCCESS);
        EXPECT_EQ(ZelGetFwLockdownSupport(handle_, &flag), ZEL_HARDWARE_FAILURE);
        EXPECT_EQ(ZelGetFwLockdownStatus(handle_, &flag), ZEL_NOT_IMPLEMENTED);
    });
    EXPECT_STREQ(version, "1");
    EXPECT_EQ(value, 7u);
    EXPECT_NE(log.find("Firmware version read successfully\n"), std::string::npos);
    EXPECT_NE(log.find("Firmware status read successfully.\n"), std::string::npos);
    EXPECT_NE(log.find("Firmware lockdown support read failed with status code"), std::string::npos);
    EXPECT_NE(log.find("Firmware lockdown status read failed with status code"), std::string::npos);
}

} // namespace
} // namespace zkt::test
