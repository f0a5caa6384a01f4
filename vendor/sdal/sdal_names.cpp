// The name tables that turn the library's enumerations into text and back,
// and the fixed texts and number formatting built on them.
#include <stdlib.h>
#include <string.h>

#include "sdal.h"

namespace {

const Sdal_name_t kCommMethod[] = {{"SBUS", 0},         {"SDRA_SBUS", 0},    {"MDIO", 1},         {"SDRA_MDIO", 1},
                                   {"I2C", 3},          {"SDRA_I2C", 3},     {"SYSTEM_I2C", 4},   {"SDRA_JTAG", 5},
                                   {"JTAG", 5},         {"SDRA_BB_JTAG", 6}, {"BB_JTAG", 6},      {"BB_GPIO_JTAG", 7},
                                   {"GPIO_MDIO", 2},    {"OFFLINE", 8},      {nullptr, 0}};
const Sdal_name_t kScpuClk[] = {{"REFCLK", 0},      {"CORE_CLK", 1},           {"PCIE_CORE_CLK", 1}, {"TX_F10", 2},
                                {"TX_F40", 3},      {"REFCLK_DIV2", 4},        {"CORE_CLK_DIV2", 5}, {"PCIE_CORE_CLK_DIV2", 5},
                                {"TX_F10_DIV2", 6}, {"TX_F40_DIV2", 7},        {"TX_F20", 14},       {"TX_F80", 15},
                                {nullptr, 0}};
const Sdal_name_t kPllClk[] = {{"REFCLK", 0}, {"RX_DIVX", 16}, {"OFF", 48}, {"PCIE_CORE_CLK", 112}, {"PCIE_CORE_CLK_DIV2", 240},
                               {nullptr, 0}};
const Sdal_name_t kProcess[] = {{"PROCESS_B", 1}, {"PROCESS_E", 2}, {"PROCESS_F", 3}, {nullptr, 0}};
const Sdal_name_t kMemType[] = {{"ESB", 0},  {"ESB_DIRECT", 1},     {"LSB", 2},  {"LSB_DIRECT", 3},  {"DMEM", 4},
                                {"DMEM_PREHALTED", 5}, {"IMEM", 6}, {"BIG_REG_16", 8}, {"BIG_REG_32", 9}, {nullptr, 0}};
const Sdal_name_t kDataSel[] = {{"LOOPBACK", 9}, {"CORE", 8},   {"PRBS7", 0}, {"PRBS9", 1},  {"PRBS11", 2}, {"PRBS13", 6},
                                {"PRBS15", 3},   {"PRBS23", 4}, {"PRBS31", 5}, {"USER", 7},  {"PMD", 10},   {"AN", 11},
                                {nullptr, 0}};
const Sdal_name_t kCmpData[] = {{"PRBS7", 0},  {"PRBS9", 1},  {"PRBS11", 2}, {"PRBS13", 6},    {"PRBS15", 3},
                                {"PRBS23", 4}, {"PRBS31", 5}, {"OFF", 8},    {"SELF_SEED", 7}, {nullptr, 0}};
const Sdal_name_t kCmpMode[] = {{"OFF", 0}, {"XOR", 0x100}, {"TEST_PATGEN", 0x120}, {"MAIN_PATGEN", 0x200}, {nullptr, 0}};
const Sdal_name_t kTerm[] = {{"AVDD", 1}, {"FLOAT", 2}, {"AGND", 0}, {nullptr, 0}};
const Sdal_name_t kLineEncoding[] = {{"NRZ", 0}, {"PAM4", 1}, {"PAM2", 0}, {nullptr, 0}};
const Sdal_name_t kDfeTuneMode[] = {{"ICAL", 0},         {"PCAL", 1},      {"ICAL_ONLY", 2},  {"START_ADAPTIVE", 3},
                                    {"STOP_ADAPTIVE", 4}, {"ENABLE_RR", 5}, {"DISABLE_RR", 6}, {nullptr, 0}};
const Sdal_name_t kRxClock[] = {{"PD", 0}, {"iclk", 1}, {"qclk", 2}, {"rclk", 3}, {nullptr, 0}};
const Sdal_name_t kRxClockCdc[] = {{"DATA", 0}, {"EDGE", 1},  {"~DATA", 2},  {"~EDGE", 3},  {"iclk", 5},   {"qclk", 6},
                                   {"rclk", 7}, {"PD", 4},    {"~iclk", 9},  {"~qclk", 10}, {"~rclk", 11}, {nullptr, 0}};
const Sdal_name_t kIpType[] = {
    {"Unused", 0},           {"SerDes", 1},           {"SBus Controller", 2},   {"SBus Master SCPU", 3},
    {"QPI", 4},              {"SerDes Blackhawk", 5}, {"PCS64B66B", 6},         {"Auto Negotiation", 7},
    {"PCS64B66B FEC", 8},    {"PCIe PCS", 9},         {"Core PLL", 10},         {"CPLL_LC", 31},
    {"EFUSE", 29},           {"PMRO", 11},            {"SerDes PMRO", 44},      {"Rescal", 30},
    {"DDR address", 12},     {"DDR data", 13},        {"DDR train", 14},        {"DDR CTC", 15},
    {"DDR STOP", 16},        {"Thermal Sensor", 17},  {"RMON", 18},             {"Link Emulator", 19},
    {"AVSP Control Logic", 20}, {"SerDes M4", 21},    {"SerDes P1", 22},        {"MLD", 23},
    {"RS FEC Bridge", 24},   {"Crosspoint", 25},      {"MAX", 26},              {"Thermal Sensor", 27},
    {"SAPPH GearBox", 32},   {"SAPPH GearBox Top", 33}, {"RSFEC 528", 34},      {"RSFEC 528 544", 35},
    {"Host Aligner", 36},    {"Mod Aligner", 37},     {"Control Logic", 38},    {"OSC/SSC PLL", 39},
    {"Garnet 25GE Logic", 40}, {"SGMII PCS", 41},     {"Kelvra PHY Controller", 42}, {"MLD RX2", 43},
    {"SerDes Osprey", 45},   {"RS4K FEC", 46},        {"BCH16K FEC", 47},       {"ADC Temp Sensor", 48},
    {"BIAS", 49},            {"Clock Buffer", 50},    {"Logic Analyzer", 51},   {"MXS Test", 52},
    {"MXS Subsystem", 53},   {"System PLL", 54},      {"ROSC", 55},             {"XTAL", 56},
    {"D7S SBus2APB Bridge", 57}, {"Link Emulator", 129}, {"Super Link Em Packet", 130}, {"Super Link Emulator", 131},
    {"MXU Test Interface", 132}, {"Padframe Control", 136}, {"RAM PMRO", 137}, {"Pandora LSB", 138},
    {"SerDes Broadcast", 255}, {nullptr, 0}};
static_assert(sizeof kIpType / sizeof kIpType[0] == 66, "65 IP type rows and the end row");

const char *const kLogTypes[] = {"DEBUG0",  "DEBUG1",  "DEBUG2",  "DEBUG3",  "DEBUG4",  "DEBUG5",    "DEBUG6",
                                 "DEBUG7",  "DEBUG8",  "DEBUG9",  "DEBUG10", "DEBUG11", "DEBUG12",   "DEBUG13",
                                 "DEBUG14", "DEBUG15", "MEM_LOG", "DATA_CHAR", "DATA_CHAR_ADD", "ERROR", "WARNING",
                                 "INFO"};

char g_cmp_mode_miss[16];
char g_ip_type_miss[32];
char g_bigint[4][32];
int g_bigint_next;

} // namespace

