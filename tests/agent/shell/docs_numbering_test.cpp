// The adapter numbering the docs give for the built-in host, against the
// programs: the tables of docs/protocol.md and docs/simulated-host.md and the
// built-in rows of docs/families.md name each function's location, its
// number in the agent's LIST and in the tool's /DEVICES (and a device ID
// where the table has one); the agent's DEVLIST and the tool's /DEVICES must
// show the same, and every number once. protocol.md's example lines must be
// lines the two programs print.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "agent_process.h"
#include "tests/support/doc_tables.h"
#include "tests/support/program_output.h"

namespace {

using namespace agent_test;
using zkt::test::DocTable;

struct Function {
    std::string deviceId;
    std::string location;  // "bus:device.function"
    std::string line;      // as LIST or /DEVICES prints it
};

// The agent on the built-in host: its DEVLIST by slot, and its LIST lines.
struct AgentView {
    std::map<int, Function> slots;
    std::vector<std::string> list;
};

AgentView AskAgent() {
    AgentView view;
    std::unique_ptr<ChildProcess> agent;
    int port = 0;
    if (!StartTcpAgent(agent, &port, "default")) return view;
    Client client;
    if (!client.Connect(port)) return view;
    const std::string devices = client.Command("DEVLIST\r\n");
    const std::regex slot("Device Id: ([0-9A-F]{4}) +Slot ([0-9]+) Bus:Dev.Func +([0-9]+:[0-9]+\\.[0-9])");
    for (auto it = std::sregex_iterator(devices.begin(), devices.end(), slot); it != std::sregex_iterator(); ++it)
        view.slots[std::stoi((*it)[2])] = {(*it)[1], (*it)[3], ""};
    const std::string list = client.Command("LIST\r\n");
    size_t start = 0;
    for (size_t end; (end = list.find("\r\n", start)) != std::string::npos; start = end + 2)
        view.list.push_back(list.substr(start, end - start));
    client.Command("SQ\r\n");
    agent->WaitForExit();
    return view;
}

// The tool's /DEVICES on the built-in host, by card.
std::map<int, Function> AskTool() {
    std::map<int, Function> cards;
    const std::string output = zkt::test::UniqueTempPath("devices.txt");
    zkt::test::RunWithOutputTo(output, "/usr/bin/env",
                               {"ZKT_SIMULATION=default", std::string(ZKT_BINARY_DIR) + "/bin/tova64e", "/DEVICES"});
    std::ifstream file(output);
    const std::regex card(" *([0-9]+)\\) .*[0-9A-F]{4}-([0-9A-F]{4}) +([0-9]+:[0-9]+\\.[0-9]) *");
    for (std::string line; std::getline(file, line);) {
        std::smatch match;
        if (std::regex_match(line, match, card)) cards[std::stoi(match[1])] = {match[2], match[3], line};
    }
    std::remove(output.c_str());
    return cards;
}

// One row's claim: locations and the numbers of the two programs.
struct Claim {
    std::string where;  // page:line
    std::string location, agent, tool, deviceId;
};

std::vector<Claim> TableClaims(const std::string &page) {
    std::vector<Claim> claims;
    for (const DocTable &table : zkt::test::DocTables(page)) {
        const int location = table.Column("location"), agent = table.Column("agent"), tool = table.Column("tool"),
                  id = table.Column("device ID");
        if (location < 0 || agent < 0 || tool < 0) continue;
        for (size_t i = 0; i < table.rows.size(); i++) {
            const std::vector<std::string> &row = table.rows[i];
            auto cell = [&](int column) { return column >= 0 && size_t(column) < row.size() ? row[size_t(column)] : ""; };
            claims.push_back({page + ":" + std::to_string(table.lines[i]), cell(location), cell(agent), cell(tool),
                              cell(id)});
        }
    }
    return claims;
}

std::vector<Claim> FamilyClaims() {
    std::vector<Claim> claims;
    if (const auto table = zkt::test::FamiliesTable())
        for (const zkt::test::BuiltInFamilyRow &row : zkt::test::BuiltInFamilyRows(*table))
            claims.push_back({"docs/families.md:" + std::to_string(row.line), row.location, row.agent, row.tool, ""});
    return claims;
}

class DocsNumbering : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        agent = new AgentView(AskAgent());
        tool = new std::map<int, Function>(AskTool());
    }
    static void TearDownTestSuite() {
        delete agent;
        delete tool;
    }
    // Each claim against the programs; every slot and card numbered once.
    void Check(const std::vector<Claim> &claims) {
        ASSERT_FALSE(agent->slots.empty());
        ASSERT_FALSE(tool->empty());
        ASSERT_FALSE(claims.empty());
        std::multiset<int> slots, cards;
        for (const Claim &claim : claims) {
            SCOPED_TRACE(claim.where);
            const auto locations = zkt::test::LocationRange(claim.location);
            const auto agentNumbers = zkt::test::NumberRange(claim.agent);
            const auto toolNumbers = zkt::test::NumberRange(claim.tool);
            ASSERT_TRUE(locations && agentNumbers && toolNumbers) << claim.location << " " << claim.agent << " "
                                                                  << claim.tool;
            ASSERT_EQ(agentNumbers->size(), locations->size());
            for (size_t i = 0; i < locations->size(); i++) {
                const int slot = (*agentNumbers)[i];
                slots.insert(slot);
                ASSERT_TRUE(agent->slots.count(slot)) << "agent " << slot;
                const Function &listed = agent->slots.at(slot);
                EXPECT_EQ(listed.location, (*locations)[i]) << "agent " << slot;
                if (!claim.deviceId.empty()) { EXPECT_EQ(listed.deviceId, claim.deviceId) << "agent " << slot; }
                if (toolNumbers->empty()) continue;
                ASSERT_EQ(toolNumbers->size(), locations->size());
                const int card = (*toolNumbers)[i];
                cards.insert(card);
                ASSERT_TRUE(tool->count(card)) << "tool " << card;
                EXPECT_EQ(tool->at(card).location, (*locations)[i]) << "tool " << card;
                EXPECT_EQ(tool->at(card).deviceId, listed.deviceId) << "agent " << slot << ", tool " << card;
            }
        }
        std::multiset<int> everySlot, everyCard;
        for (const auto &entry : agent->slots) everySlot.insert(entry.first);
        for (const auto &entry : *tool) everyCard.insert(entry.first);
        EXPECT_EQ(slots, everySlot);
        EXPECT_EQ(cards, everyCard);
    }

    static AgentView *agent;
    static std::map<int, Function> *tool;
};

