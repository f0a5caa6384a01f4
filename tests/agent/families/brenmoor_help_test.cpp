// The 40-gigabit family's help catalogue: every answer against an
// independent Python copy of the catalogue (texts, misspellings, member
// order), the exact-match lookup and the not-found answer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "adapter_brenmoor.h"
#include "tests/support/test_paths.h"
#include "tests/vendor/python_process.h"

namespace {

constexpr const char *kNotFound = "Unknown command. Help not found.";

TEST(BrenmoorHelp, EveryAnswerMatchesTheIndependentCatalogue)
{
    Adapter_Brenmoor adapter;
    const std::vector<std::string> keys = BrenmoorHelpKeys();
    ASSERT_EQ(keys.size(), 89u);
    const std::string path = zkt::test::UniqueTempPath("brenmoor_help") + ".json";
    {
        std::ofstream file(path);
        file << "[";
        for (size_t i = 0; i < keys.size(); i++) {
            std::string answer;
            ASSERT_EQ(adapter.getHelp(keys[i], answer), 0u) << keys[i];
            file << (i ? ",\n" : "\n") << "[\"" << keys[i] << "\", " << answer << "]";
        }
        file << "\n]\n";
    }
    zkt::test::PythonProcess python;
    ASSERT_TRUE(python.Start("brenmoor_help_catalogue.py", {path}, "tests/agent/families/"));
    const std::string verdict = python.ReadAll();
    EXPECT_EQ(python.Wait(), 0) << verdict;
    EXPECT_EQ(verdict, "ok 89\n");
    std::remove(path.c_str());
}

TEST(BrenmoorHelp, KeysMatchWholeAndExactly)
{
    Adapter_Brenmoor adapter;
    for (const char *key : {"link set-speed", "LINK SET-SPEED ", "LINK  SET-SPEED", "", " LINK SET-SPEED",
                            "LINK EMP-RESET", "LINK GLOBAL-RESET", "LINK", "LINK SET-SPEED\r\n"}) {
        std::string out = "previous text";
        EXPECT_EQ(adapter.getHelp(key, out), 1u) << key;
        EXPECT_EQ(out, kNotFound) << key;
    }
    // An unknown key twice, then a known one.
    std::string out;
    EXPECT_EQ(adapter.getHelp("TX NOPE", out), 1u);
    EXPECT_EQ(adapter.getHelp("TX NOPE", out), 1u);
    EXPECT_EQ(adapter.getHelp("TX ENABLE-TXFFE-FORCE", out), 0u);
    EXPECT_EQ(out, "{\r\n"
                   "    \"Description\":\"Enables forcing TXFFE coeff values\",\r\n"
                   "    \"Usage\":\"TX ENABLE-TXFFE-FORCE PHY:x SIDE:y a b\",\r\n"
                   "    \"VALID-INPUTS\":{\r\n"
                   "        \"x\":\"ONDEL_BNQ\",\r\n"
                   "        \"y\":\r\n\t[\r\n\t\t\"LINE\",\r\n\t\t\"HOST\"\r\n\t],\r\n"
                   "        \"a\":[0,1,2,3],\r\n"
                   "        \"b\":\r\n\t[\r\n\t\t\"TRUE\",\r\n\t\t\"FALSE\"\r\n\t]\r\n"
                   "}\r\n"
                   "}")
        << out;
}

// The base adapter has no catalogue: not implemented, the text untouched.
TEST(BrenmoorHelp, OnlyTheFamilyAnswers)
{
    CZKTAdapter common;
    std::string out = "kept";
    EXPECT_EQ(static_cast<CAdapter &>(common).getHelp("LINK SET-SPEED", out), 0xC86A0003u);
    EXPECT_EQ(out, "kept");
}

} // namespace
