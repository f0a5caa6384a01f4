// The named TQM7740 PHY operations: direct register gets and sets over the
// register layer, mailbox sets and gets over the command handler, and the
// operations with an algorithm of their own (status by speed, loopback,
// IEEE test modes, SNR margins, EEE statistics, the SerDes window).
#include <iterator>

#include "tqm7740_api_cmdhandler.h"
#include "tqm7740_registers.h"

using namespace tqm;

namespace {

// The result comes back moved down to bit 0, which the all-ones compare in StatusRead depends on.
// No status comes with it, so a register read cannot report a failure to the operations built on
// it.
u16 Get(u32 port, const TqmField &field)
{
    return TQM7740::ReadRegBits16(port, field.mmd, field.reg, field.mask(), field.low);
}

// The value is given from bit 0 up, whatever the field's place in the register: 3 written to
// kAdv1G sets bits 9 and 8.
void Set(u32 port, const TqmField &field, u16 value)
{
    TQM7740::WriteRegBits16(port, field.mmd, field.reg, field.mask(), field.low, value);
}

u16 Whole(u32 port, u16 mmd, u16 reg)
{
    return TQM7740::ReadReg16(port, mmd, reg);
}

void Put(u32 port, u16 mmd, u16 reg, u16 value)
{
    TQM7740::WriteReg16(port, mmd, reg, value);
}

// Success is judged by the low 16 bits alone, so 0x00010000 counts as success. Callers still hand
// back the whole 32-bit result, upper half included.
bool Failed(u32 result)
{
    return (result & 0xFFFF) != 0;
}

// Mailbox command codes.
enum : u16 {
    // Set and get codes follow no fixed order, so neither can be worked out from the other: the
    // EEE get is one below its set, while the jumbo get is one above.
    kGet1588 = 0x8004, kSet1588 = 0x8005, kGetLimitedReach = 0x8006, kSetLimitedReach = 0x8007,
    kGetEee = 0x8008, kSetEee = 0x8009, kGetSubLfRf = 0x800D, kClearSubLfRf = 0x8010, kSetSubLfRf = 0x8011,
    kSetSerdesMode = 0x8017, kClearEeeStats = 0x801A, kEeeStats = 0x801B, kSetJumbo = 0x801C, kGetJumbo = 0x801D,
    kGetPause = 0x801F, kSetPause = 0x8020, kGetTxFilter = 0x802B, kSetTxFilter = 0x802C, kGetSerdesPolarity = 0x802D,
    kSetSerdesPolarity = 0x802E, kGetVoltage = 0x802F, kRefreshSnr = 0x8030, kGetTemperature = 0x8031,
    kSetUpperTemp = 0x8032, kGetUpperTemp = 0x8033, kSetLowerTemp = 0x8034, kGetLowerTemp = 0x8035,
};

// Sent as the fourth word of every EEE set. TQM774x_get_EEE_mode reads that word back as
// autogreenLatency, but callers of the setup cannot choose it.
constexpr u16 kAutogreenLatency = 0x0480;

// 1E.400D speed → the interface's speed code.
struct SpeedRow {
    u8 phy;
    u8 code;
};
constexpr SpeedRow kPhyToCode[] = {
    {TQM7740::kPhy2p5G, TQM7740::kSpeed2p5G}, {TQM7740::kPhy100M, TQM7740::kSpeed100M},
    {TQM7740::kPhy5G, TQM7740::kSpeed5G},     {TQM7740::kPhy1G, TQM7740::kSpeed1G},
    {TQM7740::kPhy10G, TQM7740::kSpeed10G},
};

// A speed without a row is not an error: it maps to kSpeedOther, and TQM774x_get_link_status still
// returns 0.
u8 SpeedCode(u16 phySpeed)
{
    for (const SpeedRow &row : kPhyToCode)
        if (row.phy == phySpeed)
            return row.code;
    return TQM7740::kSpeedOther;
}

// The multi-gigabit speeds share one set of status registers.
bool MultiGig(u16 phySpeed)
{
    return phySpeed == TQM7740::kPhy2p5G || phySpeed == TQM7740::kPhy5G || phySpeed == TQM7740::kPhy10G;
}

// A status field by the PHY's speed: the multi-gigabit field, the 100 Mb/s
// and 1000 Mb/s ones (null at 100 Mb/s: no such status there, a 12). A
// 1000 Mb/s field marked `allOnes` reads 1 only when every bit is set.
struct StatusBySpeed {
    const TqmField *multiGig;
    const TqmField *at100M;
    const TqmField *at1G;
    bool allOnes;
};
constexpr StatusBySpeed kLocalRx{&kLocalRxMultiGig, &kLocalRx100M, &kLocalRx1000, false};
// At 1000 Mb/s this field is four bits wide, 7 to 4, so its mask 0xF0 moved down gives 0xF. A
// reading of 0xF becomes 1 and 0xE becomes 0. The multi-gigabit field is a single bit and is
// passed on as read.
constexpr StatusBySpeed kPmaRx{&kPmaRxMultiGig, nullptr, &kPmaRx1000, true};
constexpr StatusBySpeed kRemoteRx{&kRemoteRxMultiGig, nullptr, &kRemoteRx1000, false};
constexpr StatusBySpeed kPcsRx{&kPcsRxMultiGig, &kPcsRx100M, &kPcsRx1000, false};

// The speed is read first because it decides which register holds the status. On an error return
// *out is left as it was.
u32 StatusRead(u32 port, const StatusBySpeed &status, u8 *out)
{
    const u16 speed = Get(port, kPhySpeed);
    const TqmField *field = MultiGig(speed) ? status.multiGig
                            : speed == TQM7740::kPhy100M ? status.at100M
                            : speed == TQM7740::kPhy1G   ? status.at1G
                                                         : nullptr;
    // A null field has two causes that callers can tell apart: 100 Mb/s where the status does not
    // exist, or a speed that none of the choices above covers.
    if (!field)
        return speed == TQM7740::kPhy100M ? TQM7740::kNotAt100M : TQM7740::kUnhandledSpeed;
    const u16 value = Get(port, *field);
    *out = status.allOnes && field == status.at1G ? (u8)(value == field->mask() >> field->low) : (u8)value;
    return 0;
}

// An EEE advertisement bit's place in the partner's ability register.
constexpr TqmField Partner(const TqmField &advertised)
{
    // Same bits, next register: kEeeAt10G at 7.003C bit 3 becomes 7.003D bit 3, and kEeeAt5G at
    // 7.003E bit 1 becomes 7.003F bit 1.
    return {advertised.mmd, (u16)(advertised.reg + 1), advertised.high, advertised.low};
}

// The advertisement record's flags: the local and the partner's field.
struct AdvRow {
    // A pointer to member, so that one loop can fill every flag of the record. A new flag needs
    // only a new row.
    u8 TQM7740::AutonegAdvStruct::*flag;
    TqmField local;
    TqmField partner;
};
using Adv = TQM7740::AutonegAdvStruct;
// The partner's bits are spelled out because they often sit elsewhere than the local ones: 10G is
// advertised in bit 12 but reported in bit 11, and 1000 Mb/s half duplex moves from bit 8 to bit
// 10. Only the EEE rows follow the rule in Partner.
constexpr AdvRow kAdvertisement[] = {
    {&Adv::adv10G, kAdv10G, {kAn, kAnStatus10G, 11, 11}},
    {&Adv::adv5G, kAdv5G, {kAn, kAnStatus10G, 6, 6}},
    {&Adv::adv2p5G, kAdv2p5G, {kAn, kAnStatus10G, 5, 5}},
    {&Adv::adv1GHalf, {kAn, kControl1000, 8, 8}, {kAn, kStatus1000, 10, 10}},
    {&Adv::adv1GFull, {kAn, kControl1000, 9, 9}, {kAn, kStatus1000, 11, 11}},
    {&Adv::adv100MHalf, {kAn, kAdvertise, 7, 7}, {kAn, kLpAbility, 7, 7}},
    {&Adv::adv100MFull, {kAn, kAdvertise, 8, 8}, {kAn, kLpAbility, 8, 8}},
    {&Adv::fr10G, kFr10G, {kAn, kAnStatus10G, 1, 1}},
    {&Adv::fr5G, kFr5G, {kAn, kAnStatus10G, 4, 4}},
    {&Adv::fr2p5G, kFr2p5G, {kAn, kAnStatus10G, 3, 3}},
    {&Adv::eeeAt10G, kEeeAt10G, Partner(kEeeAt10G)},
    {&Adv::eeeAt5G, kEeeAt5G, Partner(kEeeAt5G)},
    {&Adv::eeeAt2p5G, kEeeAt2p5G, Partner(kEeeAt2p5G)},
    {&Adv::eeeAt1G, kEeeAt1G, Partner(kEeeAt1G)},
    {&Adv::eeeAt100M, kEeeAt100M, Partner(kEeeAt100M)},
};

// Each flag is a field read of its own, so the record is gathered over many reads and is not one
// snapshot of the registers.
u32 Advertisement(u32 port, Adv *adv, bool partner)
{
    for (const AdvRow &row : kAdvertisement)
        adv->*row.flag = (u8)Get(port, partner ? row.partner : row.local);
    return 0;
}

// The IEEE test-mode speed classes above 1000BASE-T: the PMA speed value
// and the PHY speed a test mode 7 needs.
struct TestClass {
    // 1000BASE-T has no row, since TQM774x_set_IEEE_TestMode sends that class to TestMode1000
    // before it searches this table.
    u8 speedClass;
    u8 pmaSpeed;
    u8 phySpeed;
};
constexpr TestClass kTestClasses[] = {
    {TQM7740::kSpeed10G, 0, TQM7740::kPhy10G},
    {TQM7740::kSpeed2p5G, 6, TQM7740::kPhy2p5G},
    {TQM7740::kSpeed5G, 7, TQM7740::kPhy5G},
};

// 1000BASE-T test modes: the 1000BASE-T control word, then the control word.
u32 TestMode1000(u32 port, u8 mode)
{
    if (mode == 0) {
        // Back to normal operation: 0x1140 turns autonegotiation on with 1000 Mb/s full duplex
        // selected. The 0x0300 below advertises both 1000 Mb/s duplexes, with the test mode and
        // the forced master or slave role cleared.
        Put(port, kAn, kControl, 0x1140);
        Put(port, kAn, kControl1000, 0x0300);
    } else if (mode == 1 || mode == 2 || mode == 4 || mode == 3) {
        // Bit 12 forces the role and bit 11 picks master. Mode 3 runs as slave, so it gets 0x1300,
        // while modes 1, 2 and 4 run as master with 0x1B00. Both leave bits 15 to 13 at 0, so no
        // test mode is on yet.
        Put(port, kAn, kControl1000, mode == 3 ? 0x1300 : 0x1B00);
        // 0x0140 is 1000 Mb/s full duplex with autonegotiation off, so that the forced role is not
        // negotiated away.
        Put(port, kAn, kControl, 0x0140);
    } else {
        return TQM7740::kBadTestMode;
    }
    // Reached only with an accepted mode; a bad one has returned before any write. The test mode
    // field comes last, once role and speed are in place: mode 1 turns 0x1B00 into 0x3B00.
    Set(port, kPmaSpeed, 0);
    Set(port, kTestMode1000, mode);
    return 0;
}

// Serves both the operating and the minimum margins. Whether a refresh is needed is judged from
// the operating registers even when `first` points at the minimum ones.
u32 SnrMargins(u32 port, u16 first, float margin[4])
{
    bool stale = true;
    // Reading stops at the first register that is not stale, because one live value is enough to
    // make the refresh unnecessary.
    for (u16 k = 0; k < 4; k++)
        stale = stale && Whole(port, kPma, (u16)(kSnrFirst + k)) == kSnrStale;
    if (stale) {
        u16 refresh = 1;
        const u32 result = TQM7740::cmdHandler(port, kRefreshSnr, &refresh, nullptr, nullptr, nullptr, nullptr);
        if (Failed(result))
            return result;
    }
    int raw[4];
    // All four values are checked before any is stored, so an out-of-range pair leaves margin[]
    // untouched.
    for (u16 k = 0; k < 4; k++) {
        // The subtraction is done in int so that margins below the bias come out negative: 0x8023
        // gives 35, which is 3.5 dB, and 0x7FF6 gives -10, which is -1.0 dB. A single pair still
        // at the stale value gives 128 and is refused below.
        raw[k] = (int)Whole(port, kPma, (u16)(first + k)) - kSnrBias;
        if (raw[k] < -kSnrMax || raw[k] > kSnrMax)
            return TQM7740::kSnrOutOfRange;
    }
    for (int k = 0; k < 4; k++)
        margin[k] = (float)(raw[k] / 10.0);
    return 0;
}

// A 7-bit two's-complement skew.
s16 Skew(u16 value)
{
    // Values from 64 up have the sign bit set: 63 stays 63, 64 becomes -64 and 127 becomes -1. The
    // input must already be cut to 7 bits, as the skew fields do.
    return (s16)(value >= 64 ? value - 128 : value);
}

// Runs accesses with the SerDes window open through one of its registers.
template <typename Body> void InSerdesWindow(u32 port, u16 windowRegister, Body body)
{
    // The earlier content is put back afterwards rather than a fixed closed value, so whatever
    // state the register had survives. A return inside the body leaves only the lambda, and the
    // restore still runs.
    const u16 saved = Whole(port, kVendor, windowRegister);
    Put(port, kVendor, windowRegister, kSerdesWindowOpen);
    body();
    Put(port, kVendor, windowRegister, saved);
}

// Bits of the SerDes speed register → speed code, first match wins.
constexpr struct {
    // Highest bit first, so the order of the rows matters: with bits 2 and 1 both set, 0x06, the
    // code is 4 and not 2.
    u16 bit;
    u16 code;
} kSerdesSpeeds[] = {{1u << 4, 3}, {1u << 3, 5}, {1u << 2, 4}, {1u << 1, 2}, {1u << 0, 1}};

u32 AnsiWaveform(u32 port, u32 on, u16 waveform)
{
    // Only exactly 1 starts the pattern; any other value takes the stop path.
    const bool start = on == 1;
    // 0x2100 forces 100 Mb/s full duplex with autonegotiation off, which the pattern needs. 0x1140
    // turns autonegotiation back on.
    Put(port, kAn, kControl, start ? 0x2100 : 0x1140);
    Put(port, kAn, kAnsiControl, start ? 0x1000 : 0);
    Put(port, kAn, kAnsiWaveform, start ? waveform : 0);
    return 0;
}

// Words a command does not use stay null. The pointers serve both directions: sets pass values
// through them, and gets find their answers in the same place.
u32 Mailbox(u32 port, u16 code, u16 *a1 = nullptr, u16 *a2 = nullptr, u16 *a3 = nullptr, u16 *a4 = nullptr,
            u16 *a5 = nullptr)
{
    return TQM7740::cmdHandler(port, code, a1, a2, a3, a4, a5);
}

// A get of up to three words into signed outputs, only on success.
u32 GetSigned3(u32 port, u16 code, s16 *first, s16 *second, s16 *third)
{
    // The answers go to local words first, so the outputs keep their values when the command
    // fails. All three outputs are written on success and must be valid. The cast keeps the bits:
    // 0xFFF6 becomes -10.
    u16 w[3] = {};
    const u32 result = Mailbox(port, code, &w[0], &w[1], &w[2]);
    if (!Failed(result)) {
        *first = (s16)w[0];
        *second = (s16)w[1];
        *third = (s16)w[2];
    }
    return result;
}

u32 SetSigned3(u32 port, u16 code, s16 first, s16 second, s16 third)
{
    // The negative numbers travel as their two's-complement bits, -10 as 0xFFF6, which GetSigned3
    // turns back.
    u16 w[3] = {(u16)first, (u16)second, (u16)third};
    return Mailbox(port, code, &w[0], &w[1], &w[2]);
}

// A get of one to three words straight into the outputs, only on success.
u32 GetWords(u32 port, u16 code, u16 *first, u16 *second = nullptr, u16 *third = nullptr)
{
    u16 w[3] = {};
    // A null output also passes null to the command, so one function serves gets of different
    // lengths. `first` is not optional.
    const u32 result = Mailbox(port, code, &w[0], second ? &w[1] : nullptr, third ? &w[2] : nullptr);
    if (!Failed(result)) {
        *first = w[0];
        if (second)
            *second = w[1];
        if (third)
            *third = w[2];
    }
    return result;
}

u32 SetWords(u32 port, u16 code, u16 first, u16 *second = nullptr)
{
    // `first` is a by-value copy, so its address can be handed on without touching the caller's
    // variable. `second` is a pointer only so that it can be left out.
    return Mailbox(port, code, &first, second);
}

} // namespace

