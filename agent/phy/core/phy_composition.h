// The compositions of the PHY kinds: for each kind, in creation order (which
// is also the order in which the components register their result objects),
// the steps that create a component and store it in its role, set the tag,
// or wire the firmware interfaces. The PHY kinds' constructors run their
// composition; the builder picks the kind.
#ifndef AGENT_PHY_PHY_COMPOSITION_H
#define AGENT_PHY_PHY_COMPOSITION_H

#include <span>
#include <string>

#include "zel_types.h"

class CAdapter;
class Phy;

enum class PhyKind {
    Ravesk, MeroPhy, Ravesk73, Ondel, OrrimoOR4223, OSML, LDRV, Ravesk73MLW, TRVQ, QLLN, OtherBaseT, OKL, YSKA, M46K,
    PalmGateNS,
};

struct PhyCompositionStep {
    const char *name; // the class created, or "tag" and the wiring steps
    void (*run)(Phy &phy, CAdapter *adapter, const std::string &tag);
};

std::span<const PhyCompositionStep> PhyCompositionOf(PhyKind kind);

// Runs the kind's steps on the PHY.
void ComposePhy(Phy &phy, CAdapter *adapter, PhyKind kind, const std::string &tag);

#endif
