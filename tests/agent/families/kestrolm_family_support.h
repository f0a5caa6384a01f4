// Fixture of the KestrolmDE family's tests: a simulated host with both
// functions of one WQ72EM_x device (slots 1 and 2; the device ID and the
// platform's settings chosen per test), the agent's objects, the family
// adapters ADD builds on them and the functions' simulated TESK spaces.
#ifndef ZKT_TESTS_AGENT_FAMILIES_KESTROLM_FAMILY_SUPPORT_H
#define ZKT_TESTS_AGENT_FAMILIES_KESTROLM_FAMILY_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "../adapter/agent_adapter_support.h"
#include "adapter_kestrolm_de.h"
#include "sim/core/simulation.h"
#include "sim/dulme/dulme_model.h"

namespace zkt::test {

constexpr const char *kKestrolmFunctions[] = {"0004:00:00.0", "0004:00:00.1"};

// Both functions of the device, each with the settings (lines of
// "  setting ...\n").
inline std::string KestrolmTopology(u16 deviceId, const std::string &settings = "")
{
    char ids[48];
    std::snprintf(ids, sizeof(ids), "  ids 0x1e5a 0x%04x 0x1e5a 0x0001\n", deviceId);
    std::string text;
    for (const char *location : kKestrolmFunctions)
        text += std::string("function ") + location + "\n" + ids +
                "  class 0x020000\n  revision 0x01\n  bar 0 mem64 256K\n  bar 2 io 32\n  bar 3 mem32 16K\n"
                "  capability pm\n  capability msix 64 3 0x0 3 0x2000\n  model dulme\n" +
                settings;
    return text;
}

class KestrolmFamilyTest : public AgentAdapterTest {
protected:
    // Starts the host and ADDs both functions.
    void Open(u16 deviceId, const std::string &settings = "")
    {
        ASSERT_NO_FATAL_FAILURE(StartAgent(KestrolmTopology(deviceId, settings)));
        for (u32 slot = 1; slot <= 2; slot++) {
            added_[slot - 1] = Run("ADD " + std::to_string(slot));
            adapters_[slot - 1] = dynamic_cast<Adapter_KestrolmDE *>(AgentAdapterTest::Open(slot));
            ASSERT_NE(adapters_[slot - 1], nullptr) << added_[slot - 1];
        }
    }
    Adapter_KestrolmDE &Adapter(u32 function) { return *adapters_[function]; }
    zkt::sim::DulmeModel &Model(u32 function)
    {
        return *static_cast<zkt::sim::DulmeModel *>(zkt::sim::Current()->Function(kKestrolmFunctions[function])->model());
    }
    zkt::sim::RaveskTeskModel &Space(u32 function) { return Model(function).ravesk().space(); }
    std::string Printed(const std::function<void()> &call)
    {
        capture_->Clear();
        call();
        return capture_->Text();
    }

    std::string added_[2];
    Adapter_KestrolmDE *adapters_[2] = {};
};

} // namespace zkt::test

#endif
