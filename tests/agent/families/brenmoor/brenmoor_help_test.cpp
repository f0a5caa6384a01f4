// The 40-gigabit family's help catalogue: every answer against an
// independent Python copy of the catalogue (texts, misspellings, member
// order), the exact-match lookup and the not-found answer.
#include <gtest/gtest.h>

#include <string>

#include "adapter_brenmoor.h"
#include "help_check_support.h"

namespace {

constexpr const char *kNotFound = "Unknown command. Help not found.";

TEST(BrenmoorHelp, EveryAnswerMatchesTheIndependentCatalogue)
{
    Adapter_Brenmoor adapter;
    const std::vector<std::string> keys = BrenmoorHelpKeys();
    ASSERT_EQ(keys.size(), 89u);
    zkt::test::CheckHelpWithPython(adapter, keys, "brenmoor_help_catalogue.py", "brenmoor_help");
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
