// The named machine with a chipset DMA engine (sim/machines/qdmx.topology)
// as a topology text, with more lines for the engine's function.
#ifndef ZKT_TESTS_SUPPORT_QDMX_HOST_H
#define ZKT_TESTS_SUPPORT_QDMX_HOST_H

#include <string>

#include "sim/core/named_machines.h"

namespace zkt::test {

inline std::string QdmxHostTopology(const std::string &engine_settings = "")
{
    std::string text = zkt::sim::FindNamedMachine("qdmx")->topology;
    const std::string after = "  model qdmx\n";
    const size_t at = text.find(after);
    if (at != std::string::npos)
        text.insert(at + after.size(), engine_settings);
    return text;
}

} // namespace zkt::test

#endif
