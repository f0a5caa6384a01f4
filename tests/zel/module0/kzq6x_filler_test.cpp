// The gigabit function-table filler against the table of its steps: for each
// MAC type code and the flags and adapter states the steps look at, every
// slot holds the operation the steps name last (or nothing), the slot's
// pointer is that operation where this tree has it, and a slot no step names
// stays empty.
#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kzq6x_filler_steps.h"
#include "kzq6x_test_support.h"
#include "zel_flash_calls.h"

namespace zkt::test {
namespace {

using namespace zel::module0;

using namespace kzq6x_steps;

using FillerTable = GbeAdapterTest;

TEST_F(FillerTable, EverySlotOfEveryCodeAsTheStepsSay)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    const std::vector<Row> steps = Steps();
    const u32 codes[] = {1,  3,  6,  7,  8,  11, 13, 20, 30, 31, 40, 50, 51, 52, 53, 54, 55,
                         57, 58, 59, 60, 61, 62, 63, 64, 65, 67, 68, 69, 70};
    const INIT_FLAGS flag_sets[] = {0, 0x2, 0x4, 0x200, 0x2000, 0x4000, 0x20000000u};
    ADAPTER_STRUCTURE &a = adapter();
    const u64 mac_type = a.MacType;
    const u16 device_id = a.DeviceId;
    KZQ6X_PRIVATE *block = PrivateOf(&a);
    u32 checked = 0;
    std::set<std::string> unknown;
    for (u32 code : codes) {
        for (INIT_FLAGS flags : flag_sets) {
            for (u32 variant = 0; variant < 4; variant++) {
                Fill fill = {};
                fill.code = code;
                fill.flags = flags;
                fill.virtual_function = variant == 1;
                fill.flash_mapped = variant == 2;
                fill.pcix = variant == 3;
                fill.exclusive = variant == 3;
                fill.driverless_unmapped = ZelIsDriverlessMode() && !ZelCanMapMemoryToUserSpace();
                fill.connected = a.OsMode == ZEL_OS_MODE_DRIVERLESS;
                a.MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, code);
                a.DeviceId = fill.virtual_function ? 0x1350 : device_id;
                a.Flash.FlashMappedAddress = fill.flash_mapped ? &checked : nullptr;
                a.MemoryBarExclusive = fill.exclusive ? 1 : 0;
                block->Hw.bus.type = fill.pcix ? tavo_bus_type_pcix : tavo_bus_type_pci_express;
                memset(&a.Functions, 0, sizeof(a.Functions));
                memset(block->FilledNames, 0, sizeof(block->FilledNames));
                _ZelKzq6xInitAdapterFunctions(&a, flags);
                fill.no_flash = ZelGetFlashProgrammingMode(handle_) == 2;

                const std::map<u32, std::string> expected = Expected(steps, fill);
                for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
                    const auto it = expected.find(slot);
                    const char *filled = block->FilledNames[slot];
                    SCOPED_TRACE(std::string("code ") + std::to_string(code) + " flags " + std::to_string(flags) +
                                 " variant " + std::to_string(variant) + " slot " + _ZelGetFunctionTableSlotName(slot));
                    if (it == expected.end()) {
                        EXPECT_EQ(filled, nullptr) << filled;
                        EXPECT_EQ(a.Functions.Slot[slot], nullptr);
                        continue;
                    }
                    ASSERT_NE(filled, nullptr) << "expected " << it->second;
                    EXPECT_EQ(it->second, filled);
                    // The slot holds that operation; the filler refuses (and
                    // leaves empty) a slot whose type the operation's is not.
                    const Operation *operation = FindOperation(it->second.c_str());
                    EXPECT_EQ(a.Functions.Slot[slot], operation ? operation->function : nullptr);
                    if (!operation)
                        unknown.insert(it->second);
                    checked++;
                }
            }
        }
    }
    EXPECT_GT(checked, 100000u);
    // Every operation a step names is one this module carries.
    for (const std::string &name : unknown)
        ADD_FAILURE() << "no operation " << name;
    a.MacType = mac_type;
    a.DeviceId = device_id;
    a.Flash.FlashMappedAddress = nullptr;
    a.MemoryBarExclusive = 0;
    _ZelKzq6xInitAdapterFunctions(&a, a.InitFlags);
}

TEST_F(FillerTable, TheOperationsOfThisTreeAreInPlace)
{
    ASSERT_EQ(Open(), ZEL_SUCCESS);
    // The operations this module carries: the slots hold them, and the
    // public calls reach them.
    for (const char *slot : {"StartAdapter", "StopAdapter", "ResetAdapter", "ReleaseAdapter", "ReadMacRegister32",
                             "WriteMacRegister32", "GetLinkState", "GetLinkSettings", "ResetLink", "ReadPhyRegister16",
                             "WritePhyRegister16", "ReadPhyRegister16Ex", "WritePhyRegister16Ex", "GetPhyId",
                             "SetIoMode", "GetMaxPacketSize", "SetInterrupts", "GetUltData", "ReadPartNumberString",
                             "GetLinkMode", "SetLinkMode", "GetSupportedLinkModes", "CheckIfPhyResetIsBlocked"})
        EXPECT_NE(adapter().Functions.Slot[SlotNumber(slot)], nullptr) << slot;
    // A slot no step names stays empty, and its public call answers as an empty slot does.
    EXPECT_EQ(adapter().Functions.Slot[ZEL_SLOT_InitializeAdminQ], nullptr);
    EXPECT_EQ(ZelIsControlQSupported(handle_), 0);
    // The virtual-function table's entry.
    ASSERT_NE(adapter().VfOperations, nullptr);
    u32 offset = 7;
    EXPECT_EQ(_ZelGetOriginalETrackIdOffset(handle_, &offset), ZEL_SUCCESS);
    EXPECT_EQ(offset, 0u);
}

} // namespace
} // namespace zkt::test
