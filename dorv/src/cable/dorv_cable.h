// Cable diagnostics of the gigabit family's copper PHYs: the result record
// and its statuses, the TDR checks of each PHY kind, the cable-quality and
// TDR-test routines of the test table, the Odrin PHY's pulse-and-capture TDR
// with its tunable thresholds and per-capture results, and the routine that
// installs the right pair of routines in a node's table.
#ifndef DORV_CABLE_H
#define DORV_CABLE_H

#include "dorv.h"

#define DORV_CABLE_DIAGNOSTIC_FAILURE 0xC86B6010u
#define DORV_CABLE_LINK_STILL_UP 0xC86B6012u
#define DORV_CABLE_NOT_FOUND 0x486B7003u
#define DORV_CABLE_OPERATOR_TERMINATION 0x486B6004u
// Size of the text buffer of the TDR tests.
#define DORV_TDR_MESSAGE_BYTES 80u

enum _DORV_CABLE_STATUS : u32 {
    DorvCableGood = 0,
    DorvCableShort = 1,
    DorvCableOpen = 2,
    DorvCableTestError = 3,
    DorvCableMismatch = 4,
    DorvCableSerialLink = 5,
};

struct _DORV_CABLE_PAIR_RESULT {
    u32 PairStatus;
    u32 PairDistance;
};

struct _DORV_CABLE_QUALITY_RESULT {
    u32 Status;
    u32 Distance;
    u32 FaultyPairs;
    _DORV_CABLE_PAIR_RESULT Pairs[4];
};
static_assert(sizeof(_DORV_CABLE_QUALITY_RESULT) == 44, "the cable result keeps its layout");

// The four pair words of the M88-kind checks: bits 14:13 the pair state
// (00 good, 01 short, 10 open, 11 test error), bits 7:0 a distance count.
u32 _DorvCableM88Metres(u16 word);
u32 _DorvCableYorskMetres(u16 word);

// TDR checks.
bool _DorvKZQ60PerformTdrCheck(_ADAPTER_NODE *node, u16 words[4]);
bool _DorvJQ40PerformTdrCheck(_ADAPTER_NODE *node, u16 words[4]);
bool _DorvI88EC022PerformTdrCheck(_ADAPTER_NODE *node, u16 words[4], bool *good);
bool _DorvYorskPerformTdrCheck(_ADAPTER_NODE *node, u16 words[4], bool *good);
bool _DorvEkwSkarnPerformTdrCheck(_ADAPTER_NODE *node, u32 statuses[4], u32 distances[4], bool *good);
bool _DorvEkwLodricPerformTdrCheck(_ADAPTER_NODE *node, u32 statuses[4], u32 distances[4], bool *good);
bool _DorvYskLodricPerformTdrCheck(_ADAPTER_NODE *node, u32 statuses[4], u32 distances[4], bool *good);

// Cable-quality routines (a null quality or record answers 1).
STATUS_CODE _DorvKzq6xM88GetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
STATUS_CODE _DorvKzq6x88EC022GetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
STATUS_CODE _DorvYorskGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
STATUS_CODE _DorvEkwSkarnGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
STATUS_CODE _DorvEkwLodricGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
STATUS_CODE _DorvKzq6xOdrinGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);

// TDR tests: the message buffer holds DORV_TDR_MESSAGE_BYTES bytes.
STATUS_CODE _DorvKzq6xTdrTest(_ADAPTER_NODE *node, char *message);
STATUS_CODE _DorvKZQ60TdrTest(_ADAPTER_NODE *node, char *message, _DORV_EVENT *stop);

// ---- 10 GbE copper, Nerida and serial links ----

// The 10 GbE copper PHY's TDR (MMD 30 registers 0, 17-21) and the Nerida
// PHY's (MMD 30 0xC470, 0xC800-0xC807): true when the measurement completed.
// The Nerida words hold metres, pair D first.
bool _DorvDulmePerformTdrCheck(_ADAPTER_NODE *node, u16 words[4], bool *good);
bool _DorvNeridaPerformTdrCheck(_ADAPTER_NODE *node, u16 words[4], bool *good);
// The Nerida status word (three bits a pair, pair D in bits 2:0) and the
// check's words as the cable result: 0xC86B6010 for a test error before any
// short or open; codes 5 and 6 are good pairs.
STATUS_CODE _DorvNeridaPairsToResult(u16 status, const u16 words[4], u32 *quality,
                                     _DORV_CABLE_QUALITY_RESULT *result);
