// Fixtures of the ZV15-family tests: the simulated host with its JQ80 fibre
// port (02:00.0) or JQ40 copper port (02:00.1) open through a test open that
// only maps the register window, and a shared-code record bound to it and
// set up by the family's own installer.
#ifndef ZKT_TESTS_ZEL_ZV15_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_ZV15_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../linux/os_linux_support.h"
#include "../module0/gbe_test_support.h"
#include "sim/gigabit/gbe_zv15_model.h"
#include "zel/adapters/module0/shared/tavo_zv15.h"

namespace zkt::test {

class Zv15Test : public SimulatedOsTest {
protected:
    static DEVICE_LOCATION FibrePort() { return Location(2, 0, 0); }
    static DEVICE_LOCATION CopperPort() { return Location(2, 0, 1); }

    // Opens the port and binds the record; the set-up itself is left to the
    // test (SetUpSharedCode).
    void Open(DEVICE_LOCATION location, const char *name)
    {
        name_ = name;
        ASSERT_EQ(Start(0, 0, 0), ZEL_SUCCESS);
        const MODULE_ENTRIES entries = Module0WithTestOpen();
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, &entries, nullptr);
        ASSERT_EQ(ZelInitializeAdapter(location, nullptr, &handle_, 0), ZEL_SUCCESS);
        hw_.back = handle_;
        hw_.register_base = (u8 *)_ZelHandleToStructurePtr(handle_)->RegisterBase;
        VENDOR_INFORMATION ids = {};
        ASSERT_EQ(ZelGetVendorInformation(handle_, &ids), ZEL_SUCCESS);
        hw_.vendor_id = ids.VendorId;
        hw_.device_id = ids.DeviceId;
        hw_.subsystem_vendor_id = ids.SubsystemVendorId;
        hw_.subsystem_device_id = ids.SubsystemId;
        hw_.revision_id = ids.RevisionId;
        for (tavo_mac_type type : {tavo_jq40, tavo_jq41})
            previous_[type - tavo_jq40] = tavo_replace_family_installer(type, tavo_init_function_pointers_jq40);
        previous_[2] = tavo_replace_family_installer(tavo_jq63, tavo_init_function_pointers_jq63);
    }
    void TearDown() override
    {
        if (name_) {
            tavo_replace_family_installer(tavo_jq40, previous_[0]);
            tavo_replace_family_installer(tavo_jq41, previous_[1]);
            tavo_replace_family_installer(tavo_jq63, previous_[2]);
        }
        if (handle_)
            ZelReleaseAdapter(handle_);
        _ZelReplaceModuleEntries(ZEL_MODULE_GIGABIT, nullptr, nullptr);
        SimulatedOsTest::TearDown();
    }

    zkt::sim::GbeZv15Model &model() { return *static_cast<zkt::sim::GbeZv15Model *>(sim().Function(name_)->model()); }
    zkt::sim::RegisterFile &regs() { return model().registers(); }
    u64 Now() { return sim().clock.Peek(); }
    void SetUpSharedCode(s32 expected = TAVO_OK) { ASSERT_EQ(tavo_setup_init_funcs(&hw_, true), expected); }
    // A record bound to the same port with nothing set up yet.
    void FreshRecord()
    {
        tavo_hw fresh = {};
        fresh.back = hw_.back;
        fresh.register_base = hw_.register_base;
        fresh.vendor_id = hw_.vendor_id;
        fresh.device_id = hw_.device_id;
        fresh.subsystem_vendor_id = hw_.subsystem_vendor_id;
        fresh.subsystem_device_id = hw_.subsystem_device_id;
        fresh.revision_id = hw_.revision_id;
        hw_ = fresh;
    }

    ADAPTER_HANDLE handle_ = nullptr;
    tavo_hw hw_ = {};
    const char *name_ = nullptr;
    tavo_family_installer previous_[3] = {};
};

class FibrePortTest : public Zv15Test {
protected:
    void SetUp() override
    {
        Zv15Test::SetUp();
        Open(FibrePort(), "02:00.0");
    }
};

class CopperPortTest : public Zv15Test {
protected:
    void SetUp() override
    {
        Zv15Test::SetUp();
        Open(CopperPort(), "02:00.1");
    }
};

} // namespace zkt::test

#endif
