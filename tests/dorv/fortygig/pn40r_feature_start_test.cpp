// The switch host interface's feature tests (TSO, transmit and receive
// checksum offload, VLAN) when the adapter reset they start from does not
// come through: each fails instead of passing over a port never put into
// the state it tests.
#include <gtest/gtest.h>

#include "dorv_internal.h"
#include "pn40r_port_support.h"

namespace zkt::test {
namespace {

using Access = zkt::sim::Faults::Access;

class Pn40rFeatureStartTest : public Pn40rPortFixture {
protected:
    static u32 RunTest(_ADAPTER_NODE *node, u32 id)
    {
        _DORV_EVENT stop = 0;
        return DorvPerformDiagnosticTest(node, nullptr, 0, id, &stop, nullptr, nullptr);
    }
};

// The reset's queue stop reads each queue's transmit DMA control first
// (register 0x8006, byte 0x20018): that read failing fails the reset. A test
// that went on from there passed over a port still running as it was found.
// Each test is run healthy first, so that its pass is what the fault takes
// away.
TEST_F(Pn40rFeatureStartTest, TestsFailWhenTheirResetFails)
{
    constexpr u32 kTxDmaControlQueue0 = 0x8006u * 4;
    const struct {
        const char *name;
        u32 id;
    } rows[] = {{"TSO", 19}, {"TX checksum", 20}, {"RX checksum", 21}, {"VLAN", 22}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        _ADAPTER_NODE *node = OpenPort();
        ASSERT_EQ(RunTest(node, row.id), ZEL_SUCCESS) << "healthy";
        Model().injected_faults().FailRegisters(0, kTxDmaControlQueue0, kTxDmaControlQueue0 + 3, Access::Read);
        EXPECT_NE(RunTest(node, row.id), ZEL_SUCCESS);
        EXPECT_EQ(Model().injected_faults().RegisterFaultsLeft(0, kTxDmaControlQueue0), 0u) << "the fault was reached";
        TearDown();
    }
}

} // namespace
} // namespace zkt::test
