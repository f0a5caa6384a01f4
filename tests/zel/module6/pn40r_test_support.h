// Test bed of the switch host interface shared code: until module 6 opens
// its own adapters, a test module in module 6's place claims the simulated
// PEPs (model pn40r), maps BAR 0 and BAR 4, creates the family record and
// fills slots 20, 21 and 24 with the family's register access. The fixture
// builds a host from topology text (by default one switch with a PF and two
// VFs on segment 9), opens PEPs by location and pumps PF/VF mailboxes.
#ifndef ZKT_TESTS_ZEL_MODULE6_PN40R_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE6_PN40R_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "../topology_test_support.h"
#include "module_table.h"
#include "sim/pn40r/pn40r_model.h"
#include "zel/adapters/module6/pn40r_device_ids.h"
#include "zel/adapters/module6/pn40r_family.h"
#include "zel/adapters/module6/pn40r_flash.h"
#include "zel_adapter.h"
#include "zel_pci.h"

namespace zkt::test {

class Pn40rTestModule {
public:
    static constexpr u32 kNumber = ZEL_MODULE_SWITCH_HOST_INTERFACE;

    Pn40rTestModule()
    {
        const MODULE_ENTRIES entries = {
            [] { return (u8)1; },
            [] { return ZEL_MODULE_VALIDITY_CODE(kNumber); },
            [](const DEVICE_LOCATION *) { return ZEL_SUCCESS; },
            [](const DEVICE_LOCATION *) { return (u8)0; },
            [](DEVICE_LOCATION, ZEL_DEVICE *) { return ZEL_SUCCESS; },
            [](const VENDOR_INFORMATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            [](const DEVICE_LOCATION *location, u64 *mac_type) {
                *mac_type = Claims(location) ? ZEL_MAC_TYPE_CODE(kNumber, 1) : 0;
                return *mac_type ? ZEL_SUCCESS : ZEL_WRONG_MODULE_FOR_DEVICE;
            },
            [](const VENDOR_INFORMATION *information) {
                return (u8)(information->VendorId == PN40R_VENDOR_ID && Known(information->DeviceId));
            },
            [](const DEVICE_LOCATION *location) { return (u8)Claims(location); },
            [](const DEVICE_LOCATION *, char *, u32 *) { return ZEL_WRONG_MODULE_FOR_DEVICE; },
            Open,
        };
        _ZelReplaceModuleEntries(kNumber, &entries, &previous_);
    }
    ~Pn40rTestModule() { _ZelReplaceModuleEntries(kNumber, &previous_, nullptr); }
    Pn40rTestModule(const Pn40rTestModule &) = delete;
    Pn40rTestModule &operator=(const Pn40rTestModule &) = delete;

    static pn40r_family_record *FamilyOf(ADAPTER_HANDLE handle)
    {
        return static_cast<pn40r_family_record *>(_ZelHandleToStructurePtr(handle)->FamilyPrivate);
    }

private:
    static bool Known(u16 device)
    {
        for (const pn40r_device_id &row : pn40r_device_ids)
            if (row.device_id == device)
                return true;
        return false;
    }
    static bool Claims(const DEVICE_LOCATION *location)
    {
        u32 ids = 0;
        if (!location || ZelReadPciConfig32(*location, 0, &ids) != ZEL_SUCCESS)
            return false;
        return (ids & 0xFFFF) == PN40R_VENDOR_ID && Known((u16)(ids >> 16));
    }

    static STATUS_CODE Open(DEVICE_LOCATION location, void *device, ADAPTER_HANDLE *handle, INIT_FLAGS flags)
    {
        if (!Claims(&location))
            return ZEL_WRONG_MODULE_FOR_DEVICE;
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(*handle);
        ADAPTER_FUNCTION_TABLE *table = &adapter->Functions;
        auto *family = new pn40r_family_record{};
        family->pep_number = PN40R_NO_PEP;
        adapter->FamilyPrivate = family;
        adapter->MacType = ZEL_MAC_TYPE_CODE(kNumber, 1);
        ZEL_SET_SLOT(table, ReleaseAdapter, Release);
        ZEL_DEVICE *record = static_cast<ZEL_DEVICE *>(device);
        const u64 bar0 = ZelGetMemoryResource(record, 0, ZEL_RESOURCE_MEMORY);
        const u64 bar4 = ZelGetMemoryResource(record, 1, ZEL_RESOURCE_MEMORY);
        u32 length = PN40R_REGISTER_WINDOW_BYTES;
        STATUS_CODE mapped = ZelMmapAddress(&adapter->RegisterBase, bar0, &length);
        if (mapped != ZEL_SUCCESS)
            return mapped;
        adapter->RegisterBasePhysical = bar0;
        if (bar4) {
            length = PN40R_BAR4_WINDOW_BYTES;
            if (ZelMmapAddress(&adapter->Bar4Base, bar4, &length) == ZEL_SUCCESS)
                adapter->Bar4BasePhysical = bar4;
        }
        ZEL_SET_SLOT(table, GetRegisterSetAddress, _ZelPn40rGetRegisterSetAddress);
        ZEL_SET_SLOT(table, ReadMacRegister32, _ZelPn40rReadMacRegister32);
        ZEL_SET_SLOT(table, WriteMacRegister32, _ZelPn40rWriteMacRegister32);
        family->bar4_available = adapter->Bar4Base && _ZelPn40rIsBar4Enabled(adapter);
        _ZelPn40rInitAdapterFunctions(adapter, flags);
        hw_switch_host &hw = family->hw;
        hw.reg_base = adapter->RegisterBase;
        hw.adapter_handle = *handle;
        hw.vendor_id = adapter->VendorId;
        hw.device_id = adapter->DeviceId;
        hw.subsystem_vendor_id = adapter->SubsystemVendorId;
        hw.subsystem_device_id = adapter->SubsystemId;
        hw.revision_id = adapter->RevisionId;
        return ZEL_SUCCESS;
    }

    static STATUS_CODE Release(ADAPTER_HANDLE handle)
    {
        ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
        if (adapter->RegisterBase)
            ZelUnmapAddress(adapter->RegisterBase, adapter->RegisterBasePhysical, PN40R_REGISTER_WINDOW_BYTES);
        if (adapter->Bar4Base)
            ZelUnmapAddress(adapter->Bar4Base, adapter->Bar4BasePhysical, PN40R_BAR4_WINDOW_BYTES);
        adapter->RegisterBase = nullptr;
        adapter->Bar4Base = nullptr;
        delete static_cast<pn40r_family_record *>(adapter->FamilyPrivate);
        adapter->FamilyPrivate = nullptr;
        return ZEL_SUCCESS;
    }

    MODULE_ENTRIES previous_ = {};
};

// One PEP of the test host: its function number on bus 0 of segment 9, its
// device ID and its settings.
inline std::string Pn40rFunction(const char *address, u16 device, const std::string &settings)
{
    char head[160];
    snprintf(head, sizeof(head), "\nfunction %s\n  ids 0x%04x 0x%04x\n  model pn40r\n", address, PN40R_VENDOR_ID,
             device);
    return head + settings;
}

inline std::string Pn40rDefaultTopology(const std::string &pf_settings = "", const std::string &vf_settings = "")
{
    return Pn40rFunction("0009:00:00.0", PN40R_PF_DEVICE_ID, pf_settings) +
           Pn40rFunction("0009:00:00.1", PN40R_VF_DEVICE_ID, "  setting role vf\n  setting vf-index 0\n" + vf_settings) +
           Pn40rFunction("0009:00:00.2", PN40R_VF_DEVICE_ID, "  setting role vf\n  setting vf-index 1\n" + vf_settings);
}

class Pn40rHostTest : public TopologyHostTest {
protected:
    static constexpr const char *kPf = "0009:00:00.0";
    static constexpr const char *kVf0 = "0009:00:00.1";
    static constexpr const char *kVf1 = "0009:00:00.2";

