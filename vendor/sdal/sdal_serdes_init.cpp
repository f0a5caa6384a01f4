// SerDes initialisation: the configuration record and its defaults, the
// initialisation of one lane (and its quick, transmit-only and receive-only
// forms), base and parallel initialisation of a list, the list checks and the
// loopback test.
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

const uint kRateBits[4] = {0x200, 0, 0x300, 0x100};

bool CheckRateSel(Sdal_t *s, uint a, const Kelvra_serdes_init_config_t *c, bool with_addr)
{
    if (Design(s, a) != 9 || c->rate_sel <= 3)
        return true;
    if (with_addr)
        SDAL_FAIL(s, "SBus %s: Invalid rate_sel value: %u.  Valid range [0..3].\n", Addr(a), c->rate_sel);
    else
        SDAL_FAIL(s, "Invalid rate_sel value: %u.  Valid range [0..3].\n", c->rate_sel);
    return false;
}

uint RateBits(Sdal_t *s, uint a, const Kelvra_serdes_init_config_t *c)
{
    return Design(s, a) == 9 ? kRateBits[c->rate_sel & 3] : 0;
}

uint PonFlag(Sdal_t *s, uint a, const Kelvra_serdes_init_config_t *c)
{
    return Design(s, a) == 9 && c->pon_enable_flag ? 0x100 : 0;
}

bool SupportedLane(Sdal_t *s, uint a)
{
    return sdal_check_ip_type(s, a, __func__, __LINE__, 1, 3, 1u, 21u, 22u) &&
           sdal_check_process(s, a, __func__, __LINE__, 1, 3, PROCESS_E, PROCESS_B, PROCESS_F);
}

// Lane 0xF3 (all lanes) of a P1 that is not octal becomes 0xF1 (lanes 0-3).
uint P1Lanes(Sdal_t *s, uint a)
{
    Kelvra_addr_t r;
    kelvra_addr_to_struct(a, &r);
    if (r.lane == 0xF3 && !sdal_is_octal_p1(s, a))
        return kelvra_make_sbus_lane_addr(a, 0xF1);
    return a;
}

bool P1SingleLane(uint a)
{
    Kelvra_addr_t r;
    kelvra_addr_to_struct(a, &r);
    return r.lane < 8;
}

void ResetLane(Sdal_t *s, uint a, bool sbus_reset, bool scpu_reset)
{
    if (sbus_reset && !s->scpu_int_only)
        kelvra_sbus_reset(s, a, 0);
    if (scpu_reset)
        kelvra_scpu_reset(s, a);
}

void ProveWithPrbs(Sdal_t *s, uint a, Kelvra_serdes_init_config_t *c, uint design)
{
    if (c->init_tx) {
        kelvra_serdes_set_tx_data_sel(s, a, KELVRA_PRBS31);
        if (c->init_rx) {
            if (design == 5 && sdal_get_jtag_idcode(s, 0) == 0x0973957F)
                kelvra_serdes_set_tx_invert(s, a, 1);
            if (design == 6 || design == 7 || (design == 5 && c->rx_encoding == 1)) {
                SERDES_CHECK(s, a, 0x0A, (s->capabilities & 0x10) ? 0x20 : 1);
                kelvra_serdes_dfe_wait(s, a);
            }
        }
    }
    if (c->init_rx) {
        kelvra_serdes_set_rx_cmp_data(s, a, KELVRA_PRBS31);
        SERDES_CHECK(s, a, 0x03, 0x203);
    }
}

// Design 4 restarts both PRBS31 ends after its set-up writes.
void Design4Prbs(Sdal_t *s, uint a)
{
    LsbRmw(s, a, 33, 0x80, 0x80);
    LsbWr(s, a, 31, 0x1604);
    EsbRmw(s, a, 0, 0, 0x800);
    kelvra_serdes_set_tx_data_sel(s, a, KELVRA_PRBS31);
    kelvra_serdes_set_rx_cmp_data(s, a, KELVRA_PRBS31);
}

// Errors seen by the loopback check: a warning and init_status bit 3.
void LoopbackWarning(Sdal_t *s, uint a, uint errors, Kelvra_serdes_init_config_t *c)
{
    SDAL_LOG(s, SDAL_WARNING,
             "%u PRBS errors detected during ILB check of SerDes %s during serdes_init to div %d. Use this SerDes with "
             "caution.\n",
             errors, Addr(a), (int)c->tx_divider);
    c->init_status |= 8;
}

} // namespace

