// Fixture of the copper family tests: the copper board's host (its second
// port, slot 2, with or without the Halvik PHY), the agent's objects, the
// Adapter_Quenwick that ADD builds on slot 2, the 40-gigabit model and the
// Halvik PHY behind it.
#ifndef ZKT_TESTS_AGENT_FAMILIES_QUENWICK_FAMILY_SUPPORT_H
#define ZKT_TESTS_AGENT_FAMILIES_QUENWICK_FAMILY_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../adapter/agent_adapter_support.h"
#include "adapter_quenwick.h"
#include "phy.h"
#include "sim/brenmoor/brenmoor_model.h"
#include "sim/core/simulation.h"
#include "sim/halvik/copper_board_topology.h"
#include "tqm7740_api_cmdhandler.h"

namespace zkt::test {

class QuenwickFamilyTest : public AgentAdapterTest {
protected:
    // Starts the board's host with the settings ("key value") and adds slot 2.
    void Open(bool halvik = true, const std::vector<std::string> &settings = {})
    {
        std::string text = zkt::sim::CopperBoardTopology(halvik);
        for (const std::string &line : settings)
            text += "  setting " + line + "\n";
        ASSERT_NO_FATAL_FAILURE(OpenOn(text));
    }
    // The same on a topology of the test's own (the board's, edited).
    void OpenOn(const std::string &text)
    {
        ASSERT_NO_FATAL_FAILURE(StartAgent(text));
        added_ = Run("ADD 2");
        adapter_ = dynamic_cast<Adapter_Quenwick *>(AgentAdapterTest::Open(2));
        ASSERT_NE(adapter_, nullptr) << added_;
        TQM7740::SetCurrentAdapterQNWK(adapter_);
    }
    zkt::sim::BrenmoorModel &model()
    {
        return *static_cast<zkt::sim::BrenmoorModel *>(zkt::sim::Current()->Function("0005:01:00.1")->model());
    }
    zkt::sim::HalvikPhy &phy() { return *model().mdio().halvik(); }
    zkt::sim::HalvikMailbox &mailbox() { return phy().mailbox(); }
    zkt::sim::RegisterFile &registers() { return model().registers(); }
    u64 Now() { return zkt::sim::Current()->clock.Peek(); }
    template <typename Call> std::string Printed(Call call)
    {
        capture_->Clear();
        call();
        return capture_->Text();
    }

    std::string added_;
    Adapter_Quenwick *adapter_ = nullptr;
};

} // namespace zkt::test

#endif
