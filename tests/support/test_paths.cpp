// The paths behind test_paths.h, given to this one file by the build.
#include "tests/support/test_paths.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "sim/core/topology.h"
#include "tests/support/taken_paths.h"

namespace zkt::test {

const char* SourceDir() { return ZKT_TEST_SOURCE_DIR; }
const char* BinaryDir() { return ZKT_TEST_BINARY_DIR; }
const char* OrvuDemoPath() { return ZKT_TEST_ORVU_DEMO; }
const char* OrvuWrapperPath() { return ZKT_TEST_ORVU_WRAPPER; }
const char* OrvuFreeBsdProbePath() { return ZKT_TEST_ORVU_FREEBSD_PROBE; }

std::string UniqueTempPath(const std::string& name)
{
    // Destroyed at the process's exit, which removes the files; a forked
    // child's exit leaves them to the parent.
    static TakenPaths taken([]() -> long { return getpid(); });
    return taken.Take(::testing::TempDir() + std::to_string(getpid()) + "_" + name);
}

const char* PlaceholderTopologyFile()
{
    static const std::string path = [] {
        const std::string target = std::string(ZKT_TEST_BINARY_DIR) + "/tests/placeholder_host.topology";
        // Tests run in parallel: each writes its own copy and renames it into
        // place, so no reader ever sees half a file.
        const std::string own = target + "." + std::to_string(getpid());
        std::ofstream(own) << zkt::sim::PlaceholderTopology();
        std::rename(own.c_str(), target.c_str());
        return target;
    }();
    return path.c_str();
}

}  // namespace zkt::test
