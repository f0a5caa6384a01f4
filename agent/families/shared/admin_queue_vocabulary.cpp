// The admin-queue component's lookups: the opcode vocabulary (data length,
// flags, name, hint), the firmware's return-code texts and the PHY-type
// names of the adapter's tables.
#include <iterator>

#include "adapter.h"
#include "admin_queue_ctrl_status_okl.h"

namespace {

constexpr const char *kRefer = "Flags to set: Refer to Oskaland datasheet.";
constexpr const char *kNone = "Flags to set: NONE";

struct OpcodeRow {
    u16 opcode;
    const char *name;
    u16 dataLength;
    u16 flags;
    const char *hint;
};

const OpcodeRow kOpcodes[] = {
    {0x0001, "ozuk_aqc_opc_get_ver", 0, 0, kRefer},
    {0x0002, "ozuk_aqc_opc_driver_ver", 32, 0, kRefer},
    {0x0003, "ozuk_aqc_opc_q_shutdown", 32, 0, kRefer},
    {0x0005, "ozuk_aqc_opc_get_exp_err", 0, 0, kRefer},
    {0x000A, "ozuk_aqc_opc_list_func_caps", 32, 0, kRefer},
    {0x000B, "ozuk_aqc_opc_list_dev_caps", 32, 0, kRefer},
    {0x0107, "ozuk_aqc_opc_manage_mac_read", 24, 0, kRefer},
    {0x0108, "ozuk_aqc_opc_manage_mac_write", 24, 0, kRefer},
    {0x0600, "ozuk_aqc_opc_get_phy_caps", 80, 0x1200, "Flags to set: BUF, LB"},
    {0x0601, "ozuk_aqc_opc_set_phy_cfg", 24, 0x1400, "Flags to set: BUF, RD"},
    {0x0603, "ozuk_aqc_opc_set_mac_cfg", 0, 0, kNone},
    {0x0605, "ozuk_aqc_opc_restart_an", 0, 0, kNone},
    {0x0607, "ozuk_aqc_opc_get_link_status", 32, 0x1200, "Flags to set: BUF, LB"},
    {0x0613, "ozuk_aqc_opc_set_event_mask", 0, 0, kNone},
    {0x0619, "ozuk_aqc_opc_set_phy_lb", 0, 0, kNone},
    {0x0620, "ozuk_aqc_opc_set_mac_lb", 0, 0, kNone},
    {0x0622, "ozuk_aqc_opc_set_phy_debug", 0, 0, kNone},
    {0x0680, "ozuk_aqc_opc_dnl_get_status", 28, 0x1000, "Flags to set: BUF."},
    {0x0681, "ozuk_aqc_opc_dnl_run", 0, 0, kNone},
    {0x0682, "ozuk_aqc_opc_dnl_call", 16, 0x1400, "Flags to set: BUF, RD."},
    {0x0683, "ozuk_aqc_opc_dnl_read_sto", 32, 0x1000, "Flags to set: BUF."},
    {0x0684, "ozuk_aqc_opc_dnl_write_sto", 0, 0, kRefer},
    {0x0686, "ozuk_aqc_opc_dnl_set_breakpoints", 24, 0x1400, "Flags to set: BUF, RD."},
    {0x0687, "ozuk_aqc_opc_dnl_read_log", 4096, 0x1200, "Flags to set: BUF, LB."},
    {0x06E0, "ozuk_aqc_opc_get_link_topo", 0, 0, kRefer},
    {0x06E1, "ozuk_aqc_opc_get_link_topo_pin", 0, 0, kRefer},
    {0x06E2, "ozuk_aqc_opc_read_i2c", 0, 0, kRefer},
    {0x06E3, "ozuk_aqc_opc_write_i2c", 0, 0, kRefer},
    {0x06E4, "ozuk_aqc_opc_read_mdio", 0, 0, kRefer},
    {0x06E5, "ozuk_aqc_opc_write_mdio", 0, 0, kRefer},
    {0x06E6, "ozuk_aqc_opc_set_gpio_by_func", 0, 0, kRefer},
    {0x06E7, "ozuk_aqc_opc_get_gpio_by_func", 0, 0, kRefer},
    {0x06E8, "ozuk_aqc_opc_set_led", 0, 0, kRefer},
    {0x06E9, "ozuk_aqc_opc_set_port_id_led", 0, 0, kRefer},
    {0x06EA, "ozuk_aqc_opc_get_port_options", 4096, 0x1000, "Flags to set: BUF."},
    {0x06EB, "ozuk_aqc_opc_set_port_option", 0, 0, kRefer},
    {0x06EC, "ozuk_aqc_opc_set_gpio", 0, 0, kRefer},
    {0x06ED, "ozuk_aqc_opc_get_gpio", 0, 0, kRefer},
    {0xFF08, "ozuk_aqc_opc_debug_dump_internals", 32, 0, kRefer},
    {0xFF09, "ozuk_aqc_opc_fw_logging", 32, 0x1400, "Flags to set: BUF, RD"},
    {0xFF10, "ozuk_aqc_opc_fw_logging_info", 64, 0, kRefer},
    {0xFF11, "ozuk_aqc_opc_get_clear_fw_log", 4096, 0x1000, "Flags to set: BUF."},
};
const OpcodeRow kUnknownOpcode = {0, "Unknown", 32, 0, kRefer};

const char *const kReturnCodes[] = {
    "No Error",
    "Operation not permitted",
    "No such element",
    "Bad opcode",
    "Operation interrupted",
    "I/O error",
    "No such resource",
    "Argument too long",
    "Try again",
    "Out of memory",
    "Permission denied",
    "Bad address",
    "Device or resource busy",
    "Attempt to create something that exists",
    "Invalid argument",
    "Not a typewriter",
    "No space left or allocation failure",
    "Function not implemented",
    "Parameter out of range",
    "Command flushed because a previous command completed in error",
    "Internal error, descriptor contains bad pointer",
    "Operation not allowed in current mode",
    "File too big",
    "Cannot find enough space in sideband or mailbox queue",
    "BMC update in progress",
};

const std::vector<std::string> kNoNames;

const std::vector<std::string> &Names(CAdapter *adapter, bool high)
{
    if (!adapter)
        return kNoNames;
    return high ? adapter->phyTypeNamesHigh : adapter->phyTypeNamesLow;
}

} // namespace

