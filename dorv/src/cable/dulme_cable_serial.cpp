// The 10-gigabit family's cable quality of serial links (direct-attach,
// backplane and optical): a quality number from the receiver's
// signal-to-noise ratio, by the kind of physical layer.
#include "dorv_cable.h"
#include "zel_branding.h"
#include "zel_debug.h"

namespace {

constexpr u32 kDulmeCableSerialTestMask = 0x100000;

// The ratio (dB) a quality needs to pass, quality 5 first; below the last
// one the quality is 0.
struct SnrRow {
    u64 layers;
    double above[5];
};
constexpr SnrRow kSnrRows[] = {
    {0x2808, {19.0, 17.5, 16.0, 15.0, 14.0}}, // direct-attach copper, KR backplane, active direct attach
    {0x0070, {21.0, 19.5, 18.0, 17.0, 16.0}}, // LR, LRM and SR optics
};

} // namespace

bool _DorvDulmeSerialQuality(u64 layers, double snr, u32 *quality)
{
    for (const SnrRow &row : kSnrRows) {
        if (!(layers & row.layers))
            continue;
        u32 q = 0;
        for (u32 i = 0; i < 5 && q == 0; i++) {
            if (snr > row.above[i])
                q = 5 - i;
        }
        *quality = q;
        return true;
    }
    return false;
}

STATUS_CODE _DorvDulmeGetCableQualitySerialLink(_ADAPTER_NODE *node, u32 *quality,
                                                _DORV_CABLE_QUALITY_RESULT *result)
{
    if (!node)
        return ZEL_INVALID_PARAMETER;
    ZelMaskedDebugPrint(kDulmeCableSerialTestMask, "Entering function _DorvDulmeGetCableQualitySerialLink ...");
    double snr = 0;
    const STATUS_CODE status = _IeeeHssGetSnr(node, &snr);
    if (status != ZEL_SUCCESS)
        return status;
    if (result)
        result->Status = DorvCableSerialLink;
    u64 layers = 0;
    ZelGetSupportedPhysicalLayerType(node->AdapterHandle, &layers);
    u32 found = 0;
    if (_DorvDulmeSerialQuality(layers, snr, &found) && quality)
        *quality = found;
    return ZEL_SUCCESS;
}
