// The gigabit family's copper PHY rule: which cable-quality and TDR-test
// routines a copper port's test table gets, by PHY type and MAC type.
#include "../../zel/adapters/module0/kzq6x_adapter.h"
#include "dorv_cable.h"
#include "zel_adapter.h"

namespace {

template <STATUS_CODE (*F)(_ADAPTER_NODE *, u32 *, _DORV_CABLE_QUALITY_RESULT *)>
constexpr DorvGetCableQualitySlot QualitySlot = DorvCableQualitySlot<F>;

template <STATUS_CODE (*F)(_ADAPTER_NODE *, char *)> STATUS_CODE TdrSlot(_ADAPTER_NODE *node, char *message, _DORV_EVENT *)
{
    return F(node, message);
}

struct PhyRow {
    u32 first, last; // PHY types
    DorvGetCableQualitySlot quality;
    DorvTdrTestSlot tdr;
};

// Step 3 of the rule: by PHY type, each with the common TDR test but the
// fast-Ethernet PHY, which has its own.
const PhyRow kByPhyType[] = {
    {5, 5, QualitySlot<_DorvKzq6x88EC022GetCableQuality>, TdrSlot<_DorvKzq6xTdrTest>},
    {7, 7, QualitySlot<_DorvFEGetCableQuality>, TdrSlot<_DorvFETdrTest>},
    {8, 8, QualitySlot<_DorvYorskGetCableQuality>, TdrSlot<_DorvKzq6xTdrTest>},
    {9, 9, QualitySlot<_DorvEkwSkarnGetCableQuality>, TdrSlot<_DorvKzq6xTdrTest>},
    {10, 13, QualitySlot<_DorvEkwLodricGetCableQuality>, TdrSlot<_DorvKzq6xTdrTest>},
};

} // namespace

void _DorvKzq6xInstallCableRoutines(_ADAPTER_NODE *node, u32 mac_type, u32 phy_type, bool copper)
{
    if (!node || !copper)
        return;
    _DORV_TEST_TABLE &table = node->TestTable;
    if (phy_type == 4 || phy_type == 6) {
        table.GetCableQuality = QualitySlot<_DorvKzq6xOdrinGetCableQuality>;
        table.TdrTest = TdrSlot<_DorvKzq6xTdrTest>;
    } else if (mac_type == 7 || mac_type == 8 || mac_type == 30) {
        table.GetCableQuality = QualitySlot<_DorvKzq6xM88GetCableQuality>;
        table.TdrTest = _DorvKZQ60TdrTest;
    } else {
        for (const PhyRow &row : kByPhyType) {
            if (phy_type >= row.first && phy_type <= row.last) {
                table.GetCableQuality = row.quality;
                table.TdrTest = row.tdr;
            }
        }
    }
    if (mac_type >= 67) {
        table.GetCableQuality = QualitySlot<_DorvKzq6xM88GetCableQuality>;
        table.TdrTest = TdrSlot<_DorvKzq6xTdrTest>;
    }
}
