// The Odrin TDR's analysis: one capture turned into a verdict (sync byte, DC
// level, dip and peak with their distances, the short, near-end and open
// decisions), eight verdicts combined into a pair's, the tunable thresholds,
// the per-capture store and the capture-log flag.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dorv_cable.h"
#include "zel_debug.h"

namespace {

constexpr u32 kDefaultThresholds[6] = {200, 400, 60, 100, 75, 75};
constexpr u32 kKzq6xOdrinAnalysisCaptures = 8;

// Process-wide, as one cable measurement runs at a time.
u32 Global_CrevathTdrThresholds[6] = {200, 400, 60, 100, 75, 75};
u8 Global_UseCrevathThresholdSetupScreen = 0;
u8 Global_GcdLog = 0;
u32 Global_ChannelStatus[32];
u32 Global_ChannelDistance[32];
u32 Global_ChannelSampleIndex[32];
u32 Global_ChannelMaxSampleValue[32];
u32 Global_ChannelMinSampleValue[32];
u32 Global_ChannelThresholdToPass[32];

constexpr u32 kMask = 0x100000;
const double (&L)[DORV_ODRIN_SAMPLES] = DORV_ODRIN_TDR_LENGTH_TABLE;

// The three-point mean around index i with the sample weights (single
// precision weights); the plain distance when the weights sum to zero.
double Weighted(s32 centre, s32 left, s32 right, u32 i)
{
    const float sum = (float)centre + (float)left + (float)right;
    if (sum == 0.0f)
        return L[i];
    return ((float)centre * L[i] + (float)left * L[i - 1] + (float)right * L[i + 1]) / sum;
}

// r[i + 2] when it lies in the window; a sample past it counts as different.
bool SameTwoAhead(const s32 *r, u32 i, s32 value)
{
    return i + 2 < DORV_ODRIN_SAMPLES && r[i + 2] == value;
}

} // namespace

