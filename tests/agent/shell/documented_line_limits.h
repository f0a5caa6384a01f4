// The line lengths docs/protocol.md gives for each channel (its "Line
// lengths" table), for the channels' tests to hold: the longest line in
// characters and the error a longer one gets.
#ifndef TESTS_AGENT_SHELL_DOCUMENTED_LINE_LIMITS_H
#define TESTS_AGENT_SHELL_DOCUMENTED_LINE_LIMITS_H

#include <regex>
#include <string>

#include "tests/support/doc_tables.h"

struct DocumentedLineLimit {
    int characters = 0;   // 0 when the page has no row for the channel
    std::string refusal;  // the first quoted "Error: ..." of the row
};

inline DocumentedLineLimit DocumentedLineLimitOf(const std::string &channel) {
    for (const zkt::test::DocTable &table : zkt::test::DocTables("docs/protocol.md")) {
        const int name = table.Column("channel"), longest = table.Column("longest line"),
                  longer = table.Column("a longer line");
        if (name < 0 || longest < 0 || longer < 0) continue;
        for (const std::vector<std::string> &row : table.rows) {
            if (row.size() <= static_cast<size_t>(std::max({name, longest, longer})) || row[size_t(name)] != channel)
                continue;
            DocumentedLineLimit limit;
            std::smatch match;
            if (std::regex_search(row[size_t(longest)], match, std::regex("^([0-9]+) characters")))
                limit.characters = std::stoi(match[1]);
            if (std::regex_search(row[size_t(longer)], match, std::regex("\"(Error: [^\"]*)\"")))
                limit.refusal = match[1];
            return limit;
        }
    }
    return {};
}

#endif