u32 TQM7740::TQM774x_set_speed_advertisement(u32 port, u8 adv10G, u8 adv5G, u8 adv2p5G, u8 adv1G, u8 adv100M)
{
    // Only the advertisement bits change here; a new negotiation is a separate step,
    // TQM774x_restart_autoneg.
    Set(port, kAdv10G, adv10G);
    Set(port, kAdv5G, adv5G);
    Set(port, kAdv2p5G, adv2p5G);
    // One flag drives both duplex bits of the two-bit field: 1 gives 3, full and half, and 0 gives
    // 0. The flag has to be 0 or 1 for this to work. 100 Mb/s is handled the same way below.
    Set(port, kAdv1G, (u16)(adv1G | adv1G << 1));
    Set(port, kAdv100M, (u16)(adv100M | adv100M << 1));
    return 0;
}

u32 TQM7740::TQM774x_set_FR_advertisement(u32 port, u8 fr10G, u8 fr5G, u8 fr2p5G)
{
    Set(port, kFr10G, fr10G);
    Set(port, kFr5G, fr5G);
    Set(port, kFr2p5G, fr2p5G);
    return 0;
}

u32 TQM7740::TQM774x_set_ForceMDIX(u32 port, u8 force, u16 swap)
{
    Set(port, kForceMdix, force);
    // Without force the swap bit is cleared as well, so a swap from an earlier call does not
    // linger.
    Set(port, kMdixSwap, force ? swap : 0);
    return 0;
}

