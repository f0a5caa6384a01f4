// Fixture base of the tests that run on a host described by a topology file
// of the source tree: the host installed and the OS layer started on it, and
// both taken down again. Tests release their adapters before StopHost.
#ifndef ZKT_TESTS_ZEL_TOPOLOGY_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_TOPOLOGY_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "os_driver.h"
#include "zel_test_support.h"
#include "tests/support/test_paths.h"

namespace zkt::test {

class TopologyHostTest : public ::testing::Test {
protected:
    // `topology` is a path below the source tree.
    void StartHost(const std::string &topology)
    {
        StartHostWith([&](std::string *error) {
            return zkt::sim::InstallTopologyFile(std::string(ZKT_SOURCE_DIR) + "/" + topology, error);
        });
    }
    // The same for a topology text.
    void StartHostFromText(const std::string &text)
    {
        StartHostWith([&](std::string *error) { return zkt::sim::InstallTopology(text, "test host", error); });
    }
    template <typename Install> void StartHostWith(Install install)
    {
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        std::string error;
        sim_ = install(&error);
        ASSERT_NE(sim_, nullptr) << error;
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE status = ZelInitializeOsEx(os_options_);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, ZEL_SUCCESS);
    }
    void StopHost()
    {
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        if (sim_)
            zkt::sim::Uninstall();
        sim_ = nullptr;
    }

    ScratchDir scratch_;
    zkt::sim::Simulation *sim_ = nullptr;
    // How the next StartHost starts the OS layer: {1, 0, 0} starts it
    // driverless, without trying the kernel driver.
    ZEL_OS_START_OPTIONS os_options_ = {0, 0, 0};
};

} // namespace zkt::test

#endif
