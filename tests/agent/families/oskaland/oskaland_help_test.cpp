// The 100-gigabit family's help catalogue against an independent Python
// copy, its statuses, and the help word of the structured commands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../vendor/python_process.h"
#include "oskaland_test_support.h"

namespace zkt::test {
namespace {

std::string RunHelpScript(const std::vector<std::string> &arguments)
{
    PythonProcess python;
    std::string output;
    if (python.Start("oskaland_help.py", arguments, "tests/agent/adapter/")) {
        // Reading to end of output before Wait keeps a long catalogue from filling the pipe and
        // blocking the script while the test waits for it to exit.
        for (char c; read(python.out, &c, 1) == 1;)
            output += c;
    }
    EXPECT_EQ(python.Wait(), 0) << output;
    return output;
}

TEST_F(OskalandAdapter, HelpCatalogueAgainstAnIndependentCopy)
{
    Adapter_Oskaland *adapter = Add(1);
    ASSERT_NE(adapter, nullptr);
    std::istringstream keys(RunHelpScript({"keys"}));
    int number = 0;
    for (std::string key; std::getline(keys, key);) {
        // The marker text shows whether getHelp wrote anything: a key without help must answer
        // ZEL_NOT_IMPLEMENTED and leave it alone.
        std::string text = "untouched";
        const u32 status = adapter->getHelp(key, text);
        EXPECT_TRUE(status == 0 || (status == ZEL_NOT_IMPLEMENTED && text == "untouched")) << key;
        // Files are numbered from 1 in the order the script listed its keys, so the check run can
        // pair 1.json with the first key; "none" marks a key without help.
        std::ofstream(scratch_.file(std::to_string(++number) + ".json")) << (status == 0 ? text : "none");
    }
    // Without this count, a script that printed no keys would skip the loop unnoticed.
    EXPECT_EQ(number, 29);
    EXPECT_EQ(RunHelpScript({"check", scratch_.path().string()}), "OK\n");

    // Status 1 means an unknown key, distinct from a known one without help; lower case or a
    // trailing space is not forgiven.
    for (const char *key : {"LINK GET-STATUS", "pcie-link get-status", "PCIE-LINK GET-STATUS ", "ADMINQ SEND", ""}) {
        std::string text = "untouched";
        EXPECT_EQ(adapter->getHelp(key, text), 1u) << key;
        EXPECT_EQ(text, "untouched");
    }
}

TEST_F(OskalandAdapter, HelpWordOfTheStructuredCommands)
{
    ASSERT_NE(Add(1), nullptr);
    // Run and Result are joined so the text is found in whichever carries it.
    const std::string width = Run("SNIVA PCIE-LINK SET-LINK-WIDTH -H") + Result();
    EXPECT_NE(width.find("\"USAGE\":\"PCIE-LINK SET-LINK-WIDTH A:x W:y\""), std::string::npos) << width;
    const std::string i2c = Run("SNIVA REG RI2C -H") + Result();
    EXPECT_NE(i2c.find("not implemented"), std::string::npos) << i2c;
    // The catalogue refuses this same key with 1 above, which the operator sees as a word error.
    const std::string status = Run("SNIVA LINK GET-STATUS -H") + Result();
    EXPECT_NE(status.find("Invalid input parameters"), std::string::npos) << status;
}

} // namespace
} // namespace zkt::test
