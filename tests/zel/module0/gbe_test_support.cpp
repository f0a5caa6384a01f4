// Running the tests' independent references: a few lines of Python.
#include "gbe_test_support.h"

#include <fstream>

#include "../zel_test_support.h"
#include "os_process.h"

namespace zkt::test {

std::vector<std::string> RunPython(const std::string &script, const std::vector<std::string> &arguments)
{
    ScratchDir scratch;
    const std::string out = scratch.file("out.txt");
    // Under -c, sys.argv[0] is "-c" and sys.argv[1] the output path, so the script's own arguments
    // start at sys.argv[2].
    std::vector<std::string> argv = {"-c", "import sys\nsys.stdout = open(sys.argv[1], 'w')\n" + script, out};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> lines;
    // A non-zero result drops whatever was printed and gives an empty list, which callers can't
    // tell from a script that printed nothing.
    if (zel::os::RunProgram("/usr/bin/python3", argv) != 0)
        return lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace zkt::test
