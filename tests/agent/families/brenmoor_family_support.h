// Fixture of the 40-gigabit family adapter tests: the built-in host's
// two-port 40-gigabit adapter (port 1 at slot 2 takes the extra settings),
// the agent's objects, the family adapter ADD builds on slot 2, the model
// behind it and its admin send queue's log.
#ifndef ZKT_TESTS_AGENT_FAMILIES_BRENMOOR_FAMILY_SUPPORT_H
#define ZKT_TESTS_AGENT_FAMILIES_BRENMOOR_FAMILY_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../adapter/agent_adapter_support.h"
#include "adapter_brenmoor.h"
#include "phy.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/simulation.h"

namespace zkt::test {

class BrenmoorFamilyTest : public AgentAdapterTest {
protected:
    // Starts the host with the settings (one "key value" per line) and adds
    // the adapter with the ADD words given.
    void Open(const std::vector<std::string> &settings = {}, const std::string &words = "")
    {
        ASSERT_NO_FATAL_FAILURE(StartHostOnly(settings));
        added_ = Run("ADD 2" + (words.empty() ? "" : " " + words));
        adapter_ = dynamic_cast<Adapter_Brenmoor *>(AgentAdapterTest::Open(2));
        ASSERT_NE(adapter_, nullptr) << added_;
    }
    // The host and the agent's objects, no adapter added.
    void StartHostOnly(const std::vector<std::string> &settings)
    {
        std::string text = zkt::sim::BrenmoorDefaultTopology();
        for (const std::string &line : settings)
            text += "  setting " + line + "\n";
        ASSERT_NO_FATAL_FAILURE(StartAgent(text));
    }
    zkt::sim::BrenmoorModel &model()
    {
        return *static_cast<zkt::sim::BrenmoorModel *>(zkt::sim::Current()->Function("0005:01:00.1")->model());
    }
    const std::vector<zkt::sim::DescriptorQueueEngine::LogEntry> &sent()
    {
        return model().queue(zkt::sim::BrenmoorFirmware::kPfQueue).log();
    }
    void ClearSent() { model().queue(zkt::sim::BrenmoorFirmware::kPfQueue).ClearLog(); }
    // The opcodes sent since the log was last cleared.
    std::vector<u16> SentOpcodes()
    {
        std::vector<u16> opcodes;
        for (const auto &entry : sent())
            opcodes.push_back(zkt::sim::DescGet16(entry.written, 2));
        return opcodes;
    }
    // Takes every component off the family's internal PHY, as on a PHY of a
    // kind without them (the components stay owned by the PHY).
    void StripInternalPhy()
    {
        Phy *phy = adapter_->selectPhy("ONDEL_BNQ");
        ASSERT_NE(phy, nullptr);
#define ZKT_CLEAR_ROLE(type, setter, getter) phy->setter(nullptr);
        PHY_TYPED_ROLES_BEFORE_FIRMWARE(ZKT_CLEAR_ROLE)
        PHY_TYPED_ROLES_AFTER_FIRMWARE(ZKT_CLEAR_ROLE)
#undef ZKT_CLEAR_ROLE
    }
    // Captures what a call prints.
    template <typename Call> std::string Printed(Call call)
    {
        capture_->Clear();
        call();
        return capture_->Text();
    }

    std::string added_;
    Adapter_Brenmoor *adapter_ = nullptr;
};

} // namespace zkt::test

#endif
