// The state dump of one SerDes lane: firmware line, transmitter and receiver
// rows, electrical-idle thresholds, clock row, DFE text, the receiver state
// words and the clock-recovery words, each section selected by a mask.
#include <string>
#include <vector>

#include "sdal.h"
#include "sdal_serdes_util.h"

namespace {

using sdal_serdes::Design;
using sdal_serdes::Lsb;

constexpr const char *kDumpTag = "state dump";

struct Column {
    const char *title;
    int width;
};

constexpr Column kTxColumns[] = {{"Addr", 6}, {"TX", 2},   {"Width", 5}, {"Pam", 4},   {"Inv", 3},  {"Gray", 4},
                                 {"Pcode", 5}, {"Swzl", 4}, {"Data", 7}, {"Out", 3},   {"Pre3", 4}, {"Pre2", 4},
                                 {"Pre1", 4}, {"Atten", 5}, {"Post", 4}, {"Vert", 4},  {"Amp", 3},  {"Slew", 4},
                                 {"T2", 2}};
constexpr Column kRxColumns[] = {{"Addr", 6}, {"RX", 2},      {"Width", 5}, {"Pam", 4},  {"Inv", 3},  {"Gray", 4},
                                 {"Pcode", 5}, {"Swzl", 4},    {"Data", 7},  {"Cmp_Mode", 11}, {"EI", 3}, {"OK", 2},
                                 {"LK", 2},   {"LB", 2},      {"o_core", 6}, {"Term", 5}, {"Phase", 5}, {"E", 1},
                                 {"Errors", 10}};

// The transmit equalisation fields a design revision has, by column name.
struct EqColumn {
    const char *title;
    short Kelvra_serdes_tx_eq_t::*field;
    std::vector<uint> designs; // empty: every design
};

const EqColumn kEqColumns[] = {
    {"Pre3", &Kelvra_serdes_tx_eq_t::pre3, {6, 7}},
    {"Pre2", &Kelvra_serdes_tx_eq_t::pre2, {6, 7}},
    {"Pre1", &Kelvra_serdes_tx_eq_t::pre, {}},
    {"Atten", &Kelvra_serdes_tx_eq_t::atten, {}},
    {"Post", &Kelvra_serdes_tx_eq_t::post, {}},
    {"Vert", &Kelvra_serdes_tx_eq_t::vert, {5}},
    {"Amp", &Kelvra_serdes_tx_eq_t::amp, {4}},
    {"Slew", &Kelvra_serdes_tx_eq_t::slew, {1, 2, 4, 9}},
    {"T2", &Kelvra_serdes_tx_eq_t::t2, {5}},
};

// Firmware builds whose electrical-idle calibration has the three words,
// with the millivolt formula of each group.
constexpr uint kEiBuildsA[] = {0x2447, 0x2547, 0x244D, 0x2347};
constexpr uint kEiBuildsB[] = {0x1047, 0x104D};

// The clock-recovery words of design 9: LSB kRecoveryFirst and the 13 after it.
constexpr uint kRecoveryFirst = 0x60, kRecoveryWords = 14;

template <std::size_t N> bool Contains(const uint (&list)[N], uint value)
{
    for (uint v : list) {
        if (v == value)
            return true;
    }
    return false;
}

std::string Num(long value) { return std::to_string(value); }

class Dump {
public:
    Dump(Sdal_t *sdal, uint addr, uint selection) : s_(sdal), a_(addr), sel_(selection) {}
    ~Dump()
    {
        if (buf_)
            sdal_free(s_, buf_, kDumpTag);
    }
    Dump(const Dump &) = delete;
    Dump &operator=(const Dump &) = delete;

