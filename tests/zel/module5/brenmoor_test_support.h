// Fixture of the 40-gigabit shared-code tests: a simulated host with one
// `brenmoor` function, the OS layer started and the function opened by
// module 5 with flags 0. Helpers start the admin
// queue, catch debug text and run python3 over files.
#ifndef ZKT_TESTS_ZEL_MODULE5_BRENMOOR_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE5_BRENMOOR_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../zel_test_support.h"
#include "brenmoor_topology.h"
#include "tests/support/test_paths.h"
#include "tests/vendor/python_process.h"
#include "module_table.h"
#include "os_driver.h"
#include "os_variables.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/machine.h"
#include "sim/core/simulation.h"
#include "sim/core/virtual_clock.h"
#include "zel/adapters/module5/ulvo_adminq.h"
#include "zel/adapters/module5/ulvo_common.h"
#include "zel/adapters/module5/ulvo_glue.h"
#include "zel/adapters/module5/ulvo_nvm.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_pci.h"

namespace zkt::test {

class BrenmoorTest : public ::testing::Test {
protected:
    static constexpr u16 kSecondGeneration = 0x4E30;
    static constexpr u16 kFirstGeneration = 0x4E00;

    void SetUp() override { Build("", kSecondGeneration); }
    void TearDown() override { Teardown(); }

    // The host again with these settings (one "key value" a line).
    void Build(const std::string &settings, u16 device, const std::string &driver = "ulvo")
    {
        Teardown();
        std::string error;
        sim_ = zkt::sim::InstallTopology(BrenmoorTopology(settings, device, driver), "brenmoor", &error);
        ASSERT_NE(sim_, nullptr) << error;
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE started = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, ZEL_SUCCESS);
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, 0), ZEL_SUCCESS);
        hw_ = _ZelUlvoHwFromHandle(handle_);
        ASSERT_NE(hw_, nullptr);
    }
    // Releases the fixture's adapter and opens the function again.
    STATUS_CODE Reopen(INIT_FLAGS flags)
    {
        if (handle_)
            ZelReleaseAdapter(handle_);
        handle_ = nullptr;
        hw_ = nullptr;
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        const STATUS_CODE status = ZelInitializeAdapter(location, nullptr, &handle_, flags);
        if (status == ZEL_SUCCESS)
            hw_ = _ZelUlvoHwFromHandle(handle_);
        else
            handle_ = nullptr;
        return status;
    }
    void Teardown()
    {
        if (handle_) {
            if (hw_ && (hw_->asq.count || hw_->arq.count)) {
                ulvo_shutdown_asq(hw_);
                ulvo_shutdown_arq(hw_);
            }
            ZelReleaseAdapter(handle_);
        }
        handle_ = nullptr;
        hw_ = nullptr;
        if (sim_) {
            ZelExitOs();
            _ZelOsSpecInitializeGlobalPointers();
            _ZelResetDebugPrintState();
            _ZelResetOsLogFile();
            zkt::sim::Uninstall();
            sim_ = nullptr;
        }
    }

    zkt::sim::BrenmoorModel &model()
    {
        return *static_cast<zkt::sim::BrenmoorModel *>(sim_->Function("01:00.0")->model());
    }
    zkt::sim::BrenmoorFirmware &firmware() { return model().firmware(); }
    zkt::sim::VirtualClock &clock() { return sim_->clock; }
    zkt::sim::DescriptorQueueEngine &pf_queue() { return model().queue(zkt::sim::BrenmoorFirmware::kPfQueue); }
    // The NVM side of the function's OS network driver.
    zkt::sim::SimNvm &driver_nvm()
    {
        return sim_->netdrivers.Nvm(sim_->Function("01:00.0")->address());
    }

    // Shared-code start-up and the admin queue, both expected to succeed.
    void StartAdminQueue()
    {
        ASSERT_EQ(ulvo_init_shared_code(hw_), ULVO_SUCCESS);
        ASSERT_EQ(ulvo_init_adminq(hw_), ULVO_SUCCESS);
    }
    // The opcodes the PF queue's peer saw, in order.
    std::vector<u16> Opcodes()
    {
        std::vector<u16> opcodes;
        for (const auto &entry : pf_queue().log())
            opcodes.push_back(zkt::sim::DescGet16(entry.written, 2));
        return opcodes;
    }
    // Debug lines of the given mask while fn runs.
    template <typename Fn> std::string DebugOutput(u32 mask, Fn &&fn)
    {
        const std::string path = scratch_.file("debug.txt");
        std::remove(path.c_str());
        ZelEnableDebugPrint(mask);
        EXPECT_EQ(ZelDebugPrintOpenFile(path.c_str()), ZEL_SUCCESS);
        fn();
        ZelDebugPrintCloseFile();
        ZelEnableDebugPrint(0);
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // python3 over a script of this folder: its standard output, and its
    // exit status through the pointer.
    std::string Python(const std::string &script, const std::vector<std::string> &arguments, int *status)
    {
        PythonProcess process;
        std::string output;
        if (process.Start(script, arguments, "tests/zel/module5/")) {
            for (char c; read(process.out, &c, 1) == 1;)
                output += c;
        }
        *status = process.Wait();
        return output;
    }

    ScratchDir scratch_;
    zkt::sim::Simulation *sim_ = nullptr;
    ADAPTER_HANDLE handle_ = nullptr;
    hw_40g *hw_ = nullptr;
};

} // namespace zkt::test

#endif
