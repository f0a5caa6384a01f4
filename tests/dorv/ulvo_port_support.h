// The 40-gigabit family's test fixture: a simulated host with one
// 40-gigabit function of a chosen device ID at 01:00.0 (with model
// settings), opened as a diagnostics node, and its model.
#ifndef ZKT_TESTS_DORV_ULVO_PORT_SUPPORT_H
#define ZKT_TESTS_DORV_ULVO_PORT_SUPPORT_H

#include <algorithm>
#include <string>
#include <vector>

#include "../zel/module5/brenmoor_topology.h"
#include "dorv.h"
#include "dorv_test_support.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "ulvo_d.h"
#include "zel_debug.h"

namespace zkt::test {

class UlvoPortFixture : public SimulatedHostFixture {
protected:
    static constexpr u16 kPlainDevice = 0x4E00;
    // The host with one 40-gigabit function and its node opened for traffic.
    // The firmware reports Flex10 off, for the device and the function,
    // unless the settings say otherwise: with the device's Flex10 on the
    // link reset refuses every loopback mode it sets after the PHY set-up
    // (switch, PHY, PCS). The default flags open the queues for loopback
    // traffic (promiscuous).
    _ADAPTER_NODE *OpenPort(u16 device_id, const std::string &settings = "", u32 init_flags = DORV_INIT_TXRX | 0x1000000u)
    {
        StartHost(BrenmoorTopology("capability both:241:0:0:0\n" + settings, device_id, "ulvo"));
        return OpenNode(Location(1, 0, 0), init_flags);
    }
    // The plain port as the tool opens it, with the MSI capability its
    // interrupt test needs (the fault matrix's port).
    _ADAPTER_NODE *OpenPortWithMsi(const std::string &settings, u32 init_flags)
    {
        std::string topology = BrenmoorTopology("capability both:241:0:0:0\n" + settings, kPlainDevice, "ulvo");
        const std::string pm = "  capability pm\n";
        topology.replace(topology.find(pm), pm.size(), pm + "  capability msi 1 64\n");
        StartHost(topology);
        return OpenNode(Location(1, 0, 0), init_flags);
    }
    static zkt::sim::BrenmoorModel &Model()
    {
        return *static_cast<zkt::sim::BrenmoorModel *>(zkt::sim::Current()->Function("01:00.0")->model());
    }
    static std::vector<u32> Supported(_ADAPTER_NODE *node)
    {
        u32 ids[DORV_SUPPORTED_TESTS_CAPACITY] = {};
        u32 count = DORV_SUPPORTED_TESTS_CAPACITY;
        EXPECT_EQ(_DorvUlvoGetSupportedTests(node, &count, ids), ZEL_SUCCESS);
        return std::vector<u32>(ids, ids + count);
    }
    // Runs a test (node, stop) with the lines of the mask on: its answer
    // and the lines it printed.
    template <typename Test> std::string RunLogged(Test test, _ADAPTER_NODE *node, STATUS_CODE *status, u32 mask)
    {
        ZelEnableDebugPrint(mask);
        const size_t before = DebugText().size();
        _DORV_EVENT stop = 0;
        *status = test(node, &stop);
        return DebugText().substr(before);
    }
    static bool Lists(const std::vector<u32> &ids, u32 id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
};

// The admin commands of one opcode a 40-gigabit model took so far, from all
// its queues.
inline std::vector<zkt::sim::QueueDescriptor> UlvoCommands(zkt::sim::BrenmoorModel &model, u16 opcode)
{
    std::vector<zkt::sim::QueueDescriptor> out;
    for (int q = 0; q < zkt::sim::BrenmoorFirmware::kQueueCount; q++)
        for (const auto &entry : model.queue(q).log())
            if ((entry.written[2] | entry.written[3] << 8) == opcode)
                out.push_back(entry.written);
    return out;
}

// The modes of the set-PHY-debug commands (0x0622) in order.
inline std::vector<u8> UlvoPhyDebugModes(zkt::sim::BrenmoorModel &model)
{
    std::vector<u8> modes;
    for (const auto &desc : UlvoCommands(model, 0x0622))
        modes.push_back(desc[16]);
    return modes;
}

inline void ClearUlvoCommandLogs(zkt::sim::BrenmoorModel &model)
{
    for (int q = 0; q < zkt::sim::BrenmoorFirmware::kQueueCount; q++)
        model.queue(q).ClearLog();
}

} // namespace zkt::test

#endif
