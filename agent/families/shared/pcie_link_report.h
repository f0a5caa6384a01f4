// The parts of a PCIE-LINK GET-STATUS report that the list-style families
// share: the root port's capabilities, and on the device side equalisation phases, link number, lane reversal,
// receivers, CRC and recovery counts and the AER lists, read from the PCIe
// link component in that order.
#ifndef AGENT_FAMILIES_PCIE_LINK_REPORT_H
#define AGENT_FAMILIES_PCIE_LINK_REPORT_H

#include "zel_types.h"

class JSONWriter;
class PCIeLink;

// The root port's capabilities: "ROOT-DATA-LINK-LAYER" and the supported
// speeds, widths and ASPM states; GetRootCapability's failure adds nothing.
u32 AddPcieRootCapability(PCIeLink &link, JSONWriter &w);

// Adds the keys step by step; the first failing read ends the report with
// its status. withGen4 adds "EQ-PHASES-GEN4" after the third-generation
// phases and "RETIMERS-DETECTED" after the receivers.
u32 AddPcieDeviceReport(PCIeLink &link, JSONWriter &w, bool withGen4);

#endif