    bool On(uint bits) const { return (sel_ & bits) != 0; }
    template <typename... Args> void Add(const char *fmt, Args... args)
    {
        if constexpr (sizeof...(Args) == 0)
            sdal_buf_add(s_, &buf_, &end_, &size_, "%s", fmt);
        else
            sdal_buf_add(s_, &buf_, &end_, &size_, fmt, args...);
    }
    void Blank()
    {
        if (On(KELVRA_STATE_HEADING))
            Add("\n");
    }
    template <std::size_t N> void Row(const Column (&columns)[N], const std::vector<std::string> &cells)
    {
        std::string line;
        for (std::size_t i = 0; i < N; i++)
            line += Pad(i < cells.size() ? cells[i] : "", columns[i].width) + " ";
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        Add("%s\n", line.c_str());
    }
    template <std::size_t N> void Headings(const Column (&columns)[N])
    {
        if (!On(KELVRA_STATE_COLUMNS))
            return;
        std::vector<std::string> titles, dashes;
        for (const Column &c : columns) {
            titles.push_back(c.title);
            dashes.push_back(std::string((std::size_t)c.width, '-'));
        }
        Row(columns, titles);
        Row(columns, dashes);
    }
    char *Release()
    {
        if (!buf_)
            Add("%s", "");
        char *text = buf_;
        buf_ = nullptr;
        return text;
    }

    Sdal_t *s_;
    uint a_;

private:
    static std::string Pad(const std::string &text, int width)
    {
        return text.size() >= (std::size_t)width ? text : std::string((std::size_t)width - text.size(), ' ') + text;
    }

