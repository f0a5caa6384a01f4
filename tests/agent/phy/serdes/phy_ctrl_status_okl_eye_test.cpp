// The 100-gigabit PHY's eye report over synthetic eye records: row keys top
// first, the six-eye alignment against NumPy's re-indexing of the
// column-major grid, the scales, the metric keys, the refusals; and the
// capture's answers without a handle.
#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "adapter.h"
#include "os_platform.h"
#include "os_process.h"
#include "phy_ctrl_status_okl.h"
#include "synthetic_eye.h"
#include "tests/support/test_paths.h"

namespace {

using boost::property_tree::ptree;

using zkt::test::SyntheticEye;

// read_json throws on malformed text, so a broken report fails the calling test by exception
// instead of yielding an empty tree.
ptree Parse(const std::string &json)
{
    std::istringstream in(json);
    ptree tree;
    boost::property_tree::read_json(in, tree);
    return tree;
}

// A JSON array becomes a ptree node whose children have empty names, so only the second half of
// each pair is read. An element that isn't a number makes get_value throw.
std::vector<double> Numbers(const ptree &list)
{
    std::vector<double> values;
    for (const auto &item : list)
        values.push_back(item.second.get_value<double>());
    return values;
}

// A ptree keeps children in document order, so this returns the keys as the report wrote them, and
// comparing with a vector checks order as well as presence.
std::vector<std::string> Keys(const ptree &tree)
{
    std::vector<std::string> keys;
    for (const auto &child : tree)
        keys.push_back(child.first);
    return keys;
}

TEST(OklEyeReport, RowsTopFirstWithoutAlignment)
{
    // Two columns, three rows, one eye. The cells expected below follow 100 x column + row, so a
    // wrong row or column shows up in the number itself: 102 is column 1, row 2.
    SyntheticEye s(2, 3, 1);
    std::string json;
    ASSERT_EQ(PhyCtrlStatusOKL::PlotEyeUsingQValues(&s.eye, json), 0u);
    const ptree tree = Parse(json);
    const std::vector<std::string> keys = Keys(tree);
    // Must be an ASSERT: the next check forms keys.begin() + 5, which is undefined on a shorter
    // vector.
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
              (std::vector<std::string>{"0", "1", "2", "Y-SCALE", "X-SCALE"}));
    // Key "0" is the top of the plot and so holds the highest grid row. With three rows, key n
    // holds row 2 - n.
    EXPECT_EQ(Numbers(tree.get_child("0")), (std::vector<double>{2, 102})); // row 2
    EXPECT_EQ(Numbers(tree.get_child("2")), (std::vector<double>{0, 100}));
    // Top row: y.min + (rows - 1) x y.step - centre.
    EXPECT_EQ(Numbers(tree.get_child("Y-SCALE")), (std::vector<double>{-40 + 8 - 3, -40 + 4 - 3, -40 - 3}));
    EXPECT_EQ(keys[5], "H-LEFT-INDEX");
    EXPECT_EQ(keys.back(), "V-VERT-EYE-1E17");
    EXPECT_EQ(keys.size(), 5u + 35u + 37u);
}

TEST(OklEyeReport, HorizontalScaleMarksEveryFifthOffset)
{
    // The scale runs from -(columns / 2) to +(columns / 2) in integer division, so an even count
    // gives one entry more than there are columns: 10 gives 11 entries, 3 gives 3 and 1 gives 1.
    // Offsets divisible by five are printed as numbers, zero included, the others as dashes.
    const struct {
        unsigned columns;
        std::vector<std::string> scale;
    } cases[] = {
        {10, {"-5", "-", "-", "-", "-", "0", "-", "-", "-", "-", "5"}},
        {3, {"-", "0", "-"}},
        {1, {"0"}},
    };
    for (const auto &c : cases) {
        SyntheticEye s(c.columns, 2, 1);
        std::string json;
        ASSERT_EQ(PhyCtrlStatusOKL::PlotEyeUsingQValues(&s.eye, json), 0u);
        std::vector<std::string> scale;
        const ptree tree = Parse(json);
        for (const auto &item : tree.get_child("X-SCALE"))
            scale.push_back(item.second.get_value<std::string>());
        EXPECT_EQ(scale, c.scale) << c.columns;
    }
}

