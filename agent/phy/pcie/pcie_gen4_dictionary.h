// The PCIe Gen4 LTSSM dictionary as ten JSON fragments, one per main state
// in code order; the first opens the object and the last closes it, so the
// ten joined in order are the whole object.
#ifndef AGENT_PHY_PCIE_GEN4_DICTIONARY_H
#define AGENT_PHY_PCIE_GEN4_DICTIONARY_H

#include <string>

extern const std::string pcie_4_detect;
extern const std::string pcie_4_polling;
extern const std::string pcie_4_config;
extern const std::string pcie_4_up;
extern const std::string pcie_4_recovery;
extern const std::string pcie_4_loopback;
extern const std::string pcie_4_hotreset;
extern const std::string pcie_4_disabled;
extern const std::string pcie_4_recequal;
extern const std::string pcie_4_upl1;

#endif
