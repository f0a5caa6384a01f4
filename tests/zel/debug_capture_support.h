// The access layer's debug lines of some classes written while a piece of
// code runs, read back from a temporary log file.
#ifndef ZKT_TESTS_ZEL_DEBUG_CAPTURE_SUPPORT_H
#define ZKT_TESTS_ZEL_DEBUG_CAPTURE_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_paths.h"
#include "zel_debug.h"

namespace zkt::test {

template <typename Fn> std::string CaptureDebug(u32 mask, Fn fn)
{
    const std::string path = zkt::test::UniqueTempPath("debug_capture.log");
    std::remove(path.c_str());
    ZelEnableDebugPrint(mask);
    EXPECT_EQ(ZelDebugPrintOpenFile(path.c_str()), ZEL_SUCCESS);
    fn();
    ZelDebugPrintCloseFile();
    ZelEnableDebugPrint(0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path.c_str());
    return text.str();
}

} // namespace zkt::test

#endif
