// Fixture of the group tests that run one group's words on a scripted
// adapter: the call log cleared, one operation scripted, the line run.
#ifndef TESTS_AGENT_COMMANDS_SNIVA_SCRIPTED_GROUP_TEST_H
#define TESTS_AGENT_COMMANDS_SNIVA_SCRIPTED_GROUP_TEST_H

#include <string>

#include "node_words.h"
#include "sniva_test_support.h"

namespace zkt::test {

class ScriptedGroupTest : public SnivaTest {
protected:
    // Runs group and the words on adapter after scripting operation (when
    // given) with status and report.
    TreeAnswer RunGroup(const char *group, ScriptedAdapter *adapter, const Words &words, const char *operation,
                        u32 status, const std::string &report)
    {
        adapter->calls.clear();
        if (operation)
            adapter->Script(operation, status, report);
        Words line = {group};
        line.insert(line.end(), words.begin(), words.end());
        return RunTree(line);
    }
    // The words in brackets, for traces.
    static std::string Trace(const Words &words)
    {
        std::string trace;
        for (const std::string &word : words)
            trace += "[" + word + "]";
        return trace;
    }
};

} // namespace zkt::test

#endif
