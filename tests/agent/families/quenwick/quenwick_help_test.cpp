// The copper family's help catalogue: all 45 answers parse as JSON in the
// entry format and catalogue order (checked by a Python script, the three
// departing entries whole), and keys without an entry answer 1 with the
// output text untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "adapter_quenwick.h"
#include "tests/support/test_paths.h"
#include "tests/vendor/python_process.h"

namespace {

// `text` as a JSON string literal.
std::string QuotedForJson(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
    }
    return quoted + "\"";
}

TEST(QuenwickHelp, EveryAnswerIsAnEntryInCatalogueOrder)
{
    Adapter_Quenwick adapter;
    const std::vector<std::string> keys = QuenwickHelpKeys();
    ASSERT_EQ(keys.size(), 45u);
    const std::string path = zkt::test::UniqueTempPath("quenwick_help.json");
    {
        std::ofstream file(path);
        file << "[";
        for (size_t i = 0; i < keys.size(); i++) {
            std::string answer = "previous text";
            ASSERT_EQ(adapter.getHelp(keys[i], answer), 0u) << keys[i];
            ASSERT_EQ(answer.find("previous"), std::string::npos) << keys[i];
            file << (i ? ",\n" : "\n") << "[" << QuotedForJson(keys[i]) << ", " << QuotedForJson(answer) << "]";
        }
        file << "\n]\n";
    }
    zkt::test::PythonProcess python;
    ASSERT_TRUE(python.Start("quenwick_help_check.py", {path}, "tests/agent/families/"));
    const std::string verdict = python.ReadAll();
    EXPECT_EQ(python.Wait(), 0) << verdict;
    EXPECT_EQ(verdict, "ok 45\n");
    std::remove(path.c_str());
}

// Keys compared whole and exactly; an operation the family runs but does not
// describe; the output text survives each refusal.
TEST(QuenwickHelp, KeysWithoutAnEntryLeaveTheOutputAlone)
{
    Adapter_Quenwick adapter;
    for (const char *key : {"link set-ms-config", "LINK  SET-MS-CONFIG", "LINK SET-MS-CONFIG ", "LINK GET-STATS", "",
                            "PCIE-LINK GET-ALL-MAIN-STATES"}) {
        std::string out = "previous text";
        EXPECT_EQ(adapter.getHelp(key, out), 1u) << key;
        EXPECT_EQ(out, "previous text") << key;
    }
}

} // namespace
