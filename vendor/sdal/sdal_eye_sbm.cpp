// The SBus master's eye service as the library drives it: command words,
// result decoding, the block-by-block gather with its poll pacing and the
// fill of entries the host missed, the gather options, one-point reads and
// the edge search along the mission channel.
#include "sdal_eye_gather.h"
#include "sdal_serdes_util.h"

using namespace sdal_serdes;

// Drives the eye measurement through 16-bit command words sent to the SBus master and collects the
// results block by block. A single-point read sets the DAC start, issues a gather command and
// decodes the returned entry; find_edge repeats such reads to bisect towards an error threshold.
// Failures are detected by comparing the handle's return_code with its value on entry, so earlier
// errors do not count against a call. The cancel flag tested here stops the edge search and
// suppresses point setup.
bool eye_cancelled(const eye_state_t *state) { return state->sdal->async_cancel != 0; }

// Centre code of the DAC range: a range of 256 gives 127.
int eye_dac_middle(const eye_state_t *state) { return (kelvra_serdes_get_dac_range(state->sdal, state->addr) - 1) / 2; }

// Expands a 16-bit entry into an error count. Values below 0x2000 are the count itself. Above
// that, the top four bits are an exponent and the low 12 bits a mantissa with an implied 0x1000:
// 0x2001 becomes 0x1001 << 1 = 8194. The ranges join up, as 0x1FFF is 8191 and 0x2000 is 8192.
// 0xFFFF marks a timeout, and timeouts may be null when it should not be counted.
int64_t sbm_eye_decode_entry(uint entry, uint *timeouts)
{
    entry &= 0xFFFF;
    if (entry == 0xFFFF) {
        if (timeouts)
            (*timeouts)++;
        return kEyeTimeoutErrors;
    }
    if (entry & 0xE000)
        return (int64_t)((entry & 0xFFF) | 0x1000) << (((entry >> 12) & 0xF) - 1);
    return entry & 0x1FFF;
}

int eye_sbm_int(eye_state_t *state, uint word)
{
    return (int)kelvra_scpu_int(state->sdal, kelvra_make_sbus_master_addr(state->addr), 0x2F, (int)(word & 0xFFFF));
}

int sbm_dac_value(eye_state_t *state, int dac)
{
    if (sdal_get_ip_type(state->sdal, state->addr) == 1 && FwLow(state->sdal, state->addr) < 0x065)
        dac -= 2;
    return dac;
}

void sbm_set_dac_start(eye_state_t *state, int start)
{
    // A negative start is sent as 12-bit two's complement: -5 becomes 0xFFB and the word 0x2FFB.
    eye_sbm_int(state, 0x2000 | ((uint)sbm_dac_value(state, start) & 0xFFF));
}

// Builds the option bits from IP type, design and firmware, and sends them if use_sbm is set. IP
// type other than 1, interrupt revision 2 and design 10 give 0x02 | 0x08 | 0x10 = 0x1A, sent as
// 0x701A.
bool sbm_eye_set_options(eye_state_t *state)
{
    Sdal_t *s = state->sdal;
    const uint a = state->addr;
    const int before = s->return_code;
    uint options = 2;
    if (sdal_get_ip_type(s, a) == 1)
        options = state->data->ed_cmp_mode == KELVRA_CMP_MODE_TEST_PATGEN ? 1 : 0;
    const uint design = Design(s, a);
    auto edge_bits = [&options]() { options |= (options & 0x02) ? 0x08 : 0x48; };
    if (sdal_get_interrupt_rev(s, a, 0x25) == 2) {
        if (design == 10)
            edge_bits();
        options |= design == 9 ? 0x18 : 0x10;
    }
    const uint rev = sdal_get_firmware_rev(s, a), low = rev & 0xFF;
    if (sdal_get_firmware_build(s, a) == 0x2347) {
        const uint eng = kelvra_firmware_get_engineering_id(s, a);
        if (low > 0x83 || (low == 0x83 && eng > 1) || (low == 0x80 && eng >= 80))
            edge_bits();
    }
    // Has to follow all the steps above, since several of them can set bit 0x08.
    if (state->data->ed_center_options & 1)
        options &= ~0x08u;
    if (state->use_sbm)
        eye_sbm_int(state, 0x7000 | (options & 0xFFF));
    return s->return_code == before;
}

