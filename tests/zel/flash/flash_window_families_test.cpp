// The flash window of the families that reach their flash only through it
// (the 100-megabit and first 10-gigabit boards, the ZV59): a function opened
// without the full initialisation has no window mapped, and its single flash
// reads and writes answer 1, the window's "not mapped"; opened with it, the
// same calls reach the flash, and a failed access of the window is their
// answer.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "../topology_test_support.h"
#include "sim/core/operation_faults.h"
#include "tests/support/device_location.h"
#include "zel_adapter.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using zkt::sim::OperationFaults;
using zkt::sim::OperationKind;

struct WindowFamily {
    const char *name;
    const char *topology;
    DEVICE_LOCATION location;
    bool has_flash; // the board carries a flash the full initialisation maps
};

const WindowFamily kWindowFamilies[] = {
    {"100-megabit", "sim/machines/kzq7x.topology", DeviceAt(0, 0, 0, 5), true},
    {"100-megabit hub part", "sim/machines/kzq7x.topology", DeviceAt(0, 1, 0, 5), true},
    {"first 10-gigabit", "sim/machines/kzv5x.topology", DeviceAt(0, 0, 0, 6), true},
    {"ZV59 without a flash", "sim/machines/qdmx.topology", DeviceAt(1, 0, 0), false},
};

class FlashWindowFamiliesTest : public TopologyHostTest, public ::testing::WithParamInterface<WindowFamily> {
protected:
    void SetUp() override { StartHost(GetParam().topology); }
    void TearDown() override
    {
        OperationFaults::Stop();
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    void Open(INIT_FLAGS flags)
    {
        DEVICE_LOCATION location = GetParam().location;
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, flags), ZEL_SUCCESS);
    }
    ADAPTER_HANDLE handle_ = nullptr;
};

TEST_P(FlashWindowFamiliesTest, WithoutTheFullInitialisationNoWindowIsMapped)
{
    Open(ZEL_INIT_FLASH | ZEL_INIT_TXRX);
    u32 value = 0xDEADBEEF;
    EXPECT_EQ(ZelReadFlash32(handle_, 0, &value), ZEL_INVALID_PARAMETER);
    EXPECT_EQ(value, 0xDEADBEEFu);
    EXPECT_EQ(ZelWriteFlash32(handle_, 0, 0), ZEL_INVALID_PARAMETER);
}

TEST_P(FlashWindowFamiliesTest, TheFullInitialisationMapsTheWindowWhereTheBoardHasAFlash)
{
    Open(ZEL_INIT_FULL | ZEL_INIT_FLASH | ZEL_INIT_TXRX);
    u32 value = 0;
    if (!GetParam().has_flash) {
        EXPECT_EQ(ZelReadFlash32(handle_, 0, &value), ZEL_INVALID_PARAMETER);
        EXPECT_EQ(ZelWriteFlash32(handle_, 0, 0), ZEL_INVALID_PARAMETER);
        return;
    }
    ASSERT_EQ(ZelReadFlash32(handle_, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(ZelWriteFlash32(handle_, 0, value), ZEL_SUCCESS);
    u32 again = ~value;
    ASSERT_EQ(ZelReadFlash32(handle_, 0, &again), ZEL_SUCCESS);
    EXPECT_EQ(again, value);

    // The window's access is the only operation of a read and the last of a
    // write: its failure is the call's answer, not success.
    OperationFaults::FailNth(1, OperationKind::RegisterRead);
    again = 0x5A5A5A5A;
    EXPECT_NE(ZelReadFlash32(handle_, 0, &again), ZEL_SUCCESS);
    EXPECT_TRUE(OperationFaults::Failed());
    OperationFaults::FailNth(1, OperationKind::RegisterWrite);
    EXPECT_NE(ZelWriteFlash32(handle_, 0, value), ZEL_SUCCESS);
    EXPECT_TRUE(OperationFaults::Failed());
    OperationFaults::Stop();
}

INSTANTIATE_TEST_SUITE_P(Families, FlashWindowFamiliesTest, ::testing::ValuesIn(kWindowFamilies),
                         [](const ::testing::TestParamInfo<WindowFamily> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; c++)
                                 name += isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

} // namespace
} // namespace zkt::test
