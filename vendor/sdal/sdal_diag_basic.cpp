// The diagnostics request record, the SBus register dump, phase-slip
// measurement, the process monitor (PMRO) metric and SCPU single steps.
#include <stddef.h>
#include <string.h>

#include "sdal.h"

static_assert(sizeof(Kelvra_diag_config_t) == 72, "the diagnostics request is 72 bytes");
static_assert(offsetof(Kelvra_diag_config_t, cycles) == 48 && offsetof(Kelvra_diag_config_t, dividers) == 56 &&
                  offsetof(Kelvra_diag_config_t, ref_value) == 64,
              "diagnostics request layout");

namespace {

constexpr const char *kConfigTag = "Kelvra_diag_config_t struct";
constexpr const char *kDividersTag = "Kelvra_diag_config_t dividers";
constexpr int kDefaultDividers[] = {10, 20, 30, 40, 50, 60, 66, 70, 80, 90, 100, 110, 120, 165, -1};
constexpr uint kPmro = 11;

// Starts the monitor and reads its metric: up to 5 reads, pausing 1 ms
// before the fourth and fifth.
uint PmroRun(Sdal_t *sdal, uint addr)
{
    kelvra_sbus_wr(sdal, addr, 0, 1);
    uint value = 0;
    int read = 0;
    for (; read < 5; read++) {
        if (read >= 3)
            ms_sleep(1);
        value = kelvra_sbus_rd(sdal, addr, 6);
        if (value != 0)
            break;
    }
    if (read != 0)
        SDAL_LOG(sdal, SDAL_DEBUG1, "loop = %d\n", read);
    return value;
}

struct SlipMeasure {
    uint selection_bit;
    const char *name;
    bool tx;     // sample count from the transmit width
    int factor;  // samples = factor x width
    int int_code, int_data;
    uint lsb_word, watched_bit;
};

constexpr SlipMeasure kSlipMeasures[] = {
    {2, "TX core -> LSB", true, 2, 0x0D, 1, 0x22, 0},
    {1, "TX LSB -> ESB", true, 1, 0x0D, 0x100, 0xE1, 0},
    {0, "RX ESB -> LSB", false, 0, 0x0E, 1, 0x22, 1},
};

void MeasureSlips(Sdal_t *sdal, uint addr, const SlipMeasure &m, int samples)
{
    const uint first = kelvra_serdes_mem_rd(sdal, addr, KELVRA_LSB, m.lsb_word) >> m.watched_bit & 1;
    int first_change = -1, window = 0;
    bool window_closed = false;
    for (int i = 0; i < samples; i++) {
        const uint bit = kelvra_serdes_mem_rd(sdal, addr, KELVRA_LSB, m.lsb_word) >> m.watched_bit & 1;
        if (sdal->verbose)
            SDAL_LOG(sdal, SDAL_INFO, "## %3d %x\n", i, bit);
        if (bit != first) {
            if (first_change < 0)
                first_change = i;
            if (!window_closed)
                window++;
        } else if (first_change >= 0) {
            window_closed = true;
        }
        kelvra_scpu_int(sdal, addr, m.int_code, m.int_data);
    }
    SDAL_LOG(sdal, SDAL_INFO, "%s: number of slips to first transition: %d. Size of first full window: %d\n", m.name,
             first_change, window);
}

} // namespace

extern "C" {

Kelvra_diag_config_t *kelvra_diag_config_construct(Sdal_t *sdal)
{
    auto *config = static_cast<Kelvra_diag_config_t *>(sdal_malloc(sdal, sizeof(Kelvra_diag_config_t), kConfigTag));
    if (!config)
        return nullptr;
    memset(config, 0, sizeof *config);
    config->dividers = static_cast<int *>(sdal_malloc(sdal, sizeof kDefaultDividers, kDividersTag));
    if (!config->dividers) {
        sdal_free(sdal, config, kConfigTag);
        return nullptr;
    }
    memcpy(config->dividers, kDefaultDividers, sizeof kDefaultDividers);
    config->sbus_dump = 1;
    config->state_dump = 1;
    config->dma_dump = 1;
    config->dmem_dump = 1;
    config->show_bits = 1;
    config->cycles = 20;
    config->ref_value = 156250000;
    return config;
}

void kelvra_diag_config_destruct(Sdal_t *sdal, Kelvra_diag_config_t *config)
{
    if (!config)
        return;
    sdal_free(sdal, config->dividers, kDividersTag);
    sdal_free(sdal, config, kConfigTag);
}

void kelvra_diag_sbus_dump(Sdal_t *sdal, uint addr, int base2)
{
    SDAL_LOG(sdal, SDAL_INFO, "SBus dump for SBus address %s\n", sdal_addr_to_str(addr));
    const uint from = sdal_get_ip_type(sdal, addr) == kPmro ? 248 : 0;
    for (uint reg = from; reg <= 255; reg++) {
        const uint value = kelvra_sbus_rd(sdal, addr, (unsigned char)reg);
        if (value == 0 && !sdal->verbose)
            continue;
        char bits[48] = "";
        if (base2)
            sdal_hex_2_bin(bits, value, 1, 32);
        SDAL_LOG(sdal, SDAL_INFO, "%s 0x%02x: 0x%08x  %s\n", sdal_addr_to_str(addr), reg, value, bits);
    }
}

void kelvra_serdes_phase_cal_diag(Sdal_t *sdal, uint addr, uint selection)
{
    int tx_width = 0, rx_width = 0;
    kelvra_serdes_get_tx_rx_width(sdal, addr, &tx_width, &rx_width);
    const int rx_samples = rx_width == 10 ? 40 : 2 * rx_width;
    for (const SlipMeasure &m : kSlipMeasures) {
        if (selection >> m.selection_bit & 1)
            MeasureSlips(sdal, addr, m, m.tx ? m.factor * tx_width : rx_samples);
    }
}

uint kelvra_pmro_get_metric(Sdal_t *sdal, uint addr)
{
    if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 1, kPmro) || (sdal->capabilities & 0x10))
        return 0;
    kelvra_sbus_reset(sdal, addr, 0);
    const uint value = PmroRun(sdal, addr);
    if (value != 0)
        return value;
    SDAL_LOG(sdal, SDAL_WARNING, "Working around non-implemented soft SBus reset.\n");
    kelvra_sbus_wr(sdal, addr, 0, 0);
    for (unsigned char reg = 1; reg <= 4; reg++)
        kelvra_sbus_wr(sdal, addr, reg, 0xFFFF);
    kelvra_sbus_wr(sdal, addr, 5, 0xFFF000);
    kelvra_sbus_wr(sdal, addr, 6, 0);
    return PmroRun(sdal, addr);
}

void kelvra_scpu_single_step(Sdal_t *sdal, uint addr, uint word)
{
    const uint type = sdal_get_ip_type(sdal, addr);
    if (type == 1 || type == 21 || type == 22) {
        kelvra_sbus_wr(sdal, addr, 0x20, word | 3);
    } else if (type == 3) {
        kelvra_sbus_wr(sdal, addr, 5, word | 1);
        kelvra_sbus_wr(sdal, addr, 5, word | 3);
    }
}

} // extern "C"