u32 TQM7740::TQM774x_restart_autoneg(u32 port)
{
    // The standard makes this bit self-clearing, so nothing here sets it back to 0.
    Set(port, kRestartAn, 1);
    return 0;
}

u32 TQM7740::TQM774x_set_ForcedMSConfig(u32 port, u8 force, u8 master)
{
    Set(port, kMsForce, force);
    // The role counts only while it is forced, so it is cleared along with the force bit.
    Set(port, kMsMaster, force ? master : 0);
    return 0;
}

u32 TQM7740::TQM774x_setup_EEE_mode(u32 port, u8 mode1G100M, u8 mode2p5G, u8 mode5G, u8 mode10G, u16 threshold)
{
    // Four two-bit modes share one word, in an order unlike the parameters'. With mode10G 1,
    // mode1G100M 2, mode2p5G 0 and mode5G 3 the word is 1 + 8 + 0 + 192 = 0xC9. Each mode must be
    // 0 to 3, since a larger one would run into its neighbour.
    u16 w1 = (u16)(mode10G | mode1G100M << 2 | mode2p5G << 4 | mode5G << 6), w2 = 0, w3 = threshold,
        w4 = kAutogreenLatency;
    return Mailbox(port, kSetEee, &w1, &w2, &w3, &w4);
}

