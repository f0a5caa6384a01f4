// The builder's two tables: internal PHY types and external PHY types, each
// with the kind it creates (and the external kinds' fixed tags).
#include "phy_builder.h"

#include "phy_kinds.h"
#include "phy_okl.h"
#include "phy_quillon.h"

namespace {

template <typename Kind> Phy *Create(CAdapter *adapter, const std::string &tag)
{
    return new Kind(adapter, tag);
}

struct BuilderRow {
    PHY_TYPE type;
    Phy *(*create)(CAdapter *, const std::string &);
    const char *fixedTag; // external kinds; null: the caller's tag
};

constexpr BuilderRow kInternal[] = {
    {PHY_TYPE_RAVESK, &Create<PhyRavesk>, nullptr},
    {PHY_TYPE_MEROPHY, &Create<PhyMeroPhy>, nullptr},
    {PHY_TYPE_RAVESK73, &Create<PhyRavesk73>, nullptr},
    {PHY_TYPE_ONDEL, &Create<PhyOndel>, nullptr},
    {PHY_TYPE_RAVESK73_MLW, &Create<PhyRavesk73MLW>, nullptr},
    {PHY_TYPE_TRVQ, &Create<PhyTRVQ>, nullptr},
    {PHY_TYPE_OKL, &Create<PhyOKL>, nullptr},
    {PHY_TYPE_M46K, &Create<PhyM46K>, nullptr},
    {PHY_TYPE_PALMGATE_NS, &Create<PhyPalmGateNS>, nullptr},
    {PHY_TYPE_PALMGATE_NS_ALT, &Create<PhyPalmGateNS>, nullptr},
};

constexpr BuilderRow kExternal[] = {
    {PHY_TYPE_ORRIMO_OR4223, &Create<PhyOrrimoOR4223>, "ORRIMO_OR4223"},
    {PHY_TYPE_OSML, &Create<PhyOSML>, "OSML"},
    {PHY_TYPE_LDRV, &Create<PhyLodrevan>, "LDRV"},
    {PHY_TYPE_QLLN, &Create<PhyQLLN>, "QLLN"},
    {PHY_TYPE_OTHER_BASET, &Create<PhyOtherBaseT>, "OTHER_BASET_PHY"},
    {PHY_TYPE_YSKA, &Create<PhyYSKA>, "YSKA"},
};

template <size_t N> Phy *Build(const BuilderRow (&rows)[N], CAdapter *adapter, PHY_TYPE type, const std::string &tag)
{
    for (const BuilderRow &row : rows)
        if (row.type == type)
            return row.create(adapter, row.fixedTag ? row.fixedTag : tag);
    return new Phy();
}

} // namespace

Phy *PhyBuilder::createPhy(CAdapter *adapter, PHY_TYPE type, std::string tag)
{
    return Build(kInternal, adapter, type, tag);
}

Phy *PhyBuilder::createExternalPhy(CAdapter *adapter, PHY_TYPE type, std::string tag)
{
    return Build(kExternal, adapter, type, tag);
}
