// The reset's work-around for the first revision of the JQ40 generation:
// GPIE bit 4 set and the queue controls' bits 20:16 set to 2, each a read,
// modify and write of a register whose other bits the start has just
// programmed.
#include <gtest/gtest.h>

#include "../topology_test_support.h"
#include "sim/core/topology.h"
#include "sim/gigabit/gbe_model.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

using Access = zkt::sim::Faults::Access;

class Kzq6xResetRevision0Test : public TopologyHostTest {
protected:
    void SetUp() override
    {
        std::string text = zkt::sim::PlaceholderTopology();
        const std::string revision = "  revision 0x01\n";
        const size_t at = text.find(revision, text.find("function 02:00.1"));
        ASSERT_NE(at, std::string::npos);
        text.replace(at, revision.size(), "  revision 0x00\n");
        StartHostFromText(text);
        DEVICE_LOCATION location = {};
        location.Bus = 2;
        location.DeviceFunction = 1 << 5;
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, 0x80000000u), ZEL_SUCCESS);
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
        ASSERT_EQ(adapter->RevisionId, 0);
        ASSERT_EQ(zel::module0::CodeOf(adapter), 68u);
    }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    zkt::sim::GigabitModel &Model()
    {
        return *static_cast<zkt::sim::GigabitModel *>(sim_->Function("02:00.1")->model());
    }
    ADAPTER_HANDLE handle_ = nullptr;
};

// A read of GPIE or of a queue control that failed was taken as 0, and the
// write put the work-around's bits over a register cleared of all its other
// bits, the reset answering success. A read that fails is now made again; a
// register that still cannot be read is left as it was. The reset answers
// what its start answered. The registers are given other bits at every
// device reset, for the work-around to keep.
TEST_F(Kzq6xResetRevision0Test, ARegisterThatCannotBeReadIsNotWrittenOver)
{
    const struct {
        u32 reg, other, field, set; // the work-around replaces `field` by `set`
    } registers[] = {{0x1514, 0x80000001u, 0x10, 0x10},
                     {0xE028, 0x02000101u, 0x001F0000u, 2u << 16},
                     {0xC028, 0x02000101u, 0x001F0000u, 2u << 16}};
    for (const auto &r : registers) {
        std::string error;
        ASSERT_TRUE(Model().registers().Define({.offset = r.reg, .reset = r.other | r.field}, &error)) << error;
    }
    for (const auto &r : registers) {
        const u32 worked = r.other | r.set;
        for (const u32 count : {1u, zkt::sim::Faults::kEvery}) {
            SCOPED_TRACE(testing::Message() << std::hex << r.reg << (count == 1 ? ": read fails once" : ": never reads"));
            Model().injected_faults().FailRegisters(0, r.reg, r.reg + 3, Access::Read, count);
            EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
            const bool reached = Model().injected_faults().RegisterFaultsLeft(0, r.reg) < count;
            Model().injected_faults().Clear();
            EXPECT_TRUE(reached);
            EXPECT_EQ(Model().registers().Peek(r.reg), count == 1 ? worked : r.other | r.field) << std::hex;
        }
        EXPECT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
        EXPECT_EQ(Model().registers().Peek(r.reg), worked) << std::hex << r.reg << " without a fault";
    }
}

} // namespace
} // namespace zkt::test
