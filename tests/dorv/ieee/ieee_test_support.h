// Fixture of the IEEE test-mode tests: the gigabit port 01:00.2 with a PHY
// of a chosen identifier and a pcap of what it sends, and its PHY's write log.
#ifndef ZKT_TESTS_DORV_IEEE_TEST_SUPPORT_H
#define ZKT_TESTS_DORV_IEEE_TEST_SUPPORT_H

#include <cstdio>
#include <string>
#include <vector>

#include "dorv_ieee.h"
#include "packet_test_support.h"
#include "traffic_test_support.h"

namespace zkt::test {

using PhyWrite = zkt::sim::GbePhy::WriteRecord;

class IeeeFixture : public TrafficFixture {
protected:
    // The port opened with its usual PHY; the access layer then reports
    // the identifier given (the module opens only PHYs it knows, and the
    // register sequences are what the identifier chooses).
    _ADAPTER_NODE *OpenPort(u32 phy_id)
    {
        StartHost(PortsTopology("  setting pcap " + scratch_.file("port.pcap") + "\n"));
        DorvSeedRandomGenerator(5);
        _ADAPTER_NODE *node = OpenNode(Location(1, 0, 2), DORV_INIT_TXRX);
        ReportedPhyId() = phy_id;
        STATUS_CODE (*answer)(ADAPTER_HANDLE, u32 *) = [](ADAPTER_HANDLE, u32 *id) -> STATUS_CODE {
            *id = ReportedPhyId();
            return ZEL_SUCCESS;
        };
        FunctionsOf(node)->Slot[ZEL_SLOT_GetPhyId] = reinterpret_cast<ZEL_SLOT_FUNCTION>(answer);
        return node;
    }
    static u32 &ReportedPhyId()
    {
        static u32 id = 0;
        return id;
    }
    static zkt::sim::GbePhy &Phy() { return Model().phy(); }
    // The frames the port sent so far (the capture is closed first).
    std::vector<Frame> Sent()
    {
        std::string error;
        EXPECT_TRUE(Model().Configure("pcap", scratch_.file("closed.pcap"), &error)) << error;
        return ReadPcap(scratch_.file("port.pcap"));
    }
    // The writes to the registers given, in order.
    static std::vector<PhyWrite> WritesTo(std::initializer_list<u32> registers)
    {
        std::vector<PhyWrite> out;
        for (const PhyWrite &w : Phy().write_log())
            for (u32 reg : registers)
                if (w.reg == reg)
                    out.push_back(w);
        return out;
    }
};

inline std::string Show(const std::vector<PhyWrite> &writes)
{
    std::string text;
    char line[48];
    for (const PhyWrite &w : writes) {
        std::snprintf(line, sizeof(line), "{%u, %u, 0x%04x} ", w.page, w.reg, w.value);
        text += line;
    }
    return text;
}

} // namespace zkt::test

#endif