// Adds the results to bits and errors instead of storing them, so the caller provides cleared
// arrays or running totals. Points lie stride elements apart, and bits may be null. On a timeout
// it returns false and keeps the blocks already added.
bool sbm_eye_gather_data(eye_state_t *state, uint command, int64_t *bits, int64_t *errors, int stride, uint points)
{
    Sdal_t *s = state->sdal;
    const int before = s->return_code;
    const uint64_t total = (uint64_t)points * (uint)stride;
    SDAL_LOG(s, SDAL_DEBUG4, "Points = %u, current_dwell = %s\n", points, sdal_bigint_to_str(state->dwell));
    const uint ctrl = kelvra_make_sbus_controller_addr(state->addr);
    kelvra_sbus_wr(s, ctrl, 0x11, 1);
    // The block counter is cleared before the command goes out; a count left from an earlier
    // gather would otherwise pass as fresh data.
    kelvra_sbus_wr(s, ctrl, 0x12, 0);
    eye_sbm_int(state, command);
    if (total == 0)
        return s->return_code == before;
    const uint limit = s->scpu_int_timeout ? (uint)s->scpu_int_timeout : 500;
    static const unsigned char kRegs[3] = {0x12, 0x13, 0x16};
    uint expected = 1;
    uint64_t f = 0;
    uint last_size = 0, same = 0;
    while (f < total) {
        kelvra_sbus_wr(s, ctrl, 0x11, expected);
        uint values[3] = {0, 0, 0};
        uint polls = 0;
        for (; polls < limit; polls++) {
            kelvra_sbus_rd_array(s, ctrl, 3, kRegs, values);
            if (values[0] >= expected)
                break;
            // The first 50 polls run without pause, the next 200 wait 1 ms and later ones 10 ms.
            // The default limit of 500 thus sleeps for about 0.2 + 2.5 = 2.7 seconds.
            if (polls >= 50)
                ms_sleep(polls < 250 ? 1 : 10);
        }
        if (polls == limit) {
            SDAL_FAIL(s, "Timeout waiting for SBM eye data.\n");
            return false;
        }
        if ((s->debug & 0x100) && polls > 2)
            SDAL_LOG(s, SDAL_DEBUG1, "loop_count = %u\n", polls);
        const uint ready = values[0];
        const uint entries[4] = {values[1] >> 16, values[1] & 0xFFFF, values[2] >> 16, values[2] & 0xFFFF};
        int64_t decoded[4];
        for (int k = 0; k < 4; k++) {
            // The last block may be padded. With 6 points its entries 2 and 3 lie past the end and
            // must not raise the timeout count.
            decoded[k] = f + (uint64_t)k * (uint)stride < total ? sbm_eye_decode_entry(entries[k], &state->timeouts)
                                                                 : sbm_eye_decode_entry(entries[k], nullptr);
        }
        for (int k = 0; k < 4 && f < total; k++, f += (uint)stride) {
            if (bits)
                bits[f] += state->dwell;
            errors[f] += decoded[k];
        }
        // Blocks the host did not see repeat the latest block's entries.
        const uint64_t reached = (uint64_t)4 * (uint)stride * ready;
        for (; f < reached && f < total; f += (uint)stride) {
            if (bits)
                bits[f] += state->dwell;
            // The slot within a block is preserved. If the counter jumps straight to 3, entries 4
            // to 11 are filled from block 3, and entry 6 takes decoded[2].
            errors[f] += decoded[(f / (uint)stride) % 4];
        }
        const uint size = ready >= expected ? ready - expected + 1 : 1;
        if ((s->debug & 0x100) && (s->debug & 0xFF) > 2 && size != last_size) {
            if (last_size)
                SDAL_LOG(s, SDAL_DEBUG3, "int_data = %x, read %2u entries x %3u = %3u\n", command, last_size * 4, same,
                         last_size * 4 * same);
            last_size = size;
            same = 0;
        }
        same++;
        expected = ready + 1;
    }
    if ((s->debug & 0x100) && (s->debug & 0xFF) > 2 && last_size)
        SDAL_LOG(s, SDAL_DEBUG3, "int_data = %x, read %2u entries x %3u = %3u\n", command, last_size * 4, same,
                 last_size * 4 * same);
    return s->return_code == before;
}

// When cancelled, no command is sent and the result is still true.
bool sbm_eye_setup_point(eye_state_t *state, uint addr)
{
    (void)addr;
    const int before = state->sdal->return_code;
    SDAL_LOG(state->sdal, SDAL_DEBUG2, "\n");
    if (!eye_cancelled(state))
        eye_sbm_int(state, 0x3001);
    return state->sdal->return_code == before;
}

// Returns the error count of one point, or -1 if a command or the gather fails. The DAC start goes
// first because the gather command carries no voltage. Phase is ignored for the mission channel.
int64_t sbm_eye_get_point(eye_state_t *state, bool mission, int phase, int dac)
{
    const int before = state->sdal->return_code;
    sbm_set_dac_start(state, dac);
    if (state->sdal->return_code != before)
        return -1;
    int64_t errors = 0;
    const uint command = mission ? 0xC000u : 0xB000u | ((uint)phase & 0xFFF);
    if (!sbm_eye_gather_data(state, command, nullptr, &errors, 1, 1))
        return -1;
    return errors;
}

// Bisects between a start expected at or below the threshold and an end above it. h keeps its
// sign, so end may lie below start. Positions are DAC codes, converted to offsets from the middle
// for each read. Cancelling returns the estimate reached so far.
float find_edge(eye_state_t *state, int start, int end, int threshold)
{
    int h = (end - start) / 2;
    // An end that is never replaced counts as lying exactly on the threshold, so the interpolation
    // below returns that end itself.
    int64_t f = threshold, l = threshold;
    const int middle = eye_dac_middle(state);
    while (h != 0 && !eye_cancelled(state)) {
        const int64_t errors = sbm_eye_get_point(state, true, 0, start + h - middle);
        if (errors > threshold) {
            end = start + h;
            l = errors;
        } else {
            start = start + h;
            f = errors;
        }
        h /= 2;
    }
    // No read moved either count off the threshold: no slope to interpolate.
    if (l == f)
        return (float)start;
    // Linear interpolation between the last two bounds: threshold 10, start 50 with 2 errors and
    // end 51 with 26 give 50 + 8 / 24, about 50.33.
    return (float)((double)(threshold - f) * (end - start) / (double)(l - f) + start);
}
