// Fixtures of the adapter tests: the simulated host with the OS layer
// started and the test module in the module table, and helpers to find the
// placeholder functions and count the open adapters.
#ifndef ZKT_TESTS_ZEL_ADAPTER_ADAPTER_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_ADAPTER_ADAPTER_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../linux/os_linux_support.h"
#include "os_adapter.h"
#include "test_module.h"

namespace zkt::test {

class AdapterTest : public SimulatedOsTest {
protected:
    void SetUp() override
    {
        SimulatedOsTest::SetUp();
        module_ = std::make_unique<TestModule>();
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
    }
    void TearDown() override
    {
        for (ADAPTER_HANDLE handle : Global_ZelAdapters) {
            if (handle)
                ZelReleaseAdapter(handle);
        }
        module_.reset();
        SimulatedOsTest::TearDown();
    }

    // The placeholder network functions of the built-in host.
    static DEVICE_LOCATION Port(u8 function) { return Location(1, 0, function); }

    static u32 OpenCount()
    {
        u32 count = 0;
        for (ADAPTER_HANDLE handle : Global_ZelAdapters)
            count += handle ? 1 : 0;
        return count;
    }

    ADAPTER_HANDLE Open(u8 function = 0, INIT_FLAGS flags = 0, STATUS_CODE *status = nullptr)
    {
        ADAPTER_HANDLE handle = nullptr;
        const STATUS_CODE result = ZelInitializeAdapter(Port(function), nullptr, &handle, flags);
        if (status)
            *status = result;
        return handle;
    }

    std::unique_ptr<TestModule> module_;
};

} // namespace zkt::test

#endif
