// The Halvik interface's standard register fields checked at compile time
// against the system's clause-45 and clause-22 definitions.
#include <linux/mdio.h>
#include <linux/mii.h>

#include "tqm7740_registers.h"

namespace tqm7740_fields_test {

using namespace tqm;

// Compares a field's whole position: MMD, register and the mask computed from its bit range. Being
// constexpr, it runs inside static_assert, so a wrong field stops the build and nothing here needs
// to be run.
constexpr bool Is(const TqmField &field, unsigned mmd, unsigned reg, unsigned mask)
{
    return field.mmd == mmd && field.reg == reg && field.mask() == mask;
}

// Multi-gigabit autonegotiation control and status.
static_assert(Is(kAdv10G, MDIO_MMD_AN, MDIO_AN_10GBT_CTRL, MDIO_AN_10GBT_CTRL_ADV10G));
static_assert(Is(kAdv5G, MDIO_MMD_AN, MDIO_AN_10GBT_CTRL, MDIO_AN_10GBT_CTRL_ADV5G));
static_assert(Is(kAdv2p5G, MDIO_MMD_AN, MDIO_AN_10GBT_CTRL, MDIO_AN_10GBT_CTRL_ADV2_5G));
// The fast-retrain bit shares its register with the speed advertisements above, so the mask alone
// tells them apart.
static_assert(Is(kFr2p5G, MDIO_MMD_AN, MDIO_AN_10GBT_CTRL, MDIO_AN_10GBT_CTRL_ADVFSRT2_5G));
static_assert(kAnStatus10G == MDIO_AN_10GBT_STAT);
static_assert(kMsFault.mask() == MDIO_AN_10GBT_STAT_MSFLT && kMsResolved.mask() == MDIO_AN_10GBT_STAT_MS);
// EEE advertisement and link-partner ability.
static_assert(kEeeAdv == MDIO_AN_EEE_ADV && kEeeLpAbility == MDIO_AN_EEE_LPABLE && kEeeAdv2 == MDIO_AN_EEE_ADV2 &&
              kEeeLpAbility2 == MDIO_AN_EEE_LPABLE2);
// 10G, 1G and 100M have their EEE bits in the first advertisement register, 5G and 2.5G in the
// second, so the register matters as much as the mask.
static_assert(Is(kEeeAt10G, MDIO_MMD_AN, MDIO_AN_EEE_ADV, MDIO_EEE_10GT));
static_assert(Is(kEeeAt1G, MDIO_MMD_AN, MDIO_AN_EEE_ADV, MDIO_EEE_1000T));
static_assert(Is(kEeeAt100M, MDIO_MMD_AN, MDIO_AN_EEE_ADV, MDIO_EEE_100TX));
static_assert(Is(kEeeAt5G, MDIO_MMD_AN, MDIO_AN_EEE_ADV2, MDIO_EEE_5GT));
static_assert(Is(kEeeAt2p5G, MDIO_MMD_AN, MDIO_AN_EEE_ADV2, MDIO_EEE_2_5GT));
// Pair swap and polarity, SNR margins.
static_assert(kPolarityA.mmd == MDIO_MMD_PMAPMD && kPolarityA.reg == MDIO_PMA_10GBT_SWAPPOL &&
              kPolarityA.mask() == MDIO_PMA_10GBT_SWAPPOL_AREV);
// These are the first registers of their groups; the margin test in the operations tests fills
// four consecutive ones from 0x0085.
static_assert(kSnrFirst == MDIO_PMA_10GBT_SNR && kSnrBias == MDIO_PMA_10GBT_SNR_BIAS && kSnrMax == MDIO_PMA_10GBT_SNR_MAX);
// PMA and PCS control 1.
static_assert(Is(kPmaReset, MDIO_MMD_PMAPMD, MDIO_CTRL1, MDIO_CTRL1_RESET));
static_assert(Is(kPcsLoopback, MDIO_MMD_PCS, MDIO_CTRL1, MDIO_PCS_CTRL1_LOOPBACK));
// The system's speed mask also takes in the two extension bits, 13 and 6. Removing them leaves
// 0x003C, the four bits 5..2 that kPmaSpeed covers.
static_assert(kPmaSpeed.mask() == (MDIO_CTRL1_SPEEDSEL & ~MDIO_CTRL1_SPEEDSELEXT));
// Shifted down by the field's low bit, 2.5G is 0x18 >> 2 = 6 and 5G is 0x1C >> 2 = 7.
static_assert((MDIO_CTRL1_SPEED2_5G & kPmaSpeed.mask()) >> kPmaSpeed.low == 6 &&
              (MDIO_CTRL1_SPEED5G & kPmaSpeed.mask()) >> kPmaSpeed.low == 7 &&
              (MDIO_CTRL1_SPEED10G & kPmaSpeed.mask()) >> kPmaSpeed.low == 0);
// The clause-22 view: control, advertisement and 1000BASE-T control and status.
static_assert(Is(kRestartAn, MDIO_MMD_AN, kClause22 + MII_BMCR, BMCR_ANRESTART));
static_assert(kC22Loopback.mask() == BMCR_LOOPBACK && kC22Speed1000.mask() == BMCR_SPEED1000 &&
              kC22Speed100.mask() == BMCR_SPEED100);
// One field spans both the half-duplex and the full-duplex bit, so a write to it sets the two
// together.
static_assert(Is(kAdv100M, MDIO_MMD_AN, kClause22 + MII_ADVERTISE, ADVERTISE_100HALF | ADVERTISE_100FULL));
static_assert(kLpAbility == kClause22 + MII_LPA);
static_assert(Is(kAdv1G, MDIO_MMD_AN, kClause22 + MII_CTRL1000, ADVERTISE_1000HALF | ADVERTISE_1000FULL));
// Bits 12 and 11 of the 1000BASE-T control register, together the 0x1800 that the forced
// master/slave test looks at.
static_assert(kMsForce.mask() == CTL1000_ENABLE_MASTER && kMsMaster.mask() == CTL1000_AS_MASTER);
static_assert(Is(kLocalRx1000, MDIO_MMD_AN, kClause22 + MII_STAT1000, LPA_1000LOCALRXOK));
static_assert(kRemoteRx1000.mask() == LPA_1000REMRXOK && kStatus1000 == kClause22 + MII_STAT1000);

} // namespace tqm7740_fields_test