    void SetUp() override { StartHostFromText(Topology()); }
    void TearDown() override
    {
        for (auto &[name, handle] : handles_)
            EXPECT_EQ(ZelReleaseAdapter(handle), ZEL_SUCCESS) << name;
        handles_.clear();
        StopHost();
    }
    virtual std::string Topology() { return Pn40rDefaultTopology(); }

    static DEVICE_LOCATION Location(const std::string &address)
    {
        zkt::sim::PciAddress pci;
        EXPECT_TRUE(zkt::sim::PciAddress::Parse(address, &pci));
        DEVICE_LOCATION location = {};
        location.Segment = pci.segment;
        location.Bus = pci.bus;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(pci.device, pci.function);
        return location;
    }
    ADAPTER_HANDLE Open(const std::string &address)
    {
        ADAPTER_HANDLE &handle = handles_[address];
        if (!handle)
            EXPECT_EQ(ZelInitializeAdapter(Location(address), nullptr, &handle, 0), ZEL_SUCCESS) << address;
        return handle;
    }
    pn40r_family_record &Family(const std::string &address) { return *Pn40rTestModule::FamilyOf(Open(address)); }
    hw_switch_host &Hw(const std::string &address) { return Family(address).hw; }
    // The record prepared by the shared code's initialisation and bus read.
    hw_switch_host &Initialised(const std::string &address)
    {
        hw_switch_host &hw = Hw(address);
        if (hw.mac_type == PN40R_MAC_UNKNOWN) {
            EXPECT_EQ(pn40r_init_shared_code(&hw), PN40R_SUCCESS);
            EXPECT_EQ(pn40r_get_bus_info(&hw), PN40R_SUCCESS);
        }
        return hw;
    }
    zkt::sim::Pn40rModel &Model(const std::string &address)
    {
        return *static_cast<zkt::sim::Pn40rModel *>(sim_->Function(address)->model());
    }

