// docs/commands.md against what the agent registers: the commands in the
// interpreter's table of the running agent (asked with INFO COMMANDS over
// TCP, on the built-in simulated host, after its start-up) and the groups of
// the structured-command tree of every system type. A command or group the
// page leaves out fails, and so does a page line naming one that does not
// exist.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "agent_process.h"
#include "sniva_command.h"

namespace command_reference {
namespace {

// The names the page lists: the first word of each "- `...`" line, cut at
// the adapter selector ("RMAC[:n] ..." names RMAC), sorted into the
// structured-command groups (under a heading naming SNIVA groups) and the
// commands (every other heading).
struct Page {
    std::set<std::string> commands;
    std::set<std::string> groups;
    bool read = false;
};

Page ReadPage()
{
    Page page;
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/docs/commands.md");
    page.read = file.good();
    bool inGroups = false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("## ", 0) == 0) {
            inGroups = line.find("SNIVA groups") != std::string::npos;
            continue;
        }
        if (line.rfind("- `", 0) != 0)
            continue;
        const size_t start = 3;
        const size_t end = line.find_first_of(" [:`", start);
        if (end == std::string::npos || end == start)
            continue;
        (inGroups ? page.groups : page.commands).insert(line.substr(start, end - start));
    }
    return page;
}

std::set<std::string> Words(const std::string &text)
{
    std::set<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.insert(word);
    return words;
}

// The command table of the agent as it runs: the one line INFO COMMANDS
// gives before the "OK".
std::set<std::string> RegisteredCommands()
{
    std::unique_ptr<agent_test::ChildProcess> agent;
    int port = 0;
    if (!agent_test::StartTcpAgent(agent, &port, "default"))
        return {};
    agent_test::Client client;
    if (!client.Connect(port))
        return {};
    std::string answer = client.Command("PUTS [INFO COMMANDS]\r\n");
    client.Command("SQ\r\n");
    agent->WaitForExit();
    const size_t end = answer.find("\r\n");
    return end == std::string::npos ? std::set<std::string>{} : Words(answer.substr(0, end));
}

std::set<std::string> SnivaGroups()
{
    std::set<std::string> groups;
    for (u32 type = 0; type < 256; type++) {
        for (const SnivaChild *child : SnivaChildrenOf(type))
            groups.insert(child->name);
    }
    return groups;
}

void ExpectSame(const std::set<std::string> &registered, const std::set<std::string> &listed, const char *what)
{
    for (const std::string &name : registered)
        EXPECT_EQ(listed.count(name), 1u) << what << " " << name << " is registered but docs/commands.md does not list it";
    for (const std::string &name : listed)
        EXPECT_EQ(registered.count(name), 1u) << "docs/commands.md lists " << what << " " << name << ", which the agent does not register";
}

TEST(CommandReference, ListsEveryRegisteredCommandAndNothingElse)
{
    const Page page = ReadPage();
    ASSERT_TRUE(page.read) << "docs/commands.md cannot be read";
    const std::set<std::string> registered = RegisteredCommands();
    ASSERT_GT(registered.size(), 100u) << "the agent did not answer INFO COMMANDS";
    ExpectSame(registered, page.commands, "command");
}

TEST(CommandReference, ListsEveryStructuredCommandGroupAndNothingElse)
{
    const Page page = ReadPage();
    ASSERT_TRUE(page.read) << "docs/commands.md cannot be read";
    const std::set<std::string> groups = SnivaGroups();
    ASSERT_FALSE(groups.empty());
    ExpectSame(groups, page.groups, "SNIVA group");
}

} // namespace
} // namespace command_reference
