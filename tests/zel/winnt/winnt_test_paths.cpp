// The temporary paths of the shared test helpers in the Windows tree, which
// has no build-tree paths of its own to give.
#include <gtest/gtest.h>
#include <process.h>

#include "tests/support/test_paths.h"

std::string zkt::test::UniqueTempPath(const std::string &name)
{
    return ::testing::TempDir() + std::to_string(_getpid()) + "_" + name;
}