STATUS_CODE _DorvKzq6xOdrinTdrPostProcessing(_DORV_ODRIN_CHANNEL_RESULT *channel, u32 length, const u8 *capture)
{
    if (!channel || !capture)
        return ZEL_INVALID_PARAMETER;
    if (!Global_UseCrevathThresholdSetupScreen)
        std::memcpy(Global_CrevathTdrThresholds, kDefaultThresholds, sizeof(kDefaultThresholds));
    const u32 *th = Global_CrevathTdrThresholds;
    u32 g = 0;
    while (g < length && capture[g] != 0x7F)
        g++;
    if ((u64)g + 270 > length)
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    s32 dc = 0;
    for (u32 i = g + 5; i <= g + 14; i++)
        dc += (s8)capture[i];
    const s32 h = dc / 10;
    if (h < -100 || h > 100)
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    s32 r[DORV_ODRIN_SAMPLES];
    for (u32 i = 0; i < DORV_ODRIN_SAMPLES; i++)
        r[i] = (s8)capture[g + 19 + i];
    u32 l = 0;
    for (u32 i = 5; i < DORV_ODRIN_SAMPLES; i++)
        if (r[i] < r[l])
            l = i;
    u32 m = 5;
    for (u32 i = 6; i < DORV_ODRIN_SAMPLES; i++)
        if (r[i] > r[m])
            m = i;
    constexpr u32 kLast = DORV_ODRIN_SAMPLES - 1;

    // The peak's distance.
    double u = L[kLast];
    if (m != kLast) {
        const s32 t = r[m], right = r[m + 1], left = r[m - 1];
        if (right == t) {
            if (SameTwoAhead(r, m, t)) {
                m++;
                u = L[m];
            } else {
                u = (L[m] + L[m + 1]) / 2;
            }
        } else if (std::abs(left - right) < 3 && (right >= 1 || left >= 1)) {
            u = Weighted(t, left, right, m);
        } else {
            u = L[m];
        }
    }
    // The dip's distance.
    double v = L[l];
    if (l != 0 && l != kLast) {
        const s32 w = r[l], right = r[l + 1], left = r[l - 1];
        if (right == w) {
            if (SameTwoAhead(r, l, w)) {
                l++;
                v = L[l];
            } else {
                v = (L[l] + L[l + 1]) / 2;
            }
        } else if (left >= 0 && right >= 0) {
            v = L[l];
        } else if (std::abs(left - right) < 3) {
            v = Weighted(w, left, right, l);
        } else {
            v = L[l];
        }
    }
    channel->MaxSampleValue = r[m] - h;
    channel->MinSampleValue = r[l] - h;

    const s32 short_threshold = (s32)(th[4] / 100.0 * DORV_ODRIN_TDR_SHORT_TABLE[l]);
    if (r[l] - h <= short_threshold || r[l] < -125) {
        ZelMaskedDebugPrint(kMask, "Short at %.1f meters\n", v);
        channel->Status = DorvOdrinShort;
        channel->ThresholdToPass = short_threshold;
        channel->SampleIndex = (s32)l;
        channel->SampleValue = r[l] - h;
        channel->Distance = (s32)v;
        return ZEL_SUCCESS;
    }
    const s32 near = r[0] + r[1] + r[2] + r[3] + r[4] - 5 * h;
    ZelMaskedDebugPrint(kMask, "PulseNear0 substract DC Value %d", std::abs(near));
    if ((u32)std::abs(near) > th[0]) {
        u32 p = 0;
        for (u32 i = 1; i < 5; i++)
            if (r[i] > r[p])
                p = i;
        ZelMaskedDebugPrint(kMask, "OpenS at %.1f meters\n", L[p]);
        channel->SampleValue = near;
        channel->SampleIndex = (s32)p;
        channel->ThresholdToPass = (s32)th[0];
        channel->Distance = (s32)L[p];
        channel->Status = near >= 1 ? DorvOdrinOpen : DorvOdrinShort;
        return ZEL_SUCCESS;
    }
    const s32 open_threshold = (s32)(th[5] / 100.0 * DORV_ODRIN_TDR_OPEN_TABLE[m]);
    channel->ThresholdToPass = open_threshold;
    channel->SampleValue = r[m] - h;
    if (r[m] - h < open_threshold && r[m] <= 125) {
        ZelMaskedDebugPrint(kMask, "No problem found in channel\n");
        channel->Distance = 0;
        channel->Status = DorvOdrinGood;
    } else {
        ZelMaskedDebugPrint(kMask, "Open at %.1f meters\n", u);
        channel->SampleIndex = (s32)m;
        channel->Distance = (s32)u;
        channel->Status = DorvOdrinOpen;
    }
    return ZEL_SUCCESS;
}

void _DorvKzq6xOdrinTdrGetAverageResults(const _DORV_ODRIN_CHANNEL_RESULT channels[8], _DORV_ODRIN_PAIR_RESULT *pair)
{
    if (!channels || !pair)
        return;
    u32 sum = 0;
    for (u32 i = 0; i < kKzq6xOdrinAnalysisCaptures; i++)
        sum += (u32)channels[i].Distance;
    const u32 mean = sum / kKzq6xOdrinAnalysisCaptures;
    s32 good = 0, open = 0, shorts = 0;
    s64 good_sum = 0, open_sum = 0, short_sum = 0;
    for (u32 i = 0; i < kKzq6xOdrinAnalysisCaptures; i++) {
        if (std::llabs((s64)mean - channels[i].Distance) > 14)
            continue;
        switch (channels[i].Status) {
        case DorvOdrinGood:
            good++;
            good_sum += channels[i].Distance;
            break;
        case DorvOdrinOpen:
            open++;
            open_sum += channels[i].Distance;
            break;
        case DorvOdrinShort:
            shorts++;
            short_sum += channels[i].Distance;
            break;
        default:
            ZelMaskedDebugPrint(kMask,
                                "_DorvKzq6xOdrinTdrGetAverageResults: Error ChannelStatus of iteration %d is undefined\n",
                                (int)i);
            break;
        }
    }
    pair->Status = DorvOdrinUndetermined;
    pair->Distance = 0;
    if (shorts >= 4 && good <= 1 && open <= 1) {
        pair->Status = DorvOdrinShort;
        pair->Distance = (s32)(short_sum / shorts);
    } else if (shorts <= 1 && good >= 4 && open <= 1) {
        pair->Status = DorvOdrinGood;
        pair->Distance = (s32)(good_sum / good);
    } else if (open >= 4 && shorts <= 1 && good <= 1) {
        pair->Status = DorvOdrinOpen;
        pair->Distance = (s32)(open_sum / open);
    }
}

