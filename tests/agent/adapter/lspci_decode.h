// What lspci decodes from a simulated function's configuration as it is
// now: the text after a key up to the end of the line after it (lspci
// folds long lines), read with "lspci -vv -F" from a dump in a scratch file.
#ifndef ZKT_TESTS_AGENT_ADAPTER_LSPCI_DECODE_H
#define ZKT_TESTS_AGENT_ADAPTER_LSPCI_DECODE_H

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/core/config_dump.h"
#include "sim/core/machine.h"
#include "tests/support/program_output.h"

namespace zkt::test {

// What lspci decodes from a dump file (of one function, or the one named by
// a "-s" selection) after the key, up to the end of the line after it.
inline std::string LspciDecodeFile(const std::string &dump, const std::string &out, const std::string &key,
                                   const std::string &select = "", const std::string &verbosity = "-vv")
{
    std::vector<std::string> arguments;
    if (!verbosity.empty())
        arguments.push_back(verbosity);
    arguments.insert(arguments.end(), {"-F", dump});
    if (!select.empty())
        arguments.insert(arguments.end(), {"-s", select});
    EXPECT_EQ(RunWithOutputTo(out, "/usr/bin/lspci", arguments, "/dev/null"), 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    const std::string all = text.str();
    const size_t at = all.find(key);
    if (at == std::string::npos)
        return "";
    const size_t first_end = all.find('\n', at);
    const size_t end = first_end == std::string::npos ? first_end : all.find('\n', first_end + 1);
    return all.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

inline std::string LspciDecode(zkt::sim::SimFunction &function, const std::string &dump, const std::string &out,
                               const std::string &key)
{
    std::vector<u8> bytes(4096);
    for (u32 i = 0; i < bytes.size(); i++)
        bytes[i] = (u8)function.config().Get(i, 1);
    std::ofstream(dump) << zkt::sim::FormatConfigDump(function.address(), "PCI bridge", bytes.data(), bytes.size());
    return LspciDecodeFile(dump, out, key);
}

} // namespace zkt::test

#endif
