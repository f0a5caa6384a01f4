// Fixture of the virtual-function tests: a simulated host whose gigabit
// function 01:00.0 is a ZV16 physical function with SR-IOV, the OS layer
// started, the PF open through the gigabit module, and helpers that enable,
// list and open its virtual functions.
#ifndef ZKT_TESTS_ZEL_VF_VF_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_VF_VF_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../linux/os_linux_support.h"
#include "sim/gigabit/gbe_model.h"
#include "sim/gigabit/gbe_sriov.h"
#include "sim/gigabit/gbe_vf.h"
#include "zel/adapters/module0/kzq6x_vf.h"
#include "zel/adapters/module0/shared/tavo_vf.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_offload_calls.h"
#include "zel_pci.h"
#include "zel_pciexp.h"

namespace zkt::test {

// The SR-IOV host, installed for one test.
class SriovHost {
public:
    // A null sim_ only records a failure here, since ASSERT cannot be used in a constructor. The
    // log path moves into the scratch directory before the log and debug-print state are reset.
    SriovHost()
    {
        std::string error;
        sim_ = zkt::sim::InstallTopology(zkt::sim::GigabitSriovTopology(), "sriov topology", &error);
        EXPECT_NE(sim_, nullptr) << error;
        zel::os::Settings().log_file = scratch_.file("os.log");
        _ZelResetOsLogFile();
        _ZelResetDebugPrintState();
    }
    // The OS layer's log state is reset before the simulation goes, and the scratch directory, a
    // member, is removed only after this body has run.
    ~SriovHost()
    {
        _ZelResetDebugPrintState();
        _ZelResetOsLogFile();
        zkt::sim::Uninstall();
    }
    zkt::sim::Simulation &sim() { return *sim_; }

private:
    ScratchDir scratch_;
    // Not deleted through this pointer: Uninstall() ends the simulation.
    zkt::sim::Simulation *sim_ = nullptr;
};

class SriovTest : public ::testing::Test {
protected:
    // Dword index for Config32: 5 * 4 is byte 0x14, where a type 0 PCI header holds its second
    // base address register.
    static constexpr u32 kPfBar1Dword = 5;

    // The simulated host must exist before the OS layer starts. An ASSERT that fails here leaves
    // pf_ null, and GoogleTest still runs TearDown.
    void SetUp() override
    {
        host_ = std::make_unique<SriovHost>();
        _ZelOsSpecInitializeGlobalPointers();
        ::testing::internal::CaptureStdout();
        // What the start prints is captured and dropped, which keeps it out of the test output.
        const STATUS_CODE started = ZelInitializeOsEx(ZEL_OS_START_OPTIONS{0, 0, 0});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, ZEL_SUCCESS);
        ASSERT_EQ(ZelInitializeAdapter(PfLocation(), nullptr, &pf_, 0), ZEL_SUCCESS);
    }
    void TearDown() override
    {
        // Teardown runs against the order of setup: VFs, then the PF they belong to, then the OS
        // layer, and the simulated host last.
        for (ADAPTER_HANDLE vf : vfs_)
            ZelReleaseAdapter(vf);
        if (pf_)
            ZelReleaseAdapter(pf_);
        ZelExitOs();
        _ZelOsSpecInitializeGlobalPointers();
        host_.reset();
    }

    static DEVICE_LOCATION PfLocation()
    {
        DEVICE_LOCATION location = {};
        location.Bus = 1;
        return location;
    }
    zkt::sim::Simulation &sim() { return host_->sim(); }
    zkt::sim::SimFunction &pf_function() { return *sim().Function("01:00.0"); }
    // An unchecked cast, valid because the installed topology gives 01:00.0 the SR-IOV model.
    zkt::sim::GigabitSriovModel &pf_model() { return *static_cast<zkt::sim::GigabitSriovModel *>(pf_function().model()); }
    zkt::sim::GbeSriov &sriov() { return pf_model().sriov(); }
    zkt::sim::RegisterFile &pf_regs() { return pf_model().registers(); }
    u32 Config32(u32 dword) { return pf_function().config().Get(dword * 4, 4); }
    u64 Now() { return sim().clock.Peek(); }

    // The public call wants a list (room for the mailbox's eight VFs).
    std::vector<DEVICE_LOCATION> Scan()
    {
        std::vector<DEVICE_LOCATION> locations(8);
        // Capacity on the way in, number of VFs found on the way out; the list is then cut to it.
        u32 count = 8;
        EXPECT_EQ(ZelScanForEnabledVirtualDevices(pf_, locations.data(), &count), ZEL_SUCCESS);
        locations.resize(count);
        return locations;
    }
    // Enables VFs and opens VF index j (as listed by the scan).
    ADAPTER_HANDLE OpenVf(u32 j, INIT_FLAGS flags = 0, u32 enable = 4)
    {
        // The enable count applies only while no VF is enabled. After OpenVf(0) has enabled 4, a
        // later call with another count keeps those 4.
        if (sriov().vf_count() == 0) {
            EXPECT_EQ(ZelEnableVirtualDevices(pf_, enable, 1), ZEL_SUCCESS);
        }
        const std::vector<DEVICE_LOCATION> locations = Scan();
        if (j >= locations.size())
            return nullptr;
        ADAPTER_HANDLE vf = nullptr;
        EXPECT_EQ(ZelInitializeAdapter(locations[j], nullptr, &vf, flags), ZEL_SUCCESS);
        // TearDown releases what is listed here, so a test that closes a VF itself must also take
        // it out of vfs_.
        if (vf)
            vfs_.push_back(vf);
        return vf;
    }
    static ADAPTER_STRUCTURE &adapter(ADAPTER_HANDLE handle) { return *_ZelHandleToStructurePtr(handle); }
    static tavo_hw &hw(ADAPTER_HANDLE handle) { return *zel::module0::HwOf(&adapter(handle)); }

    std::unique_ptr<SriovHost> host_;
    ADAPTER_HANDLE pf_ = nullptr;
    std::vector<ADAPTER_HANDLE> vfs_;
};

} // namespace zkt::test

#endif
