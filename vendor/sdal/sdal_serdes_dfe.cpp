// SerDes receiver tuning and DFE state: tuning requests and words, held CTLE
// values, the tuning status and its interpretation, waits with their time-outs
// and the old-firmware workaround, pause and resume, and the DFE state with
// its text and table.
#include <string>

#include "sdal_serdes_util.h"

using namespace sdal_serdes;

namespace {

bool P1Lane(Sdal_t *s, uint a) { return Design(s, a) == 3 && sdal_get_ip_type(s, a) == 22; }

uint ReadParam(Sdal_t *s, uint a, uint param)
{
    return kelvra_scpu_int(s, a, P1Lane(s, a) ? 0x2026 : 0x126, (int)(param << 8)) & 0xFFFF;
}

bool Supported(Sdal_t *s, uint a)
{
    return sdal_check_ip_type(s, a, __func__, __LINE__, 1, 3, 1u, 21u, 22u) &&
           sdal_check_process(s, a, __func__, __LINE__, 1, 3, PROCESS_E, PROCESS_B, PROCESS_F) &&
           sdal_check_firmware_rev(s, a, __func__, __LINE__, 1, 1, 0x1046u);
}

const int kHalEntry[4] = {2, 1, 0, 3}; // HAL table 9 entries of DC, LF, HF, BW

} // namespace

