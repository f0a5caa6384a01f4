// The tool's battery on the switch host interface (the named machine pn40r,
// card 1, the dual 100G adapter's PF at 0009:00:00.0), one option a row: on
// the healthy PEP each passes, having judged an item; with the fault it
// exists to find armed by a setting, it fails with its option's exit code.
// The flash option has its own test (tool_pn40r_flash_test.cpp); the link
// option, whose speeds a down link takes away, is refused rather than failed.
#include <string>

#include "faulted_host_run.h"

namespace zkt::test {
namespace {

constexpr const char *kMatrixPf = "0009:00:00.0";

const ToolFaultRow kRows[] = {
    {"Registers", kMatrixPf, "/CARD=1 /REGS", "a register bit that reads 0 whatever is written", {}, {"stuck-bit 0x8001:0"},
     "Device Registers...%s", 3, "Comparing value 0xaaaaaaaa against 0xaaaaaaaa"},
    {"SwitchLoopback", kMatrixPf, "/CARD=1 /LB", "a frame corrupted in the switch loopback", {}, {"loopback-corrupt 3"},
     "Internal Loopback Test...%s", 19, "Verification Success: [1-9]"},
};

class ToolPn40rFaultMatrix : public ::testing::TestWithParam<ToolFaultRow> {};

TEST_P(ToolPn40rFaultMatrix, PassesHealthyAndFailsItsFault)
{
    ExpectPassesHealthyAndFailsItsFault(GetParam(), "pn40r");
}

INSTANTIATE_TEST_SUITE_P(Rows, ToolPn40rFaultMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ToolFaultRow> &info) { return std::string(info.param.name); });

// The PEP's link speeds are those of its PCIe link: with the link down (not
// trained) the adapter offers none, and the tool refuses the link option as
// a speed the adapter does not support, before any test runs.
TEST(ToolPn40rLink, PassesOnTheTrainedLinkAndIsRefusedWithoutIt)
{
    const FaultedHostRun healthy = RunToolWithSettings(kMatrixPf, {}, "/CARD=1 /LINK", "pn40r");
    EXPECT_EQ(healthy.status, 0) << healthy.screen;
    EXPECT_NE(healthy.screen.find("Link Test...PASSED"), std::string::npos) << healthy.screen;
    EXPECT_NE(healthy.debug.find("link: TRUE"), std::string::npos) << "the pass saw no link";

    const FaultedHostRun down = RunToolWithSettings(kMatrixPf, {"pcie-link down"}, "/CARD=1 /LINK", "pn40r");
    EXPECT_EQ(down.status, 18) << down.screen;
    EXPECT_NE(down.screen.find("Selected auto negotiated speed is not supported."), std::string::npos) << down.screen;
    EXPECT_EQ(down.screen.find("Link Test...PASSED"), std::string::npos) << down.screen;
}

} // namespace
} // namespace zkt::test
