// Reading the facts of the docs' tables for the tests that hold them against
// the programs: the tables of a page, number ranges ("1-3", "—"), PCI
// location ranges ("0002:00:00.0-1") in the form the programs print them
// ("0:00.0"), and the built-in host's rows of docs/families.md.
#ifndef ZKT_TESTS_SUPPORT_DOC_TABLES_H
#define ZKT_TESTS_SUPPORT_DOC_TABLES_H

#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_paths.h"

namespace zkt::test {

// One table of a page: the header's cells and each row's, trimmed, with the
// line number of each row (for messages).
struct DocTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;

    // The column whose header starts with the text, or -1.
    int Column(const std::string &start) const
    {
        for (size_t i = 0; i < header.size(); i++)
            if (header[i].rfind(start, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
};

inline std::string Trimmed(const std::string &text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The cells of a table line ("| a | b |"); empty for any other line.
inline std::vector<std::string> TableCells(const std::string &line)
{
    std::vector<std::string> cells;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return cells;
    size_t start = 1;
    for (size_t end; (end = line.find('|', start)) != std::string::npos; start = end + 1)
        cells.push_back(Trimmed(line.substr(start, end - start)));
    return cells;
}

// The page's text, from its path below the checkout.
inline std::string DocText(const std::string &page)
{
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/" + page);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every table of the page, in order.
inline std::vector<DocTable> DocTables(const std::string &page)
{
    std::vector<DocTable> tables;
    std::ifstream file(std::string(ZKT_SOURCE_DIR) + "/" + page);
    std::string line;
    bool inTable = false;
    for (int number = 1; std::getline(file, line); number++) {
        const std::vector<std::string> cells = TableCells(line);
        if (cells.empty()) {
            inTable = false;
            continue;
        }
        if (!inTable) {
            tables.push_back({cells, {}, {}});
            inTable = true;
        } else if (cells[0].rfind("---", 0) != 0) {
            tables.back().rows.push_back(cells);
            tables.back().lines.push_back(number);
        }
    }
    return tables;
}

// "4" is {4}, "1-3" {1, 2, 3}; "—", "-" and an empty cell none. Nothing
// for a text that is none of these.
inline std::optional<std::vector<int>> NumberRange(const std::string &text)
{
    if (text.empty() || text == "-" || text == "—")
        return std::vector<int>{};
    std::smatch match;
    if (!std::regex_match(text, match, std::regex("([0-9]+)(?:-([0-9]+))?")))
        return std::nullopt;
    const int first = std::stoi(match[1]);
    const int last = match[2].matched ? std::stoi(match[2]) : first;
    std::vector<int> numbers;
    for (int n = first; n <= last; n++)
        numbers.push_back(n);
    return numbers;
}

// "[domain:]bus:device.function[-last function]" (hexadecimal fields) as the
// agent's DEVLIST and the tool's /DEVICES print each function: the bus and
// the device in decimal, without the domain ("0001:00:19.0" is "0:25.0").
inline std::optional<std::vector<std::string>> LocationRange(const std::string &text)
{
    std::smatch match;
    if (!std::regex_match(text, match,
                          std::regex("(?:[0-9a-fA-F]{4}:)?([0-9a-fA-F]{2}):([0-9a-fA-F]{2})\\.([0-7])(?:-([0-7]))?")))
        return std::nullopt;
    const int bus = std::stoi(match[1], nullptr, 16);
    const int device = std::stoi(match[2], nullptr, 16);
    const int first = std::stoi(match[3]);
    const int last = match[4].matched ? std::stoi(match[4]) : first;
    std::vector<std::string> locations;
    for (int function = first; function <= last; function++) {
        char location[32];
        std::snprintf(location, sizeof(location), "%d:%02d.%d", bus, device, function);
        locations.push_back(location);
    }
    return locations;
}

// A row of docs/families.md for functions of the built-in host: its first
// cell ends in "<location>, agent <range>[, tool <range>]" and names no
// other machine (ZKT_SIMULATION=...).
struct BuiltInFamilyRow {
    int line = 0;
    std::vector<std::string> cells;
    std::string location;
    std::string agent;
    std::string tool; // empty for functions the tool does not list
};

inline std::vector<BuiltInFamilyRow> BuiltInFamilyRows(const DocTable &table)
{
    std::vector<BuiltInFamilyRow> rows;
    const std::regex first(".*, ([0-9a-fA-F:.]+(?:-[0-7])?), agent ([0-9]+(?:-[0-9]+)?)(?:, tool ([0-9]+(?:-[0-9]+)?))?");
    for (size_t i = 0; i < table.rows.size(); i++) {
        const std::vector<std::string> &cells = table.rows[i];
        std::smatch match;
        if (cells.empty() || cells[0].find("ZKT_SIMULATION=") != std::string::npos ||
            !std::regex_match(cells[0], match, first))
            continue;
        rows.push_back({table.lines[i], cells, match[1], match[2], match[3].matched ? match[3].str() : ""});
    }
    return rows;
}

// The family table of docs/families.md (its first column names the family).
inline std::optional<DocTable> FamiliesTable()
{
    for (const DocTable &table : DocTables("docs/families.md"))
        if (!table.header.empty() && table.header[0].rfind("family", 0) == 0)
            return table;
    return std::nullopt;
}

} // namespace zkt::test

#endif