u32 TQM7740::TQM774x_get_EEE_mode(u32 port, EeeModeStruct *mode)
{
    u16 w[4] = {};
    const u32 result = Mailbox(port, kGetEee, &w[0], &w[1], &w[2], &w[3]);
    if (Failed(result))
        return result;
    // Undoes the packing of TQM774x_setup_EEE_mode: 0xC9 gives 1, 2, 0 and 3 for the four fields
    // in turn.
    mode->mode10G = w[0] & 3;
    mode->mode1G100M = (w[0] >> 2) & 3;
    mode->mode2p5G = (w[0] >> 4) & 3;
    mode->mode5G = (w[0] >> 6) & 3;
    mode->word2 = w[1];
    mode->autogreenThreshold = w[2];
    mode->autogreenLatency = w[3];
    return result;
}

// The speed is filled in whether or not the link is up, so *speed alone does not show that there
// is a link.
u32 TQM7740::TQM774x_get_link_status(u32 port, u8 *link, u8 *speed)
{
    *link = (u8)Get(port, kLinkUp);
    *speed = SpeedCode(Get(port, kPhySpeed));
    return 0;
}

u32 TQM7740::TQM774x_get_local_rx_status(u32 port, u8 *status)
{
    return StatusRead(port, kLocalRx, status);
}

