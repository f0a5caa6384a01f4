// The full diagnostic walk of a chip (or its hand-over to a remote server
// that runs it itself) and the per-SerDes diagnostics: read/write test,
// dumps, trace, state dump, PMD statistics and the loopback tables over the
// data selections at each rate divider.
#include <string.h>

#include <string>

#include "sdal.h"
#include "sdal_diag_walk.h"

namespace {

using sdal_diag::ForEachDevice;
using sdal_diag::IsSerdesType;

constexpr std::size_t kRemoteBytes = 64, kRemoteCommandMax = 319;

bool KnownProcess(Sdal_t *s, uint addr)
{
    const uint process = sdal_get_process_id(s, addr >> 12 & 0xF);
    return process == PROCESS_B || process == PROCESS_E || process == PROCESS_F;
}

// The request as the remote server takes it: the address and the first 64
// bytes of the record, one number per byte.
std::string RemoteCommand(uint addr, const Kelvra_diag_config_t *config)
{
    std::string command = std::string("diag ") + sdal_addr_to_str(addr) + " ";
    const auto *bytes = reinterpret_cast<const unsigned char *>(config);
    for (std::size_t i = 0; i < kRemoteBytes; i++) {
        char text[8];
        snprintf(text, sizeof text, "0x%x ", bytes[i]);
        if (command.size() + strlen(text) > kRemoteCommandMax)
            break;
        command += text;
    }
    return command;
}

void RunRemote(Sdal_t *s, uint addr, const Kelvra_diag_config_t *config)
{
    const std::string command = RemoteCommand(addr, config);
    SDAL_LOG(s, SDAL_DEBUG6, "Executing SDRA direct diag cmd: %s\n", command.c_str());
    const int before = s->return_code;
    s->suppress_errors++;
    const char *reply = kelvra_sdra_send_command(s, command.c_str());
    s->suppress_errors--;
    s->return_code = before;
    SDAL_LOG(s, SDAL_INFO, "%s\n", reply ? reply : "");
}

// One loopback block: internal (input loopback on) or external.
void LoopbackTable(Sdal_t *s, uint addr, bool internal)
{
    const char *mode = internal ? "ILB" : "ELB";
    kelvra_serdes_set_rx_input_loopback(s, addr, internal ? 1 : 0);
    if (internal) {
        SDAL_LOG(s, SDAL_INFO, "%10s %7s %2s %10s\n", "Mode", "Data", "", "Non-invert");
        SDAL_LOG(s, SDAL_INFO, "%10s %7s %2s %10s\n", "----------", "-------", "", "----------");
    } else {
        SDAL_LOG(s, SDAL_INFO, "%10s %7s %2s %10s %10s\n", "Mode", "Data", "OK", "Non-invert", "Inverted");
        SDAL_LOG(s, SDAL_INFO, "%10s %7s %2s %10s %10s\n", "----------", "-------", "--", "----------", "--------");
    }
    for (int sel = 0; sel <= 7; sel++) {
        if (sel == KELVRA_PRBS13)
            continue;
        const char *name = sdal_data_sel_to_str(sel);
        kelvra_serdes_set_tx_data_sel(s, addr, sel);
        kelvra_serdes_set_rx_cmp_data(s, addr, sel);
        if (internal) {
            const long errors = (long)kelvra_serdes_get_errors(s, addr, KELVRA_LSB, 1);
            SDAL_LOG(s, SDAL_INFO, "%10s %7s %2s %10ld\n", mode, name, "", errors);
            continue;
        }
        kelvra_serdes_initialize_signal_ok(s, addr, 0);
        const long errors = (long)kelvra_serdes_get_errors(s, addr, KELVRA_LSB, 1);
        const int ok = kelvra_serdes_get_signal_ok(s, addr, 0);
        SDAL_LOG(s, SDAL_INFO, "%10s %7s %2d %10ld ", mode, name, ok, errors);
        const int inverted = kelvra_serdes_get_rx_invert(s, addr);
        kelvra_serdes_set_rx_invert(s, addr, !inverted);
        SDAL_LOG(s, SDAL_INFO, "%10ld", (long)kelvra_serdes_get_errors(s, addr, KELVRA_LSB, 1));
        kelvra_serdes_set_rx_invert(s, addr, inverted);
        kelvra_serdes_set_rx_cmp_mode(s, addr, KELVRA_CMP_MODE_XOR);
        SDAL_LOG(s, SDAL_INFO, " %10ld\n", (long)kelvra_serdes_get_errors(s, addr, KELVRA_LSB, 1));
        kelvra_serdes_set_rx_cmp_mode(s, addr, KELVRA_CMP_MODE_MAIN_PATGEN);
    }
    if (internal)
        SDAL_LOG(s, SDAL_INFO, "\n");
}

void InitAndLoopback(Sdal_t *s, uint addr, const Kelvra_diag_config_t *config)
{
    for (const int *divider = config->dividers; divider && *divider != -1; divider++) {
        Kelvra_serdes_init_config_t *init = kelvra_serdes_init_config_construct(s);
        if (!init)
            return;
        init->tx_divider = init->rx_divider = (uint)*divider;
        // A divider the lane does not take is expected to fail its
        // initialisation: that code is read and dropped, while failures
        // recorded before it stay on the handle.
        const int kept = s->return_code;
        const uint stream = s->stream_err_logging;
        s->stream_err_logging = 0;
        kelvra_serdes_init(s, addr, init);
        s->stream_err_logging = stream;
        kelvra_serdes_init_config_destruct(s, init);
        const int code = sdal_get_return_code(s);
        s->return_code = kept;
        SDAL_LOG(s, SDAL_DEBUG1, "SBus %s, divider %d, initialisation return code %d\n", sdal_addr_to_str(addr),
                 *divider, code);
        LoopbackTable(s, addr, true);
        LoopbackTable(s, addr, false);
        if (config->first_divider_only)
            return;
    }
}

void PmdStatistics(Sdal_t *s, uint addr)
{
    SDAL_LOG(s, SDAL_INFO, "########## %s %s %s\n", "SerDes PMD debug for SBus address", sdal_addr_to_str(addr),
             " ##############################");
    Kelvra_serdes_pmd_debug_t *record = kelvra_serdes_pmd_debug_construct(s);
    if (!record)
        return;
    kelvra_serdes_pmd_debug(s, addr, record);
    kelvra_serdes_pmd_debug_print(s, record);
    kelvra_serdes_pmd_debug_destruct(s, record);
}

bool AvspChip(Sdal_t *s, uint addr) { return strncmp(sdal_get_chip_name(s, addr >> 12 & 0xF), "AVSP-", 5) == 0; }

// False when the lane's process is not one the diagnostics know.
bool DiagnoseLane(Sdal_t *s, uint addr, const Kelvra_diag_config_t *c)
{
    kelvra_diag_sbus_rw_test(s, addr, 2);
    if (c->sbus_dump && !s->scpu_int_only)
        kelvra_diag_sbus_dump(s, addr, (int)c->show_bits);
    if (!KnownProcess(s, addr))
        return false;
    const uint chip = addr >> 12 & 0xF;
    bool healing = false;
    if (!s->scpu_int_only) {
        if (AvspChip(s, addr) && avsp_get_self_healing(s, chip)) {
            avsp_set_self_healing(s, chip, 0);
            healing = true;
        }
        if (c->cycles)
            kelvra_scpu_diag(s, addr, (int)c->cycles);
    }
    if (c->dma_dump || c->dmem_dump || c->imem_dump)
        kelvra_serdes_mem_dump(s, addr, (int)c->show_bits, (int)c->columns, (int)c->dma_dump, (int)c->dmem_dump,
                               (int)c->imem_dump, (int)c->reserved36);
    if (c->state_dump)
        kelvra_serdes_state_dump(s, addr);
    if (c->pmd_debug)
        PmdStatistics(s, addr);
    if (c->serdes_init)
        InitAndLoopback(s, addr, c);
    if (healing)
        avsp_set_self_healing(s, chip, 1);
    return true;
}

} // namespace

