// The function table's slot order against the table of slot numbers and
// names kept beside this test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "zel_adapter.h"
#include "tests/support/test_paths.h"

namespace zkt::test {
namespace {

TEST(FunctionTable, SlotOrderMatchesTheSlotTable)
{
    std::ifstream table(std::string(ZKT_SOURCE_DIR) + "/tests/zel/adapter/function_table_slots.txt");
    ASSERT_TRUE(table) << "the slot table is missing";
    std::string line;
    u32 expected_number = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        u32 number = 0;
        std::string name;
        ASSERT_TRUE(fields >> number >> name) << "bad line: " << line;
        ASSERT_EQ(number, expected_number) << "the slot table skips or repeats a number";
        const char *actual = _ZelGetFunctionTableSlotName(number);
        ASSERT_NE(actual, nullptr) << number;
        EXPECT_EQ(name, actual) << "slot " << number;
        expected_number++;
    }
    EXPECT_EQ(expected_number, (u32)ZEL_FUNCTION_TABLE_SIZE);
    EXPECT_EQ(_ZelGetFunctionTableSlotName(ZEL_FUNCTION_TABLE_SIZE), nullptr);
}

} // namespace
} // namespace zkt::test
