// Fixtures of the network-driver tests: the simulated host with the OS layer
// started, the test module claiming the placeholder network functions, and
// the simulated gigabit network driver bound to both placeholder ports (a
// topology binds a function to a simulated network driver with a "driver"
// line naming it, for example "driver pyrk" on the gigabit port).
#ifndef ZKT_TESTS_ZEL_NETDRIVER_NETDRIVER_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_NETDRIVER_NETDRIVER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "../adapter/adapter_test_support.h"
#include "device_context.h"
#include "netdriver.h"
#include "sim/core/netdriver_host.h"

namespace zkt::test {

class NetDriverTest : public AdapterTest {
protected:
    static constexpr u64 kMillisecond = 1000000ull;
    static constexpr const char *kDriver = "pyrk";

    void SetUp() override
    {
        AdapterTest::SetUp();
        Global_BaseDriverWriteTransaction = Global_BaseDriverReadTransaction = 0;
        Global_BaseDriverCapabilityTransaction = 0;
        // The test module claims the placeholder ports: the driver serves them
        // whatever else the topology bound to it.
        ASSERT_TRUE(netdrivers().Attach("01:00.0", kDriver));
        ASSERT_TRUE(netdrivers().Attach("01:00.1", kDriver));
    }
    void TearDown() override
    {
        AdapterTest::TearDown();
        zel::os::SetBaseDriverFlashCalls(nullptr);
    }

    zkt::sim::NetDriverHost &netdrivers() { return sim().netdrivers; }
    static zkt::sim::PciAddress Address(u8 function) { return zkt::sim::PciAddress{0, 1, 0, function}; }
    zkt::sim::SimNvm &Nvm(u8 function) { return netdrivers().Nvm(Address(function)); }
    std::string Interface(u8 function) { return netdrivers().InterfaceOf(Address(function)); }
    std::string BoundDriver(u8 function) { return sim().machine.Find(Address(function))->os_driver(); }
    u64 Now() { return sim().clock.Peek(); }

    static DEVICE_CONTEXT *Context(ADAPTER_HANDLE handle)
    {
        return static_cast<DEVICE_CONTEXT *>(_ZelHandleToStructurePtr(handle)->DeviceContext);
    }
    // An adapter driven through its network driver.
    ADAPTER_HANDLE OpenDriverless(u8 function = 0)
    {
        STATUS_CODE status = 0;
        ADAPTER_HANDLE handle = Open(function, ZEL_INIT_FORCE_DRIVERLESS, &status);
        EXPECT_EQ(status, ZEL_SUCCESS);
        return handle;
    }
};

} // namespace zkt::test

#endif
