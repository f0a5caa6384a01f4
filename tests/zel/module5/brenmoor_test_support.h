// Fixture of the 40-gigabit shared-code tests: a simulated host with one
// `brenmoor` function, the OS layer started and the function opened by
// module 5 with flags 0. Helpers start the admin
// queue, catch debug text and run python3 over files.
#ifndef ZKT_TESTS_ZEL_MODULE5_BRENMOOR_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE5_BRENMOOR_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "../debug_capture_support.h"
#include "../zel_test_support.h"
#include "brenmoor_topology.h"
#include "tests/support/test_paths.h"
#include "tests/vendor/python_process.h"
#include "module_table.h"
#include "os_driver.h"
#include "os_variables.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/clock_start.h"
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

// Sets the host-wide start of the virtual clock for the hosts built while it
// lives ("" for the default), and puts back the start the process had (a
// run of the suite across a wrap has one of its own).
class ScopedClockStart {
public:
    explicit ScopedClockStart(const char *start)
    {
        const char *before = getenv("ZKT_SIM_CLOCK_START");
        had_ = before != nullptr;
        if (had_)
            before_ = before;
        if (*start)
            setenv("ZKT_SIM_CLOCK_START", start, 1);
        else
            unsetenv("ZKT_SIM_CLOCK_START");
    }
    ~ScopedClockStart()
    {
        if (had_)
            setenv("ZKT_SIM_CLOCK_START", before_.c_str(), 1);
        else
            unsetenv("ZKT_SIM_CLOCK_START");
    }

private:
    bool had_ = false;
    std::string before_;
};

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
    template <typename Fn> std::string DebugOutput(u32 mask, Fn &&fn) { return CaptureDebug(mask, fn); }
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

    // A 4 MiB image file of random words (from the seed) with a valid
    // structured bank, the EMP module at byte 0x20000 and its FPA at
    // 0x100000; the bytes through the pointer.
    std::string WriteRandomImage(u32 seed, std::vector<u8> *bytes = nullptr)
    {
        std::vector<u16> image(0x200000);
        std::mt19937 random(seed);
        for (u16 &word : image)
            word = (u16)random();
        image[0] = 0x0040;
        image[11] = 0x8020;
        image[64] = 0x8100;
        image[47] = 0x0200;
        image[62] = 0x0300;
        const char *data = reinterpret_cast<const char *>(image.data());
        if (bytes)
            bytes->assign(data, data + image.size() * 2);
        const std::string path = scratch_.file("random" + std::to_string(seed) + ".bin");
        std::ofstream(path, std::ios::binary).write(data, (std::streamsize)(image.size() * 2));
        return path;
    }

    ScratchDir scratch_;
    zkt::sim::Simulation *sim_ = nullptr;
    ADAPTER_HANDLE handle_ = nullptr;
    hw_40g *hw_ = nullptr;
};

} // namespace zkt::test

#endif