extern "C" {

void kelvra_serdes_tune_init(Sdal_t *sdal, Kelvra_serdes_dfe_tune_t *tune)
{
    (void)sdal;
    static const int kValues[4] = {56, 12, 0, 15};
    for (int j = 0; j < 4; j++) {
        tune->ctle_hold[j] = -1;
        tune->ctle_value[j] = kValues[j];
    }
    tune->tune_option = 0;
    tune->tune_mode = 0;
}

int kelvra_serdes_tune(Sdal_t *sdal, uint addr, Kelvra_serdes_dfe_tune_t *tune)
{
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s, tune_mode %s\n", Addr(addr), sdal_dfe_tune_mode_to_str(tune->tune_mode));
    if (!Supported(sdal, addr))
        return 0;
    const uint design = Design(sdal, addr);
    uint extra = 0;
    if (design == 6 || design == 7) {
        uint hold = 0, release = 0;
        for (int j = 0; j < 4; j++) {
            if (tune->ctle_hold[j] == 1) {
                kelvra_serdes_hal_set(sdal, addr, 9, kHalEntry[j], tune->ctle_value[j]);
                hold |= 1u << j;
            } else if (tune->ctle_hold[j] == 0) {
                release |= 1u << j;
            }
        }
        if (hold || release) {
            if ((hold | release) != 0xF)
                hold |= (uint)kelvra_serdes_hal_get(sdal, addr, 1, 8);
            kelvra_serdes_hal_set(sdal, addr, 1, 8, (int)(hold & ~release));
        }
    } else {
        if (tune->tune_option && design != 3)
            extra = 0x40;
        const uint base = design == 3 ? 0x30 : 0x20; // HF, LF, DC, BW follow
        const struct {
            int j;
            uint param, bit;
        } held[] = {{0, base + 2, 0x80}, {1, base + 1, 0x100}, {2, base + 0, 0x200}};
        for (const auto &h : held) {
            if (tune->ctle_hold[h.j] == 1) {
                kelvra_scpu_int(sdal, addr, 0x26, (int)(h.param << 8 | ((uint)tune->ctle_value[h.j] & 0xFF)));
                extra |= h.bit;
            }
        }
        if (FwAtLeast(sdal, addr, 0x104D) && tune->ctle_hold[3] == 1) {
            kelvra_scpu_int(sdal, addr, 0x26, (int)((base + 3) << 8 | ((uint)tune->ctle_value[3] & 0xFF)));
            extra |= 0x400;
        }
    }
    const int mode = tune->tune_mode;
    if (design != 3) {
        uint w = (ReadParam(sdal, addr, 0x5B) | 0x5B00) & 0xFFFF;
        if (mode == KELVRA_DFE_ICAL)
            w &= ~1u;
        else if (mode == KELVRA_DFE_ICAL_ONLY)
            w |= 1u;
        kelvra_scpu_int(sdal, addr, 0x26, (int)w);
    }
    uint word;
    switch (mode) {
    case KELVRA_DFE_ICAL: case KELVRA_DFE_ICAL_ONLY: word = 1 | extra; break;
    case KELVRA_DFE_PCAL: word = 2 | extra; break;
    case KELVRA_DFE_START_ADAPTIVE: word = 6 | extra; break;
    case KELVRA_DFE_ENABLE_RR: word = 0xA | extra; break;
    case KELVRA_DFE_STOP_ADAPTIVE: word = 2; break;
    case KELVRA_DFE_DISABLE_RR: word = 8; break;
    default: word = extra; break;
    }
    return SERDES_CHECK(sdal, addr, 0x0A, (int)word) ? 1 : 0;
}

int kelvra_serdes_get_dfe_status(Sdal_t *sdal, uint addr)
{
    OneLane lane(addr);
    if (!kelvra_parallel_verify_addr_list(sdal, lane.list()))
        return -1;
    return (int)ReadParam(sdal, addr, P1Lane(sdal, addr) ? 0x21 : 0x0B);
}

int kelvra_parallel_serdes_get_dfe_status(Sdal_t *sdal, Kelvra_addr_t *list)
{
    if (!kelvra_parallel_verify_addr_list(sdal, list))
        return -1;
    const uint a = ListAddr(list);
    const bool p1 = P1Lane(sdal, a);
    return kelvra_parallel_serdes_int(sdal, list, p1 ? 0x2026 : 0x126, (p1 ? 0x21 : 0x0B) << 8);
}

int kelvra_serdes_interpret_dfe_status(Sdal_t *sdal, uint addr)
{
    const int status = kelvra_serdes_get_dfe_status(sdal, addr);
    if (status >= 0 && (status & 0x200)) {
        SDAL_FAIL(sdal, "DFE Loss of Signal.\n");
        return -1;
    }
    return status < 0 ? status : status & 0x37;
}

int kelvra_parallel_serdes_interpret_dfe_status(Sdal_t *sdal, Kelvra_addr_t *list)
{
    (void)sdal;
    uint all = 0;
    for (Kelvra_addr_t *r = list; r; r = r->next)
        all |= r->results & 0xFFFF;
    return all & 0x337 ? (int)all : 0;
}

int kelvra_serdes_dfe_los(Sdal_t *sdal, uint addr) { return Bit((uint)kelvra_serdes_get_dfe_status(sdal, addr), 9); }

int kelvra_serdes_dfe_running(Sdal_t *sdal, uint addr)
{
    return ((uint)kelvra_serdes_get_dfe_status(sdal, addr) & 0x37) != 0 ? 1 : 0;
}

int kelvra_serdes_dfe_wait_timeout(Sdal_t *sdal, uint addr, int timeout_ms)
{
    // The raw word is kept for the closing line; loss of signal is this wait's
    // result and is counted once below.
    int raw = kelvra_serdes_get_dfe_status(sdal, addr);
    auto interpret = [](int word) { return word < 0 ? word : (word & 0x200) ? -1 : word & 0x37; };
    int s = interpret(raw);
    SDAL_LOG(sdal, SDAL_DEBUG3, "SBus %s, dfe_status 0x%x, Waiting for tuning to stop.\n", Addr(addr), (uint)s);
    int waited = 0;
    while (s > 0 && waited < timeout_ms) {
        if (!Bit((uint)s, 6) && (s & 0x30) && !(s & 3) && !FwAtLeast(sdal, addr, 0x1044)) {
            kelvra_serdes_mem_rmw(sdal, addr, KELVRA_DMEM, 0x200, 0x40, 0x40);
            SDAL_LOG(sdal, SDAL_WARNING, "SBus %s, Running DFE Workaround\n", Addr(addr));
        }
        ms_sleep(40);
        waited += 40;
        if (sdal->debug >= 4 && waited % 4000 == 0) {
            std::string samples;
            while (samples.size() <= 49) {
                char item[16];
                snprintf(item, sizeof item, "%x, ", kelvra_sbus_rd(sdal, addr, 37));
                samples += item;
            }
            SDAL_LOG(sdal, SDAL_DEBUG4, "SBus %s, dfe_status 0x%x, pc samples=%s\n", Addr(addr), (uint)s,
                     samples.c_str());
        }
        raw = kelvra_serdes_get_dfe_status(sdal, addr);
        s = interpret(raw);
    }
    int result, level;
    const char *word;
    if (s == 0) {
        result = 1, word = "stopped", level = SDAL_DEBUG3;
    } else if (s < 0) {
        result = -1, word = "no signal", level = SDAL_WARNING;
        sdal->return_code--;
    } else {
        result = 0, word = "stop timed out", level = SDAL_WARNING;
    }
    SDAL_LOG(sdal, level, "SBus %s, dfe_status 0x%x, DFE tuning %s, loop_time=%d ms.\n", Addr(addr), (uint)raw, word,
             waited);
    return result;
}

int kelvra_serdes_dfe_wait(Sdal_t *sdal, uint addr)
{
    const bool newer = FwAtLeast(sdal, addr, 0x1054);
    int timeout;
    if (IsM4(sdal, addr))
        timeout = newer ? 200000 : 80000;
    else
        timeout = newer ? 50000 : 20000;
    return kelvra_serdes_dfe_wait_timeout(sdal, addr, timeout);
}

int kelvra_serdes_dfe_pause(Sdal_t *sdal, uint addr, uint *resume_state)
{
    if (resume_state)
        *resume_state = 0;
    const uint status = (uint)kelvra_serdes_get_dfe_status(sdal, addr);
    if (IsM4(sdal, addr)) {
        if (Bit(status, 6)) {
            if (resume_state)
                *resume_state = 1;
            SERDES_CHECK(sdal, addr, 0x0A, 2);
        }
    } else if (FwAtLeast(sdal, addr, 0x1049)) {
        if (!SERDES_CHECK(sdal, addr, 0x0A, 0))
            return -1;
    } else {
        if (FwLow(sdal, addr) == 0x048) {
            const uint rr = ReadParam(sdal, addr, 0x54);
            if (resume_state)
                *resume_state = rr;
            if (!resume_state || rr != 0) {
                if (!SERDES_CHECK(sdal, addr, 0x0A, 8))
                    return -1;
            }
        }
        if (Bit(status, 6)) {
            Kelvra_serdes_dfe_tune_t tune;
            kelvra_serdes_tune_init(sdal, &tune);
            tune.tune_mode = KELVRA_DFE_STOP_ADAPTIVE;
            kelvra_serdes_tune(sdal, addr, &tune);
        }
    }
    return kelvra_serdes_dfe_wait(sdal, addr) == 1 ? 0 : -1;
}

int kelvra_serdes_dfe_resume(Sdal_t *sdal, uint addr, uint resume_state)
{
    if (IsM4(sdal, addr)) {
        if (resume_state && !SERDES_CHECK(sdal, addr, 0x0A, 6))
            return -1;
        return 0;
    }
    if (FwAtLeast(sdal, addr, 0x1049))
        return SERDES_CHECK(sdal, addr, 0x0A, 0xF) ? 0 : -1;
    if (resume_state && FwAtLeast(sdal, addr, 0x1048))
        return SERDES_CHECK(sdal, addr, 0x0A, 0xA) ? 0 : -1;
    return 0;
}

int kelvra_serdes_get_dfe_state(Sdal_t *sdal, uint addr, Kelvra_serdes_dfe_state_t *state)
{
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_DEBUG5, "SBus %s\n", Addr(addr));
    const uint design = Design(sdal, addr);
    if (design >= 5 && design <= 7) {
        state->dc = kelvra_serdes_hal_get(sdal, addr, 9, 2);
        state->lf = kelvra_serdes_hal_get(sdal, addr, 9, 1);
        state->hf = kelvra_serdes_hal_get(sdal, addr, 9, 0);
        state->bw = kelvra_serdes_hal_get(sdal, addr, 9, 3);
        if (design != 5) {
            for (int i = 0; i < 3; i++)
                state->hal9_values[i] = kelvra_serdes_hal_get(sdal, addr, 9, 4 + i);
        }
    } else {
        const uint base = design == 3 ? 0x30 : 0x20;
        // The request carries the parameter in bits 8-15 OR-ed with the field's
        // current low 16 bits.
        auto request = [&](uint param, int *field) {
            const uint word = (param << 8) | ((uint)*field & 0xFFFF);
            *field = (int)(kelvra_scpu_int(sdal, addr, P1Lane(sdal, addr) ? 0x2026 : 0x126, (int)word) & 0xFFFF);
        };
        request(base + 0, &state->hf);
        request(base + 1, &state->lf);
        request(base + 2, &state->dc);
        request(base + 3, &state->bw);
    }
    const uint fw = FwLow(sdal, addr);
    const bool hal_gains = (design >= 5 && design <= 7) ||
                           (design == 10 && (fw > 145 || (fw == 145 && (kelvra_firmware_get_engineering_id(sdal, addr) & 0xFFF) >= 20)));
    if (hal_gains) {
        state->dfe_gain = kelvra_serdes_hal_get(sdal, addr, 11, 0);
        state->dfe_gain2 = kelvra_serdes_hal_get(sdal, addr, 11, 1);
    } else if (design != 3) {
        state->dfe_gain = (int)(kelvra_scpu_int(sdal, addr, 0x126, (int)(0x3000 | ((uint)state->dfe_gain & 0xF))) & 0xF);
        state->dfe_gain2 = 0;
    }
    return Done(sdal, before);
}

