// PMD link training: the training request record, the lane configurations
// sent before a start, the training state read and the wait for training.
#include <stdio.h>
#include <string.h>

#include "sdal.h"

namespace {

// Starts PMD link training on a SerDes lane and reports how far it has come. A request, zeroed and
// given defaults at construction, becomes a few firmware interrupts: lane configuration words
// first, then the control word that starts the training. Progress comes from one core status
// register, whose number depends on the device revision. The status call decodes a single read of
// it, while the wait polls it along a list of lanes against one shared time budget. The start call
// notices failed interrupts by comparing the handle's return code with its value on entry.
constexpr uint kTrained = 0x34;

// Revision 3 devices have the core status word at 0xEF, others at 0x27. The status reads and the
// training wait share this choice, so they look at the same word.
uint CoreStatusReg(Sdal_t *sdal, uint addr) { return sdal_get_sdrev(sdal, addr) == 3 ? 0xEF : 0x27; }

uint CoreStatus(Sdal_t *sdal, uint addr) { return kelvra_serdes_mem_rd(sdal, addr, KELVRA_LSB, CoreStatusReg(sdal, addr)); }

// One of the multi-lane configurations: its name, the control words around
// the seed, the seed width and the per-lane default seeds.
struct LaneConfig {
    uint kind;
    const char *name;
    uint first; // OR lane when lane_in_first
    bool lane_in_first;
    uint seed_mask;
    uint defaults[4]; // 0: lane + 2
    bool long_seed;   // the seed's high bits follow in a second word
    uint last;
};

constexpr LaneConfig kLaneConfigs[] = {
    {3, "serdes_pmd_cl84_lane_config", 0x3004, false, 0x7FF, {0, 0, 0, 0}, false, 0x2003},
    {4, "serdes_pmd_cl91_lane_config", 0x3000, true, 0x7FF, {0x57E, 0x645, 0x72D, 0x7B6}, false, 0x2001},
    {5, "serdes_pmd_cl136_lane_config", 0x3008, true, 0x1FFF, {0x0AB, 0x741, 0x122C, 0x882}, true, 0x2001},
};

// Sends one configuration as three or four 0x3D interrupts: control word, low 11 seed bits, high
// seed bits if the seed is long, closing word. For cl136, lane 2 and seed 0, the default 0x122C
// goes out as 0x300A, 0x422C, 0x4802, 0x2001.
void ConfigureLane(Sdal_t *sdal, uint addr, const LaneConfig &c, uint lane, uint seed)
{
    // The lane indexes the four defaults, so it must be in range before a seed is chosen.
    if (lane > 3) {
        sdal_log_printf(sdal, SDAL_WARNING, c.name, __LINE__,
                        "PMD lane %d is beyond valid range of 0-3 for SBus %s.  Configuring as PMD lane 0.\n", (int)lane,
                        sdal_addr_to_str(addr));
        lane = 0;
    }
    // Zero is tested after masking: seed 0x800 for cl84 has no bits left within 0x7FF and takes
    // the default too. The cl84 defaults are zero, so its lane 1 gets 1 + 2 = 3.
    uint s = seed & c.seed_mask;
    if (s == 0)
        s = c.defaults[lane] ? c.defaults[lane] : lane + 2;
    kelvra_scpu_int(sdal, addr, 0x3D, (int)(c.first | (c.lane_in_first ? lane : 0)));
    kelvra_scpu_int(sdal, addr, 0x3D, (int)(0x4000 | (s & 0x7FF)));
    if (c.long_seed)
        kelvra_scpu_int(sdal, addr, 0x3D, (int)(0x4800 | s >> 11));
    kelvra_scpu_int(sdal, addr, 0x3D, (int)c.last);
}

// Below firmware 0x1047 the lane must show its PMD restart before training.
bool WaitForReset(Sdal_t *sdal, uint addr)
{
    SDAL_LOG(sdal, SDAL_INFO, "DOING wait for PMD reset\n");
    // The limit counts reads with no sleep between them, so the time allowed depends on how fast
    // the device answers.
    for (int read = 0; read < 10000; read++) {
        if (CoreStatus(sdal, addr) & 0x10)
            return true;
    }
    return false;
}

} // namespace

