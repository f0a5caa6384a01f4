// PhyBuilder: creates an adapter's PHYs by type, the internal PHY with the
// caller's tag and the external PHY with the kind's own tag. A type without
// a kind gives a bare Phy (no components, empty tag). The caller adds the
// PHY to the adapter; the builder keeps nothing.
#ifndef AGENT_PHY_PHY_BUILDER_H
#define AGENT_PHY_PHY_BUILDER_H

#include <string>

#include "adapter_types.h"

class CAdapter;
class Phy;

class PhyBuilder {
public:
    Phy *createPhy(CAdapter *adapter, PHY_TYPE type, std::string tag);
    Phy *createExternalPhy(CAdapter *adapter, PHY_TYPE type, std::string tag);
};

#endif
