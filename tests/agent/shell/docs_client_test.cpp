// The TCP client the README and docs/protocol.md start with: a program the
// set-up (scripts/deps.sh) installs, and protocol.md's example command,
// run as written against the agent on the built-in host (its port changed),
// gets the LIST answer and its OK.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "agent_process.h"
#include "tests/support/doc_tables.h"
#include "tests/support/program_output.h"

namespace {

using namespace agent_test;

// The words of the page's code spans that reach the agent's default address.
std::vector<std::string> ClientCommands(const std::string &page) {
    std::vector<std::string> commands;
    const std::string text = zkt::test::DocText(page);
    const std::regex span("`([^`]*127\\.0\\.0\\.1:8086[^`]*)`");
    // The iterators point into text and keep the address of span, so both must be named locals
    // that outlive the loop. Group 1 is the span without its backticks.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), span); it != std::sregex_iterator(); ++it)
        commands.push_back((*it)[1]);
    return commands;
}

// Splits at whitespace alone and knows nothing of quotes, so a quoted argument holding a blank
// would come out as several words. Empty or blank text gives an empty list.
std::vector<std::string> Words(const std::string &text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

TEST(DocsClient, TheFirstClientIsOneTheSetUpInstalls) {
    const std::string deps = zkt::test::DocText("scripts/deps.sh");
    ASSERT_FALSE(deps.empty());
    for (const char *page : {"README.md", "docs/protocol.md"}) {
        SCOPED_TRACE(page);
        const std::vector<std::string> commands = ClientCommands(page);
        ASSERT_FALSE(commands.empty());
        for (const std::string &command : commands) {
            // The client is the first word after the last pipe.
            const size_t pipe = command.rfind('|');
            // For "a b | c d" the words are "c" and "d", the blank after the pipe being dropped by
            // the split; a command without a pipe is taken whole.
            const std::vector<std::string> words = Words(pipe == std::string::npos ? command : command.substr(pipe + 1));
            ASSERT_FALSE(words.empty()) << command;
            // The name has to stand between blanks or line ends in the script, so that it is not
            // found as a piece of a longer word.
            EXPECT_TRUE(std::regex_search(deps, std::regex("[ \n]" + words[0] + "[ \n]"))) << words[0];
        }
    }
}

TEST(DocsClient, TheProtocolPagesExampleGetsTheList) {
    const std::vector<std::string> commands = ClientCommands("docs/protocol.md");
    ASSERT_FALSE(commands.empty());
    std::smatch match;
    // The whole span has to match: group 1 is the text between the single quotes, group 2
    // everything after the pipe. The groups point into commands[0], which must stay unchanged
    // while they are read.
    ASSERT_TRUE(std::regex_match(commands[0], match, std::regex("printf '([^']*)' \\| (.*)"))) << commands[0];
    std::string input = match[1];
    // The page spells the line end as the four characters \r\n, which printf would turn into CR
    // LF; here no shell or printf runs, so it is done by hand. The replacement holds no backslash,
    // so the search ends.
    for (size_t at; (at = input.find("\\r\\n")) != std::string::npos;) input.replace(at, 4, "\r\n");
    std::vector<std::string> words = Words(match[2]);
    ASSERT_FALSE(words.empty());
    const std::string client = "/usr/bin/" + words[0];
    if (access(client.c_str(), X_OK) != 0) GTEST_SKIP() << client << " is not installed";

    std::unique_ptr<ChildProcess> agent;
    int port = 0;
    // The port is known only once the agent has started, so the address in the words is replaced
    // after this.
    ASSERT_TRUE(StartTcpAgent(agent, &port, "default"));
    for (std::string &word : words) {
        const size_t at = word.find("127.0.0.1:8086");
        if (at != std::string::npos) word.replace(at, 14, "127.0.0.1:" + std::to_string(port));
    }
    const std::string in = zkt::test::UniqueTempPath("client-input.txt");
    const std::string out = zkt::test::UniqueTempPath("client-output.txt");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the client reads it.
    std::ofstream(in) << input;
    EXPECT_EQ(zkt::test::RunWithOutputTo(out, client, {words.begin() + 1, words.end()}, "", in), 0);
    std::ifstream file(out);
    const std::string answer((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(answer.find("1 - ZV15 DevID:12D1 RevID:1\r\n"), std::string::npos) << answer;
    // OK directly behind the handle line shows that the answer came through to its end, not just
    // its first adapter.
    EXPECT_NE(answer.find("Current Handle: NULL\r\nOK\r\n"), std::string::npos) << answer;
    std::remove(in.c_str());
    std::remove(out.c_str());
}

} // namespace
