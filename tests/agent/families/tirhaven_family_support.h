// Fixture of the second PCIe-LTSSM family's tests: a simulated host with one
// WQ72 function (slot 1), the agent's objects, the family adapter ADD
// builds on it and the function's simulated PCIe windows; and an adapter
// without a device whose MAC registers are a scripted map that logs every
// access and fails the accesses a test names.
#ifndef ZKT_TESTS_AGENT_FAMILIES_TIRHAVEN_FAMILY_SUPPORT_H
#define ZKT_TESTS_AGENT_FAMILIES_TIRHAVEN_FAMILY_SUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../adapter/agent_adapter_support.h"
#include "adapter_tirhaven.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"

namespace zkt::test {

// One WQ72 function with the PCI Express capability its family reads, below
// a root port.
inline std::string TirhavenTopology(const std::string &extra = "")
{
    return "function 0003:00:1c.0 bridge\n  ids 0x1e5a 0x0c1c\n  class 0x060400\n  buses 0 1 1\n"
           "  capability pcie root-port speed 3 width 4 slot 6\n  extended aer\n  extended secondary\n"
           "function 0003:01:00.0\n  ids 0x1e5a 0x2a50 0x1e5a 0x0001\n  class 0x020000\n  revision 0x01\n"
           "  bar 0 mem64 256K\n  bar 2 io 32\n  bar 3 mem32 16K\n  capability pm\n  capability msix 64 3 0x0 3 0x2000\n"
           "  capability at 0xa0\n  capability pcie endpoint speed 3 width 4\n  model dulme\n" +
           extra;
}

class TirhavenFamilyTest : public AgentAdapterTest {
protected:
    void Open(const std::string &extra = "")
    {
        ASSERT_NO_FATAL_FAILURE(StartAgent(TirhavenTopology(extra)));
        added_ = Run("ADD 1");
        adapter_ = dynamic_cast<Adapter_Tirhaven *>(AgentAdapterTest::Open(1));
        ASSERT_NE(adapter_, nullptr) << added_;
    }
    zkt::sim::SimFunction &function() { return *zkt::sim::Current()->Function("0003:01:00.0"); }
    zkt::sim::SimFunction &port() { return *zkt::sim::Current()->Function("0003:00:1c.0"); }
    zkt::sim::TirhavenPcie &pcie() { return static_cast<zkt::sim::DulmeModel *>(function().model())->pcie(); }
    zkt::sim::OndelPcieCore &core() { return pcie().core(); }
    u32 Mac(u32 offset) { return static_cast<zkt::sim::DulmeModel *>(function().model())->registers().Peek(offset); }
    void SetMac(u32 offset, u32 value)
    {
        static_cast<zkt::sim::DulmeModel *>(function().model())->registers().Poke(offset, value);
    }
    std::string Printed(const std::function<void()> &call)
    {
        capture_->Clear();
        call();
        return capture_->Text();
    }

    std::string added_;
    Adapter_Tirhaven *adapter_ = nullptr;
};

// A family adapter without a device: MAC registers in a map; every access
// logged ("R offset" or "W offset value"); accesses to an offset fail with
// 0xC86B0001 while its count of failures lasts (-1: always).
class ScriptedTirhaven : public Adapter_Tirhaven {
public:
    static constexpr u32 kFailure = 0xC86B0001u;
    u32 ReadMac(u32 reg, u32 *value) override
    {
        log.push_back("R " + Hex(reg));
        if (Fails(reg))
            return kFailure;
        *value = registers[reg];
        return 0;
    }
    u32 WriteMac(u32 reg, u32 value) override
    {
        log.push_back("W " + Hex(reg) + " " + Hex(value));
        if (Fails(reg))
            return kFailure;
        registers[reg] = value;
        return 0;
    }
    static std::string Hex(u32 value)
    {
        char text[16];
        snprintf(text, sizeof(text), "%X", value);
        return text;
    }

    std::map<u32, u32> registers;
    std::map<u32, int> failures;
    std::vector<std::string> log;

private:
    bool Fails(u32 reg)
    {
        auto found = failures.find(reg);
        if (found == failures.end() || found->second == 0)
            return false;
        if (found->second > 0)
            found->second--;
        return true;
    }
};

} // namespace zkt::test

#endif
