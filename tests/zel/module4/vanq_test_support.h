// Fixture of the iWARP cluster module tests: a simulated host with one
// two-port board (functions 0 and 1 of device 0 on segment 6) built from
// topology text, the OS layer started, helpers to open a port and reach its
// model and private record.
#ifndef ZKT_TESTS_ZEL_MODULE4_VANQ_TEST_SUPPORT_H
#define ZKT_TESTS_ZEL_MODULE4_VANQ_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../topology_test_support.h"
#include "../zel_test_support.h"
#include "sim/core/simulation.h"
#include "sim/vanq/vanq_model.h"
#include "zel/adapters/module4/vanq_i.h"
#include "zel_adapter.h"

namespace zkt::test {

// The topology text of one board: both functions, the given settings on
// each (lines "  setting key value\n").
inline std::string VanqBoardText(const std::string &settings = "", u16 device_id = zel::vanq::kCopperDeviceId,
                                 u8 device = 0)
{
    std::string text;
    for (u32 function = 0; function < 2; function++) {
        char head[200];
        snprintf(head, sizeof(head), "\nfunction 0006:00:%02x.%u\n  ids 0x%04x 0x%04x 0x%04x 0x0001\n", device,
                 function, zel::vanq::kVendorId, device_id, zel::vanq::kVendorId);
        text += std::string(head) + "  class 0x020000\n  bar 0 mem32 4K\n  model vanq\n" + settings;
    }
    return text;
}

class VanqHostTest : public TopologyHostTest {
protected:
    // The settings of the board the test starts with.
    virtual std::string BoardSettings() { return ""; }
    void SetUp() override { StartHostFromText(VanqBoardText(BoardSettings())); }
    void TearDown() override
    {
        for (ADAPTER_HANDLE &handle : handles_) {
            if (handle)
                ZelReleaseAdapter(handle);
            handle = nullptr;
        }
        StopHost();
    }
    static DEVICE_LOCATION At(u32 port, u8 device = 0)
    {
        DEVICE_LOCATION location = {};
        location.Segment = 6;
        location.DeviceFunction = ZEL_LOCATION_DEVICE_FUNCTION(device, port);
        return location;
    }
    zkt::sim::VanqModel &Model(u32 port, u8 device = 0)
    {
        char address[32];
        snprintf(address, sizeof(address), "0006:00:%02x.%u", device, port);
        return *static_cast<zkt::sim::VanqModel *>(sim_->Function(address)->model());
    }
    // Opens a port of the board at the device (releasing what was open on it).
    STATUS_CODE Open(u32 port, INIT_FLAGS flags = 0, u8 device = 0)
    {
        Release(port);
        return ZelInitializeAdapter(At(port, device), nullptr, &handles_[port], flags);
    }
    void Release(u32 port)
    {
        if (handles_[port]) {
            EXPECT_EQ(ZelReleaseAdapter(handles_[port]), ZEL_SUCCESS);
        }
        handles_[port] = nullptr;
    }
    ADAPTER_HANDLE handle(u32 port = 0) { return handles_[port]; }
    ADAPTER_STRUCTURE &adapter(u32 port = 0) { return *_ZelHandleToStructurePtr(handles_[port]); }
    VANQ_ADAPTER &data(u32 port = 0) { return *zel::vanq::PrivateOf(&adapter(port)); }
    size_t Mappings() { return sim_->driver.mapping_count(); }

    ADAPTER_HANDLE handles_[2] = {};
};

} // namespace zkt::test

#endif
