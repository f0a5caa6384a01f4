// The temporary paths of the shared test helpers in the Windows tree, which
// has no build-tree paths of its own to give.
#include <gtest/gtest.h>
#include <process.h>

#include "tests/support/taken_paths.h"
#include "tests/support/test_paths.h"

std::string zkt::test::UniqueTempPath(const std::string &name)
{
    static zkt::test::TakenPaths taken([]() -> long { return _getpid(); });
    return taken.Take(::testing::TempDir() + std::to_string(_getpid()) + "_" + name);
}
