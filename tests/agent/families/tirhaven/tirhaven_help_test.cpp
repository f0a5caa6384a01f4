// The second PCIe-LTSSM family's help catalogue: all 49 answers parse as
// JSON in the entry format (checked by a Python script, three entries
// whole), and keys without an entry answer the not-found text.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "adapter_tirhaven.h"
#include "tests/support/test_paths.h"
#include "tests/vendor/python_process.h"

namespace {

TEST(TirhavenHelp, EveryAnswerIsAnEntry)
{
    Adapter_Tirhaven adapter;
    const std::vector<std::string> keys = TirhavenHelpKeys();
    ASSERT_EQ(keys.size(), 49u);
    const std::string path = zkt::test::UniqueTempPath("tirhaven_help.json");
    {
        std::ofstream file(path);
        file << "[";
        for (size_t i = 0; i < keys.size(); i++) {
            std::string answer;
            ASSERT_EQ(adapter.getHelp(keys[i], answer), 0u) << keys[i];
            std::string quoted;
            for (char c : answer) {
                if (c == '"' || c == '\\')
                    quoted += '\\';
                quoted += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
            }
            file << (i ? ",\n" : "\n") << "[\"" << keys[i] << "\", \"" << quoted << "\"]";
        }
        file << "\n]\n";
    }
    zkt::test::PythonProcess python;
    ASSERT_TRUE(python.Start("tirhaven_help_check.py", {path}, "tests/agent/families/"));
    const std::string verdict = python.ReadAll();
    EXPECT_EQ(python.Wait(), 0) << verdict;
    EXPECT_EQ(verdict, "ok 49\n");
    std::remove(path.c_str());
}

// Keys compared whole and exactly: another family's operation, lower case,
// an empty key; the output text is replaced each time.
TEST(TirhavenHelp, KeysWithoutAnEntry)
{
    Adapter_Tirhaven adapter;
    for (const char *key : {"TX GET-STATUS", "pcie-link get-status", "", "PCIE-LINK GET-STATUS "}) {
        std::string out = "previous text";
        EXPECT_EQ(adapter.getHelp(key, out), 1u) << key;
        EXPECT_EQ(out, "Unknown command. Help not found.") << key;
    }
    std::string out = "previous text";
    EXPECT_EQ(adapter.getHelp("PCIE-LINK GET-STATUS", out), 0u);
    EXPECT_EQ(out.find("previous"), std::string::npos);
}

} // namespace
