// The programmable adapter's function table on an opened function of the
// family's one device ID (on the named board and on another, without and
// with the flash description): the eight slots the family's table names hold
// its operations and every other slot stays empty; each filled slot's public
// call, made once with plain arguments, reaches its operation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../function_table_ids_support.h"
#include "../topology_test_support.h"
#include "zel/adapters/module9/yrdc.h"

namespace zkt::test {
namespace yrdc_table_ids {
namespace {

using namespace function_table_ids;

using Id = DeviceId;

std::vector<Row<Id>> SlotTable()
{
    return {
        {0, ZKT_OP(_ZelYrdcInitializeAdapter)},       {1, ZKT_OP(_ZelYrdcReleaseAdapter)},
        {4, ZKT_OP(_ZelYrdcResetAdapter)},            {20, ZKT_OP(_ZelYrdcGetRegisterSetAddress)},
        {21, ZKT_OP(_ZelYrdcReadMacRegister32)},      {24, ZKT_OP(_ZelYrdcWriteMacRegister32)},
        {223, ZKT_OP(_ZelYrdcInitAdapterFunctions)}, {257, ZKT_OP(_ZelYrdcGetAdapterFamily)},
    };
}

struct Function {
    const char *name;
    u16 subsystem_id;
};
// The board the first branding row names, and another board of the family.
const Function kFunctions[] = {{"named board", zel::yrdc::kNamedSubsystemId}, {"other board", 0x0077}};

std::string Topology()
{
    std::string text;
    for (u32 i = 0; i < std::size(kFunctions); i++) {
        char line[200];
        snprintf(line, sizeof(line), "function 0009:00:%02x.0\n  ids 0x%04x 0x%04x 0x%04x 0x%04x\n  model yrdc\n", i,
                 zel::yrdc::kVendorId, zel::yrdc::kDeviceId, zel::yrdc::kVendorId, kFunctions[i].subsystem_id);
        text += line;
    }
    return text;
}

const std::vector<NotCalled> kNotCalled = {
    {0, "the opening: the test's open goes down it"},
    {1, "the release ends the handle: the test's release goes down it"},
    {223, "the filler itself, no public call"},
};

class YrdcFunctionTableIds : public TopologyHostTest {
protected:
    void SetUp() override { StartHostFromText(Topology()); }
    void TearDown() override { StopHost(); }

    // Runs check on every function, opened without and with the flash
    // description, and releases it again.
    template <typename Check> void ForEachOpened(Check check)
    {
        for (u32 i = 0; i < std::size(kFunctions); i++) {
            for (INIT_FLAGS flags : {0u, 0x40000000u}) {
                SCOPED_TRACE(std::string(kFunctions[i].name) + (flags ? ", flash described" : ""));
                DEVICE_LOCATION location = {};
                location.Segment = 9;
                location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(i, 0);
                ADAPTER_HANDLE handle = nullptr;
                ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle, flags), ZEL_SUCCESS);
                ADAPTER_STRUCTURE &adapter = *_ZelHandleToStructurePtr(handle);
                EXPECT_EQ(adapter.MacType, YRDC_MAC_TYPE);
                const Id id{adapter.DeviceId};
                EXPECT_EQ(id.device_id, zel::yrdc::kDeviceId);
                check(handle, adapter, Resolve(table_, id));
                EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS);
            }
        }
    }

    const std::vector<Row<Id>> table_ = SlotTable();
};

TEST_F(YrdcFunctionTableIds, EverySlotHoldsTheOperationOfItsRow)
{
    ForEachOpened([&](ADAPTER_HANDLE, const ADAPTER_STRUCTURE &adapter, const std::vector<Operation> &expected) {
        EXPECT_EQ(Differences(adapter, table_, expected), "");
    });
}

TEST_F(YrdcFunctionTableIds, EveryFilledSlotsPublicCallAnswersSomethingOtherThanNotImplemented)
{
    const std::vector<public_calls::Case> cases = CasesWith({});
    ForEachOpened([&](ADAPTER_HANDLE handle, const ADAPTER_STRUCTURE &, const std::vector<Operation> &expected) {
        EXPECT_EQ(SlotsLeftUncalled(expected, cases, kNotCalled), "") << "filled slots no call reaches";
        EXPECT_EQ(NotImplementedAnswers(handle, expected, cases, [](u32) { return false; }), "")
            << "these answer Not Implemented";
    });
}

} // namespace
} // namespace yrdc_table_ids
} // namespace zkt::test