    uint sel_;
    char *buf_ = nullptr, *end_ = nullptr;
    int size_ = 0;
};

// Gray, precode and swizzle of an M4 lane, blank on the others.
void AddCoding(Sdal_t *s, uint a, bool rx, std::vector<std::string> *cells)
{
    if (sdal_get_ip_type(s, a) != 21) {
        cells->insert(cells->end(), {"", "", ""});
        return;
    }
    Kelvra_serdes_datapath_t path = {};
    if (rx)
        kelvra_serdes_get_rx_datapath(s, a, &path);
    else
        kelvra_serdes_get_tx_datapath(s, a, &path);
    cells->insert(cells->end(), {Num(path.gray), Num(path.precode), Num(path.swizzle)});
}

void TxSection(Dump &d)
{
    Sdal_t *s = d.s_;
    const uint a = d.a_;
    d.Headings(kTxColumns);
    int tx_ready = 0, rx_ready = 0, tx_width = 0, rx_width = 0, tx_pam = 0, rx_pam = 0;
    kelvra_serdes_get_tx_rx_ready(s, a, &tx_ready, &rx_ready);
    kelvra_serdes_get_tx_rx_width(s, a, &tx_width, &rx_width);
    kelvra_serdes_get_tx_rx_line_encoding(s, a, &tx_pam, &rx_pam);
    std::vector<std::string> cells = {sdal_addr_to_str(a), Num(tx_ready), Num(tx_width), sdal_line_encoding_to_str(tx_pam),
                                      Num(kelvra_serdes_get_tx_invert(s, a))};
    AddCoding(s, a, false, &cells);
    cells.push_back(sdal_data_sel_to_str(kelvra_serdes_get_tx_data_sel(s, a)));
    cells.push_back(Num(kelvra_serdes_get_tx_output_enable(s, a)));
    Kelvra_serdes_tx_eq_t eq;
    kelvra_serdes_tx_eq_init(&eq);
    kelvra_serdes_get_tx_eq(s, a, &eq);
    const uint design = Design(s, a);
    for (const EqColumn &c : kEqColumns) {
        bool has = c.designs.empty();
        for (uint dv : c.designs)
            has = has || dv == design;
        cells.push_back(has ? Num(eq.*c.field) : "");
    }
    d.Row(kTxColumns, cells);
}

void RxSection(Dump &d)
{
    Sdal_t *s = d.s_;
    const uint a = d.a_;
    d.Headings(kRxColumns);
    int tx_ready = 0, rx_ready = 0, tx_width = 0, rx_width = 0, tx_pam = 0, rx_pam = 0;
    kelvra_serdes_get_tx_rx_ready(s, a, &tx_ready, &rx_ready);
    kelvra_serdes_get_tx_rx_width(s, a, &tx_width, &rx_width);
    kelvra_serdes_get_tx_rx_line_encoding(s, a, &tx_pam, &rx_pam);
    std::vector<std::string> cells = {sdal_addr_to_str(a), Num(rx_ready), Num(rx_width), sdal_line_encoding_to_str(rx_pam),
                                      Num(kelvra_serdes_get_rx_invert(s, a))};
    AddCoding(s, a, true, &cells);
    const int mode = kelvra_serdes_get_rx_cmp_mode(s, a);
    cells.push_back(sdal_cmp_data_to_str(kelvra_serdes_get_rx_cmp_data(s, a)));
    cells.push_back(sdal_cmp_mode_to_str(mode));
    cells.push_back(kelvra_serdes_get_signal_ok_enable(s, a) ? Num(kelvra_serdes_get_electrical_idle(s, a) ? 1 : 0)
                                                             : "Dis");
    kelvra_serdes_get_signal_ok(s, a, 0); // the first read clears what was latched
    cells.push_back(Num(kelvra_serdes_get_signal_ok(s, a, 0)));
    cells.push_back(Num(kelvra_serdes_get_frequency_lock(s, a)));
    cells.push_back(Num(kelvra_serdes_get_rx_input_loopback(s, a)));
    char core[16];
    snprintf(core, sizeof core, "0x%x", kelvra_serdes_get_core_status(s, a));
    cells.push_back(core);
    cells.push_back(sdal_term_to_str(kelvra_serdes_get_rx_term(s, a)));
    cells.push_back("0");
    cells.push_back(Num(kelvra_serdes_get_error_flag(s, a, 0)));
    const bool counts = s->debug != 0 || (mode != KELVRA_CMP_MODE_OFF && mode != KELVRA_CMP_MODE_XOR);
    cells.push_back(counts ? Num((long)kelvra_serdes_get_errors(s, a, KELVRA_LSB, 0)) : "-");
    d.Row(kRxColumns, cells);
}

void EiSection(Dump &d)
{
    Sdal_t *s = d.s_;
    const uint a = d.a_;
    const uint build = sdal_get_firmware_build(s, a);
    const int threshold = kelvra_serdes_get_signal_ok_threshold(s, a);
    const bool group_a = Contains(kEiBuildsA, build);
    if (!group_a && !Contains(kEiBuildsB, build)) {
        d.Add("RX: EI threshold = %d\n", threshold);
        return;
    }
    int mv = group_a ? (threshold * 93 - 37) / 10 : (threshold * 498 + 2140) / 100;
    if (mv < 0)
        mv = 0;
    d.Add("RX: EI detection threshold        (12E,0x08) = %2d\n", (int)(kelvra_scpu_int(s, a, 0x12E, 0x08) & 0xFFFF));
    d.Add("RX: EI calibration user threshold (12E,0x10) = %2d  = ~%d mVppd\n", threshold, mv);
    d.Add("RX: EI common mode offset         (12E,0x20) = %2d\n", (int)(kelvra_scpu_int(s, a, 0x12E, 0x20) & 0xFFFF));
}

void ClockSection(Dump &d)
{
    if (d.On(KELVRA_STATE_COLUMNS))
        d.Add("    Addr         SCPU             TX PLL\n");
    d.Add("%8.8s %13.13s %18.18s\n", sdal_addr_to_str(d.a_), sdal_scpu_clk_to_str(kelvra_serdes_get_scpu_clk_src(d.s_, d.a_)),
          sdal_pll_clk_to_str(kelvra_serdes_get_tx_pll_clk_src(d.s_, d.a_)));
}

void DfeSection(Dump &d)
{
    Kelvra_serdes_dfe_state_t state = {};
    kelvra_serdes_get_dfe_state(d.s_, d.a_, &state);
    char *text = kelvra_serdes_dfe_state_to_str(d.s_, d.a_, &state, 0, 0, d.On(KELVRA_STATE_COLUMNS) ? 1 : 0);
    if (text) {
        d.Add("%s", text);
        sdal_free(d.s_, text, "dfe text");
    }
}

void RxWordsSection(Dump &d)
{
    d.Add("Rx State Dump for %s\n", sdal_addr_to_str(d.a_));
    d.Add("   ");
    for (int column = 0; column < 8; column++)
        d.Add("%7d", column);
    d.Add("\n");
    for (uint row = 0; row < 16; row++) {
        d.Add("%2d:", (int)row);
        for (uint column = 0; column < 8; column++)
            d.Add(" 0x%04x", kelvra_scpu_int(d.s_, d.a_, 0x126, (int)(row << 8 | column << 12)) & 0xFFFF);
        d.Add("\n");
    }
}

void ClockRecoverySection(Dump &d)
{
    d.Add("Clock recovery words for %s\n", sdal_addr_to_str(d.a_));
    d.Add("  LSB   Value\n");
    d.Add("------ ------\n");
    for (uint i = 0; i < kRecoveryWords; i++)
        d.Add("0x%04x 0x%04x\n", kRecoveryFirst + i, Lsb(d.s_, d.a_, kRecoveryFirst + i));
}

struct Section {
    uint bits;
    void (*print)(Dump &);
    bool recovery_only; // design 9 only
};

// In the order they print; the electrical-idle thresholds only with data.
constexpr Section kSections[] = {
    {KELVRA_STATE_TX, TxSection, false},
    {KELVRA_STATE_RX, RxSection, false},
    {KELVRA_STATE_EI, EiSection, false},
    {KELVRA_STATE_CLOCKS, ClockSection, false},
    {KELVRA_STATE_DFE, DfeSection, false},
    {KELVRA_STATE_DFE | KELVRA_STATE_RX_WORDS, RxWordsSection, false},
    {KELVRA_STATE_CLOCK_RECOVERY, ClockRecoverySection, true},
};

} // namespace

