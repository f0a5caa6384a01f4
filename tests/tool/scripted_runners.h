// Scripted test runners for the tool's runner table: each entry records its
// calls (entry, card, the advertised speed of the link stage) and answers the
// codes a test queued for it; a queued kPressEscape presses ESC during the
// test and answers as a runner does after a user abort.
#ifndef ZKT_TESTS_TOOL_SCRIPTED_RUNNERS_H
#define ZKT_TESTS_TOOL_SCRIPTED_RUNNERS_H

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tool_test_support.h"
#include "tova_callbacks.h"
#include "tova_log.h"

namespace zkt::test {

constexpr u32 kPressEscape = 0xE5C;

struct RunnerCall {
    std::string test;
    u32 card;
    u32 advertised; // the link stage's advertised speed, 0 before it
    u32 pass;
};

class ScriptedRunners {
public:
    ScriptedRunners()
    {
        calls().clear();
        script().clear();
        Install(std::make_index_sequence<TOVA_RUNNER_COUNT>{});
    }
    static std::vector<RunnerCall> &calls()
    {
        static std::vector<RunnerCall> list;
        return list;
    }
    // Codes by (test name, card); a code is used once.
    static std::map<std::pair<std::string, u32>, std::deque<u32>> &script()
    {
        static std::map<std::pair<std::string, u32>, std::deque<u32>> map;
        return map;
    }
    static void Answer(const std::string &test, u32 card, u32 code) { script()[{test, card}].push_back(code); }
    // The tests called for one card, in order.
    static std::vector<std::string> TestsOf(u32 card)
    {
        std::vector<std::string> tests;
        for (const RunnerCall &call : calls()) {
            if (call.card == card)
                tests.push_back(call.test);
        }
        return tests;
    }

private:
    // The log numbers of the tests whose runners write result lines here.
    static u32 LogNumber(const std::string &test)
    {
        static const std::map<std::string, u32> numbers = {
            {"register", 3}, {"EEPROM", 1}, {"FIFO", 2}, {"internal loopback", 17}, {"link", 11}};
        const auto found = numbers.find(test);
        return found == numbers.end() ? 0 : found->second;
    }

    template <size_t I>
    static u32 Scripted(_ADAPTER_NODE *node, u32 card, const TOVA_TEST_SELECTION *, LINK_SETTINGS *settings)
    {
        const std::string test = Global_TovaRunners[I].Name;
        const bool link_stage = Global_TovaRunners[I].Stage != TOVA_STAGE_ADAPTER;
        const u32 advertised = link_stage ? settings->AutoNegAdvertisedSpeedDuplex : 0;
        calls().push_back({test, card, advertised, Global_Pass});
        u32 code = 0;
        auto &queue = script()[{test, card}];
        if (!queue.empty()) {
            code = queue.front();
            queue.pop_front();
        }
        if (code == kPressEscape) {
            // What the library's timer does while the test runs.
            ScriptedKeys::Press(27);
            TovaTestCallBack(node);
            return Global_TestEvent == 1 ? 1 : 0;
        }
        if (LogNumber(test) != 0)
            TovaLogError(LogNumber(test), card, code == 0 ? 1 : 0);
        return code;
    }

    template <size_t... I> static void Install(std::index_sequence<I...>)
    {
        ((Global_TovaRunners[I].Run = &Scripted<I>), ...);
    }
};

} // namespace zkt::test

#endif