    // A PF and its VF n with both ends of their mailbox: the PF's side in a
    // VF record the test owns (as the code that creates VFs would), the VF's
    // in the VF's record.
    struct PfVfPair {
        hw_switch_host *pf = nullptr;
        hw_switch_host *vf = nullptr;
        std::unique_ptr<vf_record> record;
        switch_mailbox &pf_side() { return record->mailbox; }
        switch_mailbox &vf_side() { return vf->mbx; }
        // Both sides take turns, the VF first.
        void Pump(int rounds = 8)
        {
            for (int i = 0; i < rounds; i++) {
                vf_side().op_table.process(vf, &vf_side());
                pf_side().op_table.process(pf, &pf_side());
            }
        }
        void Connect()
        {
            ASSERT_EQ(vf_side().op_table.connect(vf, &vf_side()), PN40R_SUCCESS);
            ASSERT_EQ(pf_side().op_table.connect(pf, &pf_side()), PN40R_SUCCESS);
            Pump();
            ASSERT_EQ(vf_side().state, (u32)PN40R_MBX_OPEN);
            ASSERT_EQ(pf_side().state, (u32)PN40R_MBX_OPEN);
        }
    };
    PfVfPair Pair(const std::string &vf_address, u8 n, const msg_handler_entry *pf_table = pn40r_iov_msg_data_pf)
    {
        PfVfPair pair;
        pair.pf = &Initialised(kPf);
        pair.vf = &Initialised(vf_address);
        pair.record = std::make_unique<vf_record>();
        pair.record->vf_number = n;
        EXPECT_EQ(pn40r_pfvf_mbx_init(pair.pf, &pair.record->mailbox, pf_table, n), PN40R_SUCCESS);
        return pair;
    }

    Pn40rTestModule module_;
    std::map<std::string, ADAPTER_HANDLE> handles_;
};

} // namespace zkt::test

#endif
