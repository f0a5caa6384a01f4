// Fixture of the chipset LAN tests: the simulated host of chipset.topology
// (one function of each kind of generation) with the OS layer started, a
// test open that only maps the register window, and a shared-code record
// bound to the port with its flash register window mapped (BAR 1 up to
// generation 24), set up by the family's own installer.
#ifndef ZKT_TESTS_ZEL_CHIPSET_CHIPSET_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_CHIPSET_CHIPSET_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "../module0/gbe_test_support.h"
#include "../topology_test_support.h"
#include "os_platform.h"
#include "sim/gigabit/gbe_chipset_model.h"
#include "sim/core/machine.h"
#include "sim/core/simulation.h"
#include "zel/adapters/module0/shared/tavo_api.h"
#include "zel/adapters/module0/shared/tavo_osdep.h"
#include "zel/adapters/module0/shared/tavo_phy_ids.h"
#include "zel/adapters/module0/shared/tavo_phy_paths.h"
#include "zel/adapters/module0/shared/tavo_regs.h"
#include "zel/adapters/module0/shared/tavo_ykh8lan.h"
#include "zel/adapters/module0/shared/tavo_ykh8lan_nvm.h"
#include "zel_adapter.h"

namespace zkt::test {

constexpr u64 kMillisecond = 1000000ull;

// The functions of chipset.topology.
enum class Chipset { Twq, Gwq, Wkh2, Wkh, Ykh8 };

inline const char *AddressOf(Chipset port)
{
    static const char *const kAddresses[] = {"00:19.0", "00:1a.0", "00:1b.0", "00:1c.0", "00:1d.0"};
    return kAddresses[(int)port];
}

inline DEVICE_LOCATION LocationOf(Chipset port)
{
    static const u8 kDevices[] = {0x19, 0x1a, 0x1b, 0x1c, 0x1d};
    DEVICE_LOCATION location = {};
    location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(kDevices[(int)port], 0);
    return location;
}

class ChipsetTest : public TopologyHostTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartHost("tests/zel/chipset/chipset.topology"));
        const MODULE_ENTRIES entries = Module0WithTestOpen();
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, &entries, nullptr);
        for (u32 type = tavo_ykh8lan; type <= tavo_wkh7lan; type++)
            previous_[type - tavo_ykh8lan] =
                tavo_replace_family_installer((tavo_mac_type)type, tavo_init_function_pointers_ykh8lan);
    }
    void TearDown() override
    {
        for (u32 type = tavo_ykh8lan; type <= tavo_wkh7lan; type++)
            tavo_replace_family_installer((tavo_mac_type)type, previous_[type - tavo_ykh8lan]);
        if (flash_window_)
            ZelUnmapAddress(flash_window_, flash_physical_, 0x1000);
        if (handle_)
            ZelReleaseAdapter(handle_);
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, nullptr, nullptr);
        StopHost();
    }

    // Opens the port and binds the record to it; the set-up is left to the
    // test (SetUpSharedCode).
    void Open(Chipset port)
    {
        port_ = port;
        ASSERT_EQ(ZelInitializeAdapter(LocationOf(port), nullptr, &handle_, 0), ZEL_SUCCESS);
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle_);
        hw_.back = handle_;
        hw_.register_base = (u8 *)adapter->RegisterBase;
        VENDOR_INFORMATION ids = {};
        ASSERT_EQ(ZelGetVendorInformation(handle_, &ids), ZEL_SUCCESS);
        hw_.vendor_id = ids.VendorId;
        hw_.device_id = ids.DeviceId;
        hw_.subsystem_vendor_id = ids.SubsystemVendorId;
        hw_.subsystem_device_id = ids.SubsystemId;
        hw_.revision_id = ids.RevisionId;
        flash_physical_ = sim_->Function(AddressOf(port))->config().Read(0x14, 4) & ~0xFull;
        if (flash_physical_) {
            u32 length = 0x1000;
            ASSERT_EQ(ZelMmapAddress(&flash_window_, flash_physical_, &length), ZEL_SUCCESS);
            hw_.flash_address = (u8 *)flash_window_;
        }
    }
    void SetUpSharedCode(s32 expected = TAVO_OK) { ASSERT_EQ(tavo_setup_init_funcs(&hw_, true), expected); }

    zkt::sim::Simulation &sim() { return *sim_; }
    zkt::sim::GbeChipsetModel &model(Chipset port)
    {
        return *static_cast<zkt::sim::GbeChipsetModel *>(sim_->Function(AddressOf(port))->model());
    }
    zkt::sim::GbeChipsetModel &model() { return model(port_); }
    zkt::sim::RegisterFile &regs() { return model().registers(); }
    zkt::sim::GbeChipsetPhy &phy() { return model().chipset_phy(); }
    void Wait(u64 nanoseconds) { sim_->clock.Advance(nanoseconds); }
    u64 Now() { return sim_->clock.Peek(); }

    Chipset port_ = Chipset::Twq;
    ADAPTER_HANDLE handle_ = nullptr;
    tavo_hw hw_ = {};
    void *flash_window_ = nullptr;
    u64 flash_physical_ = 0;
    tavo_family_installer previous_[tavo_wkh7lan - tavo_ykh8lan + 1] = {};
};

} // namespace zkt::test

#endif
