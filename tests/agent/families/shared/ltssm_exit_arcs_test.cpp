// The LTSSM exit arcs of the Ondel PCIe core: the value lookup's cases, the
// dictionary pieces read by Python (length, no blanks, the four lengths,
// 9 main states, 95 sub-states and 1,520 names in order, the value table
// equal to the dictionary read backwards), and the adapter's name lookup
// parsing the dictionary once.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "adapter_brenmoor.h"
#include "ltssm_exit_arcs.h"
#include "../../zel/zel_test_support.h"
#include "tests/vendor/python_process.h"

namespace {

TEST(LtssmExitArcsTest, ValueLookups)
{
    Adapter_Brenmoor adapter;
    const struct {
        const char *name;
        u32 value;
    } cases[] = {
        {"LT_DET_QUIET_RST_DEF", 1}, {"LT_DET_QUIET_RST_FRCDET", 15}, {"LT_DET_QUIET_RST_FRCDETP2", 14},
        {"LT_DET_QUIET_RST_0", 0}, {"LT_DET_QUIET_RST_2", 2}, {"LT_DET_QUIET_ENTER_DEF", 2},
        {"LT_DET_QUIET_ENTER_1", 1}, {"LT_UP_L0_UPSTRLNKDN", 15}, {"LT_UP_TXL0S_IDLE_UPSTRLNKDN", 15},
        {"LT_REC_IDLE_TO_RLK_DB", 15}, {"LT_CFG_IDLE_OLD_7", 7}, {"LT_TS1_DEF", 1}, {"LT_DIS_EXIT_DEF", 1},
        {"LT_REQ_SEVA_FAIL", 5},
        // Names no sub-state has: 0, as a real arc 0 reads.
        {"LT_UP_UNDEF_1_0", 0}, {"LT_DET_QUIET_RST_1", 0}, {"", 0}, {"lt_det_quiet_rst_def", 0},
    };
    for (const auto &c : cases) {
        u32 value = 99;
        EXPECT_EQ(adapter.GetLTSSMExitArcValue(c.name, value), 0u) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    EXPECT_EQ(ltssm_exit_arcs::ArcCount(), 1520u) << "no two names alike";
}

TEST(LtssmExitArcsTest, PythonReadsTheJoinedDictionary)
{
    zkt::test::ScratchDir scratch;
    std::vector<std::string> args;
    const std::string names[] = {"dp", "cfg", "urr", "lhd"};
    const std::string *pieces[] = {&DP, &CFG, &URR, &LHD};
    for (int i = 0; i < 4; i++) {
        args.push_back(scratch.file(names[i] + ".txt"));
        std::ofstream(args.back()) << *pieces[i];
    }
    const std::string inverse = scratch.file("inverse.txt");
    args.push_back(inverse);
    zkt::test::PythonProcess python;
    ASSERT_TRUE(python.Start("exit_arc_dictionary.py", args, "tests/agent/families/"));
    const std::string line = python.ReadLine();
    python.Wait();
    EXPECT_EQ(line, "42447 0 11887 6701 15087 8772 0 0 0 0 9 95 1520 "
                    "DETECT POLLING CONFIG UP RECOVERY RECEQUAL LOOPBACK HOTRESET DISABLED");
    EXPECT_EQ(DP.substr(0, 80), R"({"DETECT":{"DET_QUIET_RST":{"0":"LT_DET_QUIET_RST_0","1":"LT_DET_QUIET_RST_DEF",)");

    // The value table holds exactly the dictionary's pairs read backwards.
    std::ifstream pairs(inverse);
    std::string name, number;
    size_t count = 0;
    while (pairs >> name >> number) {
        count++;
        ASSERT_EQ(number.find(','), std::string::npos) << name << " stands under two arcs";
        EXPECT_EQ(ltssm_exit_arcs::ArcValue(name), std::stoul(number)) << name;
    }
    EXPECT_EQ(count, 1520u);
    EXPECT_EQ(ltssm_exit_arcs::ArcCount(), count);
}

TEST(LtssmExitArcsTest, NameLookupParsesOnce)
{
    Adapter_Brenmoor adapter;
    EXPECT_TRUE(adapter.exitArcNames.empty());
    const struct {
        const char *path, *name;
    } cases[] = {
        {"DETECT.DET_QUIET_RST.1", "LT_DET_QUIET_RST_DEF"},
        {"RECEQUAL.REQ_SEVA.5", "LT_REQ_SEVA_FAIL"},
        {"HOTRESET.TS1.0", "LT_TS1_0"},
        {"DETECT.DET_QUIET_RST.16", "FAILED"},
        {"UP.UP_UNDEF_1.0", "FAILED"},
        {"UPL1.UPL1_EXIT.1", "FAILED"},
    };
    for (const auto &c : cases) {
        std::string name = "unset";
        EXPECT_EQ(adapter.GetLTSSMExitArcNames(c.path, name), 0u);
        EXPECT_EQ(name, c.name) << c.path;
    }
    // A later lookup answers from the tree it already holds.
    adapter.exitArcNames.put("DETECT.DET_QUIET_RST.1", "kept");
    std::string name;
    adapter.GetLTSSMExitArcNames("DETECT.DET_QUIET_RST.1", name);
    EXPECT_EQ(name, "kept");
}

} // namespace