void _DorvZQ6xOdrinTdrSetIndividualThresholds(const u32 *values)
{
    std::memcpy(Global_CrevathTdrThresholds, values ? values : kDefaultThresholds, sizeof(Global_CrevathTdrThresholds));
    Global_UseCrevathThresholdSetupScreen = 1;
}

void _DorvZQ6xOdrinTdrGetIndividualThresholds(u32 *values)
{
    if (values)
        std::memcpy(values, Global_CrevathTdrThresholds, sizeof(Global_CrevathTdrThresholds));
}

void _DorvKzq6xOdrinResetThresholds(void)
{
    std::memcpy(Global_CrevathTdrThresholds, kDefaultThresholds, sizeof(kDefaultThresholds));
    Global_UseCrevathThresholdSetupScreen = 0;
}

void _DorvKzq6xOdrinTdrStoreAllIndividualChannelResults(u32 pair, const _DORV_ODRIN_CHANNEL_RESULT channels[8])
{
    if (!channels)
        return;
    const u32 base = pair <= 3 ? pair * kKzq6xOdrinAnalysisCaptures : 0;
    for (u32 i = 0; i < kKzq6xOdrinAnalysisCaptures; i++) {
        Global_ChannelStatus[base + i] = (u32)channels[i].Status;
        Global_ChannelDistance[base + i] = (u32)channels[i].Distance;
        Global_ChannelSampleIndex[base + i] = (u32)channels[i].SampleIndex;
        Global_ChannelMaxSampleValue[base + i] = (u32)channels[i].MaxSampleValue;
        Global_ChannelMinSampleValue[base + i] = (u32)channels[i].MinSampleValue;
        Global_ChannelThresholdToPass[base + i] = (u32)channels[i].ThresholdToPass;
    }
}

void _DorvKzq6xOdrinTdrGetAllIndividualChannelResults(u32 *count, u32 *status, u32 *distance, u32 *sample_index,
                                                       u32 *max_sample, u32 *min_sample, u32 *threshold)
{
    if (count)
        *count = kKzq6xOdrinAnalysisCaptures;
    const struct {
        u32 *out;
        const u32 *store;
    } kCopies[] = {{status, Global_ChannelStatus},           {distance, Global_ChannelDistance},
                   {sample_index, Global_ChannelSampleIndex}, {max_sample, Global_ChannelMaxSampleValue},
                   {min_sample, Global_ChannelMinSampleValue}, {threshold, Global_ChannelThresholdToPass}};
    for (const auto &copy : kCopies)
        if (copy.out)
            std::memcpy(copy.out, copy.store, sizeof(Global_ChannelStatus));
}

void _DorvCrevathCableDiagnosticsLogFileEnable(void)
{
    Global_GcdLog = 1;
}

void _DorvCrevathCableDiagnosticsLogFileDisable(void)
{
    Global_GcdLog = 0;
}

bool _DorvCrevathCableDiagnosticsLogFileStatus(void)
{
    return Global_GcdLog == 1;
}

STATUS_CODE _DorvKZQ64xWhatIsTheImpedenceMismatchQuality(u32 pairs, u32 *quality)
{
    if (!quality)
        return ZEL_INVALID_PARAMETER;
    if (pairs < 1 || pairs > 4)
        return DORV_CABLE_DIAGNOSTIC_FAILURE;
    *quality = 7 - pairs;
    return ZEL_SUCCESS;
}
