// TQM7740: the agent's interface to the Halvik multi-gigabit copper PHY
// behind a copper family adapter. One process-wide current adapter; clause-45
// register access through the access layer's PHY registers (while the
// adapter's adminqAccess is set) or hand-made MDIO frames on the
// controller's MDIO registers; bit-field helpers; the PHY firmware's command
// mailbox (tqm7740_api_cmdhandler.cpp); and the named PHY operations
// (tqm7740_api_functions.cpp). Every operation takes a port first, which the
// register layer does not use: the PHY reached is always the current
// adapter's.
#ifndef AGENT_FAMILIES_TQM7740_API_CMDHANDLER_H
#define AGENT_FAMILIES_TQM7740_API_CMDHANDLER_H

#include "zel_types.h"

class Adapter_Quenwick;
class CAdapter;

class TQM7740 {
public:
    // EEE mode settings as the firmware reports them.
    struct EeeModeStruct {
        u16 mode1G100M;
        u16 mode2p5G;
        u16 mode5G;
        u16 mode10G;
        u16 word2;
        u16 autogreenThreshold;
        u16 autogreenLatency;
    };
    // EEE counters, raw.
    struct EeeStatisticsStruct {
        u32 txCount;
        u32 txDuration;
        u32 rxCount;
        u32 rxDuration;
    };
    // One side's autonegotiation advertisement, flags 0 or 1.
    struct AutonegAdvStruct {
        u8 adv10G, adv5G, adv2p5G, adv1GHalf, adv1GFull, adv100MHalf, adv100MFull;
        u8 fr10G, fr5G, fr2p5G;
        u8 eeeAt10G, eeeAt5G, eeeAt2p5G, eeeAt1G, eeeAt100M;
    };
    static_assert(sizeof(EeeModeStruct) == 14 && sizeof(EeeStatisticsStruct) == 16 && sizeof(AutonegAdvStruct) == 15);

    // Mailbox results; callers treat any non-zero low 16 bits as failure.
    static constexpr u32 kDone = 0, kMailboxTimeout = 2, kFirmwareError = 3;
    // Results of the register operations.
    static constexpr u32 kBadLoopbackType = 4, kSecondStatsFailed = 5, kFirstStatsFailed = 6,
                         kUnhandledSpeed = 7, kBadTestMode = 8, kSnrOutOfRange = 9, kWrongLinkSpeed = 10,
                         kNoLink = 11, kNotAt100M = 12;
    // The two speed numberings: the interface's speed code and the PHY's
    // status word (1E.400D bits 4..2).
    static constexpr u8 kSpeed100M = 1, kSpeed1G = 2, kSpeed10G = 3, kSpeed2p5G = 4, kSpeed5G = 5, kSpeedOther = 6;
    static constexpr u8 kPhy2p5G = 1, kPhy100M = 2, kPhy5G = 3, kPhy1G = 4, kPhy10G = 6;

    // The current adapter. Anything but a copper family adapter (or null)
    // leaves none: reads then give 0 and writes and commands do nothing.
    static void SetCurrentAdapterQNWK(CAdapter *adapter);
    static Adapter_Quenwick *GetCurrentAdapterQNWK();
    // Drops the adapter if it is the current one (its destructor).
    static void ForgetAdapterQNWK(const Adapter_Quenwick *adapter);

    // Register layer. A timed-out read gives 0, a timed-out write is lost.
    static u16 ReadReg16(u32 port, u16 mmd, u16 reg);
    static void WriteReg16(u32 port, u16 mmd, u16 reg, u16 value);
    // The same, telling whether the access went through: false when the
    // MDIO frames timed out or no adapter is current.
    static bool ReadReg16Checked(u32 port, u16 mmd, u16 reg, u16 *value);
    static bool WriteReg16Checked(u32 port, u16 mmd, u16 reg, u16 value);
    static u16 ReadRegBits16(u32 port, u16 mmd, u16 reg, u16 mask, u16 shift);
    static void WriteRegBits16(u32 port, u16 mmd, u16 reg, u16 mask, u16 shift, u16 value);
    // One firmware mailbox command; null arguments are neither written nor read.
    static u32 cmdHandler(u32 port, u16 command, u16 *arg1, u16 *arg2, u16 *arg3, u16 *arg4, u16 *arg5);
    // The class of a command code: 0 set, 1 get, 2 mixed, -1 none.
    static int CommandClass(u16 command);

