// The device table (handle settings, then per chip one row per device with
// its revisions and firmware) and the state table (the state dump's sections
// as passes over the SerDes of an address record).
#include <string.h>

#include <string>

#include "sdal.h"
#include "sdal_diag_walk.h"

namespace {

using sdal_diag::ForEachDevice;
using sdal_diag::IsSerdesType;

constexpr uint kDiagTablesPmro = 11;

void PrintSettings(Sdal_t *s)
{
    SDAL_LOG(s, SDAL_INFO, "Kelvra Device Info:\n");
    SDAL_LOG(s, SDAL_INFO, "  Communication method:      %s\n", sdal_comm_method_to_str((int)s->communication_method));
    if (sdal_is_sdra_communication_method(s)) {
        SDAL_LOG(s, SDAL_INFO, "  Connected to:              %s:%d\n", s->sdra_server ? s->sdra_server : "", s->tcp_port);
        if (s->capabilities)
            SDAL_LOG(s, SDAL_INFO, "  Remote SDRA capabilities:  %x\n", s->capabilities);
    }
    if (s->verbose <= 1)
        return;
    std::string names;
    for (uint chip = 0; chip < s->chips && chip < SDAL_MAX_CHIPS; chip++)
        names += std::string(chip ? ", " : "") + sdal_get_chip_name(s, chip);
    SDAL_LOG(s, SDAL_INFO, "  Number of devices:         %d (%s)\n", (int)s->chips, names.c_str());
    SDAL_LOG(s, SDAL_INFO, "  debug:                     %x\n", s->debug);
    SDAL_LOG(s, SDAL_INFO, "  enable_debug_logging:      %x\n", s->debug_to_log_fn);
    SDAL_LOG(s, SDAL_INFO, "  enable_stream_logging:     %x\n", s->stream_logging);
    SDAL_LOG(s, SDAL_INFO, "  enable_stream_err_logging: %x\n", s->stream_err_logging);
    SDAL_LOG(s, SDAL_INFO, "  log size / data_char size: %d of %d / %d of %d\n", (int)(s->log_end - s->log), s->log_size,
             (int)(s->data_char_end - s->data_char), s->data_char_size);
}

void PrintChipHeading(Sdal_t *s, uint chip)
{
    std::string line = "\nInformation for chip " + std::to_string(chip) + ":\n";
    char text[160];
    snprintf(text, sizeof text, "  JTAG ID: 0x%08x", sdal_get_jtag_idcode(s, chip));
    line += text;
    const char *name = sdal_get_chip_name(s, chip);
    if (name && *name) {
        snprintf(text, sizeof text, ";  %s rev %s", name, sdal_get_chip_rev_str(s, chip));
    } else {
        char bits[48];
        snprintf(text, sizeof text, " (%s)", sdal_hex_2_bin(bits, sdal_get_jtag_idcode(s, chip), 1, 32));
    }
    line += text;
    snprintf(text, sizeof text, ";  %s\n", sdal_get_process_id_str(s, chip));
    line += text;
    SDAL_LOG(s, SDAL_INFO, "%s", line.c_str());
    const char *prefix = s->debug > 3 ? "IP-ID " : "";
    SDAL_LOG(s, SDAL_INFO, "%s  Addr              IP Type  Rev  LSB Firmware        On Miscellaneous Info\n", prefix);
    SDAL_LOG(s, SDAL_INFO, "%s------ -------------------- ---- ---- -------------- -- ------------------\n", prefix);
}

void Append(std::string *line, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string *line, const char *fmt, ...)
{
    char text[128];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    *line += text;
}

void PrintDeviceRow(Sdal_t *s, uint addr, const char *avsp_name)
{
    const uint type = sdal_get_ip_type(s, addr);
    std::string line;
    if (s->debug > 3)
        Append(&line, "0x%02x: ", kelvra_sbus_rd(s, addr, 0xFF) & 0xFF);
    std::string type_name = sdal_ip_type_to_str((int)type);
    if (avsp_name && *avsp_name)
        type_name += std::string(" ") + avsp_name;
    Append(&line, "%6s %20s", sdal_addr_to_str(addr), type_name.c_str());
    if (type == kDiagTablesPmro) {
        Append(&line, "                              Simple PMRO metric: %d", (int)kelvra_pmro_get_metric(s, addr));
    } else if (type != 17 && type != 27) {
        const uint ip_rev = sdal_get_ip_rev(s, addr);
        if (ip_rev == 0xFFFF)
            Append(&line, "     ");
        else
            Append(&line, " 0x%02x", ip_rev);
        const int lsb = sdal_get_lsb_rev(s, addr);
        if (lsb < 0)
            Append(&line, "     ");
        else
            Append(&line, " 0x%02x", (uint)lsb);
        const uint rev = sdal_get_firmware_rev(s, addr), build = sdal_get_firmware_build(s, addr);
        if (rev == 0xFFFF) {
            Append(&line, " %11s   ", "");
        } else {
            const uint eng = IsSerdesType(type) ? kelvra_firmware_get_engineering_id(s, addr) : 0;
            const char suffix =
                IsSerdesType(type) && build == 0x45
                    ? " cp "[kelvra_serdes_mem_rd(s, addr, KELVRA_DMEM, 0x201) & 3]
                    : ' ';
            const int running = sdal_get_scpu_running_flag(s, addr);
            if (eng)
                Append(&line, " 0x%04X_%04X_%03X%c %d", rev, build, eng, suffix, running);
            else
                Append(&line, " 0x%04X_%04X%c     %d", rev, build, suffix, running);
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    SDAL_LOG(s, SDAL_INFO, "%s\n", line.c_str());
}

void PrintFirmwareWords(Sdal_t *s, uint addr)
{
    static constexpr uint kWords[] = {0, 1, 2, 3, 9, 10, 11, 12, 13, 14, 15, 16};
    std::string values, deltas;
    int previous = 0;
    for (uint k : kWords) {
        const int word = (int)(kelvra_scpu_int(s, addr, 0x126, (int)((k | 0x10) << 8)) & 0xFFFF);
        Append(&values, "%2x  ", (uint)word);
        Append(&deltas, "%2d  ", word - previous);
        previous = word;
    }
    SDAL_LOG(s, SDAL_INFO, "%s\n", values.c_str());
    SDAL_LOG(s, SDAL_INFO, "%s\n", deltas.c_str());
}

} // namespace

extern "C" {

void kelvra_device_info_options(Sdal_t *sdal, Kelvra_addr_t *record, uint ip_type,
                                Kelvra_state_table_options_t *options)
{
    PrintSettings(sdal);
    Kelvra_addr_t all;
    if (!record) {
        kelvra_addr_init(&all);
        kelvra_addr_init_broadcast(&all);
        record = &all;
    }
    if (!(options && options->table_only)) {
        for (uint chip = 0; chip < sdal->chips && chip < SDAL_MAX_CHIPS; chip++) {
            if (record->chip != 255 && record->chip != chip)
                continue;
            PrintChipHeading(sdal, chip);
            int count = 0;
            const char *const *names = nullptr;
            const char *chip_name = sdal_get_chip_name(sdal, chip);
            if (strncmp(chip_name, "AVSP-", 5) == 0)
                avsp_get_name_list(sdal, chip, nullptr, &count, &names);
            Kelvra_addr_t one = *record;
            one.chip = (unsigned char)chip;
            one.sbus = 255;
            one.next = nullptr;
            ForEachDevice(sdal, &one, true, [&](uint addr) {
                const uint type = sdal_get_ip_type(sdal, addr);
                if (ip_type == 0 || type == ip_type)
                    PrintDeviceRow(sdal, addr, (int)(addr & 0xFF) < count ? names[addr & 0xFF] : nullptr);
                return true;
            });
        }
    }
    if (sdal->verbose == 0)
        return;
    SDAL_LOG(sdal, SDAL_INFO, "\n");
    Kelvra_state_table_options_t table = {};
    if (options)
        table = *options;
    table.ip_type = ip_type;
    kelvra_serdes_print_state_table_options(sdal, record, &table);
    if (sdal->verbose < 3)
        return;
    SDAL_LOG(sdal, SDAL_INFO, "  Sdal_t buffers:\n");
    SDAL_LOG(sdal, SDAL_INFO, "  --------- data_char:       ---------\n%s\n", sdal->data_char ? sdal->data_char : "");
    SDAL_LOG(sdal, SDAL_INFO, "  --------- end of data_char ---------\n");
    SDAL_LOG(sdal, SDAL_INFO, "  --------- log:             ---------\n");
    fputs(sdal->log ? sdal->log : "", stdout);
    fflush(stdout);
    SDAL_LOG(sdal, SDAL_INFO, "  --------- end of log       ---------\n");
}

void kelvra_serdes_print_state_table_options(Sdal_t *sdal, Kelvra_addr_t *record,
                                             Kelvra_state_table_options_t *options)
{
    Kelvra_state_table_options_t none = {};
    const Kelvra_state_table_options_t &o = options ? *options : none;
    Kelvra_addr_t all;
    if (!record) {
        kelvra_addr_init(&all);
        kelvra_addr_init_broadcast(&all);
        record = &all;
    }
    const bool skips[7] = {o.skip_tx != 0,    o.skip_rx != 0,     o.skip_dfe != 0, o.skip_dfe != 0,
                           o.skip_clocks != 0, o.skip_pass5 != 0, false};
    for (int pass = 0; pass < 7; pass++) {
        if (skips[pass])
            continue;
        bool first = true, printed = false;
        ForEachDevice(sdal, record, false, [&](uint addr) {
            const uint type = sdal_get_ip_type(sdal, addr);
            if (!IsSerdesType(type) || (o.ip_type && type != o.ip_type))
                return true;
            uint selection = 1u << (pass + 1);
            if (first)
                selection |= KELVRA_STATE_COLUMNS;
            first = false;
            char *text = kelvra_serdes_get_state_dump(sdal, addr, ~selection, 0);
            if (text) {
                if (*text) {
                    SDAL_LOG(sdal, SDAL_INFO, "%s", text);
                    printed = true;
                }
                sdal_free(sdal, text, "state dump");
            }
            if (pass == 2 && sdal->verbose > 1 && type == 1)
                PrintFirmwareWords(sdal, addr);
            return true;
        });
        if (sdal_is_sdra_communication_method(sdal) && !o.keep_connection)
            sdal_close_connection(sdal);
        if (printed)
            SDAL_LOG(sdal, SDAL_INFO, "\n");
    }
}

} // extern "C"
