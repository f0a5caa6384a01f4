// The documented host with a chipset DMA engine (sim/qdmx/qdmx_host.topology)
// as a topology text, with more lines for the engine's function.
#ifndef ZKT_TESTS_SUPPORT_QDMX_HOST_H
#define ZKT_TESTS_SUPPORT_QDMX_HOST_H

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_paths.h"

namespace zkt::test {

inline std::string QdmxHostTopology(const std::string &engine_settings = "")
{
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/sim/qdmx/qdmx_host.topology");
    std::stringstream content;
    content << file.rdbuf();
    std::string text = content.str();
    const std::string after = "  model qdmx\n";
    const size_t at = text.find(after);
    if (at != std::string::npos)
        text.insert(at + after.size(), engine_settings);
    return text;
}

} // namespace zkt::test

#endif
