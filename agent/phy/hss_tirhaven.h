// HSS_Tirhaven: the SerDes helper of the second PCIe-LTSSM family. A
// stand-in that only keeps its adapter: every SerDes operation answers as
// the base does until the family's SerDes operations are built.
#ifndef AGENT_PHY_HSS_TIRHAVEN_H
#define AGENT_PHY_HSS_TIRHAVEN_H

#include "hss_base.h"

class CAdapter;

class HSS_Tirhaven : public HSS_Base {
public:
    explicit HSS_Tirhaven(CAdapter *owner) : adapter(owner) {}

    CAdapter *adapter = nullptr;
};

#endif
