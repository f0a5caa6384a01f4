// tshark over a capture file as an independent reader of frames on the wire:
// the fields it reports per frame (checksums checked), and a tab split.
#ifndef ZKT_TESTS_ZEL_TSHARK_FIELDS_H
#define ZKT_TESTS_ZEL_TSHARK_FIELDS_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zel_test_support.h"
#include "zel/src/linux/library/os_process.h"

namespace zkt::test {

inline constexpr const char *kTshark = "/usr/bin/tshark";

// The fields tshark reports for each frame of a capture, one line a frame.
// Each "decode as" rule (for instance "udp.port==1023,vxlan") goes to tshark's -d.
inline std::vector<std::string> TsharkFields(const std::string &capture, const std::vector<std::string> &fields,
                                             const std::vector<std::string> &decode_as = {})
{
    ScratchDir scratch;
    const std::string out = scratch.file("fields.txt");
    std::vector<std::string> argv = {kTshark, "-r", capture, "-o", "ip.check_checksum:TRUE", "-o",
                                     "tcp.check_checksum:TRUE", "-o", "udp.check_checksum:TRUE", "-T", "fields"};
    for (const std::string &rule : decode_as) {
        argv.push_back("-d");
        argv.push_back(rule);
    }
    for (const std::string &field : fields) {
        argv.push_back("-e");
        argv.push_back(field);
    }
    // Python runs tshark with this argument vector and its output into the file.
    const std::string script = "import subprocess, sys\n"
                               "with open(sys.argv[1], 'w') as out:\n"
                               "    sys.exit(subprocess.run(sys.argv[2:], stdout=out, stderr=subprocess.DEVNULL)"
                               ".returncode)\n";
    std::vector<std::string> arguments = {"-c", script, out};
    arguments.insert(arguments.end(), argv.begin(), argv.end());
    std::vector<std::string> lines;
    if (zel::os::RunProgramQuietly("/usr/bin/python3", arguments) != 0)
        return lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Split(const std::string &line)
{
    std::vector<std::string> parts;
    std::stringstream stream(line);
    for (std::string part; std::getline(stream, part, '\t');)
        parts.push_back(part);
    return parts;
}

} // namespace zkt::test

#endif
