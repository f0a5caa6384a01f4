// Fixture of the Marlowen family's tests: a simulated host with the four
// functions of one WQ72EM_a device (slots 1 to 4), the agent's objects, the
// family adapters ADD builds on them and the device's simulated SerDes (the
// Marlowen platform: four PHY ports behind side-band targets 0 and 1).
#ifndef ZKT_TESTS_AGENT_FAMILIES_MARLOWEN_FAMILY_SUPPORT_H
#define ZKT_TESTS_AGENT_FAMILIES_MARLOWEN_FAMILY_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../adapter/agent_adapter_support.h"
#include "adapter_marlowen.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"

namespace zkt::test {

constexpr const char *kMarlowenFunctions[] = {"0005:00:00.0", "0005:00:00.1", "0005:00:00.2", "0005:00:00.3"};
constexpr u32 kMarlowenFunctionCount = 4;

// The four functions of the device, each with the settings (lines of
// "  setting ...\n").
inline std::string MarlowenTopology(const std::string &settings = "")
{
    std::string text;
    for (const char *location : kMarlowenFunctions)
        text += std::string("function ") + location +
                "\n  ids 0x1e5a 0x2a72 0x1e5a 0x0001\n"
                "  class 0x020000\n  revision 0x01\n  bar 0 mem64 256K\n  bar 2 io 32\n  bar 3 mem32 16K\n"
                "  capability pm\n  capability msix 64 3 0x0 3 0x2000\n  model dulme\n" +
                settings;
    return text;
}

class MarlowenFamilyTest : public AgentAdapterTest {
protected:
    // Starts the host; `before` runs on the models before the functions are
    // ADDed (with `flags` after the slot, e.g. " FLASH").
    void Open(const std::string &settings = "", const std::function<void()> &before = {},
              const std::string &flags = "")
    {
        ASSERT_NO_FATAL_FAILURE(StartAgent(MarlowenTopology(settings)));
        if (before)
            before();
        for (u32 slot = 1; slot <= kMarlowenFunctionCount; slot++) {
            added_[slot - 1] = Run("ADD " + std::to_string(slot) + flags);
            adapters_[slot - 1] = dynamic_cast<Adapter_Marlowen *>(AgentAdapterTest::Open(slot));
            ASSERT_NE(adapters_[slot - 1], nullptr) << added_[slot - 1];
        }
    }
    Adapter_Marlowen &Adapter(u32 function) { return *adapters_[function]; }
    zkt::sim::DulmeModel &Model(u32 function)
    {
        return *static_cast<zkt::sim::DulmeModel *>(zkt::sim::Current()->Function(kMarlowenFunctions[function])->model());
    }
    // The SerDes the functions share, as function `function` reaches it.
    zkt::sim::RaveskTeskModel &Space(u32 function) { return Model(function).marlowen().space(); }
    std::string Printed(const std::function<void()> &call)
    {
        capture_->Clear();
        call();
        return capture_->Text();
    }

    std::string added_[kMarlowenFunctionCount];
    Adapter_Marlowen *adapters_[kMarlowenFunctionCount] = {};
};

} // namespace zkt::test

#endif