extern "C" {

char *kelvra_serdes_get_state_dump(Sdal_t *sdal, uint addr, uint disable_mask, int force)
{
    if (!sdal_check_process(sdal, addr, __func__, __LINE__, 1, 3, (uint)PROCESS_B, (uint)PROCESS_E, (uint)PROCESS_F) ||
        !sdal_check_ip_type(sdal, addr, __func__, __LINE__, 1, 3, 1u, 21u, 22u))
        return nullptr;
    Dump d(sdal, addr, ~disable_mask);
    const int before = sdal->return_code;
    sdal->suppress_errors++;
    const int running = kelvra_scpu_running(sdal, addr);
    const int crc = kelvra_scpu_crc(sdal, addr);
    const uint rev = kelvra_firmware_get_rev(sdal, addr);
    const uint build = kelvra_firmware_get_build_id(sdal, addr);
    const uint eng = kelvra_firmware_get_engineering_id(sdal, addr);
    const bool collect = force || (crc && running);
    if (d.On(KELVRA_STATE_HEADING)) {
        d.Add("########## %s %s %s\n", "SerDes state dump for SBus address", sdal_addr_to_str(addr),
              " ##############################");
        if (collect) {
            char name[24];
            snprintf(name, sizeof name, "SerDes_0x%x", sdal_get_ip_rev(sdal, addr));
            const int lsb = sdal_get_lsb_rev(sdal, addr);
            if (eng)
                d.Add("%s LSB rev %d. Firmware: 0x%04X_%04X_%03X.\n\n", name, lsb, rev, build, eng);
            else
                d.Add("%s LSB rev %d. Firmware: 0x%04X_%04X.\n\n", name, lsb, rev, build);
        }
    }
    const bool recovery = Design(sdal, addr) == 9;
    for (const Section &section : kSections) {
        if (!d.On(section.bits) || (section.recovery_only && !recovery))
            continue;
        if (collect) {
            section.print(d);
            d.Blank();
        } else if (section.bits != KELVRA_STATE_EI) {
            d.Add("%6s No data collected. CRC: %d, scpu_running: %d\n", sdal_addr_to_str(addr), crc, running);
        }
    }
    sdal->suppress_errors--;
    sdal->return_code = before;
    return d.Release();
}

void kelvra_serdes_state_dump(Sdal_t *sdal, uint addr)
{
    char *text = kelvra_serdes_get_state_dump(sdal, addr, 0, 1);
    if (!text)
        return;
    SDAL_LOG(sdal, SDAL_INFO, "%s", text);
    sdal_free(sdal, text, kDumpTag);
}

} // extern "C"
