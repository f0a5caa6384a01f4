// docs/tool.md's exit codes against runs of the tool on three simulated
// gigabit ports: each command line the first table gives as an example ends
// with its row's code, and each test of the second table that a fault of the
// port or of the family's test stand-in can fail ends with the code its row
// gives. A row that names another code than the tool returns fails here.
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "family_tests_standin.h"
#include "sim/gigabit/gbe_faults.h"
#include "tests/support/doc_tables.h"
#include "tool_test_support.h"

namespace zkt::test {
namespace {

class ToolExitCodesDoc : public ToolFixture {
protected:
    // The table of docs/tool.md whose header starts with the text.
    static DocTable Table(const std::string &first)
    {
        for (const DocTable &table : DocTables("docs/tool.md"))
            if (!table.header.empty() && table.header[0] == first)
                return table;
        ADD_FAILURE() << "docs/tool.md has no table starting with \"" << first << "\"";
        return {};
    }
    static zkt::sim::GbeFaults &Faults(const char *function)
    {
        return static_cast<zkt::sim::GigabitModel *>(zkt::sim::Current()->Function(function)->model())->faults();
    }
    // A fresh host and the stand-in's answers as it starts with, for each run.
    u32 RunOn(const std::function<void()> &fault, const std::vector<std::string> &words)
    {
        StopHost();
        StartHost();
        FamilyTestsStandIn::supported() = {1, 2, 3, 5, 18};
        FamilyTestsStandIn::before_test() = nullptr;
        FamilyTestsStandIn::loopback_status() = 0;
        FamilyTestsStandIn::plug_status() = 0;
        FamilyTestsStandIn::flash_status() = ZEL_SUCCESS;
        fault();
        return Run(words).code;
    }
    FamilyTestsStandIn family_;
};

TEST_F(ToolExitCodesDoc, TheExampleCommandLinesEndWithTheirRowsCode)
{
    const DocTable table = Table("code");
    int examples = 0;
    for (size_t i = 0; i < table.rows.size(); i++) {
        const std::vector<std::string> &row = table.rows[i];
        ASSERT_GE(row.size(), 2u);
        // The examples are the spans of the "when" cell that hold a whole
        // command line (more than one word).
        const std::regex span("`([^`]*)`");
        for (auto it = std::sregex_iterator(row[1].begin(), row[1].end(), span); it != std::sregex_iterator(); ++it) {
            if ((*it)[1].str().find(' ') == std::string::npos)
                continue;
            std::vector<std::string> words;
            std::istringstream in((*it)[1].str());
            for (std::string word; in >> word;)
                words.push_back(word);
            SCOPED_TRACE("docs/tool.md:" + std::to_string(table.lines[i]) + ": " + (*it)[1].str());
            EXPECT_EQ(RunOn([] {}, words), static_cast<u32>(std::stoul(row[0])));
            examples++;
        }
    }
    EXPECT_GE(examples, 3);
}

TEST_F(ToolExitCodesDoc, EachFailedTestEndsWithItsRowsCode)
{
    // How each option's test is made to fail on the second port.
    const std::map<std::string, std::function<void()>> failures = {
        {"/REGS",
         [] {
             FamilyTestsStandIn::before_test() = [](const std::string &test, u32 card) {
                 if (card == 2)
                     Faults("01:00.1").SetResetStuck(test == "register");
             };
         }},
        {"/FIFOS",
         [] {
             std::string error;
             bool mine = false;
             EXPECT_TRUE(Faults("01:00.1").Configure("fifo-stuck-bit", "16:3:1", &error, &mine)) << error;
         }},
        {"/LB",
         [] {
             FamilyTestsStandIn::supported() = {5, 18};
             FamilyTestsStandIn::loopback_status() = 0xC86B7015u;
         }},
        {"/EXTLB",
         [] {
             FamilyTestsStandIn::supported() = {8};
             FamilyTestsStandIn::plug_status() = 0xC86B7015u;
         }},
        {"/FLASH", [] { FamilyTestsStandIn::flash_status() = 0xC86B8015u; }},
    };
    const DocTable table = Table("option");
    const int code = table.Column("exit code");
    ASSERT_GE(code, 0);
    size_t checked = 0;
    for (size_t i = 0; i < table.rows.size(); i++) {
        const std::vector<std::string> &row = table.rows[i];
        const std::string option = std::regex_replace(row[0], std::regex("`"), "");
        const auto failure = failures.find(option);
        if (failure == failures.end())
            continue;
        SCOPED_TRACE("docs/tool.md:" + std::to_string(table.lines[i]) + ": " + option);
        EXPECT_EQ(RunOn(failure->second, {option}), static_cast<u32>(std::stoul(row[size_t(code)])));
        checked++;
    }
    EXPECT_EQ(checked, failures.size()) << "every test made to fail has its row";
}

} // namespace
} // namespace zkt::test