AgentView *DocsNumbering::agent = nullptr;
std::map<int, Function> *DocsNumbering::tool = nullptr;

TEST_F(DocsNumbering, ProtocolTable) { Check(TableClaims("docs/protocol.md")); }

TEST_F(DocsNumbering, SimulatedHostTable) { Check(TableClaims("docs/simulated-host.md")); }

TEST_F(DocsNumbering, FamiliesRows) { Check(FamilyClaims()); }

// The example block's "agent: " and "tool: " lines are lines of LIST and of
// /DEVICES (the tool's runs of blanks as one).
TEST_F(DocsNumbering, ProtocolExampleLines) {
    const std::string text = zkt::test::DocText("docs/protocol.md");
    const size_t section = text.find("## The agent and the tool number adapters differently");
    ASSERT_NE(section, std::string::npos);
    auto squeezed = [](const std::string &line) {
        return zkt::test::Trimmed(std::regex_replace(line, std::regex(" +"), " "));
    };
    std::set<std::string> toolLines;
    for (const auto &entry : *tool) toolLines.insert(squeezed(entry.second.line));
    const std::regex example("\n(agent|tool): +([^\n]*)");
    int examples = 0;
    for (auto it = std::sregex_iterator(text.begin() + static_cast<std::ptrdiff_t>(section), text.end(), example);
         it != std::sregex_iterator(); ++it, ++examples) {
        const std::string line = (*it)[2];
        if ((*it)[1] == "agent") {
            EXPECT_NE(std::find(agent->list.begin(), agent->list.end(), line), agent->list.end()) << line;
        } else {
            EXPECT_TRUE(toolLines.count(squeezed(line))) << line;
        }
    }
    EXPECT_EQ(examples, 2);
}

} // namespace
