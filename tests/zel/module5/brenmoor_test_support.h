// Fixture of the 40-gigabit shared-code tests: a simulated host with one
// `brenmoor` function (BAR 0 of 4 MiB), the OS layer started, and a small
// family in module 5's place that opens the function with its register
// window mapped and a zeroed shared-code record as the family data (the
// module's own open is not built yet). Helpers start the admin queue, catch
// debug text and run python3 over files.
#ifndef ZKT_TESTS_ZEL_MODULE5_BRENMOOR_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE5_BRENMOOR_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../zel_test_support.h"
#include "tests/support/test_paths.h"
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

// Module 5's entries replaced by a family that claims the 40-gigabit IDs.
class BrenmoorStandInFamily {
public:
    static constexpr u32 kWindow = 4u << 20;
    static constexpr u32 kModule = 5;

    BrenmoorStandInFamily()
    {
        const MODULE_ENTRIES entries = {
            [] { return (u8)1; },
            [] { return ZEL_MODULE_VALIDITY_CODE(kModule); },
            [](const DEVICE_LOCATION *) { return ZEL_SUCCESS; },
            [](const DEVICE_LOCATION *) { return (u8)0; },
            [](DEVICE_LOCATION, ZEL_DEVICE *) { return ZEL_SUCCESS; },
            [](const VENDOR_INFORMATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            [](const DEVICE_LOCATION *location, u64 *mac_type) {
                *mac_type = Claims(location) ? ZEL_MAC_TYPE_CODE(kModule, 3) : 0;
                return *mac_type ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE;
            },
            [](const VENDOR_INFORMATION *information) {
                return (u8)(information->VendorId == ULVO_VENDOR_ID && ulvo_find_device_id(information->DeviceId));
            },
            [](const DEVICE_LOCATION *location) { return (u8)Claims(location); },
            [](const DEVICE_LOCATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            Open,
        };
        _ZelReplaceModuleEntries(kModule, &entries, &previous_);
    }
    ~BrenmoorStandInFamily() { _ZelReplaceModuleEntries(kModule, &previous_, nullptr); }
    BrenmoorStandInFamily(const BrenmoorStandInFamily &) = delete;
    BrenmoorStandInFamily &operator=(const BrenmoorStandInFamily &) = delete;

private:
    static u8 *Register(ADAPTER_HANDLE handle, u32 offset)
    {
        return (u8 *)_ZelHandleToStructurePtr(handle)->RegisterBase + offset;
    }
    static bool Claims(const DEVICE_LOCATION *location)
    {
        u32 ids = 0;
        return location && ZelReadPciConfig32(*location, 0, &ids) == ZEL_SUCCESS && (ids & 0xFFFF) == ULVO_VENDOR_ID &&
               ulvo_find_device_id((u16)(ids >> 16));
    }
    static STATUS_CODE Open(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS)
    {
        if (!Claims(&location))
            return ZEL_WRONG_MODULE_FOR_DEVICE;
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
        ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
        adapter->MacType = ZEL_MAC_TYPE_CODE(kModule, 3);
        const u64 window = ZelGetMemoryResource(static_cast<ZEL_DEVICE *>(device), 0, ZEL_RESOURCE_MEMORY);
        u32 length = kWindow;
        const STATUS_CODE mapped = ZelMmapAddress(&adapter->RegisterBase, window, &length);
        if (mapped != ZEL_SUCCESS)
            return mapped;
        adapter->RegisterBasePhysical = window;
        ZEL_SET_SLOT(table, ReadMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 *value) {
            *value = ZelReadRegister32(Register(h, offset));
            return ZEL_SUCCESS;
        });
        ZEL_SET_SLOT(table, WriteMacRegister32, [](ADAPTER_HANDLE h, u32 offset, u32 value) {
            return ZelWriteRegister32(Register(h, offset), value) ? ZEL_SUCCESS : ZEL_HARDWARE_FAILURE;
        });
        ZEL_SET_SLOT(table, ReleaseAdapter, Release);
        u32 ids = 0;
        ZelReadPciConfig32(location, 0, &ids);
        auto *hw = new hw_40g{};
        hw->back = *handle;
        hw->vendor_id = (u16)ids;
        hw->device_id = (u16)(ids >> 16);
        hw->num_asq_entries = 32;
        hw->num_arq_entries = 32;
        hw->asq_buf_size = 4096;
        hw->arq_buf_size = 4096;
        adapter->FamilyPrivate = hw;
        return ZEL_SUCCESS;
    }
    static STATUS_CODE Release(ADAPTER_HANDLE handle)
    {
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
        if (adapter->RegisterBase)
            ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, kWindow);
        adapter->RegisterBase = nullptr;
        delete static_cast<hw_40g *>(adapter->FamilyPrivate);
        adapter->FamilyPrivate = nullptr;
        return ZEL_SUCCESS;
    }

    static inline MODULE_ENTRIES previous_ = {};
};

inline std::string BrenmoorTopology(const std::string &settings, u16 device)
{
    char head[512];
    snprintf(head, sizeof(head),
             "function 00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n"
             "  capability pcie root-port speed 3 width 8 slot 1\n\n"
             "function 01:00.0\n  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n  class 0x020000\n  revision 0x02\n"
             "  interrupt 1 11\n  bar 0 mem64 4M\n  capability pm\n"
             "  capability pcie endpoint speed 3 width 8\n  model brenmoor\n",
             device);
    std::string text = head;
    std::istringstream lines(settings);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            text += "  setting " + line + "\n";
    }
    return text;
}

class BrenmoorTest : public ::testing::Test {
protected:
    static constexpr u16 kSecondGeneration = 0x4E30;
    static constexpr u16 kFirstGeneration = 0x4E00;

    void SetUp() override { Build("", kSecondGeneration); }
    void TearDown() override { Teardown(); }

    // The host again with these settings (one "key value" a line).
    void Build(const std::string &settings, u16 device)
    {
        Teardown();
        std::string error;
        sim_ = zkt::sim::InstallTopology(BrenmoorTopology(settings, device), "brenmoor", &error);
        ASSERT_NE(sim_, nullptr) << error;
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        const STATUS_CODE started = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, ZEL_SUCCESS);
        family_ = std::make_unique<BrenmoorStandInFamily>();
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, 0), ZEL_SUCCESS);
        hw_ = _ZelUlvoHwFromHandle(handle_);
        ASSERT_NE(hw_, nullptr);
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
        family_.reset();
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
    // python3 over a script of this folder; its standard output, and the exit
    // status through the pointer.
    std::string Python(const std::string &script, const std::string &arguments, int *status)
    {
        const std::string command = "python3 " + std::string(ZKT_SOURCE_DIR) + "/tests/zel/module5/" + script + " " +
                                    arguments + " 2>&1";
        FILE *pipe = popen(command.c_str(), "r");
        std::string output;
        char chunk[256];
        while (pipe && fgets(chunk, sizeof(chunk), pipe))
            output += chunk;
        *status = pipe ? pclose(pipe) : -1;
        return output;
    }

    ScratchDir scratch_;
    zkt::sim::Simulation *sim_ = nullptr;
    std::unique_ptr<BrenmoorStandInFamily> family_;
    ADAPTER_HANDLE handle_ = nullptr;
    hw_40g *hw_ = nullptr;
};

} // namespace zkt::test

#endif
