// The agent's adapter list in the Windows build: the device list made over
// the Windows layer's discovery on the simulated host's Windows stand-in.
#include <gtest/gtest.h>

#include <string>

#include "adapter_list.h"
#include "sim/windows/windows_standin.h"
#include "tests/agent/shell/function_info_capture.h"
#include "vtcl.h"
#include "zel_os.h"

namespace {

TEST(WindowsAdaptersTest, ListShowsTheBuiltInMachine)
{
    std::string error;
    ASSERT_NE(zkt::sim::InstallWindows(&error), nullptr) << error;
    ASSERT_EQ(ZelInitializeOsEx(), 0u);
    OutputCapture output;
    vtclInterp *interp = vtclCreateInterp();
    adapterList = new AdapterList();
    vtclEval2(interp, "LIST", 1);
    const std::string text = output.Text();
    for (const char *line : {"1 - ZV15 DevID:12D1 RevID:1\r\n", "5 - JQ40 DevID:1321 RevID:1\r\n",
                             "8 - WKH TWQ DevID:1290 RevID:4\r\n", "12 - OKL-C 100GbE Dual-Port Adapter DevID:1592 RevID:1\r\n",
                             "15 - 40-Gigabit Ethernet Adapter A4-Q2 DevID:4E00 RevID:2\r\n", "Current Handle: NULL"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("16 - "), std::string::npos) << text;
    delete adapterList;
    adapterList = nullptr;
    vtclDeleteInterp(interp);
    ZelExitOs();
    zkt::sim::UninstallWindows();
}

} // namespace