u32 TQM7740::TQM774x_get_PMA_rx_status(u32 port, u8 *status)
{
    return StatusRead(port, kPmaRx, status);
}

u32 TQM7740::TQM774x_get_remote_rx_status(u32 port, u8 *status)
{
    return StatusRead(port, kRemoteRx, status);
}

u32 TQM7740::TQM774x_get_pcs_rx_status(u32 port, u8 *status)
{
    return StatusRead(port, kPcsRx, status);
}

// The result is a five-bit value, not a yes or no. The standard puts the overall signal detect in
// bit 0 and the four pairs in bits 1 to 4, so 0x1F means all of them have signal.
u32 TQM7740::TQM774x_get_pmd_signal_all_pairs(u32 port, u8 *signal)
{
    *signal = (u8)Get(port, kPmdSignalAll);
    return 0;
}

u32 TQM7740::TQM774x_get_energy_detect_status(u32 port, u8 *status)
{
    *status = (u8)Get(port, kEnergyDetected);
    return 0;
}

u32 TQM7740::TQM774x_get_MDIX_state(u32 port, u8 *state)
{
    *state = (u8)Get(port, kMdixState);
    return 0;
}

u32 TQM7740::TQM774x_get_ld_advertisement(u32 port, AutonegAdvStruct *adv)
{
    return Advertisement(port, adv, false);
}

u32 TQM7740::TQM774x_get_lp_advertisement(u32 port, AutonegAdvStruct *adv)
{
    return Advertisement(port, adv, true);
}

u32 TQM7740::TQM774x_get_successful_fr_counter(u32 port, u16 *count)
{
    *count = Whole(port, kPma, kFastRetrainCount);
    return 0;
}

// Returns as soon as the reset bit is written, without waiting for the PHY to clear it.
u32 TQM7740::TQM774x_soft_reset(u32 port)
{
    Set(port, kPmaReset, 1);
    return 0;
}

u32 TQM7740::TQM774x_set_PCS_loopback(u32 port, u8 type, u8 enable)
{
    // Both loopbacks are cleared first, so that changing the type never leaves the old one
    // running. This is also all that disabling takes, and an unknown type ends with both off.
    Set(port, kPcsLoopback, 0);
    Set(port, kC22Loopback, 0);
    if (!enable)
        return 0;
    switch (type) {
    case 1:
    case 2:
        // Types 1 and 2 loop at 100 and 1000 Mb/s. The speed is split over two bits that count
        // together, so both are written, and before the loopback is turned on.
        Set(port, kC22Speed1000, type == 2);
        Set(port, kC22Speed100, type == 1);
        Set(port, kC22Loopback, 1);
        return 0;
    case 3:
    case 4:
    case 5:
        // The field values 0, 7 and 8 for types 3, 4 and 5 belong to the PCS register and differ
        // from the PMA values in kTestClasses.
        Set(port, kPcsSpeed, type == 3 ? 0 : type == 4 ? 7 : 8);
        Set(port, kPcsLoopback, 1);
        return 0;
    default:
        return kBadLoopbackType;
    }
}

u32 TQM7740::TQM774x_trigger_fast_retrain(u32 port)
{
    Set(port, kTriggerFastRetrain, 1);
    return 0;
}

// The result is 1 for master, 0 for slave and 2 for a master/slave fault. The fault is looked at
// first, because the resolved role means nothing while it is set.
u32 TQM7740::TQM774x_get_current_MSConfig(u32 port, u8 *config)
{
    *config = Get(port, kMsFault) ? 2 : (u8)Get(port, kMsResolved);
    return 0;
}

