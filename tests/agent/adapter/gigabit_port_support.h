// Fixture of the tests that run the common adapter on one simulated gigabit
// port (slot 1, 01:00.0, MAC address 02:5a:1e:00:10:00): the host text with
// extra model settings, the added adapter with its link settled, and access
// to the port's simulated PHY.
#ifndef ZKT_TESTS_AGENT_GIGABIT_PORT_SUPPORT_H
#define ZKT_TESTS_AGENT_GIGABIT_PORT_SUPPORT_H

#include <string>
#include <vector>

#include "agent_adapter_support.h"
#include "sim/gigabit/gbe_model.h"

namespace zkt::test {

// A host bridge, a root port, and one gigabit port behind it at 01:00.0
// with the given extra "setting" lines.
inline std::string GigabitPortHost(const std::vector<std::string> &settings = {})
{
    std::string text = R"(
function 00:00.0
  ids 0x1e5a 0x0c00 0x1e5a 0x0000
  class 0x060000
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c
  class 0x060400
  buses 0 1 1
  capability pm
  capability pcie root-port speed 4 width 8 slot 1
  extended aer
)";
    std::string port = zkt::sim::GigabitDefaultTopology(2);
    port.replace(port.find("01:00.2"), 7, "01:00.0");
    text += port;
    for (const std::string &line : settings)
        text += "  setting " + line + "\n";
    return text;
}

class GigabitPortTest : public AgentAdapterTest {
protected:
    // Starts the host, adds slot 1 and lets autonegotiation finish.
    void AddPort(const std::vector<std::string> &settings = {})
    {
        StartAgent(GigabitPortHost(settings));
        const std::string added = Run("ADD 1");
        ASSERT_NE(added.find("Added To Active List"), std::string::npos) << added;
        adapter_ = dynamic_cast<CZKTAdapter *>(Open(1));
        ASSERT_NE(adapter_, nullptr);
        Run("SLEEP 3000");
    }
    // A PHY register of the port through the adapter.
    u16 PhyRegister(u32 reg)
    {
        u16 value = 0;
        EXPECT_EQ(adapter_->ReadPhy(0, reg, &value), 0u);
        return value;
    }
    LINK_SETTINGS Settings()
    {
        LINK_SETTINGS settings = {};
        settings.Size = sizeof(settings);
        EXPECT_EQ(ZelGetLinkSettings(adapter_->Handle(), &settings), 0u);
        return settings;
    }

    // A statistics record of another family for the adapter, word i holding
    // 1000 + i, which the statistics call keeps as it is.
    u64 *FakeStatsFamily(u64 family, u32 bytes)
    {
        adapter_->deviceFamily = family;
        if (adapter_->adapterNode.HardwareStats)
            ZelFreeMemory(adapter_->adapterNode.HardwareStats);
        auto *words = static_cast<u64 *>(ZelAllocateMemory(bytes));
        for (u32 i = 0; i < bytes / 8; i++)
            words[i] = 1000 + i;
        adapter_->adapterNode.HardwareStats = words;
        TableOf(adapter_).Slot[ZEL_SLOT_GetAdapterStatistics] =
            reinterpret_cast<ZEL_SLOT_FUNCTION>(+[](ADAPTER_HANDLE, void *, u32) -> STATUS_CODE { return 0; });
        return words;
    }

    CZKTAdapter *adapter_ = nullptr;
};

} // namespace zkt::test

#endif