extern "C" {

Kelvra_serdes_pmd_config_t *kelvra_serdes_pmd_config_construct(Sdal_t *sdal)
{
    auto *request = static_cast<Kelvra_serdes_pmd_config_t *>(
        sdal_malloc(sdal, sizeof(Kelvra_serdes_pmd_config_t), "Kelvra_serdes_pmd_config_t struct"));
    if (!request)
        return nullptr;
    memset(request, 0, sizeof *request);
    // Unless the caller changes them, these defaults send no lane configuration and start with
    // control bit 1.
    request->train_mode = 2;
    request->lane_config = 2;
    return request;
}

void kelvra_serdes_pmd_config_destruct(Sdal_t *sdal, Kelvra_serdes_pmd_config_t *request)
{
    sdal_free(sdal, request, "Kelvra_serdes_pmd_config_t struct");
}

// Returns 1 for a started training, 0 for an unsupported device or a failed interrupt, and -1 if
// the PMD restart did not show in time.
int kelvra_serdes_pmd_train(Sdal_t *sdal, Kelvra_serdes_pmd_config_t *request)
{
    const uint addr = request->sbus_addr;
    const int before = sdal->return_code;
    if (!sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 2, 1u, 21u) ||
        !sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, (uint)PROCESS_B, (uint)PROCESS_E, (uint)PROCESS_F))
        return 0;
    // Mode 2 with control_flag set gives 0x12; mode 0 leaves 0 or 0x10 and skips the configuration
    // below.
    uint control = request->control_flag ? 0x10 : 0;
    if (request->train_mode == 1)
        control |= 1;
    else if (request->train_mode == 2)
        control |= 2;
    if (request->train_mode != 0) {
        if (!sdal_check_firmware_rev(sdal, addr, __func__, __LINE__, 0, 1, 0x1047u) && !WaitForReset(sdal, addr)) {
            SDAL_FAIL(sdal,
                      "serdes_pmd_train RESTART command sent before initiating training timed out for sbus_addr "
                      "%04x.  Training aborted.\n",
                      addr);
            return -1;
        }
        const uint chip = addr >> 12 & 0xF;
        // Kinds 3 to 5 are sent to devices with an LSB revision above 3 or on process E; elsewhere
        // they send nothing. The kind 1 flags below do not depend on this.
        if (sdal_get_lsb_rev(sdal, addr) > 3 || sdal_get_process_id(sdal, chip) == PROCESS_E) {
            for (const LaneConfig &c : kLaneConfigs) {
                if (c.kind == request->lane_config)
                    ConfigureLane(sdal, addr, c, request->lane, request->seed);
            }
        }
        if (request->lane_config == 1) {
            const uint flags = (request->request_bit0 ? 1u : 0u) | (request->request_bit1 ? 2u : 0u) |
                               (request->request_bit2 ? 4u : 0u);
            kelvra_scpu_int(sdal, addr, 0x3D, (int)(0x1000 | flags));
        }
    }
    // The control word goes last because training starts with the lane set-up sent so far.
    const int echoed = kelvra_scpu_int_check(sdal, "kelvra_serdes_pmd_train", __LINE__, addr, 0x04, (int)control);
    // A lane configuration that failed on the way leaves a training that runs
    // with the wrong lane set-up: no started training.
    return echoed && sdal->return_code == before ? 1 : 0;
}

uint kelvra_serdes_get_core_status(Sdal_t *sdal, uint addr) { return CoreStatus(sdal, addr); }

// Bit 1 outranks the others and gives 2. Low bits 100 give 1, as in the trained word 0x34; bit 0
// without bit 1 gives 0, and -1 means the low three bits are clear.
int kelvra_serdes_pmd_status(Sdal_t *sdal, uint addr)
{
    const uint status = CoreStatus(sdal, addr);
    if (status & 2)
        return 2;
    if ((status & 7) == 4)
        return 1;
    return status & 1 ? 0 : -1;
}

// Returns 0 once the listed lanes with an enabled transmitter are trained, else -1, also when no
// listed lane has one. The timeout covers the whole list, and 0 waits without limit.
int kelvra_serdes_pmd_wait(Sdal_t *sdal, Kelvra_addr_t *list, int interval_ms, int timeout_ms)
{
    if (!list)
        return -1;
    // A poll interval below 1 ms would divide by zero below; it polls every
    // millisecond instead.
    const int interval = interval_ms < 1 ? 1 : interval_ms;
    const int k = 1000 / interval + 1;
    int remaining = timeout_ms == 1 ? 2 : timeout_ms; // 1 marks expiry
    uint last = 0;
    int count = 0;
    bool printed = false;
    for (Kelvra_addr_t *record = list; record; record = record->next) {
        const uint addr = kelvra_struct_to_addr(record);
        if (!kelvra_serdes_get_tx_output_enable(sdal, addr))
            continue;
        for (;;) {
            last = kelvra_serdes_mem_rd(sdal, addr, KELVRA_LSB_DIRECT, CoreStatusReg(sdal, addr));
            if (last == kTrained || remaining == 1)
                break;
            if (sdal->verbose && ++count % k == 0) {
                if (!printed) {
                    SDAL_LOG(sdal, SDAL_INFO, "Waiting for PMD:");
                    SDAL_LOG(sdal, SDAL_INFO, "o_core_status(%s)=0x%x", sdal_addr_to_str(addr), last);
                    printed = true;
                } else {
                    SDAL_LOG(sdal, SDAL_INFO, ".");
                    if (count % (5 * k) == 0)
                        SDAL_LOG(sdal, SDAL_INFO, "o_core_status(%s)=0x%x", sdal_addr_to_str(addr), last);
                }
                fflush(stdout);
            }
            ms_sleep((uint)interval);
            // With interval 10 and timeout 30, two sleeps bring the budget to 10, which becomes
            // the expiry mark 1; one last read follows. Lanes after that get a single read.
            if (remaining != 0) {
                remaining -= interval;
                if (remaining <= interval)
                    remaining = 1;
            }
        }
    }
    if (printed)
        SDAL_LOG(sdal, SDAL_INFO, "\n");
    return last == kTrained && remaining != 1 ? 0 : -1;
}

} // extern "C"