extern "C" {

const char *sdal_value_to_name(const Sdal_name_t *table, int value, const char *miss)
{
    for (; table->name; table++) {
        if (table->value == value)
            return table->name;
    }
    return miss;
}

int sdal_name_to_value(const Sdal_name_t *table, const char *name, int skip, int *value)
{
    if (!name)
        return 0;
    for (const Sdal_name_t *row = table; row->name; row++) {
        if (sdal_strcasecmp(row->name, name) == 0) {
            *value = row->value;
            return 1;
        }
    }
    if (skip > 0) {
        for (const Sdal_name_t *row = table; row->name; row++) {
            if ((int)strlen(row->name) > skip && sdal_strcasecmp(row->name + skip, name) == 0) {
                *value = row->value;
                return 1;
            }
        }
    }
    return 0;
}

#define SDAL_NAME_PAIR_DEF(kind, table)                                                             \
    const char *sdal_##kind##_to_str(int value) { return sdal_value_to_name(table, value, "unknown"); } \
    int sdal_str_to_##kind(const char *name, int *value) { return sdal_name_to_value(table, name, 0, value); }
SDAL_NAME_PAIR_DEF(comm_method, kCommMethod)
SDAL_NAME_PAIR_DEF(scpu_clk, kScpuClk)
SDAL_NAME_PAIR_DEF(pll_clk, kPllClk)
SDAL_NAME_PAIR_DEF(mem_type, kMemType)
SDAL_NAME_PAIR_DEF(data_sel, kDataSel)
SDAL_NAME_PAIR_DEF(cmp_data, kCmpData)
SDAL_NAME_PAIR_DEF(term, kTerm)
SDAL_NAME_PAIR_DEF(line_encoding, kLineEncoding)
SDAL_NAME_PAIR_DEF(dfe_tune_mode, kDfeTuneMode)
SDAL_NAME_PAIR_DEF(rx_clock, kRxClock)
SDAL_NAME_PAIR_DEF(rx_clock_cdc, kRxClockCdc)
#undef SDAL_NAME_PAIR_DEF

const char *sdal_cmp_mode_to_str(int value)
{
    const char *name = sdal_value_to_name(kCmpMode, value, nullptr);
    if (name)
        return name;
    snprintf(g_cmp_mode_miss, sizeof g_cmp_mode_miss, "0x%04x", value & 0xFFFF);
    return g_cmp_mode_miss;
}

int sdal_str_to_cmp_mode(const char *name, int *value)
{
    if (sdal_name_to_value(kCmpMode, name, 0, value))
        return 1;
    if (!name || !*name)
        return 0;
    char *end = nullptr;
    const unsigned long number = strtoul(name, &end, 16);
    if (!end || *end != '\0' || number > 0xFFFF)
        return 0;
    *value = (int)number;
    return 1;
}

const char *sdal_ip_type_to_str(int value)
{
    const char *name = sdal_value_to_name(kIpType, value, nullptr);
    if (name)
        return name;
    snprintf(g_ip_type_miss, sizeof g_ip_type_miss, "KELVRA_UNKNOWN_IP (0x%x)", (uint)value);
    return g_ip_type_miss;
}

int sdal_str_to_ip_type(const char *name, int *value) { return sdal_name_to_value(kIpType, name, 0, value); }

const char *sdal_log_type_to_str(int log_sel)
{
    if (log_sel < 0 || log_sel >= (int)(sizeof kLogTypes / sizeof kLogTypes[0]))
        return "INVALID";
    return kLogTypes[log_sel];
}

const char *sdal_process_id_to_str(int process) { return sdal_value_to_name(kProcess, process, "UNKNOWN_PROCESS"); }
const char *sdal_bool_to_str(int value) { return value ? "TRUE" : "FALSE"; }
const char *sdal_onoff_to_str(int value) { return value ? "ON" : "OFF"; }
const char *sdal_enable_to_str(int value) { return value ? "enabled" : "disabled"; }

const char *sdal_bigint_to_str2(int64_t value, int commas)
{
    char *out = g_bigint[g_bigint_next];
    g_bigint_next = (g_bigint_next + 1) % 4;
    char digits[24];
    const uint64_t magnitude = value < 0 ? (uint64_t)0 - (uint64_t)value : (uint64_t)value;
    snprintf(digits, sizeof digits, "%llu", (unsigned long long)magnitude);
    const int count = (int)strlen(digits);
    int at = 0;
    if (value < 0)
        out[at++] = '-';
    for (int i = 0; i < count; i++) {
        if (commas && i > 0 && (count - i) % 3 == 0)
            out[at++] = ',';
        out[at++] = digits[i];
    }
    out[at] = '\0';
    return out;
}

const char *sdal_bigint_to_str(int64_t value) { return sdal_bigint_to_str2(value, 0); }

} // extern "C"
