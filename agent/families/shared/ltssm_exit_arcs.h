// The PCIe LTSSM exit arcs of the Ondel PCIe core, shared by the 40-gigabit
// family and the second PCIe-LTSSM family: the arc names of every sub-state
// (16 each, "LT_" + sub-state + "_" + suffix) in two views generated from
// one suffix table: the dictionary text (main state -> sub-state -> arc
// number -> name), kept in the four pieces DP, CFG, URR and LHD that join
// into one JSON object, and the value table (name -> arc number).
#ifndef AGENT_FAMILIES_LTSSM_EXIT_ARCS_H
#define AGENT_FAMILIES_LTSSM_EXIT_ARCS_H

#include <boost/property_tree/ptree.hpp>
#include <string>

#include "zel_types.h"

// The dictionary's pieces in join order: the opening brace with DETECT and
// POLLING; CONFIG; UP, RECOVERY and RECEQUAL; LOOPBACK, HOTRESET, DISABLED
// and the closing brace. Every piece but the last ends with a comma.
extern const std::string DP;
extern const std::string CFG;
extern const std::string URR;
extern const std::string LHD;

namespace ltssm_exit_arcs {

// The arc number of an arc name (exact, case-sensitive); 0 for any other
// name. The table is built on first use, once per process.
u32 ArcValue(const std::string &name);

// The number of distinct names in the value table.
size_t ArcCount();

// The name at "MAIN.SUB.ARC" in a dictionary tree, parsing DP + CFG + URR +
// LHD into the tree when it is still empty; "FAILED" for a path that leads
// nowhere.
std::string ArcName(boost::property_tree::ptree &tree, const std::string &path);

} // namespace ltssm_exit_arcs

#endif
