// The internal trigger setters' register writes on a simulated Ondel PCIe
// core, for the families that share it: each case's words on the start or
// stop trigger register holding a value before, and the values written.
#ifndef ZKT_TESTS_AGENT_FAMILIES_ONDEL_TRIGGER_CASES_H
#define ZKT_TESTS_AGENT_FAMILIES_ONDEL_TRIGGER_CASES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapter.h"
#include "sim/blocks/ondel_pcie_core.h"

namespace zkt::test {

// The values written to one LCB register since the core's log was cleared.
inline std::vector<u32> LcbWrites(const zkt::sim::OndelPcieCore &core, u32 address)
{
    std::vector<u32> values;
    for (const auto &write : core.writes())
        if (write.offset == address)
            values.push_back(write.value);
    return values;
}

struct TriggerCase {
    bool start;
    u32 before;
    std::string first, second, third;
    std::vector<u32> writes;
};

inline void ExpectTriggerWrites(CAdapter &adapter, zkt::sim::OndelPcieCore &core, const std::vector<TriggerCase> &cases)
{
    for (const TriggerCase &c : cases) {
        SCOPED_TRACE(c.first + " " + c.second + " " + c.third);
        const u32 reg = c.start ? 0x7100 : 0x7108;
        core.Poke(0, reg, c.before);
        core.ClearLog();
        EXPECT_EQ(c.start ? adapter.SetPCIeLTSSMInternalTrigger(c.first, c.second, c.third)
                          : adapter.StopPCIeLTSSMInternalTrigger(c.first, c.second, c.third),
                  0u);
        EXPECT_EQ(LcbWrites(core, reg), c.writes);
    }
}

// Each first word is refused with 1 before anything is written.
inline void ExpectTriggersRefused(CAdapter &adapter, zkt::sim::OndelPcieCore &core, bool start,
                                  const std::vector<std::string> &words)
{
    for (const std::string &word : words) {
        core.ClearLog();
        EXPECT_EQ(start ? adapter.SetPCIeLTSSMInternalTrigger(word, "NONE", "NONE")
                        : adapter.StopPCIeLTSSMInternalTrigger(word, "NONE", "NONE"),
                  1u)
            << word;
        EXPECT_TRUE(core.writes().empty()) << word;
    }
}

} // namespace zkt::test

#endif
