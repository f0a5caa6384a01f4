// The PHY kinds: one Phy subclass per kind of physical layer, each built by
// its constructor from its composition (phy_composition.h) with the adapter
// and a tag. The Quillon-driven kinds and the OKL kind are in phy_quillon.h
// and phy_okl.h.
#ifndef AGENT_PHY_PHY_KINDS_H
#define AGENT_PHY_PHY_KINDS_H

#include <memory>
#include <string>

#include "jastro_bit_prog.h"
#include "jastro_cpi.h"
#include "phy.h"
#include "phy_composition.h"

// A kind that keeps its adapter beside the container's fields.
#define PHY_KIND_CLASS(Name, Base, Kind)                                                                               \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        Name(CAdapter *owner, const std::string &tag) : adapter(owner) { ComposePhy(*this, owner, Kind, tag); }      \
        CAdapter *adapter;                                                                                             \
    };

PHY_KIND_CLASS(PhyRavesk, Phy, PhyKind::Ravesk)
PHY_KIND_CLASS(PhyMeroPhy, Phy, PhyKind::MeroPhy)
PHY_KIND_CLASS(PhyRavesk73, Phy, PhyKind::Ravesk73)
PHY_KIND_CLASS(PhyOndel, Phy, PhyKind::Ondel)
PHY_KIND_CLASS(PhyRavesk73MLW, Phy, PhyKind::Ravesk73MLW)
PHY_KIND_CLASS(PhyTRVQ, Phy, PhyKind::TRVQ)
PHY_KIND_CLASS(PhyM46K, Phy, PhyKind::M46K)
PHY_KIND_CLASS(PhyLodrevan, Phy, PhyKind::LDRV)
PHY_KIND_CLASS(PhyYSKA, Phy, PhyKind::YSKA)
PHY_KIND_CLASS(PhyOtherBaseT, Phy, PhyKind::OtherBaseT)

// The Orrimo PHYs' common base; it adds nothing to Phy.
class PhyOrrimo : public Phy {};

PHY_KIND_CLASS(PhyOrrimoOR4223, PhyOrrimo, PhyKind::OrrimoOR4223)
#undef PHY_KIND_CLASS

// The system-on-chip PHY: it owns the firmware's command port and test
// programs that its components share.
class PhyPalmGateNS : public Phy {
public:
    PhyPalmGateNS(CAdapter *owner, const std::string &tag) : adapter(owner)
    {
        ComposePhy(*this, owner, PhyKind::PalmGateNS, tag);
    }
    CAdapter *adapter;
    std::unique_ptr<JastroCPI> cpi;
    std::unique_ptr<JastroBitProg> bitProg;
};

#endif