u32 TQM7740::TQM774x_set_IEEE_TestMode(u32 port, u8 mode, u8 speedClass, u8 tone)
{
    if (speedClass == kSpeed1G)
        return TestMode1000(port, mode);
    const TestClass *found = nullptr;
    for (const TestClass &row : kTestClasses)
        if (row.speedClass == speedClass)
            found = &row;
    if (!found)
        return kUnhandledSpeed;
    // Mode 7 is run over a live link, so the link must be up at exactly the speed of the class.
    // Both checks come before the first write, so a refusal changes nothing.
    if (mode == 7) {
        if (Get(port, kLinkUp) != 1)
            return kNoLink;
        if (Get(port, kPhySpeed) != found->phySpeed)
            return kWrongLinkSpeed;
    }
    Set(port, kPmaSpeed, found->pmaSpeed);
    if (mode > 7)
        return kBadTestMode;
    // Tones 1 and 2 are written as they are and the higher ones move up by one, since the field
    // skips the value 3: tones 3, 4 and 5 are written as 4, 5 and 6.
    if (mode == 4)
        Set(port, kTestModeTone, tone == 1 || tone == 2 ? tone : (u16)(tone + 1));
    // Mode 0 ends testing, so the speed written for the class just above is replaced by 0.
    if (mode == 0)
        Set(port, kPmaSpeed, 0);
    // Written last, so that the speed and the tone are in place when the test mode starts.
    Set(port, kTestModeNumber, mode);
    return 0;
}

u32 TQM7740::TQM774x_get_IEEE_TestMode7_err_counter(u32 port, u32 *first, u32 *second)
{
    // The counters count only in test mode 7 on a live link. The mode is read back from the PHY
    // rather than remembered, and either condition failing gives the same error.
    if (Get(port, kTestModeNumber) != 7 || Get(port, kLinkUp) != 1)
        return kBadTestMode;
    // The low word has the lower address: 0x0001 in the upper register and 0x0002 in the lower
    // give 0x00010002. The two counters take up four registers in a row.
    auto counter = [port](u16 low) {
        return ((u32)Whole(port, kPma, (u16)(low + 1)) << 16) + Whole(port, kPma, low);
    };
    *first = counter(kTm7ErrorsFirst);
    *second = counter(kTm7ErrorsFirst + 2);
    return 0;
}

u32 TQM7740::TQM774x_get_polarity(u32 port, u8 polarity[4])
{
    for (u16 pair = 0; pair < 4; pair++) {
        // Only pair A has a named field, so the others are built from it: pair 2 reads bit 8 + 2 =
        // 10.
        const TqmField bit{kPma, kSwapPolarity, (u16)(kPolarityA.low + pair), (u16)(kPolarityA.low + pair)};
        polarity[pair] = (u8)Get(port, bit);
    }
    return 0;
}

u32 TQM7740::TQM774x_get_skew(u32 port, s16 skew[3])
{
    // Pair A has no entry because the standard measures the skew of the other pairs against it.
    skew[0] = Skew(Get(port, kSkewB));
    skew[1] = Skew(Get(port, kSkewC));
    skew[2] = Skew(Get(port, kSkewD));
    return 0;
}

u32 TQM7740::TQM774x_get_snr_margin(u32 port, float margin[4])
{
    return SnrMargins(port, kSnrFirst, margin);
}

u32 TQM7740::TQM774x_get_min_snr_margin(u32 port, float margin[4])
{
    return SnrMargins(port, kMinSnrFirst, margin);
}

u32 TQM7740::TQM774x_Clear_EEE_Stat(u32 port)
{
    return Mailbox(port, kClearEeeStats);
}

u32 TQM7740::TQM774x_get_EEE_Statistics(u32 port, EeeStatisticsStruct *stats)
{
    struct Run {
        u16 selector;
        u32 EeeStatisticsStruct::*tx;
        u32 EeeStatisticsStruct::*rx;
        u32 failed;
    };
    // Selector 0 fetches the counts and selector 1 the durations, each with its own error code so
    // the caller can tell which step failed.
    const Run runs[] = {{0, &EeeStatisticsStruct::txCount, &EeeStatisticsStruct::rxCount, kFirstStatsFailed},
                        {1, &EeeStatisticsStruct::txDuration, &EeeStatisticsStruct::rxDuration, kSecondStatsFailed}};
    for (const Run &run : runs) {
        u16 w[5] = {run.selector, 0, 0, 0, 0};
        // The command's own result is replaced by the code of the run. If the second run fails,
        // the counts from the first are already in *stats.
        if (Failed(Mailbox(port, kEeeStats, &w[0], &w[1], &w[2], &w[3], &w[4])))
            return run.failed;
        // The low half comes before the high half: w[1] of 5 and w[2] of 1 give 0x00010005, or
        // 65541.
        stats->*run.tx = ((u32)w[2] << 16) + w[1];
        stats->*run.rx = ((u32)w[4] << 16) + w[3];
    }
    return 0;
}

