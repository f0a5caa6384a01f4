// Tests of CFunctionInfo: typed results printed in both radixes, text
// results, errors, the interpreter variables they set and the JSON object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "function_info.h"
#include "function_info_capture.h"
#include "json_writer_check.h"
#include "vtcl.h"

namespace {

// Gives each test a new interpreter and its own output capture. The capture is a member, so it is
// in place before SetUp creates the interpreter and goes away only after TearDown has deleted it;
// whatever the interpreter prints in between lands in the capture.
class FunctionInfoTest : public ::testing::Test {
protected:
    void SetUp() override { vtcl = vtclCreateInterp(); }
    void TearDown() override { vtclDeleteInterp(vtcl); }

    // The global variable's value, or "<unset>".
    std::string Global(const char *name)
    {
        vtclVarEntry *entry = vtclGetVar2(vtcl, name, 1);
        // A missing variable and one without a value both end as a null pointer here, and so as
        // "<unset>".
        const std::string *value = entry != nullptr ? vtclVarValue(vtcl, entry) : nullptr;
        return value != nullptr ? *value : "<unset>";
    }

    vtclInterp *vtcl = nullptr;
    OutputCapture output;
};

TEST_F(FunctionInfoTest, EmptyRecordPrintsAndSetsNothing)
{
    CFunctionInfo info(vtcl);
    EXPECT_EQ(info.radix, 16);
    EXPECT_EQ(info.errorFlag, 0u);
    // With nothing added, neither call may send even a line end, while the JSON is still a
    // complete, empty object.
    info.PrintResults(16);
    info.PrintError();
    EXPECT_EQ(output.Text(), "");
    EXPECT_EQ(info.json.GetJsonString(), "{\r\n}");
}

TEST_F(FunctionInfoTest, NamedUnsignedResultInBothRadixes)
{
    CFunctionInfo info(vtcl);
    // The braces fix the argument's type, which picks the overload and with it the way the value
    // is printed.
    info.AddResult("LINK SPEED", u32{1000});
    info.PrintResults(10);
    EXPECT_EQ(output.Text(), "LINK SPEED:1000\r\n");
    // Printing also sets the variable, to the value's text in the radix just printed. The blank of
    // the name becomes an underscore there, but stays in the printed label.
    EXPECT_EQ(Global("LINK_SPEED"), "1000");
    // A script reads what the command returned.
    output.Clear();
    EXPECT_EQ(vtclEval2(vtcl, "PUTS [+ $LINK_SPEED 1]", 1), VTCL_OK);
    EXPECT_EQ(output.Text(), "1001\r\n");

    output.Clear();
    info.PrintResults(16);
    // 1000 is 3e8 in hexadecimal: the prefix has a capital X, the digits are lower case.
    EXPECT_EQ(output.Text(), "LINK SPEED:0X3e8\r\n");
    EXPECT_EQ(Global("LINK_SPEED"), "0X3e8");

    // Any radix but 16 prints as 10; a direct SetToVtcl keeps the last radix.
    output.Clear();
    info.PrintResults(8);
    EXPECT_EQ(output.Text(), "LINK SPEED:1000\r\n");
    // The record stores the radix it really used, 10, and not the 8 it was given.
    EXPECT_EQ(info.radix, 10);
    info.radix = 16;
    // Sets the variable again from the stored result without printing; the field written above
    // decides the radix.
    info.SetToVtcl();
    EXPECT_EQ(Global("LINK_SPEED"), "0X3e8");
}

TEST_F(FunctionInfoTest, ValueTextsByType)
{
    struct Case {
        const char *name;
        void (*add)(CFunctionInfo &);
        const char *decimal;
        const char *hexadecimal;
    };
    // Signed and floating values read the same in both columns, only unsigned ones change with the
    // radix. Floating values keep six significant digits, so 1234567.0 gives 1.23457e+06. The
    // lambdas capture nothing, which lets them be stored as plain function pointers.
    const Case cases[] = {
        {"s32", [](CFunctionInfo &i) { i.AddResult("T", s32{-5}); }, "T:-5", "T:-5"},
        {"s8", [](CFunctionInfo &i) { i.AddResult("T", s8{-128}); }, "T:-128", "T:-128"},
        {"s16", [](CFunctionInfo &i) { i.AddResult("T", s16{-2}); }, "T:-2", "T:-2"},
        {"s64", [](CFunctionInfo &i) { i.AddResult("T", s64{-9000000000}); }, "T:-9000000000", "T:-9000000000"},
        {"u8", [](CFunctionInfo &i) { i.AddResult("T", u8{200}); }, "T:200", "T:0Xc8"},
        {"u16", [](CFunctionInfo &i) { i.AddResult("T", u16{0}); }, "T:0", "T:0X0"},
        {"u64", [](CFunctionInfo &i) { i.AddResult("T", ~u64{0}); }, "T:18446744073709551615", "T:0Xffffffffffffffff"},
        {"float", [](CFunctionInfo &i) { i.AddResult("T", 0.1f); }, "T:0.1", "T:0.1"},
        {"double", [](CFunctionInfo &i) { i.AddResult("T", 1234567.0); }, "T:1.23457e+06", "T:1.23457e+06"},
        {"small", [](CFunctionInfo &i) { i.AddResult("T", 0.00001); }, "T:1e-05", "T:1e-05"},
        {"three", [](CFunctionInfo &i) { i.AddResult("T", 3.0); }, "T:3", "T:3"},
        {"long double", [](CFunctionInfo &i) { i.AddResult("T", 2.5L); }, "T:2.5", "T:2.5"},
        {"unnamed", [](CFunctionInfo &i) { i.AddResult(u32{255}); }, "255", "0Xff"},
        {"unnamed signed", [](CFunctionInfo &i) { i.AddResult(s16{-7}); }, "-7", "-7"},
    };
    for (const Case &c : cases) {
        CFunctionInfo info(vtcl);
        c.add(info);
        output.Clear();
        info.PrintResults(10);
        // The second print adds to the same capture, so the u8 case leaves "T:200" and then
        // "T:0Xc8", each with its line end.
        info.PrintResults(16);
        EXPECT_EQ(output.Text(), std::string(c.decimal) + "\r\n" + c.hexadecimal + "\r\n") << c.name;
        // The four lists run in parallel, one entry per result; an unnamed result takes a place in
        // names too, so that the indexes stay in step.
        ASSERT_EQ(info.types.size(), 1u);
        EXPECT_EQ(info.values.size(), 1u);
        EXPECT_EQ(info.valueTexts.size(), 1u);
        EXPECT_EQ(info.names.size(), 1u);
    }
}

TEST_F(FunctionInfoTest, TextResultsAndLineEnds)
{
    CFunctionInfo info(vtcl);
    info.AddResult("abc\r\n");          // already ends with CR LF
    info.AddResult("line\n");           // lone LF: CR LF follows it
    info.AddResult("  padded\t");       // blanks and tab trimmed
    info.AddResult(" \t \t");           // nothing left
    info.AddResult("NAME", " kept \t"); // named texts are not trimmed
    EXPECT_EQ(info.valueTexts.front(), "abc\r\n");
    info.PrintResults(16);
    // One send per result, in the order added. Only a full CR LF at the end counts as a line end,
    // which is why "line\n" gets another one, and a text trimmed to nothing still prints an empty
    // line.
    EXPECT_EQ(output.channel->sends,
              (std::vector<std::string>{"abc\r\n", "line\n\r\n", "padded\r\n", "\r\n", "NAME: kept \t\r\n"}));
    EXPECT_EQ(Global("NAME"), " kept \t");
}

TEST_F(FunctionInfoTest, UnnamedResultsSetNoVariable)
{
    CFunctionInfo info(vtcl);
    info.AddResult(u32{7});
    info.AddResult("MAX  RATE", u32{9});
    info.PrintResults(10);
    EXPECT_EQ(output.Text(), "7\r\nMAX  RATE:9\r\n");
    // Each blank is replaced by itself: two blanks give two underscores, not one.
    EXPECT_EQ(Global("MAX__RATE"), "9");
    EXPECT_EQ(Global("MAX  RATE"), "<unset>");
    // The JSON key keeps the name as it was given, blanks included, and the unnamed 7 does not
    // appear.
    EXPECT_EQ(info.json.GetJsonString(), "{\r\n    \"MAX  RATE\":9\r\n}");
}

TEST_F(FunctionInfoTest, ErrorsAreSeparateFromResults)
{
    CFunctionInfo info(vtcl);
    info.AddError("first");
    info.AddError("second");
    // A flag and not a count: it stays 1 after the second error.
    EXPECT_EQ(info.errorFlag, 1u);
    EXPECT_TRUE(info.types.empty());
    info.PrintResults(10);
    EXPECT_EQ(output.Text(), "");
    info.AddResult("R", u8{1});
    info.PrintError();
    // Printing the errors leaves out the result R, just as printing the results left out the
    // errors, and it uses nothing up: flag and list are unchanged below.
    EXPECT_EQ(output.Text(), "Error: first\r\nError: second\r\n");
    EXPECT_EQ(info.errorFlag, 1u);
    EXPECT_EQ(info.errors.size(), 2u);

    // A long error text is cut to the buffer.
    output.Clear();
    CFunctionInfo big(vtcl);
    big.AddError(std::string(70000, 'e'));
    big.PrintError();
    ASSERT_EQ(output.channel->sends.size(), 1u);
    // The limit holds for the whole text sent, so the "Error: " in front counts towards it.
    EXPECT_EQ(output.channel->sends[0].size(), CFunctionInfo::kMaxText);
}

TEST_F(FunctionInfoTest, ClearDataKeepsJsonAndARepeatedKeyKeepsBothValues)
{
    CFunctionInfo info(vtcl);
    info.AddResult("SPEED", u32{1000});
    info.AddResult("NAME", "port 0");
    info.AddResult("TEMP", 41.5);
    // JSON has no form for a NaN, so this value is written as null.
    info.AddResult("BAD", std::nan(""));
    info.AddResult(u8{3}); // unnamed: not in JSON
    info.AddError("x");
    info.PrintResults(10);
    info.Cleardata();
    EXPECT_EQ(info.errorFlag, 0u);
    EXPECT_TRUE(info.errors.empty() && info.types.empty() && info.values.empty() && info.valueTexts.empty() &&
                info.names.empty());
    // The radix of the last print outlives the clearing, as the JSON does.
    EXPECT_EQ(info.radix, 10);

    // The same key again (as when a value is printed in both radixes), plus
    // one more: the JSON keeps both values of the key, in order.
    info.AddResult("SPEED", u32{1000});
    info.AddResult("LANES", s8{-4});
    info.PrintResults(16);
    // SPEED turns into an array at its first place and LANES goes to the end. The values stay
    // decimal although the last print was in hexadecimal.
    const std::string expected = "{\r\n    \"SPEED\":[1000,1000],\r\n    \"NAME\":\"port 0\",\r\n    \"TEMP\":41.5,"
                                 "\r\n    \"BAD\":null,\r\n    \"LANES\":-4\r\n}";
    EXPECT_EQ(info.json.GetJsonString(), expected);
    std::string parsed;
    ASSERT_EQ(json_check::Parse(expected, &parsed), 0);
    EXPECT_EQ(parsed, "{\"SPEED\":[1000,1000],\"NAME\":\"port 0\",\"TEMP\":41.5,\"BAD\":null,\"LANES\":-4}");
}

TEST_F(FunctionInfoTest, RecordWithoutInterpreterStillPrints)
{
    vtclInterp *saved = interp;
    // The global is null just while the constructor reads it, and is put back at once so that
    // later tests find it unchanged.
    interp = nullptr;
    CFunctionInfo info; // binds to the global interpreter, here none
    interp = saved;
    EXPECT_EQ(info.interpreter, nullptr);
    info.AddResult("X", u32{1});
    info.PrintResults(10);
    EXPECT_EQ(output.Text(), "X:1\r\n");
    // This looks in the fixture's interpreter, to which the record has no tie yet.
    EXPECT_EQ(Global("X"), "<unset>");
    info.SetVtcl(vtcl);
    // Binding late loses nothing: the stored result is written to the new interpreter without
    // being added or printed again.
    info.SetToVtcl();
    EXPECT_EQ(Global("X"), "1");
}

} // namespace
