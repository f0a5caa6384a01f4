// A report of what the simulated host still holds for the program, for soak
// runs that watch a long-running program for leaks: with ZKT_SIM_STATE_REPORT
// naming a file, a reporter thread rewrites that file once a second with the
// DMA blocks (count and bytes), the driver's register mappings, the process's
// mappings of DMA memory and the driver descriptors still open.
#ifndef ZKT_SIM_STATE_REPORT_H
#define ZKT_SIM_STATE_REPORT_H

#include <string>

namespace zkt::sim {

struct Simulation;

// The report's one line: "dma_blocks N dma_bytes N driver_mappings N
// process_mappings N driver_descriptors N".
std::string StateReportLine(Simulation &simulation);

// Starts the reporter for the installed simulation when the variable names
// a file; StopStateReport() ends it (before the simulation goes).
void StartStateReportFromEnvironment(Simulation &simulation);
void StopStateReport();

} // namespace zkt::sim

#endif