STATUS_CODE _DorvDulmeGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
STATUS_CODE _DorvDulmeGetCableQualityAq(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
// The 40-gigabit BASE-T port's: the Nerida check with the PHY interface held
// (0xC86B6010 when it cannot be taken); no link or PHY reset.
STATUS_CODE _DorvUlvoGetCableQualityAq(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);

// A 10 GbE serial port's receiver: the mean-square error (14 bits) of the
// analog error measurement, and the signal-to-noise ratio in dB from it and
// the receive amplitude: 0xC86A2008 without a serial link up, 0xC86A2006
// when the error or the amplitude reads 0.
#define IEEE_INVALID_MAC_REGISTER 0xC86A2006u
STATUS_CODE _IeeeHssGetMse(_ADAPTER_NODE *node, u32 *mse);
STATUS_CODE _IeeeHssGetSnr(_ADAPTER_NODE *node, double *snr);
// The quality 0-5 of a signal-to-noise ratio (dB) on a direct-attach or
// backplane link (layer bits 0x2808) or an optical one (0x0070); false for
// neither kind.
bool _DorvDulmeSerialQuality(u64 layers, double snr, u32 *quality);
// The ratio's status on failure; else 0 with the record's Status 5 (when a
// record is given) and the quality by the table (unchanged for neither kind).
STATUS_CODE _DorvDulmeGetCableQualitySerialLink(_ADAPTER_NODE *node, u32 *quality,
                                                _DORV_CABLE_QUALITY_RESULT *result);

// ---- The fast-Ethernet PHY (register 29 TDR) ----

// Quality 9 and a zeroed record unless exactly one of open and short shows.
STATUS_CODE _DorvFEPerformTdrCheck(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
// A null node or quality answers 1; registers 0 and 28 are put back.
STATUS_CODE _DorvFEGetCableQuality(_ADAPTER_NODE *node, u32 *quality, _DORV_CABLE_QUALITY_RESULT *result);
STATUS_CODE _DorvFETdrTest(_ADAPTER_NODE *node, char *message);

// A cable-quality routine in the form of the test table's slot.
template <STATUS_CODE (*F)(_ADAPTER_NODE *, u32 *, _DORV_CABLE_QUALITY_RESULT *)>
STATUS_CODE DorvCableQualitySlot(_ADAPTER_NODE *node, void *quality, void *result)
{
    return F(node, static_cast<u32 *>(quality), static_cast<_DORV_CABLE_QUALITY_RESULT *>(result));
}

// The gigabit family's copper PHY rule: the cable-quality and TDR slots by
// PHY type and MAC type (nothing on a port that is not copper).
void _DorvKzq6xInstallCableRoutines(_ADAPTER_NODE *node, u32 mac_type, u32 phy_type, bool copper);

// ---- The Odrin PHY's TDR ----

#define DORV_ODRIN_SAMPLES 251u
#define DORV_ODRIN_CAPTURE_BYTES 0x40000u
extern const double (&DORV_ODRIN_TDR_LENGTH_TABLE)[DORV_ODRIN_SAMPLES];
extern const double (&DORV_ODRIN_TDR_SHORT_TABLE)[DORV_ODRIN_SAMPLES];
extern const double (&DORV_ODRIN_TDR_OPEN_TABLE)[DORV_ODRIN_SAMPLES];

// One analysed capture. Status: 1 no problem, 3 open, 4 short.
struct _DORV_ODRIN_CHANNEL_RESULT {
    s32 Distance;
    s32 Status;
    s32 SampleIndex;
    s32 SampleValue;
    s32 ThresholdToPass;
    s32 MaxSampleValue;
    s32 MinSampleValue;
};
// One pair's verdict. Status: 0 undetermined, 1 good, 3 open, 4 short.
struct _DORV_ODRIN_PAIR_RESULT {
    s32 Distance;
    s32 Status;
};
enum : s32 {
    DorvOdrinUndetermined = 0,
    DorvOdrinGood = 1,
    DorvOdrinOpen = 3,
    DorvOdrinShort = 4,
};

STATUS_CODE _DorvKzq6xOdrinTdr(_ADAPTER_NODE *node, _DORV_ODRIN_PAIR_RESULT *pairs, u32 pair);
STATUS_CODE _DorvKzq6xOdrinTdrConfigPhy(_ADAPTER_NODE *node);
STATUS_CODE _DorvKzq6xOdrinTdrPulseAndExtractData(_ADAPTER_NODE *node, u32 pair, u32 *length, u8 *buffer);
STATUS_CODE _DorvKzq6xReceiveCableData(_ADAPTER_NODE *node, u32 *length, u8 *buffer);
STATUS_CODE _DorvKzq6xPollForLink(_ADAPTER_NODE *node, bool up);
STATUS_CODE _DorvKzq6xOdrinTdrPostProcessing(_DORV_ODRIN_CHANNEL_RESULT *channel, u32 length, const u8 *capture);
void _DorvKzq6xOdrinTdrGetAverageResults(const _DORV_ODRIN_CHANNEL_RESULT channels[8], _DORV_ODRIN_PAIR_RESULT *pair);

void _DorvZQ6xOdrinTdrSetIndividualThresholds(const u32 *values);
void _DorvZQ6xOdrinTdrGetIndividualThresholds(u32 *values);
void _DorvKzq6xOdrinTdrStoreAllIndividualChannelResults(u32 pair, const _DORV_ODRIN_CHANNEL_RESULT channels[8]);
void _DorvKzq6xOdrinTdrGetAllIndividualChannelResults(u32 *count, u32 *status, u32 *distance, u32 *sample_index,
                                                       u32 *max_sample, u32 *min_sample, u32 *threshold);
void _DorvCrevathCableDiagnosticsLogFileEnable(void);
void _DorvCrevathCableDiagnosticsLogFileDisable(void);
bool _DorvCrevathCableDiagnosticsLogFileStatus(void);
STATUS_CODE _DorvKzq6xOdrinPrintOutRegisters(ADAPTER_HANDLE *handle_cell);
STATUS_CODE _DorvKZQ64xWhatIsTheImpedenceMismatchQuality(u32 pairs, u32 *quality);
// Puts the defaults back and forgets that a caller set thresholds (tests).
void _DorvKzq6xOdrinResetThresholds(void);

#endif
