// Fixture of the gigabit adapter tests: the simulated host with the OS layer
// started, the gigabit port's model and configuration space at hand, and the
// module's own open behind ZelInitializeAdapter.
#ifndef ZKT_TESTS_ZEL_MODULE0_KZQ6X_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE0_KZQ6X_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include "../linux/os_linux_support.h"
#include "module_table.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/core/machine.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/shared/tavo_phy_ids.h"
#include "zel/adapters/module0/shared/tavo_regs.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"

namespace zkt::test {

class GbeAdapterTest : public SimulatedOsTest {
protected:
    static DEVICE_LOCATION Port() { return Location(1, 0, 2); }

    void SetUp() override
    {
        SimulatedOsTest::SetUp();
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    }
    void TearDown() override
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        SimulatedOsTest::TearDown();
    }

    zkt::sim::SimFunction &function() { return *sim().Function("01:00.2"); }
    zkt::sim::GigabitModel &model() { return *static_cast<zkt::sim::GigabitModel *>(function().model()); }
    zkt::sim::RegisterFile &regs() { return model().registers(); }
    // Gives the port another device ID of the table (another MAC type code).
    void SetDeviceId(u16 id) { function().config().Set(0x02, 2, id); }
    // Fits the port with one of the paged M88 PHYs, for the module's paged
    // register access. The port's own family does not bind that PHY, so the
    // tests using it open without transmit and receive, where the PHY is
    // classed by its ID alone.
    void UsePagedM88Phy() { model().phy().SetId(TAVO_PHY_ID_M88_PAGED_A); }

    STATUS_CODE Open(INIT_FLAGS flags = 0)
    {
        return ZelInitializeAdapter(Port(), nullptr, &handle_, flags);
    }
    void Release()
    {
        if (handle_) {
            EXPECT_EQ(ZelReleaseAdapter(handle_), ZEL_SUCCESS);
        }
        handle_ = nullptr;
    }
    ADAPTER_STRUCTURE &adapter() { return *_ZelHandleToStructurePtr(handle_); }
    tavo_hw &hw() { return *zel::module0::HwOf(&adapter()); }
    const char *SlotName(u32 slot) { return zel::module0::OperationName(adapter().Functions.Slot[slot]); }
    // Advances the virtual time (autonegotiation, for example).
    void Wait(u64 nanoseconds) { sim().clock.Advance(nanoseconds); }

    ADAPTER_HANDLE handle_ = nullptr;
};

// Runs an operation as if the adapter were of another MAC type code.
class AsCode {
public:
    AsCode(ADAPTER_STRUCTURE &adapter, u32 code) : adapter_(adapter), saved_(adapter.MacType)
    {
        adapter.MacType = ZEL_MAC_TYPE_CODE(ZEL_MODULE_GIGABIT, code);
    }
    ~AsCode() { adapter_.MacType = saved_; }

private:
    ADAPTER_STRUCTURE &adapter_;
    u64 saved_;
};

} // namespace zkt::test

#endif