char *kelvra_serdes_dfe_state_to_str(Sdal_t *sdal, uint addr, Kelvra_serdes_dfe_state_t *state, int single_line,
                                     int spare, int header)
{
    (void)spare;
    char *buf = nullptr, *end = nullptr;
    int size = 0;
    sdal_buf_add(sdal, &buf, &end, &size, "%s", "");
    const uint design = addr ? Design(sdal, addr) : 0;
    if (single_line) {
        sdal_buf_add(sdal, &buf, &end, &size, "DC: %d LF: %d HF: %d BW: %d ", state->dc, state->lf, state->hf, state->bw);
        if (design != 3)
            sdal_buf_add(sdal, &buf, &end, &size, "DFEGAIN: %d ", state->dfe_gain);
        return buf;
    }
    if (header)
        sdal_buf_add(sdal, &buf, &end, &size, "%s%s%s", "          CTLE       | DFE\n", "  Addr|DC LF HF BW SC|G1 G2\n",
                     "------+--------------+-----\n");
    if (addr != 0) {
        // The record keeps no SC value; the column shows "--".
        sdal_buf_add(sdal, &buf, &end, &size, "%6s|%02x %02x %02x %02x --", Addr(addr), (uint)state->dc & 0xFF,
                     (uint)state->lf & 0xFF, (uint)state->hf & 0xFF, (uint)state->bw & 0xFF);
        if ((design >= 5 && design <= 7) || design == 10)
            sdal_buf_add(sdal, &buf, &end, &size, " |%2x %2x", (uint)state->dfe_gain, (uint)state->dfe_gain2);
        else
            sdal_buf_add(sdal, &buf, &end, &size, " |%2x %2s", (uint)state->dfe_gain, "");
        sdal_buf_add(sdal, &buf, &end, &size, "\n\n");
    }
    return buf;
}

void kelvra_serdes_print_dfe(Sdal_t *sdal, uint addr, Kelvra_serdes_dfe_state_t *state, int single_line, int spare)
{
    char *text = kelvra_serdes_dfe_state_to_str(sdal, addr, state, single_line, spare, 1);
    if (!text)
        return;
    SDAL_LOG(sdal, SDAL_INFO, "%s\n", text);
    sdal_free(sdal, text, "dfe text");
}

} // extern "C"
