// Fixture of the older gigabit families' tests: the simulated host of
// oldmac.topology (one adapter of each family) with the OS layer started,
// the module's own open
// behind ZelInitializeAdapter, and a shared-code record of a port's own for
// the tests that drive the family routines directly.
#ifndef ZKT_TESTS_ZEL_OLDMAC_OLDMAC_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_OLDMAC_OLDMAC_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../topology_test_support.h"
#include "os_driver.h"
#include "os_platform.h"
#include "os_variables.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/core/machine.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module0/kzq6x_adapter.h"
#include "zel/adapters/module0/shared/tavo_oldmac.h"
#include "zel/adapters/module0/shared/tavo_osdep.h"
#include "zel/adapters/module0/shared/tavo_regs.h"
#include "zel_adapter.h"
#include "zel_link_calls.h"
#include "zel_phy_calls.h"

namespace zkt::test {

constexpr u64 kMillisecond = 1000000ull;
constexpr u64 kSecond = 1000 * kMillisecond;

// The ports of oldmac.topology.
enum class Port { Zq63Copper, Zq63Fiber, Zq66, Zq61, Zv11Copper, Zv11Serdes, Tv3lan };

inline DEVICE_LOCATION LocationOf(Port port)
{
    DEVICE_LOCATION location = {};
    location.Bus = 1;
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(0, (u8)port);
    return location;
}

inline const char *AddressOf(Port port)
{
    static const char *const kAddresses[] = {"01:00.0", "01:00.1", "01:00.2", "01:00.3",
                                             "01:00.4", "01:00.5", "01:00.6"};
    return kAddresses[(int)port];
}

class OldMacTest : public TopologyHostTest {
protected:
    // Open flags: the shared code's full set-up (its PHY road included) and
    // the link checks of the link-state call.
    static constexpr INIT_FLAGS kOpenFlags = KZQ6X_FLAG_TXRX | KZQ6X_FLAG_NVM | KZQ6X_FLAG_PHY_RESET;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartHost("tests/zel/oldmac/oldmac.topology"));
    }
    void TearDown() override
    {
        for (auto &[port, handle] : handles_)
            ZelReleaseAdapter(handle);
        handles_.clear();
        StopHost();
    }

    zkt::sim::Simulation &sim() { return *sim_; }
    zkt::sim::GigabitModel &model(Port port)
    {
        return *static_cast<zkt::sim::GigabitModel *>(sim_->Function(AddressOf(port))->model());
    }
    zkt::sim::RegisterFile &regs(Port port) { return model(port).registers(); }
    void Wait(u64 nanoseconds) { sim_->clock.Advance(nanoseconds); }
    u64 Now() { return sim_->clock.Peek(); }

    STATUS_CODE Open(Port port, INIT_FLAGS flags = kOpenFlags)
    {
        ADAPTER_HANDLE handle = nullptr;
        const STATUS_CODE status = ZelInitializeAdapter(LocationOf(port), nullptr, &handle, flags);
        if (status == ZEL_SUCCESS)
            handles_[port] = handle;
        return status;
    }
    ADAPTER_HANDLE handle(Port port) { return handles_.at(port); }
    tavo_hw &hw(Port port) { return *zel::module0::HwOf(_ZelHandleToStructurePtr(handles_.at(port))); }

    std::map<Port, ADAPTER_HANDLE> handles_;
};

// A PHY whose registers are a table and whose reads and writes are recorded:
// the read and write slots of a record point here (tests of the family
// routines' register sequences).
class PhyScript {
public:
    struct Access {
        bool write;
        u32 reg;
        u16 value;
    };
    static PhyScript &Current()
    {
        static PhyScript script;
        return script;
    }
    static void Install(tavo_hw &hw)
    {
        Current() = PhyScript();
        hw.phy.ops.read_reg = Read;
        hw.phy.ops.write_reg = Write;
    }
    static s32 Read(tavo_hw *, u32 reg, u16 *value)
    {
        PhyScript &script = Current();
        if (script.fail_reg == reg)
            return TAVO_E_PHY;
        *value = script.regs[reg];
        script.log.push_back({false, reg, *value});
        return TAVO_OK;
    }
    static s32 Write(tavo_hw *, u32 reg, u16 value)
    {
        PhyScript &script = Current();
        if (script.fail_reg == reg)
            return TAVO_E_PHY;
        script.regs[reg] = value;
        script.log.push_back({true, reg, value});
        return TAVO_OK;
    }
    // The values written to one register, in order.
    std::vector<u16> Writes(u32 reg) const
    {
        std::vector<u16> values;
        for (const Access &access : log) {
            if (access.write && access.reg == reg)
                values.push_back(access.value);
        }
        return values;
    }

    std::map<u32, u16> regs;
    std::vector<Access> log;
    u32 fail_reg = ~0u;
};

} // namespace zkt::test

#endif
