// Fixture of the 100-gigabit adapter's PCIe tests: one simulated function
// behind an x16 Gen4 root port, with the root port's PCI Express capability
// words, the function's LCB registers and its configuration space at hand.
#ifndef ZKT_TESTS_AGENT_ADAPTER_OSKALAND_PCIE_SUPPORT_H
#define ZKT_TESTS_AGENT_ADAPTER_OSKALAND_PCIE_SUPPORT_H

#include <string>

#include "oskaland_test_support.h"
#include "sim/core/simulation.h"

namespace zkt::test {

inline const char kRootedOskaland[] = R"(
function 00:1c.0 bridge
  ids 0x1e5a 0x0c1c 0x1e5a 0x0001
  class 0x060400
  buses 0 1 1
  capability pcie root-port speed 4 width 16
  extended secondary
function 01:00.0
  ids 0x1e5a 0x1592 0x1e5a 0x0001
  class 0x020000
  bar 0 mem64 32M
  capability pcie endpoint speed 4 width 16
  extended aer
  model ozuk
  setting pf 0
)";

inline constexpr u32 kNotImplemented = 0xC86A0003u;

class OskalandRootedTest : public OskalandAdapter {
protected:
    void SetUp() override { Start(kRootedOskaland); }
    // The agent on a topology whose root port is 00:1c.0 and function 01:00.0.
    void Start(const char *topology)
    {
        StartAgent(topology);
        const std::string added = Run("ADD 1 UNLOAD");
        adapter_ = dynamic_cast<Adapter_Oskaland *>(Open(1));
        ASSERT_NE(adapter_, nullptr) << added;
        root_ = sim::Current()->machine.Find(sim::PciAddress{0, 0, 0x1c, 0});
        function_ = sim::Current()->machine.Find(sim::PciAddress{0, 1, 0, 0});
        ASSERT_NE(root_, nullptr);
        ASSERT_NE(function_, nullptr);
        cap_ = root_->config().FindCapability(0x10);
        ASSERT_NE(cap_, 0u);
    }
    void RootWord(u32 dword, u32 value) { root_->config().Set(cap_ + 4 * dword, 4, value); }
    // Root port: maximum speed, width and ASPM support; current speed code,
    // width and ASPM control.
    void Root(u32 maxSpeed, u32 maxWidth, u32 aspmSupport, u32 speedCode, u32 width, u32 aspmControl)
    {
        RootWord(3, 1u << 20 | aspmSupport << 10 | maxWidth << 4 | maxSpeed);
        RootWord(4, width << 20 | speedCode << 16 | aspmControl);
    }
    sim::OzukLcbWindow &Window() { return static_cast<sim::OzukModel *>(function_->model())->lcb(); }
    void Lcb(u32 address, u32 value) { Window().core().Poke(0, address, value); }
    u32 LcbValue(u32 address) { return Window().core().Peek(0, address); }
    u32 RootValue(u32 dword) { return root_->config().Get(cap_ + 4 * dword, 4); }
    // Link control 3 of the root port's Secondary PCI Express capability.
    u32 LinkControl3() { return root_->config().Get(root_->config().FindExtendedCapability(0x19) + 4, 4); }
    // Every later access through the LCB window times out.
    void BreakWindow()
    {
        Window().SetStuckAddress(0x50);
        u32 value = 0;
        adapter_->ExecutePCIeLCB(0x50, value, PCIE_LCB_READ, E_REGISTER_SPACE_PCIE_LCB(0));
    }
    Adapter_Oskaland *adapter_ = nullptr;
    sim::SimFunction *root_ = nullptr;
    sim::SimFunction *function_ = nullptr;
    u32 cap_ = 0;
};

} // namespace zkt::test

#endif