u32 TQM7740::TQM774x_set_SERDES_5G_2p5G_mode(u32 port, u16 first, u16 second)
{
    return SetWords(port, kSetSerdesMode, first, &second);
}

u32 TQM7740::TQM774x_setup_SERDES_tx_PRBS_gen(u32 port, u8 enable, u8 pattern, u8 option)
{
    // The order matters: kPrbsSelect is written 0 ahead of the clock register and 2 ahead of the
    // generator fields. The enable bit comes last, so the generator starts with its pattern and
    // option already set.
    InSerdesWindow(port, kSerdesWindowA, [&] {
        Put(port, kPma, kPrbsGenEnable, enable ? 0x8000 : 0);
        Put(port, kPma, kPrbsSelect, 0);
        // The two values differ in bit 1 alone, which is set while the generator is on.
        Put(port, kPma, kPrbsGenClock, enable ? 0x0352 : 0x0350);
        Put(port, kPma, kPrbsSelect, 2);
        Set(port, kPrbsPattern, pattern);
        Set(port, kPrbsOption, option);
        Set(port, kPrbsEnable, enable);
    });
    return 0;
}

u32 TQM7740::TQM774x_setup_SERDES_rx_PRBS_checker(u32 port, u8 enable, u8 pattern, u8 option)
{
    InSerdesWindow(port, kSerdesWindowA, [&] {
        // Pattern and option go in before the enable bit, so the checker does not start on old
        // settings.
        Set(port, kCheckPattern, pattern);
        Set(port, kCheckOption, option);
        Set(port, kCheckEnable, enable);
    });
    return 0;
}

u32 TQM7740::TQM774x_get_SERDES_PRBS_status(u32 port, u8 *first, u8 *second, u32 *count)
{
    InSerdesWindow(port, kSerdesWindowA, [&] {
        Whole(port, kPma, kPrbsCountHigh); // the first read latches the counter
        // The error flag and the upper count bits are both taken from this one read, so they
        // belong together. A high word of 0x8001 and a low word of 0x0002 give the flag 1 and the
        // count 0x00010002.
        const u16 high = Whole(port, kPma, kPrbsCountHigh);
        *second = (u8)((high & kPrbsErrorFlag.mask()) >> kPrbsErrorFlag.low);
        *count = ((u32)(high & kPrbsCountTop.mask()) << 16) + Whole(port, kPma, kPrbsCountLow);
        *first = (u8)Get(port, kPrbsLocked);
    });
    return 0;
}

u32 TQM7740::TQM774x_set_SERDES_tx_filter_values(u32 port, s8 first, s8 second, s8 third, s8 fourth, s8 fifth)
{
    // The casts to u8 stop a negative low byte from spreading its sign over the high one: pair(1,
    // -1) is 0x01FF, where plain s8 values would give 0xFFFF.
    auto pair = [](s8 high, s8 low) { return (u16)((u8)high << 8 | (u8)low); };
    // The third word has the fourth value in its high byte and the third in its low one, the
    // reverse of the second word. TQM774x_get_SERDES_tx_filter_values unpacks in the same order,
    // so the two must change together.
    u16 w1 = 0, w2 = pair(first, second), w3 = pair(fourth, third), w4 = (u8)fifth;
    return Mailbox(port, kSetTxFilter, &w1, &w2, &w3, &w4);
}

u32 TQM7740::TQM774x_get_SERDES_tx_filter_values(u32 port, s8 *first, s8 *second, s8 *third, s8 *fourth, s8 *fifth)
{
    u16 w[4] = {};
    const u32 result = Mailbox(port, kGetTxFilter, &w[0], &w[1], &w[2], &w[3]);
    if (Failed(result))
        return result;
    *first = (s8)(w[1] >> 8);
    *second = (s8)(w[1] & 0xFF);
    *third = (s8)(w[2] & 0xFF);
    *fourth = (s8)(w[2] >> 8);
    *fifth = (s8)(w[3] & 0xFF);
    return result;
}

u32 TQM7740::TQM774x_get_SERDES_link_status(u32 port, u16 *status)
{
    *status = Get(port, kSerdesLink);
    return 0;
}

u32 TQM7740::TQM774x_get_SERDES_link_speed(u32 port, u16 *speed)
{
    u16 value = 0;
    InSerdesWindow(port, kSerdesWindowB, [&] {
        // The register is read twice and the first value is thrown away; only the second read
        // decides the speed.
        Whole(port, kPcs, kSerdesSpeed);
        value = Whole(port, kPcs, kSerdesSpeed);
    });
    *speed = kSpeedOther;
    // *speed already holds kSpeedOther, so a value with none of the table's bits set still gives a
    // defined answer.
    for (const auto &row : kSerdesSpeeds) {
        if (value & row.bit) {
            *speed = row.code;
            break;
        }
    }
    return 0;
}

u32 TQM7740::TQM774x_get_SERDES_link_mode(u32 port, u16 *mode)
{
    *mode = Get(port, kSerdesMode);
    return 0;
}

