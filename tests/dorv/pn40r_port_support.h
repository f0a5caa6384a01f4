// The switch host interface family's test fixture: a simulated host with one
// PEP (a PF, model pn40r) at 0009:00:00.0 with model settings, opened as a
// diagnostics node through module 6, its model and the module's record.
#ifndef ZKT_TESTS_DORV_PN40R_PORT_SUPPORT_H
#define ZKT_TESTS_DORV_PN40R_PORT_SUPPORT_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dorv.h"
#include "dorv_test_support.h"
#include "pn40r_d.h"
#include "sim/pn40r/pn40r_model.h"
#include "zel/adapters/module6/pn40r_device_ids.h"
#include "zel/adapters/module6/pn40r_family.h"
#include "zel_debug.h"

namespace zkt::test {

class Pn40rPortFixture : public SimulatedHostFixture {
protected:
    static constexpr const char *kAddress = "0009:00:00.0";
    _ADAPTER_NODE *OpenPort(const std::string &settings = "", u32 init_flags = DORV_INIT_TXRX)
    {
        char head[160];
        std::snprintf(head, sizeof(head), "function %s\n  ids 0x%04x 0x%04x\n  model pn40r\n", kAddress,
                      PN40R_VENDOR_ID, PN40R_PF_DEVICE_ID);
        StartHost(head + settings);
        return OpenNode(Location(0, 0, 0, 9), init_flags);
    }
    // VF 0 of the PF at 0009:00:00.0, the lines on the VF's function.
    _ADAPTER_NODE *OpenVfPort(const std::string &settings, u32 init_flags)
    {
        StartHost(std::string("function 0009:00:00.0\n  ids 0x1e5a 0x6a40 0x1e5a 0x0001\n  model pn40r\n") +
                  "function 0009:00:00.1\n  ids 0x1e5a 0x6a4f\n  model pn40r\n  setting role vf\n"
                  "  setting vf-index 0\n" +
                  settings);
        return OpenNode(Location(0, 0, 1, 9), init_flags);
    }
    static zkt::sim::Pn40rModel &Model()
    {
        return *static_cast<zkt::sim::Pn40rModel *>(zkt::sim::Current()->Function(kAddress)->model());
    }
    static pn40r_family_record &Family(_ADAPTER_NODE *node)
    {
        return *static_cast<pn40r_family_record *>(ZelGetAdapterInterface(node->AdapterHandle));
    }
    static std::vector<u32> Supported(_ADAPTER_NODE *node, u32 capacity = DORV_SUPPORTED_TESTS_CAPACITY,
                                      STATUS_CODE expected = ZEL_SUCCESS, u32 *count_out = nullptr)
    {
        std::vector<u32> ids(capacity);
        u32 count = capacity;
        EXPECT_EQ(_DorvPn40rGetSupportedTests(node, &count, ids.data()), expected);
        if (count_out)
            *count_out = count;
        ids.resize(std::min(count, capacity));
        return ids;
    }
    static bool Has(const std::string &log, const std::string &line) { return log.find(line) != std::string::npos; }
};

} // namespace zkt::test

#endif
