// Test helper: hands a JSON text to Python's json module, which must accept
// it (no duplicate keys, no NaN or Infinity), and returns the parsed object
// written back compactly, so tests can compare both the layout and the data.
#ifndef TESTS_AGENT_SHELL_JSON_WRITER_CHECK_H
#define TESTS_AGENT_SHELL_JSON_WRITER_CHECK_H

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os_process.h"

namespace json_check {

constexpr const char *kPython = "/usr/bin/python3";

// Exits 0 after writing the compact form of argv[1]'s object to argv[2]
// (keys sorted when a third argument is given); 3 on
// a duplicate key, 4 on NaN or Infinity, 1 on any other parse error.
constexpr const char *kScript =
    "import json, sys\n"
    "def pairs(items):\n"
    "    keys = [k for k, _ in items]\n"
    "    if len(keys) != len(set(keys)):\n"
    "        sys.exit(3)\n"
    "    return dict(items)\n"
    "def constant(name):\n"
    "    sys.exit(4)\n"
    "try:\n"
    "    text = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
    "    value = json.loads(text, object_pairs_hook=pairs, parse_constant=constant)\n"
    "except ValueError:\n"
    "    sys.exit(1)\n"
    "order = len(sys.argv) > 3\n"
    "open(sys.argv[2], 'w').write(json.dumps(value, separators=(',', ':'), ensure_ascii=True, sort_keys=order))\n";

inline std::string TempPath(const char *stem)
{
    return ::testing::TempDir() + stem + std::to_string(::getpid());
}

// The Python exit status; *compact receives the parsed object written back,
// with its keys sorted when sorted is set.
inline int Parse(const std::string &text, std::string *compact, bool sorted = false)
{
    std::string in = TempPath("json_in_");
    std::string out = TempPath("json_out_");
    std::ofstream(in, std::ios::binary) << text;
    std::remove(out.c_str());
    std::vector<std::string> arguments = {"-c", kScript, in, out};
    if (sorted) {
        arguments.push_back("sorted");
    }
    int status = zel::os::RunProgram(kPython, arguments);
    std::ifstream result(out, std::ios::binary);
    std::stringstream buffer;
    buffer << result.rdbuf();
    if (compact != nullptr) {
        *compact = buffer.str();
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return status;
}

} // namespace json_check

#endif