    // PHY operations.
    static u32 TQM774x_set_speed_advertisement(u32 port, u8 adv10G, u8 adv5G, u8 adv2p5G, u8 adv1G, u8 adv100M);
    static u32 TQM774x_set_FR_advertisement(u32 port, u8 fr10G, u8 fr5G, u8 fr2p5G);
    static u32 TQM774x_set_ForceMDIX(u32 port, u8 force, u16 swap);
    static u32 TQM774x_restart_autoneg(u32 port);
    static u32 TQM774x_set_ForcedMSConfig(u32 port, u8 force, u8 master);
    static u32 TQM774x_setup_EEE_mode(u32 port, u8 mode1G100M, u8 mode2p5G, u8 mode5G, u8 mode10G, u16 threshold);
    static u32 TQM774x_get_EEE_mode(u32 port, EeeModeStruct *mode);
    static u32 TQM774x_get_link_status(u32 port, u8 *link, u8 *speed);
    static u32 TQM774x_get_local_rx_status(u32 port, u8 *status);
    static u32 TQM774x_get_PMA_rx_status(u32 port, u8 *status);
    static u32 TQM774x_get_remote_rx_status(u32 port, u8 *status);
    static u32 TQM774x_get_pcs_rx_status(u32 port, u8 *status);
    static u32 TQM774x_get_pmd_signal_all_pairs(u32 port, u8 *signal);
    static u32 TQM774x_get_energy_detect_status(u32 port, u8 *status);
    static u32 TQM774x_get_MDIX_state(u32 port, u8 *state);
    static u32 TQM774x_get_ld_advertisement(u32 port, AutonegAdvStruct *adv);
    static u32 TQM774x_get_lp_advertisement(u32 port, AutonegAdvStruct *adv);
    static u32 TQM774x_get_successful_fr_counter(u32 port, u16 *count);
    static u32 TQM774x_soft_reset(u32 port);
    static u32 TQM774x_set_PCS_loopback(u32 port, u8 type, u8 enable);
    static u32 TQM774x_trigger_fast_retrain(u32 port);
    static u32 TQM774x_get_current_MSConfig(u32 port, u8 *config);
    static u32 TQM774x_set_IEEE_TestMode(u32 port, u8 mode, u8 speedClass, u8 tone);
    static u32 TQM774x_get_IEEE_TestMode7_err_counter(u32 port, u32 *first, u32 *second);
    static u32 TQM774x_get_polarity(u32 port, u8 polarity[4]);
    static u32 TQM774x_get_skew(u32 port, s16 skew[3]);
    static u32 TQM774x_get_snr_margin(u32 port, float margin[4]);
    static u32 TQM774x_get_min_snr_margin(u32 port, float margin[4]);
    static u32 TQM774x_Clear_EEE_Stat(u32 port);
    static u32 TQM774x_get_EEE_Statistics(u32 port, EeeStatisticsStruct *stats);
    static u32 TQM774x_set_SERDES_5G_2p5G_mode(u32 port, u16 first, u16 second);
    static u32 TQM774x_setup_SERDES_tx_PRBS_gen(u32 port, u8 enable, u8 pattern, u8 option);
    static u32 TQM774x_setup_SERDES_rx_PRBS_checker(u32 port, u8 enable, u8 pattern, u8 option);
    static u32 TQM774x_get_SERDES_PRBS_status(u32 port, u8 *first, u8 *second, u32 *count);
    static u32 TQM774x_set_SERDES_tx_filter_values(u32 port, s8 first, s8 second, s8 third, s8 fourth, s8 fifth);
    static u32 TQM774x_get_SERDES_tx_filter_values(u32 port, s8 *first, s8 *second, s8 *third, s8 *fourth, s8 *fifth);
    static u32 TQM774x_get_SERDES_link_status(u32 port, u16 *status);
    static u32 TQM774x_get_SERDES_link_speed(u32 port, u16 *speed);
    static u32 TQM774x_get_SERDES_link_mode(u32 port, u16 *mode);
    static u32 TQM774x_set_SERDES_polarity(u32 port, u16 first, u16 second);
    static u32 TQM774x_get_SERDES_polarity(u32 port, u16 *first, u16 *second);
    static u32 TQM774x_set_JumboPacket_enable(u32 port, u16 enable, u16 size);
    static u32 TQM774x_get_JumboPacket_enable(u32 port, u16 *enable, u16 *size);
    static u32 TQM774x_set_limited_reach_enable(u32 port, u16 first, u16 second);
    static u32 TQM774x_get_limited_reach_enable(u32 port, u16 *first, u16 *second, u16 *third);
    static u32 TQM774x_set_sub_lf_rf(u32 port);
    static u32 TQM774x_clear_sub_lf_rf(u32 port);
    static u32 TQM774x_get_sub_lf_rf_status(u32 port, u16 *status);
    static u32 TQM774x_set_pause_frame_mode(u32 port, u16 on);
    static u32 TQM774x_get_pause_frame_mode(u32 port, u16 *on);
    static u32 TQM774x_set_lower_temp_warning_level(u32 port, s16 level, s16 margin, s16 enable);
    static u32 TQM774x_get_lower_temp_warning_level(u32 port, s16 *level, s16 *margin, s16 *enable);
    static u32 TQM774x_set_upper_temp_warning_level(u32 port, s16 level, s16 margin, s16 enable);
    static u32 TQM774x_get_upper_temp_warning_level(u32 port, s16 *level, s16 *margin, s16 *enable);
    static u32 TQM774x_get_temperature(u32 port, s16 *temperature);
    static u32 TQM774x_get_voltage(u32 port, float volts[4]);
    static u32 TQM774x_set_1588(u32 port, u16 on);
    static u32 TQM774x_get_1588(u32 port, u16 *on);
    static u32 TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_x(u32 port, u32 on);
    static u32 TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_x_waveform(u32 port, u32 on);
    static u32 TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_8_Duty_Cycle(u32 port, u32 on);
    static u32 TQM774x_get_frame_type(u32 port, u8 *type);
};

#endif
