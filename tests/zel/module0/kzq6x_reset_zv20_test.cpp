// The ZV20's reset step for a port in SGMII or SerDes mode: after the start,
// the PCS link control's autonegotiation bit set and bit 18 cleared, a read,
// modify and write of a register whose other bits the start has just
// programmed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../topology_test_support.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/shared/tavo_regs.h"
#include "zel_adapter.h"

namespace zkt::test {
namespace {

using Access = zkt::sim::Faults::Access;

constexpr u32 kPcsBits = 0x00050000u; // bit 18 cleared, bit 16 set by the step
constexpr u32 kPcsOther = 0x02000000u; // a bit the reset leaves to its holder

class Kzq6xResetZv20Test : public TopologyHostTest {
protected:
    void SetUp() override
    {
        std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/tests/zel/module0/open_paths.topology");
        std::stringstream text;
        text << file.rdbuf();
        std::string topology = text.str();
        const std::string copper = "setting link-mode copper";
        const size_t at = topology.find(copper);
        ASSERT_NE(at, std::string::npos);
        topology.replace(at, copper.size(), "setting link-mode sgmii");
        StartHostFromText(topology);
        std::string error;
        ASSERT_TRUE(Model().registers().Define({.offset = TAVO_PCS_LCTL, .reset = kPcsOther | 0x00040000u}, &error))
            << error;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, 0x80000000u), ZEL_SUCCESS);
        ASSERT_EQ(zel::module0::CodeOf(_ZelHandleToStructurePtr(handle_)), 64u);
    }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        StopHost();
    }
    zkt::sim::GbeZv15Model &Model()
    {
        return *static_cast<zkt::sim::GbeZv15Model *>(sim_->Function("01:00.0")->model());
    }
    // Fails `count` reads of the PCS link control once `skip` have passed;
    // answers whether the reset reached the fault.
    bool ResetWithReadFault(u32 skip, u32 count, STATUS_CODE *status)
    {
        Model().injected_faults().FailRegisters(0, TAVO_PCS_LCTL, TAVO_PCS_LCTL + 3, Access::Read, count, skip);
        *status = ZelResetAdapter(handle_);
        const bool reached = Model().injected_faults().RegisterFaultsLeft(0, TAVO_PCS_LCTL) < count;
        Model().injected_faults().Clear();
        return reached;
    }
    ADAPTER_HANDLE handle_ = nullptr;
};

// A failed read of the PCS link control was taken as 0 and the step wrote
// bit 16 alone over the register, clearing what the start had set in it,
// the reset answering success. A read that fails is now made again; a
// register that still cannot be read is left as the start left it. The
// reset answers what its start answered.
TEST_F(Kzq6xResetZv20Test, APcsLinkControlThatCannotBeReadIsNotWrittenOver)
{
    ASSERT_EQ(ZelResetAdapter(handle_), ZEL_SUCCESS);
    const u32 worked = Model().registers().Peek(TAVO_PCS_LCTL);
    // The step's read is the reset's last one of the register.
    STATUS_CODE status = ZEL_SUCCESS;
    u32 reads = 0;
    while (reads < 64 && ResetWithReadFault(reads, zkt::sim::Faults::kEvery, &status))
        reads++;
    ASSERT_GT(reads, 0u);
    ASSERT_LT(reads, 64u);
    for (const u32 count : {1u, zkt::sim::Faults::kEvery}) {
        SCOPED_TRACE(count == 1 ? "read fails once" : "never reads");
        ASSERT_TRUE(ResetWithReadFault(reads - 1, count, &status));
        EXPECT_EQ(status, ZEL_SUCCESS);
        const u32 value = Model().registers().Peek(TAVO_PCS_LCTL);
        if (count == 1)
            EXPECT_EQ(value, worked) << std::hex;
        else
            EXPECT_EQ(value & ~kPcsBits, worked & ~kPcsBits) << std::hex;
    }
}

} // namespace
} // namespace zkt::test
