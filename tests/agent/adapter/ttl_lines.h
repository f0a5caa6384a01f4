// The lines a time-to-link measurement prints ("Name: number\r\n"), by name
// and in the order they came, and a measurement run without its text buffer.
#ifndef ZKT_TESTS_AGENT_TTL_LINES_H
#define ZKT_TESTS_AGENT_TTL_LINES_H

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "sim/core/heap_shortage.h"

namespace zkt::test {

struct TtlLines {
    std::map<std::string, double> values;
    std::vector<std::string> order;

    static TtlLines Parse(const std::string &text)
    {
        TtlLines lines;
        static const std::regex kLine("([A-Za-z ()]+): *(-?[0-9.]+)\r\n");
        for (std::sregex_iterator it(text.begin(), text.end(), kLine), end; it != end; ++it) {
            lines.values[(*it)[1]] = std::stod((*it)[2]);
            lines.order.push_back((*it)[1]);
        }
        return lines;
    }
    // -1 for a line that is not there.
    double operator[](const std::string &name) const
    {
        const auto found = values.find(name);
        return found == values.end() ? -1 : found->second;
    }
};

// The ten report lines of the copper time to link and the interpreter
// variable each one sets, in report order.
struct TtlVariable {
    const char *line, *variable;
};
inline constexpr TtlVariable kTtlVariables[] = {
    {"Train Count", "TRAINCOUNT"}, {"AN Count", "ANCOUNT"},     {"AN TTL(ms)", "ANLINKTIME"},
    {"Train TTL(ms)", "TRAINTIME"}, {"Link TTL(ms)", "LINKTIME"}, {"Resolution(ms)", "RESOLUTION"},
    {"Tick Time(ms)", "TICKTIME"},  {"Cycles", "CYCLES"},        {"Timeout", "TIMEOUT"},
    {"Cal(ms)", "CALTIME"}};

// Runs a measurement while its text buffer of `size` bytes cannot be had
// (refused once) and gives its status.
template <typename Measure>
u32 MeasureWithoutTextBuffer(u32 size, Measure measure)
{
    zkt::sim::HeapShortage shortage(size);
    const u32 status = measure();
    EXPECT_EQ(shortage.refused(), 1u) << "the text buffer, once";
    return status;
}

} // namespace zkt::test

#endif
