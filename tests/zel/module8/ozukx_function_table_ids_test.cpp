// The simulator model's function table on its one device ID, opened with
// each group of open flags the rows look at (none, each of the four queue
// bits alone, all of them): the slots the family's table names for those
// flags hold its operations and every other slot stays empty; each filled
// slot's public call, made once with plain arguments, reaches its operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "ozukx_test_support.h"

namespace zkt::test {
namespace ozukx_table_ids {
namespace {

using namespace function_table_ids;

struct Id {
    u16 device_id;
    INIT_FLAGS flags;
};
using When = std::function<bool(const Id &)>;

// Any of the four queue bits opens the admin queue; 0x20000000 the shadow RAM.
const When kQueues = [](const Id &f) { return (f.flags & 0xF0000000u) != 0; };
const When kShadowRam = [](const Id &f) { return (f.flags & 0x20000000u) != 0; };

std::vector<Row<Id>> SlotTable()
{
    std::vector<Row<Id>> t = {
        {0, ZKT_OP(_ZelOzukxInitializeAdapter)},
        {1, ZKT_OP(_ZelOzukxReleaseAdapter)},
        {2, ZKT_OP(_ZelOzukxStartAdapter)},
        {3, ZKT_OP(_ZelOzukxStopAdapter)},
        {4, ZKT_OP(_ZelOzukxResetAdapter)},
        {5, ZKT_OP(_ZelOzukxResetAdapterEx)},
        {20, ZKT_OP(_ZelOzukxGetRegisterSetAddress)},
        {21, ZKT_OP(_ZelOzukxReadMacRegister32)},
        {24, ZKT_OP(_ZelOzukxWriteMacRegister32)},
        {122, ZKT_OP(_ZelOzukxGetFlashProgrammingMode)},
        {223, ZKT_OP(_ZelOzukxInitAdapterFunctions)},
        {257, ZKT_OP(_ZelOzukxGetAdapterFamily)},
    };
    for (const Row<Id> &r : std::vector<Row<Id>>{
             {9, ZKT_OP(_ZelOzukxInitializeAdminQ), kQueues},
             {10, ZKT_OP(_ZelOzukxShutdownAdminQ), kQueues},
             {11, ZKT_OP(_ZelOzukxSendAdminQCmd), kQueues},
             {13, ZKT_OP(_ZelOzukxReceiveAdminQCmd), kQueues},
             {93, ZKT_OP(_ZelOzukxGetShadowRamSize), kShadowRam},
             {98, ZKT_OP(_ZelOzukxReadShadowRam16), kShadowRam},
             {99, ZKT_OP(_ZelOzukxReadShadowRamBuffer16), kShadowRam},
             {100, ZKT_OP(_ZelOzukxWriteShadowRam16), kShadowRam},
             {102, ZKT_OP(_ZelOzukxUpdateShadowRamSwChecksum), kShadowRam},
             {103, ZKT_OP(_ZelOzukxVerifyShadowRamSwChecksum), kShadowRam},
             {104, ZKT_OP(_ZelOzukxCalculateShadowRamSwChecksum), kShadowRam},
             {107, ZKT_OP(_ZelOzukxWriteShadowRamImage), kShadowRam},
             {109, ZKT_OP(_ZelOzukxWriteSharedShadowRamImage), kShadowRam},
             {114, ZKT_OP(_ZelOzukxReadPartNumberString), kShadowRam},
             {115, ZKT_OP(_ZelOzukxReadETrackId), kShadowRam},
             {116, ZKT_OP(_ZelOzukxWriteETrackId), kShadowRam},
             {288, ZKT_OP(_ZelOzukxGetEepromVersion), kShadowRam},
             {292, ZKT_OP(_ZelOzukxIsShadowRamWordAPointer), kShadowRam},
         })
        t.push_back(r);
    return t;
}

const INIT_FLAGS kFlagGroups[] = {0u, 0x10000000u, 0x20000000u, 0x40000000u, 0x80000000u, 0xF0000000u};

const std::vector<NotCalled> kNotCalled = {
    {0, "the opening: the test's open goes down it"},
    {1, "the release ends the handle: the test's release goes down it"},
    {223, "the filler itself, no public call"},
    {292, "ZelIsEepromWordPointer answers a flag, so Not Implemented cannot show"},
};

// The simulator's start answers Not Implemented by its own operation. The
// resets answer the admin-queue shutdown's failure (Not Implemented while no
// queue bit filled its slot) and, opened with bit 31, the start's answer.
bool AnswersNotImplementedItself(u32 slot, const Id &id)
{
    if (slot == ZEL_SLOT_StartAdapter)
        return true;
    if (slot == ZEL_SLOT_ResetAdapter || slot == ZEL_SLOT_ResetAdapterEx)
        return !kQueues(id) || (id.flags & 0x80000000u) != 0;
    return false;
}

class OzukxFunctionTableIds : public OzukxHostTest {
protected:
    // Runs check on the simulator function opened with each flag group, and
    // releases it again.
    template <typename Check> void ForEachOpened(Check check)
    {
        for (INIT_FLAGS flags : kFlagGroups) {
            SCOPED_TRACE("flags " + std::to_string(flags));
            ASSERT_EQ(OpenSim(flags), ZEL_SUCCESS);
            EXPECT_EQ(adapter().MacType, 0x80001u);
            EXPECT_EQ(adapter().DeviceId, zel::ozuk::kSimulatorId);
            const Id id{adapter().DeviceId, flags};
            check(adapter(), id, Resolve(table_, id));
            Release();
        }
    }

    const std::vector<Row<Id>> table_ = SlotTable();
};

TEST_F(OzukxFunctionTableIds, EverySlotHoldsTheOperationOfItsRowForTheOpenFlags)
{
    ForEachOpened([&](const ADAPTER_STRUCTURE &a, const Id &, const std::vector<Operation> &expected) {
        EXPECT_EQ(Differences(a, table_, expected), "");
    });
}

TEST_F(OzukxFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = CasesWith({});
    ForEachOpened([&](const ADAPTER_STRUCTURE &, const Id &id, const std::vector<Operation> &expected) {
        EXPECT_EQ(SlotsLeftUncalled(expected, cases, kNotCalled), "") << "filled slots no call reaches";
        EXPECT_EQ(NotImplementedAnswers(handle_, expected, cases,
                                        [&](u32 slot) { return AnswersNotImplementedItself(slot, id); }), "")
            << "these answer Not Implemented";
    });
}

} // namespace
} // namespace ozukx_table_ids
} // namespace zkt::test