extern "C" {

Kelvra_serdes_init_config_t *kelvra_serdes_init_config_construct(Sdal_t *sdal)
{
    auto *c = (Kelvra_serdes_init_config_t *)sdal_malloc(sdal, sizeof(Kelvra_serdes_init_config_t),
                                                         "Kelvra_serdes_init_config_t struct");
    if (!c)
        return nullptr;
    *c = Kelvra_serdes_init_config_t{};
    c->sbus_reset = 1;
    c->scpu_reset = 1;
    c->init_tx = 1;
    c->init_rx = 1;
    c->tx_divider = 10;
    c->tx_encoding = 1;
    c->tx_datapath = {0xF, 0, 1, 0, 1};
    c->tx_output_en = 1;
    c->tx_rate_flag = 1;
    c->rx_divider = 10;
    c->rate_sel = 1;
    c->rx_encoding = 1;
    c->rx_datapath = {0xF, 0, 1, 0, 1};
    c->signal_ok_en = 1;
    c->signal_ok_threshold = -2;
    return c;
}

void kelvra_serdes_init_config_destruct(Sdal_t *sdal, Kelvra_serdes_init_config_t *config)
{
    sdal_free(sdal, config, "Kelvra_serdes_init_config_t struct");
}

int kelvra_serdes_loopback_test(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config)
{
    if (!config->init_tx || !config->init_rx)
        return 0;
    kelvra_serdes_error_reset(sdal, addr);
    const int64_t errors = kelvra_serdes_get_errors(sdal, addr, KELVRA_LSB, 1);
    if (errors > 0) {
        LoopbackWarning(sdal, addr, (uint)errors, config);
        return (int)errors;
    }
    return 0;
}

int kelvra_serdes_init(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config)
{
    Kelvra_serdes_init_config_t *c = config;
    if (sdal_check_broadcast_address(sdal, addr, __func__, __LINE__, 1) || !SupportedLane(sdal, addr))
        return -1;
    if (!CheckRateSel(sdal, addr, c, true))
        return -1;
    const uint rate_bits = RateBits(sdal, addr, c), pon = PonFlag(sdal, addr, c);
    SDAL_LOG(sdal, SDAL_DEBUG2, "SBus %s\n", Addr(addr));
    c->init_status = 0;
    ResetLane(sdal, addr, c->sbus_reset != 0, c->scpu_reset != 0);
    const uint design = Design(sdal, addr);
    if (design == 3) {
        if (P1SingleLane(addr)) {
            SDAL_FAIL(sdal, "SBus %s: SerDes P1 requires quad or chip level initialization.\n", Addr(addr));
            return -1;
        }
        if (c->tx_divider != c->rx_divider) {
            SDAL_FAIL(sdal, "SBus %s: SerDes P1 requires Tx and Rx dividers to match.\n", Addr(addr));
            return -1;
        }
        addr = P1Lanes(sdal, addr);
    }
    sdal_set_scpu_running_flag(sdal, addr, 1);
    if (!c->skip_crc && !kelvra_scpu_crc(sdal, addr)) {
        SDAL_FAIL(sdal, "SerDes %s failed CRC check.\n", Addr(addr));
        return -1;
    }
    uint kept = 0;
    if (!c->sbus_reset)
        kept = serdes_get_int01_bits(sdal, addr, 7);
    kelvra_serdes_set_tx_rx_enable(sdal, addr, 0, 0, 0);
    SERDES_CHECK(sdal, addr, 0x11, 0);
    SERDES_CHECK(sdal, addr, 0x0B, c->int0b_flag ? 1 : 0);
    if (c->tx_divider != c->rx_divider || rate_bits) {
        SERDES_CHECK(sdal, addr, 0x05, (int)((c->tx_divider & 0xFF) | (c->tx_rate_flag ? 0x1000u : 0)));
        SERDES_CHECK(sdal, addr, 0x06, (int)((c->rx_divider & 0xFF) | rate_bits));
    } else {
        SERDES_CHECK(sdal, addr, 0x05, (int)((c->tx_divider & 0xFF) | (c->tx_rate_flag ? 0x1000u : 0) | 0x8000));
    }
    if (c->deep_post_enable)
        kelvra_serdes_tx_eq_deep_post_enable(sdal, addr, 1);
    if (c->tx_width == 0)
        c->tx_width = (uint)kelvra_serdes_get_default_width(sdal, addr);
    if (c->rx_width == 0)
        c->rx_width = (uint)kelvra_serdes_get_default_width(sdal, addr);
    kelvra_serdes_set_tx_rx_width_pam(sdal, addr, (int)c->tx_width, (int)c->rx_width, (int)c->tx_encoding,
                                      (int)c->rx_encoding);
    OneLane lane(addr);
    if (kelvra_parallel_serdes_set_tx_rx_enable(sdal, lane.list(), c->init_tx || (kept & 1), c->init_rx || (kept & 2),
                                                (kept & 4) || c->tx_output_en, pon) != 0)
        c->init_status |= 4;
    if (c->signal_ok_en && design != 3)
        kelvra_serdes_initialize_signal_ok(sdal, addr, c->signal_ok_threshold);
    if (c->init_mode == 4) {
        kelvra_serdes_set_tx_datapath(sdal, addr, &c->tx_datapath);
        kelvra_serdes_set_rx_datapath(sdal, addr, &c->rx_datapath);
        SDAL_LOG(sdal, SDAL_DEBUG1, "\n");
        return 0;
    }
    kelvra_serdes_set_rx_input_loopback(sdal, addr, 1);
    ProveWithPrbs(sdal, addr, c, design);
    if (design == 4)
        Design4Prbs(sdal, addr);
    int64_t errors = 0;
    if (c->init_tx && c->init_rx) {
        kelvra_serdes_error_reset(sdal, addr);
        errors = kelvra_serdes_get_errors(sdal, addr, KELVRA_LSB, 1);
        if (errors < 0)
            errors = 0;
    }
    kelvra_serdes_set_tx_datapath(sdal, addr, &c->tx_datapath);
    kelvra_serdes_set_rx_datapath(sdal, addr, &c->rx_datapath);
    if (c->init_mode == 1 || c->init_mode == 3)
        kelvra_serdes_set_rx_input_loopback(sdal, addr, 0);
    if (c->init_mode == 2 || c->init_mode == 3) {
        kelvra_serdes_set_tx_data_sel(sdal, addr, KELVRA_DATA_SEL_CORE);
        kelvra_serdes_set_rx_cmp_data(sdal, addr, KELVRA_CMP_DATA_OFF);
    }
    kelvra_serdes_error_reset(sdal, addr);
    SDAL_LOG(sdal, SDAL_DEBUG2, " Errors in ILB: %u.\n", (uint)errors);
    if (errors != 0) {
        LoopbackWarning(sdal, addr, (uint)errors, c);
    }
    return (int)errors;
}

int kelvra_serdes_init_quick(Sdal_t *sdal, uint addr, uint divider)
{
    Kelvra_serdes_init_config_t *c = kelvra_serdes_init_config_construct(sdal);
    if (!c)
        return -1;
    c->tx_divider = c->rx_divider = divider;
    const int result = kelvra_serdes_init(sdal, addr, c);
    // The record goes with this call, and with it the enable failure it
    // recorded (a lane that never became ready counts no failure): that
    // lane is reported as not initialised.
    const bool enable_failed = (c->init_status & 4) != 0;
    kelvra_serdes_init_config_destruct(sdal, c);
    return enable_failed ? -1 : result;
}

int kelvra_serdes_tx_init(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config)
{
    Kelvra_serdes_init_config_t *c = config;
    const int before = sdal->return_code;
    const uint design = Design(sdal, addr);
    const uint rx_on = serdes_get_int01_bits(sdal, addr, 2) >> 1;
    kelvra_serdes_set_tx_rx_enable(sdal, addr, 0, (int)rx_on, 0);
    SERDES_CHECK(sdal, addr, 0x0B, c->int0b_flag ? 1 : 0);
    SERDES_CHECK(sdal, addr, 0x05, (int)((c->tx_divider & 0xFF) | (c->tx_rate_flag ? 0x1000u : 0)));
    int tx_now, rx_now;
    kelvra_serdes_get_tx_rx_width(sdal, addr, &tx_now, &rx_now);
    int rx_width = rx_now;
    if (design == 3)
        rx_width = c->rx_width ? (int)c->rx_width : kelvra_serdes_get_default_width(sdal, addr);
    if (c->deep_post_enable)
        kelvra_serdes_tx_eq_deep_post_enable(sdal, addr, 1);
    if (c->tx_width == 0)
        c->tx_width = (uint)kelvra_serdes_get_default_width(sdal, addr);
    kelvra_serdes_set_tx_rx_width_pam(sdal, addr, (int)c->tx_width, rx_width, (int)c->tx_encoding,
                                      kelvra_serdes_get_rx_line_encoding(sdal, addr));
    OneLane lane(addr);
    if (kelvra_parallel_serdes_set_tx_rx_enable(sdal, lane.list(), (int)c->init_tx, (int)rx_on, (int)c->tx_output_en, 0) != 0)
        c->init_status |= 4;
    if (c->init_mode == 4) {
        // Without the pattern the call still answers what went wrong before.
        kelvra_serdes_set_tx_datapath(sdal, addr, &c->tx_datapath);
        SDAL_LOG(sdal, SDAL_DEBUG1, "\n");
        return sdal->return_code == before ? 0 : sdal->return_code;
    }
    kelvra_serdes_set_tx_data_sel(sdal, addr, KELVRA_PRBS31);
    if (design == 4) {
        LsbRmw(sdal, addr, 33, 0x80, 0x80);
        kelvra_serdes_set_tx_data_sel(sdal, addr, KELVRA_PRBS31);
    }
    kelvra_serdes_set_tx_datapath(sdal, addr, &c->tx_datapath);
    if (c->init_mode == 2 || c->init_mode == 3)
        kelvra_serdes_set_tx_data_sel(sdal, addr, KELVRA_DATA_SEL_CORE);
    return sdal->return_code == before ? 0 : sdal->return_code;
}

int kelvra_serdes_rx_init(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config)
{
    Kelvra_serdes_init_config_t *c = config;
    const int before = sdal->return_code;
    if (!CheckRateSel(sdal, addr, c, true))
        return sdal->return_code;
    const uint design = Design(sdal, addr);
    const uint kept = serdes_get_int01_bits(sdal, addr, 5);
    kelvra_serdes_set_tx_rx_enable(sdal, addr, (int)(kept & 1), 0, (int)(kept >> 2 & 1));
    SERDES_CHECK(sdal, addr, 0x11, 0);
    SERDES_CHECK(sdal, addr, 0x06, (int)((c->rx_divider & 0xFF) | RateBits(sdal, addr, c)));
    if (c->rx_width == 0)
        c->rx_width = (uint)kelvra_serdes_get_default_width(sdal, addr);
    int tx_now, rx_now;
    kelvra_serdes_get_tx_rx_width(sdal, addr, &tx_now, &rx_now);
    int tx_width = tx_now;
    if (design == 3)
        tx_width = c->tx_width ? (int)c->tx_width : kelvra_serdes_get_default_width(sdal, addr);
    kelvra_serdes_set_tx_rx_width_pam(sdal, addr, tx_width, (int)c->rx_width, kelvra_serdes_get_tx_line_encoding(sdal, addr),
                                      (int)c->rx_encoding);
    OneLane lane(addr);
    if (kelvra_parallel_serdes_set_tx_rx_enable(sdal, lane.list(), (int)(kept & 1), (int)c->init_rx, (int)(kept >> 2 & 1),
                                                PonFlag(sdal, addr, c)) != 0)
        c->init_status |= 4;
    if (c->signal_ok_en && design != 3)
        kelvra_serdes_initialize_signal_ok(sdal, addr, c->signal_ok_threshold);
    if (design == 4) {
        LsbWr(sdal, addr, 31, 0x1604);
        EsbRmw(sdal, addr, 0, 0, 0x800);
    }
    kelvra_serdes_set_rx_datapath(sdal, addr, &c->rx_datapath);
    if (c->init_mode == 2 || c->init_mode == 3) {
        kelvra_serdes_set_rx_cmp_data(sdal, addr, KELVRA_CMP_DATA_OFF);
    } else {
        kelvra_serdes_set_rx_cmp_data(sdal, addr, KELVRA_PRBS31);
        SERDES_CHECK(sdal, addr, 0x03, 0x203);
    }
    kelvra_serdes_set_rx_input_loopback(sdal, addr, c->init_mode == 0 || c->init_mode == 2);
    kelvra_serdes_error_reset(sdal, addr);
    return sdal->return_code == before ? 0 : sdal->return_code;
}

int kelvra_serdes_base_init(Sdal_t *sdal, uint addr, Kelvra_serdes_init_config_t *config)
{
    const int before = sdal->return_code;
    ResetLane(sdal, addr, config->sbus_reset != 0, config->scpu_reset != 0);
    sdal_set_scpu_running_flag(sdal, addr, 1);
    if (!config->skip_crc && !kelvra_scpu_crc(sdal, addr))
        SDAL_FAIL(sdal, "SerDes %s failed CRC check.\n", Addr(addr));
    kelvra_serdes_set_tx_rx_enable(sdal, addr, 0, 0, 0);
    SERDES_CHECK(sdal, addr, 0x11, 0);
    return Done(sdal, before);
}

int kelvra_parallel_verify_addr_list(Sdal_t *sdal, Kelvra_addr_t *list)
{
    if (!list)
        return 0;
    const uint first = ListAddr(list);
    const uint type = sdal_get_ip_type(sdal, first);
    if (!sdal_check_ip_type(sdal, first, __func__, __LINE__, 1, 3, 1u, 21u, 22u) ||
        !sdal_check_process(sdal, first, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F))
        return 0;
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint a = ListAddr(r);
        if (sdal_check_broadcast_address(sdal, a, __func__, __LINE__, 1))
            return 0;
        if (sdal_get_ip_type(sdal, a) != type) {
            char first_text[64];
            snprintf(first_text, sizeof first_text, "%s", Addr(first));
            SDAL_FAIL(sdal, "Inconsistent types in list: both %s (at %s) and %s (at %s) found.\n",
                      sdal_ip_type_to_str((int)type), first_text, sdal_ip_type_to_str((int)sdal_get_ip_type(sdal, a)),
                      Addr(a));
            return 0;
        }
    }
    if (list->next) {
        for (Kelvra_addr_t *r = list; r; r = r->next) {
            char lane[64];
            snprintf(lane, sizeof lane, "%s", Addr(ListAddr(r)));
            SDAL_LOG(sdal, SDAL_DEBUG8, "%s (%s).\n", lane, Addr(r->group_addr));
        }
    }
    return 1;
}

