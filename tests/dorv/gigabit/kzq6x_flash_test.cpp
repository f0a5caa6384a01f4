// The gigabit family's flash test through its public entry on the built-in
// host's ports: an identified flash passes, a flash window whose chip
// answers no identification fails, a port without a flash window answers
// "not supported" (no pass that judged nothing), the chipset LAN's flash in
// its register space passes although its identity is the platform's.
#include <gtest/gtest.h>

#include <string>

#include "dorv.h"
#include "dorv_register_tests.h"
#include "dorv_test_support.h"

namespace {

class Kzq6xFlashTest : public zkt::test::SimulatedHostFixture {};

TEST_F(Kzq6xFlashTest, JudgesTheFlashOrAnswersThatThereIsNone)
{
    const struct {
        const char *port;
        const char *function;
        DEVICE_LOCATION location;
        const char *settings;
        STATUS_CODE expected;
    } rows[] = {
        {"ZV15 with its flash", "01:00.0", Location(1, 0, 0), "", ZEL_SUCCESS},
        {"ZV15 whose flash answers no ID", "01:00.0", Location(1, 0, 0), "  setting mac-flash-jedec none\n",
         DORV_FLASH_TEST_FAILED},
        {"ZV15 with no chip in the window", "01:00.1", Location(1, 0, 1), "  setting mac-flash-chip none\n",
         DORV_FLASH_TEST_FAILED},
        {"ZV15 without a flash window", "01:00.2", Location(1, 0, 2), "", DORV_TEST_NOT_SUPPORTED},
        {"JQ80 without a flash", "02:00.0", Location(2, 0, 0), "", DORV_TEST_NOT_SUPPORTED},
        {"JQ40 with its NVM flash", "02:00.1", Location(2, 0, 1), "", ZEL_SUCCESS},
        {"chipset LAN", "0001:00:19.0", Location(0, 0x19, 0, 1), "", ZEL_SUCCESS},
    };
    for (const auto &row : rows) {
        StartHost(std::string("machine default\nfunction ") + row.function + "\n" + row.settings);
        _ADAPTER_NODE *node = OpenNode(row.location, 0xFF000020u);
        ASSERT_NE(node, nullptr) << row.port;
        EXPECT_EQ(DorvTestFlash(node), row.expected) << row.port;
        TearDown();
    }
}

} // namespace
