// The Halvik copper PHY's registers and bit fields that the TQM7740
// interface reads and writes, as data: one `TqmField` per field, MMD and
// register numbers as the PHY numbers them (7.FFE0 + n is the PHY's view of
// clause-22 register n). Tests check the standard ones against the system's
// MDIO and MII headers.
#ifndef AGENT_FAMILIES_TQM7740_REGISTERS_H
#define AGENT_FAMILIES_TQM7740_REGISTERS_H

#include "zel_types.h"

// Both ends are inclusive and `high` must not be below `low`; a single bit has them equal. Bits
// are numbered from 0 to 15.
struct TqmField {
    u16 mmd;
    u16 reg;
    u16 high;
    u16 low;
    // Bits 4 to 2 are three wide, so kPhySpeed gives 7 << 2 = 0x1C. The shift is done on an
    // unsigned int, so a field of all 16 bits also works: 0x10000 - 1 is 0xFFFF.
    constexpr u16 mask() const { return (u16)(((1u << (high - low + 1)) - 1) << low); }
};

namespace tqm {

constexpr u16 kPma = 1, kPcs = 3, kAn = 7, kVendor = 0x1E;
// Clause-22 register 9 is therefore 7.FFE9.
constexpr u16 kClause22 = 0xFFE0; // 7.FFE0 + n

// Whole registers.
constexpr u16 kPmaControl = 0x0000, kPmdSignal = 0x000A, kSwapPolarity = 0x0082, kTestMode = 0x0084;
constexpr u16 kSnrFirst = 0x0085, kMinSnrFirst = 0x0089, kSkewBRegister = 0x0091, kSkewCDRegister = 0x0092;
constexpr u16 kMultiGigStatus1 = 0xA811, kMultiGigStatus2 = 0xA812, kFastRetrainCount = 0xA8A9;
// The first of four words that hold two 32-bit counters, low half first.
constexpr u16 kTm7ErrorsFirst = 0xB089;
constexpr u16 kEnergyDetect = 0xC813;
constexpr u16 kPcsControl = 0x0000, kSerdesSpeed = 0xA040;
constexpr u16 kAnControl10G = 0x0020, kAnStatus10G = 0x0021, kEeeAdv = 0x003C, kEeeLpAbility = 0x003D,
              kEeeAdv2 = 0x003E, kEeeLpAbility2 = 0x003F;
constexpr u16 kMdixControl = 0x9000, kPhyStatus100M = 0x9001, kMdixSwapControl = 0x900E, kAnsiWaveform = 0x903A,
              kStatus1G_A = 0x913D, kStatus1G_B = 0x913F;
// kAnsiControl is written out in full, but lies in the same range: FFE0 + 1E is clause-22 register
// 30.
constexpr u16 kControl = kClause22 + 0, kAdvertise = kClause22 + 4, kLpAbility = kClause22 + 5,
              kControl1000 = kClause22 + 9, kStatus1000 = kClause22 + 10, kAnsiControl = 0xFFFE;
constexpr u16 kMailboxCommand = 0x4005, kSerdesStatus = 0x4011, kMailboxStatus = 0x4037, kMailboxArgs = 0x4038,
              kPhyStatus = 0x400D, kFastRetrain = 0x4058, kSerdesWindowA = 0x4110, kSerdesWindowB = 0x4111;
// The same value opens the window through either of the two window registers.
constexpr u16 kSerdesWindowOpen = 0x2004;
// The PRBS setup and status operations reach these registers with the window open through
// kSerdesWindowA, while kSerdesSpeed is read through kSerdesWindowB.
constexpr u16 kPrbsGenEnable = 0xD080, kPrbsSelect = 0xD081, kPrbsGenClock = 0xD118, kPrbsGen = 0xD0E1,
              kPrbsCheck = 0xD0D1, kPrbsLock = 0xD0D9, kPrbsCountHigh = 0xD0DA, kPrbsCountLow = 0xD0DB;

// Fields.
constexpr TqmField kAdv10G{kAn, kAnControl10G, 12, 12};
constexpr TqmField kAdv5G{kAn, kAnControl10G, 8, 8};
constexpr TqmField kAdv2p5G{kAn, kAnControl10G, 7, 7};
constexpr TqmField kFr10G{kAn, kAnControl10G, 1, 1};
constexpr TqmField kFr5G{kAn, kAnControl10G, 6, 6};
constexpr TqmField kFr2p5G{kAn, kAnControl10G, 5, 5};
// Full and half duplex as one field, bits 9 and 8, so a single write of 3 or 0 covers both.
// kAdv100M below does the same.
constexpr TqmField kAdv1G{kAn, kControl1000, 9, 8};
constexpr TqmField kAdv100M{kAn, kAdvertise, 8, 7};
constexpr TqmField kForceMdix{kAn, kMdixControl, 14, 14};
constexpr TqmField kMdixSwap{kAn, kMdixSwapControl, 7, 7};
constexpr TqmField kRestartAn{kAn, kControl, 9, 9};
constexpr TqmField kC22Loopback{kAn, kControl, 14, 14};
// Bits 6 and 13 select the speed together: bit 6 alone is 1000 Mb/s and bit 13 alone is 100 Mb/s.
// Setting one without clearing the other can leave a reserved combination.
constexpr TqmField kC22Speed1000{kAn, kControl, 6, 6};
constexpr TqmField kC22Speed100{kAn, kControl, 13, 13};
constexpr TqmField kMsForce{kAn, kControl1000, 12, 12};
constexpr TqmField kMsMaster{kAn, kControl1000, 11, 11};
// Shares its register with the master/slave and 1000 Mb/s advertisement bits, so a whole-register
// write to kControl1000 also sets the test mode.
constexpr TqmField kTestMode1000{kAn, kControl1000, 15, 13};
constexpr TqmField kMsFault{kAn, kStatus1000, 15, 15};
constexpr TqmField kMsResolved{kAn, kStatus1000, 14, 14};
constexpr TqmField kLocalRx1000{kAn, kStatus1000, 13, 13};
constexpr TqmField kRemoteRx1000{kAn, kStatus1000, 12, 12};
constexpr TqmField kLinkUp{kVendor, kPhyStatus, 5, 5};
// The PHY's own speed number, 0 to 7. It also decides which of the receive status fields below
// applies.
constexpr TqmField kPhySpeed{kVendor, kPhyStatus, 4, 2};
constexpr TqmField kFrameType{kVendor, kPhyStatus, 10, 9};
constexpr TqmField kLocalRxMultiGig{kPma, kMultiGigStatus1, 13, 13};
constexpr TqmField kRemoteRxMultiGig{kPma, kMultiGigStatus1, 12, 12};
constexpr TqmField kPmaRxMultiGig{kPma, kMultiGigStatus1, 11, 11};
constexpr TqmField kPcsRxMultiGig{kPma, kMultiGigStatus2, 2, 2};
constexpr TqmField kLocalRx100M{kAn, kPhyStatus100M, 8, 8};
constexpr TqmField kPcsRx100M{kAn, kPhyStatus100M, 9, 9};
constexpr TqmField kMdixState{kAn, kPhyStatus100M, 13, 13};
constexpr TqmField kPcsRx1000{kAn, kStatus1G_A, 5, 5};
// Four bits that must all be set for a good status, unlike the single-bit fields around it.
constexpr TqmField kPmaRx1000{kAn, kStatus1G_B, 7, 4};
constexpr TqmField kPmdSignalAll{kPma, kPmdSignal, 4, 0};
constexpr TqmField kEnergyDetected{kPma, kEnergyDetect, 2, 2};
constexpr TqmField kPmaReset{kPma, kPmaControl, 15, 15};
// Has the same bit positions as kPcsSpeed, but in another MMD and with its own values.
constexpr TqmField kPmaSpeed{kPma, kPmaControl, 5, 2};
constexpr TqmField kPcsLoopback{kPcs, kPcsControl, 14, 14};
constexpr TqmField kPcsSpeed{kPcs, kPcsControl, 5, 2};
constexpr TqmField kTriggerFastRetrain{kVendor, kFastRetrain, 0, 0};
constexpr TqmField kTestModeNumber{kPma, kTestMode, 15, 13};
// Sits right below the test mode number in the same register, and is written only for test mode 4.
constexpr TqmField kTestModeTone{kPma, kTestMode, 12, 10};
// The bits for the other three pairs follow at 9, 10 and 11.
constexpr TqmField kPolarityA{kPma, kSwapPolarity, 8, 8};
// Pair B has the upper half of its register, while C and D share the next one. All three are 7-bit
// signed values.
constexpr TqmField kSkewB{kPma, kSkewBRegister, 14, 8};
constexpr TqmField kSkewC{kPma, kSkewCDRegister, 6, 0};
constexpr TqmField kSkewD{kPma, kSkewCDRegister, 14, 8};
constexpr TqmField kSerdesLink{kVendor, kSerdesStatus, 0, 0};
constexpr TqmField kSerdesMode{kVendor, kSerdesStatus, 4, 1};
// The generator and the checker use the same bit layout in different registers.
constexpr TqmField kPrbsPattern{kPma, kPrbsGen, 3, 1};
constexpr TqmField kPrbsOption{kPma, kPrbsGen, 4, 4};
constexpr TqmField kPrbsEnable{kPma, kPrbsGen, 0, 0};
constexpr TqmField kCheckPattern{kPma, kPrbsCheck, 3, 1};
constexpr TqmField kCheckOption{kPma, kPrbsCheck, 4, 4};
constexpr TqmField kCheckEnable{kPma, kPrbsCheck, 0, 0};
// The flag and the top 15 bits of the count share one register, so a reader can take both from a
// single read. The whole count is 31 bits wide.
constexpr TqmField kPrbsErrorFlag{kPma, kPrbsCountHigh, 15, 15};
constexpr TqmField kPrbsCountTop{kPma, kPrbsCountHigh, 14, 0};
constexpr TqmField kPrbsLocked{kPma, kPrbsLock, 0, 0};

// EEE advertisement; the partner's ability has the same bits one register on.
constexpr TqmField kEeeAt10G{kAn, kEeeAdv, 3, 3};
constexpr TqmField kEeeAt1G{kAn, kEeeAdv, 2, 2};
constexpr TqmField kEeeAt100M{kAn, kEeeAdv, 1, 1};
constexpr TqmField kEeeAt5G{kAn, kEeeAdv2, 1, 1};
constexpr TqmField kEeeAt2p5G{kAn, kEeeAdv2, 0, 0};

// SNR registers carry the margin in tenths of a dB plus this bias.
constexpr u16 kSnrBias = 0x8000;
// In tenths of a dB, so margins run from -12.7 to +12.7 dB.
constexpr int kSnrMax = 127;
// All four operating margins reading this ask for a refresh.
constexpr u16 kSnrStale = 0x8080;

} // namespace tqm

#endif
