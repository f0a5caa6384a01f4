// Fixture of the structured-command tests: the agent's objects on the
// simulated host, scripted adapters in the adapter list, the tree run
// directly on a result record, and the JSON check of every result.
#ifndef TESTS_AGENT_COMMANDS_SNIVA_SNIVA_TEST_SUPPORT_H
#define TESTS_AGENT_COMMANDS_SNIVA_SNIVA_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../adapter/agent_adapter_support.h"
#include "../../shell/json_writer_check.h"
#include "../scripted_adapter.h"
#include "function_info.h"
#include "sniva_command.h"

namespace zkt::test {

// The simulated gigabit port of the tests' host.
constexpr u32 kGigabitSlot = 3;

// What one run of the tree left in its result record.
struct TreeAnswer {
    std::vector<std::string> results;
    std::vector<std::string> errors;
    std::string direct;  // texts sent straight to the output channels
};

class SnivaTest : public AgentAdapterTest {
protected:
    void SetUp() override { StartAgent(); }

    // A scripted adapter of the system type on slot, added and active.
    ScriptedAdapter *AddScripted(u32 systemType, u32 slot = kGigabitSlot)
    {
        auto *adapter = new ScriptedAdapter(slot, adapterList->GetDevice(slot));
        adapter->SetSystemType(systemType);
        adapterList->AddAdapter(adapter);
        return adapter;
    }

    // Builds the root for the selector (null: the active adapter), runs it on
    // the words and collects its answer.
    TreeAnswer RunTree(const std::vector<std::string> &words, const char *selector = nullptr)
    {
        CFunctionInfo record;
        capture_->Clear();
        {
            SnivaCommand root("SNIVA", "Sniva module", &record, nullptr, const_cast<char *>(selector), interp);
            CommandWords list(words.begin(), words.end());
            root.Execute(list);
        }
        return Collect(record);
    }
    TreeAnswer Collect(const CFunctionInfo &record)
    {
        TreeAnswer answer;
        answer.results.assign(record.valueTexts.begin(), record.valueTexts.end());
        answer.errors.assign(record.errors.begin(), record.errors.end());
        answer.direct = capture_->Text();
        return answer;
    }

    // The result parsed by Python's json module and written back compactly
    // (keys sorted); fails the test when it is not one JSON object.
    static std::string Json(const std::string &text)
    {
        std::string compact;
        EXPECT_EQ(json_check::Parse(text, &compact, true), 0) << text;
        return compact;
    }
};

} // namespace zkt::test

#endif
