// Test bed of the switch host interface: the simulated PEPs (model pn40r)
// open through the core's module switch and module 6. The fixture builds a
// host from topology text (by default one switch with a PF and two VFs on
// segment 9), opens PEPs by location with the open flags of the test and
// pumps PF/VF mailboxes.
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
        if (!handle) {
            EXPECT_EQ(ZelInitializeAdapter(Location(address), nullptr, &handle, open_flags_), ZEL_SUCCESS) << address;
        }
        return handle;
    }
    pn40r_family_record &Family(const std::string &address) { return *FamilyOf(Open(address)); }
    static pn40r_family_record *FamilyOf(ADAPTER_HANDLE handle)
    {
        return static_cast<pn40r_family_record *>(_ZelHandleToStructurePtr(handle)->FamilyPrivate);
    }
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

    INIT_FLAGS open_flags_ = 0;
    std::map<std::string, ADAPTER_HANDLE> handles_;
};

} // namespace zkt::test

#endif
