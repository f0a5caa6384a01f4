// The host of the grammar harness: the built-in machine with the functions
// of the named machines beside it (each machine's segments moved up to a
// range of its own, its cables named after it), and the table of the one
// function of each family the harness opens there.
#ifndef FUZZ_GRAMMAR_HOST_H
#define FUZZ_GRAMMAR_HOST_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "sim/core/named_machines.h"

namespace fuzz {

// One family's function: the machine it comes from ("default" for the
// built-in one) and its location there.
struct GrammarFamily {
    const char *machine;
    const char *location;
};

// Each row is a class or a PHY kind the agent builds: the gigabit common
// class, the thin copper families, the 10-gigabit ports and their platform
// families, the 40- and 100-gigabit families and the modules of their own.
inline const GrammarFamily kGrammarFamilies[] = {
    {"default", "01:00.0"},        {"default", "02:00.0"},        {"default", "0001:00:19.0"},
    {"default", "0002:00:00.0"},   {"default", "0002:00:01.0"},   {"default", "0004:01:00.0"},
    {"default", "0005:01:00.0"},   {"thin-copper", "03:00.0"},    {"tirhaven", "0003:01:00.0"},
    {"kestrolm", "0004:00:00.0"},  {"kestrolm", "0006:00:00.0"},  {"marlowen", "0005:00:00.0"},
    {"drummet", "0005:01:00.0"},   {"quenwick", "0005:01:00.1"},  {"quenwick", "0006:01:00.0"},
    {"palmgate", "0004:00:00.0"},  {"palmgate", "0004:00:01.0"},  {"palmgate", "0004:00:02.0"},
    {"kzq7x", "0005:00:00.0"},     {"kzv5x", "0006:00:00.0"},     {"vanq", "0006:00:00.0"},
    {"pn40r", "0009:00:00.0"},     {"yrdc", "0009:00:00.0"},      {"older-gigabit", "01:00.1"},
};

// The machines added to the built-in one, in the order of their segment
// ranges: machine k's segment s becomes 0x10 * (k + 1) + s.
inline const char *const kGrammarMachines[] = {"thin-copper", "tirhaven", "kestrolm", "marlowen", "drummet",
                                                "quenwick",    "palmgate", "kzq7x",    "kzv5x",    "vanq",
                                                "pn40r",       "yrdc",     "older-gigabit"};

inline unsigned GrammarSegmentBase(std::string_view machine)
{
    for (unsigned k = 0; k < std::size(kGrammarMachines); k++)
        if (machine == kGrammarMachines[k])
            return 0x10 * (k + 1);
    return 0;
}

// A location of a machine moved to its segment range: "[ssss:]bb:dd.f".
inline std::string GrammarLocation(std::string_view machine, std::string_view location)
{
    const unsigned base = GrammarSegmentBase(machine);
    unsigned segment = 0;
    std::string rest(location);
    if (std::count(rest.begin(), rest.end(), ':') == 2) {
        segment = static_cast<unsigned>(std::strtoul(rest.substr(0, rest.find(':')).c_str(), nullptr, 16));
        rest = rest.substr(rest.find(':') + 1);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%04x:", base + segment);
    return text + rest;
}

// The combined topology text.
inline std::string GrammarTopology()
{
    std::string text = "machine default\n";
    for (const char *name : kGrammarMachines) {
        const zkt::sim::NamedMachine *machine = zkt::sim::FindNamedMachine(name);
        if (!machine)
            continue;
        std::istringstream lines(machine->topology);
        std::string line;
        while (std::getline(lines, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream words(line);
            std::string first, second;
            words >> first >> second;
            if (first == "function") {
                std::string tail;
                std::getline(words, tail);
                line = "function " + GrammarLocation(name, second) + tail;
            } else if (first == "setting" && second == "cable") {
                // Cables are named host-wide; a loopback plug is no cable.
                std::string value;
                words >> value;
                if (value != "loopback")
                    line = "  setting cable " + std::string(name) + "-" + value;
            }
            text += line + "\n";
        }
    }
    return text;
}

} // namespace fuzz

#endif
