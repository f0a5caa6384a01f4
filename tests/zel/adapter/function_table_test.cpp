// The function table's slot order against the table of slot numbers and
// names kept beside this test, and the slots' types: what a slot takes and
// what it refuses.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "zel_adapter.h"
#include "zel_slot_signatures.h"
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

// A slot stores an operation of exactly its own type and nothing else: a
// parameter of another pointer type or a parameter more or less is a call
// through a mismatched function type, refused when the filler is compiled.
template <u32 Slot, typename Function>
concept SlotStores = requires(ADAPTER_FUNCTION_TABLE *table, Function function) {
    zel::core::SetSlot<Slot>(table, function);
};
using ReadRegister = STATUS_CODE (*)(ADAPTER_HANDLE, u32, u32 *);
static_assert(SlotStores<ZEL_SLOT_ReadMacRegister32, ReadRegister>);
static_assert(!SlotStores<ZEL_SLOT_ReadMacRegister32, STATUS_CODE (*)(ADAPTER_HANDLE, u32, void *)>);
static_assert(!SlotStores<ZEL_SLOT_ReadMacRegister32, STATUS_CODE (*)(ADAPTER_HANDLE, u32)>);
static_assert(!SlotStores<ZEL_SLOT_ReadMacRegister32, u8 (*)(ADAPTER_HANDLE, u32, u32 *)>);
static_assert(!SlotStores<ZEL_SLOT_WriteMacRegister32, ReadRegister>);
// A reserved slot has no signature and takes nothing.
static_assert(!SlotStores<ZEL_SLOT_Reserved180, ReadRegister>);
// The few operations that take no handle have their whole type.
static_assert(SlotStores<ZEL_SLOT_GetFlashImageType, STATUS_CODE (*)(const u8 *, u32, u32 *)>);
static_assert(SlotStores<ZEL_SLOT_InitAdapterFunctions, void (*)(ADAPTER_STRUCTURE *, INIT_FLAGS)>);
static_assert(!SlotStores<ZEL_SLOT_InitAdapterFunctions, void (*)(ADAPTER_STRUCTURE *)>);

STATUS_CODE ReadOperation(ADAPTER_HANDLE, u32, u32 *value)
{
    *value = 0x1234;
    return ZEL_SUCCESS;
}
STATUS_CODE UntypedReadOperation(ADAPTER_HANDLE, u32, void *)
{
    return ZEL_SUCCESS;
}

// The fillers that find their operations by name store one only in a slot
// of its own type; another slot is left empty rather than called through
// the wrong type.
TEST(FunctionTable, NamedOperationsGoOnlyIntoSlotsOfTheirType)
{
    const zel::core::NamedOperation read = ZEL_NAMED_OPERATION(ReadOperation);
    const zel::core::NamedOperation untyped = ZEL_NAMED_OPERATION(UntypedReadOperation);
    EXPECT_STREQ(read.name, "ReadOperation");
    const struct {
        u32 slot;
        const zel::core::NamedOperation *operation;
        bool fits;
    } rows[] = {
        {ZEL_SLOT_ReadMacRegister32, &read, true},
        {ZEL_SLOT_ReadMacRegister32, &untyped, false},
        {ZEL_SLOT_WriteMacRegister32, &read, false},
        {ZEL_SLOT_Reserved181, &read, false},
        {ZEL_SLOT_ReadMacRegister32, nullptr, true}, // emptied on purpose
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(_ZelGetFunctionTableSlotName(row.slot)) + (row.operation ? " " : " null"));
        ADAPTER_FUNCTION_TABLE table = {};
        table.Slot[row.slot] = reinterpret_cast<ZEL_SLOT_FUNCTION>(&UntypedReadOperation); // a stale entry
        EXPECT_EQ(zel::core::SetNamedSlot(&table, row.slot, row.operation), row.fits);
        const bool holds = row.fits && row.operation;
        EXPECT_EQ(table.Slot[row.slot], holds ? row.operation->function : nullptr);
    }
    // The one stored is called with its own type.
    ADAPTER_FUNCTION_TABLE table = {};
    ASSERT_TRUE(zel::core::SetNamedSlot(&table, ZEL_SLOT_ReadMacRegister32, &read));
    u32 value = 0;
    EXPECT_EQ(zel::core::GetSlot<ZEL_SLOT_ReadMacRegister32>(&table)(nullptr, 0, &value), ZEL_SUCCESS);
    EXPECT_EQ(value, 0x1234u);
    EXPECT_FALSE(zel::core::SlotTakes(ZEL_FUNCTION_TABLE_SIZE, read.type));
}

} // namespace
} // namespace zkt::test
