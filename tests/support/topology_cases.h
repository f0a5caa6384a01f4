// Incomplete and malformed topologies, as a new user writes them: what the
// model's defaults fill, and what is the topology's error, named by its line.
// The parser's tests and the programs' tests read the same table.
#ifndef ZKT_TESTS_SUPPORT_TOPOLOGY_CASES_H
#define ZKT_TESTS_SUPPORT_TOPOLOGY_CASES_H

namespace zkt::test {

struct TopologyInputCase {
    const char *name;
    const char *text;
    // The error after "<origin>:" (its start), or null when the topology
    // builds a machine whose function 00:19.0 is a ZV15 port the programs open.
    const char *error;
};

inline constexpr TopologyInputCase kTopologyInputCases[] = {
    {"IDs and model only", "function 00:19.0\n  ids 0x1e5a 0x12d1\n  model gigabit\n", nullptr},
    {"a BAR but no class", "function 00:19.0\n  ids 0x1e5a 0x12d1\n  bar 0 mem32 128K\n  model gigabit\n", nullptr},
    {"the register BAR left out", "function 00:19.0\n  ids 0x1e5a 0x12d1\n  bar 2 io 32\n  model gigabit\n",
     "4: model \"gigabit\" keeps its registers in BAR 0, which function 0000:00:19.0 does not declare"},
    {"no IDs", "function 00:19.0\n  model gigabit\n", "1: function 0000:00:19.0 has no \"ids\" line"},
    {"IDs cut short", "function 00:19.0\n  ids\n  model gigabit\n", "2: missing vendor ID"},
    {"a BAR cut short", "function 00:19.0\n  ids 0x1e5a 0x12d1\n  bar 0 mem32\n  model gigabit\n",
     "3: \"bar\" needs a kind (mem32, mem64, io) and a size"},
    {"a model with no kind", "function 00:19.0\n  ids 0x1e5a 0x12d1\n  model\n", "3: \"model\" takes one kind"},
    {"a setting before the model", "function 00:19.0\n  ids 0x1e5a 0x12d1\n  setting phy-id 1\n  model gigabit\n",
     "3: \"setting\" before the function's \"model\" line"},
    {"a setting without its value", "function 00:19.0\n  ids 0x1e5a 0x12d1\n  model gigabit\n  setting phy-id\n",
     "4: \"setting\" needs a key and a value"},
    {"a bad setting value", "function 00:19.0\n  ids 0x1e5a 0x12d1\n  model gigabit\n  setting phy-id banana\n",
     "4: phy-id must be a 32-bit number"},
    {"an endpoint model on a bridge",
     "function 00:01.0 bridge\n  ids 0x1e5a 0x12d1\n  buses 0 1 1\n  model gigabit\n",
     "4: the BARs and capabilities of model \"gigabit\" do not fit function 0000:00:01.0: BAR 2 does not exist"},
    {"a function no bridge leads to", "function 01:00.0\n  ids 0x1e5a 0x12d1\n  model gigabit\n",
     "1: function 0000:01:00.0 is on bus 1, which no bridge leads to"},
    {"not a topology at all", "\x7f" "ELF\x02\x01\x01\n\x01\x02\x03\n",
     "1: \"\\x7FELF\\x02\\x01\\x01\" before any \"function\" line"},
};

} // namespace zkt::test

#endif