u32 AdminQueueCtrlStatusOKL::GetAQOpcodeInfo(u16 opcode, AQOpcodeDetails &details)
{
    const OpcodeRow *found = &kUnknownOpcode;
    for (const OpcodeRow &row : kOpcodes) {
        if (row.opcode == opcode)
            found = &row;
    }
    details.dataLength = found->dataLength;
    details.flags = found->flags;
    details.name = found->name;
    details.hint = found->hint;
    return 0;
}

std::string AdminQueueCtrlStatusOKL::GetAQErrorCode(u16 code)
{
    return code < std::size(kReturnCodes) ? kReturnCodes[code] : "Unknown error";
}

std::string AdminQueueCtrlStatusOKL::GetLinkGetStatusPhyType(u64 bits, bool high)
{
    const std::vector<std::string> &names = Names(adapter_, high);
    for (size_t i = 0; i < names.size(); i++) {
        if (bits >> (i % 64) & 1)
            return names[i];
    }
    return "UNKNOWN";
}

std::string AdminQueueCtrlStatusOKL::GetPhyTypeFromIdx(u16 index)
{
    const std::vector<std::string> &low = Names(adapter_, false);
    const std::vector<std::string> &high = Names(adapter_, true);
    if (index < low.size())
        return low[index];
    const u16 upper = (u16)(index - low.size());
    return upper < high.size() ? high[upper] : "UNKNOWN";
}
