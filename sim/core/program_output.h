// Running an outside program (an absolute path with an argument vector, no
// command interpreter) and collecting its standard output, for the tests and
// benchmarks that compare the simulated or real host with what system tools
// report.
#ifndef ZKT_SIM_PROGRAM_OUTPUT_H
#define ZKT_SIM_PROGRAM_OUTPUT_H

#include <string>
#include <vector>

namespace zkt::sim {

// True when the program ran and ended with exit status 0; its standard
// output goes to *output, its standard error is discarded.
bool RunForOutput(const std::string &path, const std::vector<std::string> &arguments, std::string *output);

} // namespace zkt::sim

#endif