TEST(OklEyeReport, SixEyesTakeTheirPartnerRowsAsNumPyDoes)
{
    // The grid has rows 0 to 7, so 9 is deliberately outside it and exercises the clamp checked at
    // the end.
    const int dataRows[6] = {1, 2, 3, 5, 6, 9}; // the last one pushes partners past the top
    SyntheticEye s(6, 8, 6);
    for (int i = 0; i < 6; i++)
        s.eye.ed_hbtc[i].hbtc_data_row = dataRows[i];
    std::string json;
    ASSERT_EQ(PhyCtrlStatusOKL::PlotEyeUsingQValues(&s.eye, json), 0u);
    const ptree tree = Parse(json);

    const std::string script = std::string(ZKT_SOURCE_DIR) + "/tests/agent/phy/eye_rows.py";
    const std::string out = zkt::test::UniqueTempPath("eye_rows");
    // These numbers must stay in step with the eye built above: 6 columns, 8 rows and 6 eyes, then
    // the vertical minimum, step and centre that also give the Y-SCALE of the first test. The data
    // rows follow, one per eye.
    std::vector<std::string> args = {script, out, "6", "8", "6", "-40", "4", "3"};
    for (int r : dataRows)
        args.push_back(std::to_string(r));
    // The expected values are computed outside the C++ code, so an indexing mistake can't be
    // repeated in the expectation. Without a successful run there is no output to compare, hence
    // the ASSERT.
    ASSERT_EQ(zel::os::RunProgram("/usr/bin/python3", args), 0);
    std::ifstream lines(out);
    std::string line;
    // Counts the compared rows, because an empty or truncated output file would otherwise pass
    // through the loop with nothing checked.
    int rowsSeen = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        std::vector<double> expected;
        // A "row" line carries its key and then the cells; a line of another kind is taken as the
        // vertical scale.
        if (kind == "row") {
            std::string n;
            words >> n;
            for (double v; words >> v;)
                expected.push_back(v);
            EXPECT_EQ(Numbers(tree.get_child(n)), expected) << "row " << n;
            rowsSeen++;
        } else {
            for (double v; words >> v;)
                expected.push_back(v);
            EXPECT_EQ(Numbers(tree.get_child("Y-SCALE")), expected);
        }
    }
    std::remove(out.c_str());
    EXPECT_EQ(rowsSeen, 8);
    // The top row's second half is clamped to the grid's top row (7).
    EXPECT_EQ(Numbers(tree.get_child("0")), (std::vector<double>{7, 107, 207, 307, 407, 507}));
}

TEST(OklEyeReport, MetricsWidenedAndRefusals)
{
    // A one-cell grid is enough, since the metrics come from the records and not from the grid.
    // Negative values check that the sign survives. 0.5 and 0.25 are exact in float and double, so
    // they can be compared with EXPECT_EQ after widening, which 0.1f could not.
    SyntheticEye s(1, 1, 1);
    s.eye.ed_hbtc[0].hbtc_left_index = 4;
    s.eye.ed_hbtc[0].hbtc_dj_pp = 0.5f;
    s.eye.ed_hbtc[0].hbtc_width[7] = -3;
    s.eye.ed_vbtc[0].vbtc_data_column = -1;
    s.eye.ed_vbtc[0].vbtc_top_inv_slope = 0.25f;
    std::string json;
    ASSERT_EQ(PhyCtrlStatusOKL::PlotEyeUsingQValues(&s.eye, json), 0u);
    const ptree tree = Parse(json);
    EXPECT_EQ(tree.get<unsigned>("H-LEFT-INDEX"), 4u);
    EXPECT_EQ(tree.get<double>("H-DJ"), 0.5);
    EXPECT_EQ(tree.get<int>("H-HORZ-EYE-1E17"), -3);
    EXPECT_EQ(tree.get<int>("V-DATA-COLUMN"), -1);
    EXPECT_EQ(tree.get<double>("V-TOP-SLOPE"), 0.25);

    // Without the error or the bit array: 1, the text as it was.
    for (bool dropErrors : {true, false}) {
        SyntheticEye bare(2, 2, 1);
        (dropErrors ? bare.eye.ed_errorsp : bare.eye.ed_bitsp) = nullptr;
        // The marker text shows that the output string is not cleared or partly written on a
        // refusal.
        std::string text = "kept";
        EXPECT_EQ(PhyCtrlStatusOKL::PlotEyeUsingQValues(&bare.eye, text), 1u);
        EXPECT_EQ(text, "kept");
    }
}

TEST(OklEyeReport, SizeModeGivesHeightThenWidth)
{
    SyntheticEye s(4, 4, 1);
    s.eye.ed_height_mV = 120;
    s.eye.ed_width_mUI = 450;
    const ptree tree = Parse(PhyCtrlStatusOKL::EyeSizeReport(s.eye));
    EXPECT_EQ(Keys(tree), (std::vector<std::string>{"EYE-HEIGHT", "EYE-WIDTH"}));
    EXPECT_EQ(tree.get<unsigned>("EYE-HEIGHT"), 120u);
    EXPECT_EQ(tree.get<unsigned>("EYE-WIDTH"), 450u);
}

TEST(OklEyeReport, CaptureWithoutAHandle)
{
    // No PHY is added, so there is no handle to capture through. The status differs from the 1
    // that the plot gives for missing arrays.
    CAdapter adapter;
    PhyCtrlStatusOKL ctrl(&adapter);
    std::string json = "kept";
    EXPECT_EQ(ctrl.RxGetEyeData(1, 1000, 100000, 2, 32, true, true, json), 0xC86A0003u);
    EXPECT_EQ(json, "kept");
}

} // namespace
