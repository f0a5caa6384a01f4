// The help catalogue the Ravesk73-based SerDes families (Marlowen, Drummet)
// share: 28 entries (29 with the DFX mode) of the structured commands' operations, every lane
// operation naming the family's internal PHY and the eye score the
// external LDRV PHY; the families differ in the PHY's name and in the
// TX FFE tables they offer.
#ifndef AGENT_FAMILIES_RAVESK73_HELP_H
#define AGENT_FAMILIES_RAVESK73_HELP_H

#include <string>
#include <vector>

#include "help_catalogue.h"

// The entries in the catalogue's order; with `dfxMode` "TX SET-DFX-MODE"
// after "TX INVERT-POLARITY".
std::vector<help_catalogue::HelpEntry> Ravesk73HelpCatalogue(const char *phy, std::vector<std::string> txffeTables,
                                                             bool dfxMode);

// The side placeholder "y" of every entry.
inline const help_catalogue::HelpValue kRavesk73Sides(std::vector<std::string>{"LINE", "HOST"});

// The TX FFE tables both families offer, in order.
inline std::vector<std::string> Ravesk73TxffeTables()
{
    return {"SFI-10G-DA",    "10G-OPTICAL-OBSERVED", "SFI-10G-SR",   "SFI-10G-LR",   "10G-KR-PRESET",
            "10G-KR-OBSERVED", "1G-KX-STORED",       "1G-SX-STORED", "1G-LX-STORED", "1G-OBSERVED"};
}

#endif