extern "C" {

int kelvra_serdes_diag(Sdal_t *sdal, uint addr, Kelvra_diag_config_t *config)
{
    if (!config)
        return 0;
    // A refused address has lowered the return code: that is the answer, so
    // that a refusal never reads as a finished diagnosis.
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, (uint)PROCESS_B, (uint)PROCESS_E, (uint)PROCESS_F) ||
        !sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 5, 3u, 1u, 0xFFu, 21u, 22u))
        return sdal->return_code;
    Kelvra_addr_t record;
    kelvra_addr_init(&record);
    kelvra_addr_to_struct(addr, &record);
    record.next = nullptr;
    const bool finished = ForEachDevice(sdal, &record, false, [&](uint lane) {
        return !IsSerdesType(sdal_get_ip_type(sdal, lane)) || DiagnoseLane(sdal, lane, config);
    });
    return finished ? sdal->return_code : 0;
}

int kelvra_diag(Sdal_t *sdal, uint addr, Kelvra_diag_config_t *config)
{
    Kelvra_diag_config_t *own = nullptr;
    if (!config) {
        own = kelvra_diag_config_construct(sdal);
        if (!own)
            return -1; // no room for a request: nothing is run
        own->columns = 1;
        config = own;
    }
    const int before = sdal->return_code;
    SDAL_LOG(sdal, SDAL_INFO, "SDAL version %s, compiled %s %s\n", SDAL_VERSION, __DATE__, __TIME__);
    SDAL_LOG(sdal, SDAL_INFO, "sdal->return_code: %d\n", sdal->return_code);
    if (sdal->capabilities & 0x04) {
        RunRemote(sdal, addr, config);
    } else {
        Kelvra_addr_t record;
        kelvra_addr_init(&record);
        kelvra_addr_to_struct(addr, &record);
        record.next = nullptr;
        const uint verbose = sdal->verbose;
        sdal->verbose = 0;
        kelvra_device_info_options(sdal, &record, 0, nullptr);
        sdal->verbose = verbose;
        ForEachDevice(sdal, &record, true, [&](uint device) {
            const uint type = sdal_get_ip_type(sdal, device);
            if (type == 0)
                return true;
            if (!sdal_check_process(sdal, device, __func__, __LINE__, 1, 3, (uint)PROCESS_B, (uint)PROCESS_E,
                                    (uint)PROCESS_F))
                return false;
            if (IsSerdesType(type))
                kelvra_serdes_diag(sdal, device, config);
            else if (config->sbus_dump)
                kelvra_diag_sbus_dump(sdal, device, (int)config->show_bits);
            return true;
        });
    }
    if (own)
        kelvra_diag_config_destruct(sdal, own);
    return sdal->return_code == before ? 0 : -1;
}

} // extern "C"
