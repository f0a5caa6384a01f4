// The debug gather: one row, column or mission gather straight from the SBus
// master's eye service, each point logged with its errors and bits.
#include <vector>

#include "sdal_eye_gather.h"
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

extern "C" int sbm_eye_gather(Sdal_t *sdal, uint addr, int64_t dwell, int start, uint points, int step, uint command,
                              int keep_select)
{
    const int before = sdal->return_code;
    Kelvra_serdes_eye_config_t *config = kelvra_serdes_eye_config_construct(sdal);
    Kelvra_serdes_eye_data_t *data = kelvra_serdes_eye_data_construct(sdal);
    if (!config || !data) {
        kelvra_serdes_eye_config_destruct(sdal, config);
        kelvra_serdes_eye_data_destruct(sdal, data);
        return -1;
    }
    eye_state_t st;
    eye_state_init(&st, sdal, addr, data);
    st.config = *config;
    data->ed_cmp_mode = config->ec_cmp_mode;
    st.phase_mult = kelvra_serdes_get_phase_multiplier(sdal, addr);
    eye_set_error_timer(&st, dwell);
    const uint n = points < 512 ? points : 512;
    if (!(keep_select & 1))
        eye_sbm_int(&st, 0x1000 | (addr & 0xFF));
    eye_sbm_int(&st, 0x6000 | ((uint)st.phase_mult & 0xFFF));
    eye_sbm_int(&st, 0x2000 | ((uint)start & 0xFFF));
    eye_sbm_int(&st, 0x3000 | n);
    eye_sbm_int(&st, 0x4000 | ((uint)step & 0xFFF));
    sbm_eye_set_options(&st);
    std::vector<int64_t> bits(n), errors(n);
    sbm_eye_gather_data(&st, command, bits.data(), errors.data(), 1, n);
    char text[32];
    snprintf(text, sizeof text, "%s", sdal_bigint_to_str(dwell));
    SDAL_LOG(sdal, SDAL_INFO, "EYE_GATHER(SBus %s; dwell %s; %d..%u..%u; 0x%x\n", Addr(addr), text, start, (uint)step,
             n, command);
    SDAL_LOG(sdal, SDAL_INFO, "SBM Phase center: %d\n", (int16_t)(eye_sbm_int(&st, 8) & 0xFFFF));
    SDAL_LOG(sdal, SDAL_INFO, "Phase             %d\n", (int16_t)(eye_sbm_int(&st, 0x26) & 0xFFFF));
    const uint kind = command & 0xF000;
    const int fixed = (int)(command & 0x800 ? (command & 0xFFF) - 0x1000 : command & 0xFFF);
    for (uint i = 0; i < n; i++) {
        const int running = start + (int)i * step;
        const int x = kind == 0xA000 ? running : kind == 0xB000 ? fixed : -1;
        const int y = kind == 0xA000 ? fixed : kind == 0xB000 ? running : (int)i;
        char e[32];
        snprintf(e, sizeof e, "%s", sdal_bigint_to_str(errors[i]));
        SDAL_LOG(sdal, SDAL_INFO, "BER[%4d,%4d] = %10s / %7s\n", x, y, e, sdal_bigint_to_str(bits[i]));
    }
    kelvra_serdes_eye_config_destruct(sdal, config);
    kelvra_serdes_eye_data_destruct(sdal, data);
    return sdal->return_code == before ? 0 : -1;
}