u32 TQM7740::TQM774x_set_SERDES_polarity(u32 port, u16 first, u16 second)
{
    // The first word is 0 and the polarities travel in the second and third, which is where the
    // get below picks them up.
    u16 w1 = 0;
    return Mailbox(port, kSetSerdesPolarity, &w1, &first, &second);
}

u32 TQM7740::TQM774x_get_SERDES_polarity(u32 port, u16 *first, u16 *second)
{
    u16 w[3] = {};
    const u32 result = Mailbox(port, kGetSerdesPolarity, &w[0], &w[1], &w[2]);
    if (!Failed(result)) {
        *first = w[1];
        *second = w[2];
    }
    return result;
}

u32 TQM7740::TQM774x_set_JumboPacket_enable(u32 port, u16 enable, u16 size)
{
    return SetWords(port, kSetJumbo, enable, &size);
}

u32 TQM7740::TQM774x_get_JumboPacket_enable(u32 port, u16 *enable, u16 *size)
{
    return GetWords(port, kGetJumbo, enable, size);
}

u32 TQM7740::TQM774x_set_limited_reach_enable(u32 port, u16 first, u16 second)
{
    return SetWords(port, kSetLimitedReach, first, &second);
}

u32 TQM7740::TQM774x_get_limited_reach_enable(u32 port, u16 *first, u16 *second, u16 *third)
{
    return GetWords(port, kGetLimitedReach, first, second, third);
}

u32 TQM7740::TQM774x_set_sub_lf_rf(u32 port)
{
    return Mailbox(port, kSetSubLfRf);
}

u32 TQM7740::TQM774x_clear_sub_lf_rf(u32 port)
{
    return Mailbox(port, kClearSubLfRf);
}

u32 TQM7740::TQM774x_get_sub_lf_rf_status(u32 port, u16 *status)
{
    return GetWords(port, kGetSubLfRf, status);
}

u32 TQM7740::TQM774x_set_pause_frame_mode(u32 port, u16 on)
{
    // Any nonzero value is sent as 1, unlike TQM774x_set_1588, which passes its argument on
    // unchanged.
    return SetWords(port, kSetPause, on ? 1 : 0);
}

u32 TQM7740::TQM774x_get_pause_frame_mode(u32 port, u16 *on)
{
    return GetWords(port, kGetPause, on);
}

u32 TQM7740::TQM774x_set_lower_temp_warning_level(u32 port, s16 level, s16 margin, s16 enable)
{
    return SetSigned3(port, kSetLowerTemp, level, margin, enable);
}

u32 TQM7740::TQM774x_get_lower_temp_warning_level(u32 port, s16 *level, s16 *margin, s16 *enable)
{
    return GetSigned3(port, kGetLowerTemp, level, margin, enable);
}

u32 TQM7740::TQM774x_set_upper_temp_warning_level(u32 port, s16 level, s16 margin, s16 enable)
{
    return SetSigned3(port, kSetUpperTemp, level, margin, enable);
}

u32 TQM7740::TQM774x_get_upper_temp_warning_level(u32 port, s16 *level, s16 *margin, s16 *enable)
{
    return GetSigned3(port, kGetUpperTemp, level, margin, enable);
}

u32 TQM7740::TQM774x_get_temperature(u32 port, s16 *temperature)
{
    // The word is read as signed, so 0xFFFB is -5. No scaling is applied.
    u16 w1 = 0;
    const u32 result = Mailbox(port, kGetTemperature, &w1);
    if (!Failed(result))
        *temperature = (s16)w1;
    return result;
}

u32 TQM7740::TQM774x_get_voltage(u32 port, float volts[4])
{
    // The words count ten-thousandths of a volt and are unsigned: 8500 gives 0.85 V, and the
    // largest possible reading is 6.5535 V.
    u16 w[4] = {};
    const u32 result = Mailbox(port, kGetVoltage, &w[0], &w[1], &w[2], &w[3]);
    if (!Failed(result))
        for (int k = 0; k < 4; k++)
            volts[k] = (float)(w[k] / 10000.0);
    return result;
}

u32 TQM7740::TQM774x_set_1588(u32 port, u16 on)
{
    return SetWords(port, kSet1588, on);
}

u32 TQM7740::TQM774x_get_1588(u32 port, u16 *on)
{
    return GetWords(port, kGet1588, on);
}

u32 TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_x(u32 port, u32 on)
{
    // With a waveform of 0 the start and stop calls differ only in the two control registers.
    return AnsiWaveform(port, on, 0);
}

u32 TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_x_waveform(u32 port, u32 on)
{
    return AnsiWaveform(port, on, 0x0031);
}

u32 TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_8_Duty_Cycle(u32 port, u32 on)
{
    return AnsiWaveform(port, on, 0x0011);
}

// A two-bit value, 0 to 3, from the same register as the link state and the speed.
u32 TQM7740::TQM774x_get_frame_type(u32 port, u8 *type)
{
    *type = (u8)Get(port, kFrameType);
    return 0;
}
