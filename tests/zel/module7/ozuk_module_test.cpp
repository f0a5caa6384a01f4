// The 100-gigabit module on the simulated host: classification, names,
// register access, the open-time probes, the light open and release, and the
// shared code's texts and lists.
#include <gtest/gtest.h>

#include <string>

#include "../topology_test_support.h"
#include "sim/ozuk/ozuk_model.h"
#include "zel/adapters/module7/ozuk_adapter.h"
#include "zel/adapters/module7/ozuk_device_data.h"
#include "zel/adapters/module7/ozuk_osdep.h"
#include "zel_adapter.h"
#include "zel_flash_calls.h"

namespace {

using namespace zel::ozuk;

std::string Function(u8 device, u16 vendor, u16 id, const std::string &settings, const char *model = "ozuk")
{
    char head[200];
    snprintf(head, sizeof(head), "\nfunction 0004:00:%02x.0\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n", device, vendor,
             id, vendor);
    return std::string(head) + "  class 0x020000\n  revision 0x01\n  bar 0 mem64 32M\n  model " + model + "\n" +
           settings;
}

class OzukTest : public zkt::test::TopologyHostTest {
protected:
    void SetUp() override
    {
        std::string text = Function(0, kVendorId, 0x1592, "") + Function(1, kVendorId, 0x15B0, "") +
                           Function(2, kVendorId, 0x1234, "") + Function(3, 0x8086, 0x1592, "") +
                           Function(4, kVendorId, kSimulatorId, "", "ozuk-traxim") +
                           Function(5, kVendorId, 0x1590, "  setting recovery 0x31\n  setting pf 1\n") +
                           Function(6, kVendorId, 0x1590, "  setting recovery 0x31\n") +
                           Function(7, kVendorId, 0x1590, "  setting blank-flash yes\n");
        StartHostFromText(text);
    }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    static DEVICE_LOCATION At(u8 device)
    {
        DEVICE_LOCATION location = {};
        location.Segment = 4;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, 0);
        return location;
    }
    STATUS_CODE Open(u8 device, INIT_FLAGS flags = 0)
    {
        return ZelInitializeAdapter(At(device), nullptr, &handle_, flags);
    }
    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_F(OzukTest, ClassificationMatrix)
{
    struct Case {
        u8 device;
        u64 module7;
        u64 module8;
    } cases[] = {
        {0, 0x70002, 0}, {1, 0x70001, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0x80001},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        const DEVICE_LOCATION location = At(c.device);
        u64 type = 1;
        EXPECT_EQ(_ZelGetMacTypeFromPciModule7(&location, &type), ZEL_SUCCESS);
        EXPECT_EQ(type, c.module7);
        EXPECT_EQ(_ZelIsSupportedDeviceModule7(&location), c.module7 != 0);
        EXPECT_EQ(_ZelGetMacTypeFromPciModule8(&location, &type), ZEL_SUCCESS);
        EXPECT_EQ(type, c.module8);
        EXPECT_EQ(_ZelIsSupportedDeviceModule8(&location), c.module8 != 0);
    }
    const DEVICE_LOCATION location = At(4);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule7(&location), 1);
    EXPECT_EQ(_ZelIsAnvmSupportedByAdapterFamilyModule8(&location), 0);
    // Every ID of the agent's 100-gigabit road is module 7's.
    for (u16 id = 0x1590; id <= 0x159D; id++)
        EXPECT_NE(SharedMacTypeOf(id), 0u) << id;
}

TEST_F(OzukTest, OneByteNameBufferGivesEmptyTextAndNeededLength)
{
    VENDOR_INFORMATION information = {};
    information.VendorId = kVendorId;
    information.DeviceId = 0x1592;
    information.SubsystemVendorId = 0xFFFF;
    information.SubsystemId = 0xFFFF;
    char buffer[1] = {'x'};
    u32 length = 1;
    EXPECT_EQ(_ZelGetDeviceBrandingStringModule7FromVendorInfo(&information, buffer, &length), 0xC86A0002u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(length, strlen("OKL-C 100GbE Controller"));
}

TEST_F(OzukTest, LightOpenRegisterWindowAndRelease)
{
    ASSERT_EQ(Open(1), ZEL_SUCCESS);
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
    EXPECT_EQ(adapter->MacType, 0x70001u);
    EXPECT_EQ(adapter->SocDevice, 1);
    u32 value = 0;
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x7FFFFC, &value), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x1000, 0x12345678), ZEL_SUCCESS);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x1000, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(ZelReadMacRegister32(handle_, 0x800000, &value), 0xC86A2006u);
    EXPECT_EQ(ZelWriteMacRegister32(handle_, 0x800000, 1), 0xC86A2006u);
    EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;
}

TEST_F(OzukTest, OpenRefusals)
{
    EXPECT_EQ(Open(0, 0x2), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Open(0, 0x4), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(Open(0, 0x2000), 0xC86A2015u);
    EXPECT_EQ(Open(5), 0xC86A205Du);
    ASSERT_EQ(Open(6), ZEL_SUCCESS);
    EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
    handle_ = nullptr;
    ASSERT_EQ(Open(7, 0x60000000), ZEL_SUCCESS);
    EXPECT_EQ(ZelGetFlashProgrammingMode(handle_), 4u);
}

TEST(OzukTexts, UnknownCodes)
{
    for (s32 status : {-20, -49, -54, -99, -105})
        EXPECT_STREQ(_ZelOzukGetStatusString(status), "Unknown Status returned");
    EXPECT_STREQ(_ZelOzukGetStatusString(-52), "Buffer is too short");
    for (u32 code : {30u, 0xFFFFFFFFu})
        EXPECT_STREQ(_ZelOzukGetAdminQueueErrorString(code), "Unknown OZUK AQ error");
    EXPECT_STREQ(_ZelOzukGetAdminQueueErrorString(29), "BMC Update in progress");
}

TEST(OzukLists, OrderAndReplace)
{
    ozuk_list head, a, b, moved;
    ozuk_list_init_head(&head);
    ozuk_list_add(&a, &head);
    ozuk_list_add(&b, &head);
    EXPECT_EQ(head.next, &a);
    EXPECT_EQ(a.next, &b);
    ozuk_replace_init(&head, &moved);
    EXPECT_TRUE(ozuk_list_empty(&head));
    EXPECT_EQ(moved.next, &a);
    EXPECT_EQ(b.next, &moved);
    ozuk_list_del(&a);
    EXPECT_EQ(moved.next, &b);
    ozuk_list_add_head(&a, &moved);
    EXPECT_EQ(moved.next, &a);
}

} // namespace
