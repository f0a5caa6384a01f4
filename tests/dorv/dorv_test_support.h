// Fixtures of the diagnostics-library and adapter-model tests: a simulated
// host (the built-in one or a topology text) with the OS layer started and
// the test module claiming the placeholder network functions.
#ifndef ZKT_TESTS_DORV_TEST_SUPPORT_H
#define ZKT_TESTS_DORV_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../zel/adapter/test_module.h"
#include "../zel/zel_test_support.h"
#include "os_driver.h"
#include "sim/core/simulation.h"
#include "zel_adapter.h"

namespace zkt::test {

class SimulatedHostFixture : public ::testing::Test {
protected:
    // Installs the host (the built-in one for an empty text) and starts the
    // OS layer with the test module in the module table.
    void StartHost(const std::string &topology = "")
    {
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        if (topology.empty()) {
            zkt::sim::InstallPlaceholderHost();
        } else {
            std::string error;
            ASSERT_NE(zkt::sim::InstallTopology(topology, "test", &error, scratch_.path().string()), nullptr) << error;
        }
        installed_ = true;
        _ZelOsSpecInitializeGlobalPointers();
        module_ = std::make_unique<TestModule>();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, ZEL_SUCCESS);
    }
    void TearDown() override
    {
        if (!installed_)
            return;
        for (ADAPTER_HANDLE handle : Global_ZelAdapters) {
            if (handle)
                ZelReleaseAdapter(handle);
        }
        module_.reset();
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
    }
    static u32 OpenCount()
    {
        u32 count = 0;
        for (ADAPTER_HANDLE handle : Global_ZelAdapters)
            count += handle ? 1 : 0;
        return count;
    }
    static DEVICE_LOCATION Location(u8 bus, u8 device, u8 function, u8 segment = 0)
    {
        DEVICE_LOCATION location = {};
        location.Bus = bus;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, function);
        location.Segment = segment;
        return location;
    }
    // Writes a file into the scratch folder (topologies name it relatively).
    std::string WriteScratchFile(const std::string &name, const std::string &text)
    {
        std::ofstream(scratch_.file(name)) << text;
        return scratch_.file(name);
    }

    ScratchDir scratch_;
    std::unique_ptr<TestModule> module_;
    bool installed_ = false;
};

} // namespace zkt::test

#endif
