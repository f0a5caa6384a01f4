// docs/families.md's built-in rows against the tool: each card of the
// built-in host runs the battery the page names, and every test's result
// must be the one its row's "Tool's tests" column gives; the rows number
// every card the tool lists once. A row that says PASS where the tool fails
// (or the other way round) fails here. The battery's default tests come
// from the run with no words that ToolDefaultHost reads as well, so that
// the long loopback and FIFO tests run once per card.
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "default_run.h"
#include "tests/support/doc_tables.h"

namespace zkt::test {
namespace {

// The battery the page names, as the tool's words and the page's names.
const std::vector<std::string> kBattery = {"REGS", "EEPROM", "IRQ", "FIFOS", "FLASH", "TDR",
                                           "LB",   "LINK",  "TTL",    "EXTLB"};
// Those the tool runs when it is given no words.
const std::vector<std::string> kDefaultBattery = {"REGS", "EEPROM", "FIFOS", "LB"};

using Results = std::map<std::string, std::string>; // test name: PASS, FAIL or UNSUP

// The column's groups "NAME, NAME RESULT (remark)" between semicolons, the
// remarks left out; the reason in *why when a group does not read.
Results PageResults(const std::string &cell, std::string *why)
{
    const std::string plain = std::regex_replace(cell, std::regex("\\([^()]*\\)"), "");
    Results results;
    std::istringstream groups(plain);
    for (std::string group; std::getline(groups, group, ';');) {
        group = Trimmed(group);
        const size_t last = group.find_last_of(' ');
        const std::string result = last == std::string::npos ? "" : group.substr(last + 1);
        if (result != "PASS" && result != "FAIL" && result != "UNSUP") {
            *why = "no PASS, FAIL or UNSUP ending \"" + group + "\"";
            return {};
        }
        std::istringstream names(group.substr(0, last));
        for (std::string name; std::getline(names, name, ',');) {
            name = Trimmed(name);
            if (std::find(kBattery.begin(), kBattery.end(), name) == kBattery.end()) {
                *why = "\"" + name + "\" is no test of the battery";
                return {};
            }
            if (!results.emplace(name, result).second) {
                *why = name + " is named twice";
                return {};
            }
        }
    }
    return results;
}

// The tool's lines "<test>...<RESULT>" and its TTL line, by the page's names.
// The 40- and 100-gigabit families print an "Extended Loopback Test" line
// before their internal one for /LB: LB is the internal one. A test the
// family does not run prints nothing for TTL.
Results ToolResults(const std::string &output)
{
    static const std::vector<std::pair<std::string, std::string>> kLabels = {
        {"Device Registers...", "REGS"},
        {"EEPROM Test...", "EEPROM"},
        {"Interrupt Test...", "IRQ"},
        {"FIFO Test...", "FIFOS"},
        {"Flash Test...", "FLASH"},
        {"TDR Test...", "TDR"},
        {"Internal (Extended) Loopback Test...", "LB"},
        {"Internal Loopback Test...", "LB"},
        {"External Loopback Test", "EXTLB"},
        {"Link Test...", "LINK"},
        {"Auto-negotiating speed at:", "TTL"},
        {"Forcing speed at:", "TTL"},
    };
    Results results{{"TTL", "UNSUP"}};
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        for (const auto &[label, name] : kLabels) {
            if (line.rfind(label, 0) != 0)
                continue;
            for (const auto &[word, result] : {std::pair<const char *, const char *>{"PASSED", "PASS"},
                                               {"FAILED", "FAIL"},
                                               {"UNSUPPORTED", "UNSUP"}}) {
                const std::string tail = word;
                if (line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                    results[name] = result;
            }
        }
    }
    return results;
}

std::vector<std::string> ToolWords(const ScratchDir &scratch, const std::vector<std::string> &words)
{
    std::vector<std::string> all = {"/usr/bin/env", "-C", scratch.path().string(), "ZKT_SIMULATION=default",
                                    std::string(ZKT_BINARY_DIR) + "/bin/tova64e"};
    all.insert(all.end(), words.begin(), words.end());
    return all;
}

// The cards /DEVICES lists ("NN) ...").
int ListedCards()
{
    ScratchDir scratch;
    std::string output;
    RunProgram(ToolWords(scratch, {"/DEVICES"}), &output);
    int cards = 0;
    const std::regex card("\\n *([0-9]+)\\) ");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), card); it != std::sregex_iterator(); ++it)
        cards = std::max(cards, std::stoi((*it)[1]));
    return cards;
}

TEST(ToolFamiliesDoc, TheBuiltInRowsNumberEveryCardOnce)
{
    const std::optional<DocTable> table = FamiliesTable();
    ASSERT_TRUE(table) << "docs/families.md has no family table";
    std::multiset<int> numbered;
    for (const BuiltInFamilyRow &row : BuiltInFamilyRows(*table)) {
        const auto cards = NumberRange(row.tool);
        ASSERT_TRUE(cards) << "docs/families.md:" << row.line << ": tool " << row.tool;
        numbered.insert(cards->begin(), cards->end());
    }
    std::multiset<int> listed;
    for (int card = 1; card <= ListedCards(); card++)
        listed.insert(card);
    EXPECT_EQ(numbered, listed);
}

// The results of one card against its row: the default battery's tests
// (REGS, EEPROM, FIFOS, LB) as the suite's one run with no words gave them
// (default_run.h), the battery's other tests from a run of their words on
// the card alone.
void CheckCardAgainstItsRow(const DocTable &table, int column, int card)
{
    SCOPED_TRACE("tool card " + std::to_string(card));
    const BuiltInFamilyRow *row = nullptr;
    std::vector<BuiltInFamilyRow> rows = BuiltInFamilyRows(table);
    for (const BuiltInFamilyRow &candidate : rows) {
        const auto cards = NumberRange(candidate.tool);
        if (cards && std::find(cards->begin(), cards->end(), card) != cards->end())
            row = &candidate;
    }
    ASSERT_NE(row, nullptr) << "no built-in row of docs/families.md numbers tool card " << card;
    SCOPED_TRACE("docs/families.md:" + std::to_string(row->line));
    ASSERT_LT(static_cast<size_t>(column), row->cells.size());
    std::string why;
    const Results page = PageResults(row->cells[static_cast<size_t>(column)], &why);
    ASSERT_TRUE(why.empty()) << why;

    const std::map<int, std::string> parts = CardParts(DefaultRun().output);
    const auto part = parts.find(card);
    ASSERT_NE(part, parts.end()) << "the run with no words tests no card " << card << ":\n" << DefaultRun().output;
    std::vector<std::string> words = {"/CARD=" + std::to_string(card)};
    for (const std::string &test : kBattery)
        if (std::find(kDefaultBattery.begin(), kDefaultBattery.end(), test) == kDefaultBattery.end())
            words.push_back("/" + test);
    ScratchDir scratch;
    std::string output;
    RunProgram(ToolWords(scratch, words), &output);
    const std::string both = part->second + output;
    EXPECT_EQ(page, ToolResults(both)) << both;
}

// Every card of the built-in host in one case of the suite that shares the
// run with no words: its default battery runs once for all the cards.
TEST(ToolDefaultHost, EachFamiliesRowGivesItsCardsResults)
{
    const std::optional<DocTable> table = FamiliesTable();
    ASSERT_TRUE(table) << "docs/families.md has no family table";
    const int column = table->Column("Tool's tests");
    ASSERT_GE(column, 0) << "docs/families.md has no \"Tool's tests\" column";
    for (int card = 1; card <= 13; card++)
        CheckCardAgainstItsRow(*table, column, card);
}

} // namespace
} // namespace zkt::test