int kelvra_parallel_serdes_base_init(Sdal_t *sdal, Kelvra_addr_t *list, int skip_crc)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG2, "Starting parallel SerDes base initialization.\n");
    if (!kelvra_parallel_verify_addr_list(sdal, list))
        return -1;
    if (IsP1(sdal, ListAddr(list))) {
        for (Kelvra_addr_t *r = list; r; r = r->next) {
            const uint a = ListAddr(r);
            if (P1SingleLane(a)) {
                SDAL_FAIL(sdal, "SBus %s: SerDes initialization of P1 requires quad or chip level address.\n", Addr(a));
                return -1;
            }
            kelvra_addr_to_struct(P1Lanes(sdal, a), r);
        }
    }
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint a = ListAddr(r);
        ResetLane(sdal, a, true, true);
        sdal_set_scpu_running_flag(sdal, a, 1);
        r->results = 0;
    }
    kelvra_group_setup(sdal, list);
    if (!skip_crc)
        kelvra_parallel_serdes_crc(sdal, list);
    kelvra_parallel_serdes_set_tx_rx_enable(sdal, list, 0, 0, 0, 0);
    PARALLEL_CHECK(sdal, list, 0x11, 0);
    return Done(sdal, before);
}

int kelvra_parallel_serdes_init(Sdal_t *sdal, Kelvra_addr_t *list, Kelvra_serdes_init_config_t *config)
{
    Kelvra_serdes_init_config_t *c = config;
    SDAL_LOG(sdal, SDAL_DEBUG2, "Starting parallel serdes initialization.\n");
    c->init_status = -1;
    if (!list)
        return -1;
    const uint first = ListAddr(list);
    if (!sdal_check_process(sdal, first, __func__, __LINE__, 1, 3, PROCESS_B, PROCESS_E, PROCESS_F))
        return -1;
    if (!c->init_tx || !c->init_rx) {
        SDAL_FAIL(sdal, "init_tx and init_rx must be enabled to use this function.\n");
        return -1;
    }
    if (!c->sbus_reset) {
        SDAL_FAIL(sdal, "sbus_reset must be enabled to use this function.\n");
        return -1;
    }
    if (!c->scpu_reset) {
        SDAL_FAIL(sdal, "scpu_reset must be enabled to use this function.\n");
        return -1;
    }
    const uint design = Design(sdal, first);
    if (design == 3 && c->tx_divider != c->rx_divider) {
        SDAL_FAIL(sdal, "SBus %s: SerDes P1 requires Tx and Rx dividers to match.\n", Addr(first));
        return -1;
    }
    if (!CheckRateSel(sdal, first, c, false))
        return -1;
    c->init_status = 0;
    if (kelvra_parallel_serdes_base_init(sdal, list, (int)c->skip_crc) != 0)
        return -1;
    PARALLEL_CHECK(sdal, list, 0x0B, c->int0b_flag ? 1 : 0);
    if (c->deep_post_enable) {
        for (Kelvra_addr_t *r = list; r; r = r->next)
            kelvra_serdes_tx_eq_deep_post_enable(sdal, ListAddr(r), 1);
    }
    const int tx_width = c->tx_width ? (int)c->tx_width : kelvra_serdes_get_default_width(sdal, first);
    const int rx_width = c->rx_width ? (int)c->rx_width : kelvra_serdes_get_default_width(sdal, first);
    const uint rate_bits = RateBits(sdal, first, c);
    if (c->tx_divider != c->rx_divider || rate_bits) {
        PARALLEL_CHECK(sdal, list, 0x05, (int)((c->tx_divider & 0xFF) | (c->tx_rate_flag ? 0x1000u : 0)));
        PARALLEL_CHECK(sdal, list, 0x06, (int)((c->rx_divider & 0xFF) | rate_bits));
    } else {
        PARALLEL_CHECK(sdal, list, 0x05, (int)((c->tx_divider & 0xFF) | (c->tx_rate_flag ? 0x1000u : 0) | 0x8000));
    }
    kelvra_parallel_serdes_set_tx_rx_width_pam(sdal, list, tx_width, rx_width, (int)c->tx_encoding, (int)c->rx_encoding);
    if (kelvra_parallel_serdes_set_tx_rx_enable(sdal, list, 1, 1, (int)c->tx_output_en, PonFlag(sdal, first, c)) != 0)
        c->init_status |= 4;
    if (c->signal_ok_en && design != 3)
        kelvra_parallel_serdes_initialize_signal_ok(sdal, list, c->signal_ok_threshold);
    if (c->init_mode == 4) {
        kelvra_parallel_serdes_set_tx_datapath(sdal, list, &c->tx_datapath);
        kelvra_parallel_serdes_set_rx_datapath(sdal, list, &c->rx_datapath);
        SDAL_LOG(sdal, SDAL_DEBUG1, "\n");
        kelvra_group_clear(sdal, list);
        return 0;
    }
    PARALLEL_CHECK(sdal, list, 0x08, 0x101);
    PARALLEL_CHECK(sdal, list, 0x02, 0x125);
    PARALLEL_CHECK(sdal, list, 0x02, 0x235);
    if (design == 6 || design == 7 || (design == 5 && c->rx_encoding == 1)) {
        PARALLEL_CHECK(sdal, list, 0x0A, (sdal->capabilities & 0x10) ? 0x20 : 1);
        for (Kelvra_addr_t *r = list; r; r = r->next)
            kelvra_serdes_dfe_wait(sdal, ListAddr(r));
    }
    PARALLEL_CHECK(sdal, list, 0x03, 0x203);
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint a = ListAddr(r);
        if (Design(sdal, a) == 4)
            Design4Prbs(sdal, a);
    }
    PARALLEL_CHECK(sdal, list, 0x17, 0);
    kelvra_parallel_serdes_mem_rd(sdal, list, KELVRA_BIG_REG_32, 3);
    int result = 0;
    for (Kelvra_addr_t *r = list; r; r = r->next) {
        const uint errors = r->results;
        r->bigint_results = errors;
        if (errors != 0) {
            LoopbackWarning(sdal, ListAddr(r), errors, c);
            result = (int)errors;
        }
    }
    kelvra_parallel_serdes_set_tx_datapath(sdal, list, &c->tx_datapath);
    kelvra_parallel_serdes_set_rx_datapath(sdal, list, &c->rx_datapath);
    if (c->init_mode == 1 || c->init_mode == 3)
        kelvra_parallel_serdes_int(sdal, list, 0x08, 0x100);
    if (c->init_mode == 2 || c->init_mode == 3)
        kelvra_parallel_serdes_int(sdal, list, 0x02, 0x3FF);
    kelvra_parallel_serdes_int(sdal, list, 0x17, 0);
    kelvra_group_clear(sdal, list);
    return result;
}

} // extern "C"
