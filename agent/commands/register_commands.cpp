// Register read and write commands: one read routine for every register
// space (single values and ranges with their options), one short function per
// write, and the upstream-bridge commands RROOT and WROOT.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

#include "adapter_commands.h"
#include "adapter_list.h"
#include "adapter_selection.h"
#include "command_checks.h"
#include "function_info.h"
#include "io_controller.h"
#include "jtag_adapter.h"
#include "retimer_eeprom.h"
#include "vtcl.h"
#include "zel_os.h"
#include "zkt_adapter.h"

namespace {

// The adapter of a command after the checks, or null (reported).
ActiveAdapterNode *CheckedNode(int argc, char **argv, void *selector)
{
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    return FoundError(argv, argc, handle, node, "") ? nullptr : node;
}

// Reports a parameter the command needs but did not get.
bool MissingParameters(int argc, int needed, const char *command, const char *usage)
{
    if (argc > needed)
        return false;
    char line[256];
    std::snprintf(line, sizeof(line), "Error: %s command is missing parameter(s) - %s \r\n", command, usage);
    vexasend(line, PRI_SILENT);
    return true;
}

// Selects a PHY address or device in the member and the access layer.
void SelectPhyAddress(CAdapter *adapter, u32 value)
{
    adapter->phyAddress = value;
    if (auto *common = dynamic_cast<CZKTAdapter *>(adapter))
        common->setPhyAddress(value);
}

void SelectPhyDevice(CAdapter *adapter, u32 value)
{
    adapter->phyDevice = value;
    if (auto *common = dynamic_cast<CZKTAdapter *>(adapter))
        common->setPhyDevice(value);
}

// One read of a register space; the value widened to 32 bits.
u32 ReadOne(CAdapter *adapter, RegisterType type, u32 page, u32 address, u32 *value)
{
    *value = 0;
    switch (type) {
    case REGISTER_PHY: {
        u16 word = 0;
        const u32 status = adapter->ReadPhy(adapter->phyDevice, address, &word);
        *value = word;
        return status;
    }
    case REGISTER_MAC:
        return adapter->ReadMac(address, value);
    case REGISTER_TESK:
    case REGISTER_TESK_FORTY_GIG:
        return adapter->ReadTesk(page, address, 32, 0, value);
    case REGISTER_EEPROM: {
        u16 word = 0;
        const u32 status = adapter->ReadEEPROM(address & 0xFFFF, &word);
        *value = word;
        return status;
    }
    case REGISTER_PCI:
        return adapter->ReadPCIe(address, value);
    case REGISTER_SDP:
        // A board on a USB-JTAG cable has its pins in a register; the PCI
        // adapters have no pin access and read 0.
        if (auto *board = dynamic_cast<JTAGAdapter *>(adapter)) {
            u32 first = 0;
            return board->ReadSDP(&first, value);
        }
        return 0;
    case REGISTER_I2C: {
        u8 byte = 0;
        const u32 status = adapter->ReadI2C(static_cast<u8>(address), static_cast<u8>(page), &byte);
        *value = byte;
        return status;
    }
    case REGISTER_FLASH: {
        u16 word = 0;
        const u32 status = adapter->ReadFlash(address, &word);
        *value = word;
        return status;
    }
    case REGISTER_ANALOG_PCIE:
        return adapter->ReadAnalogPCIe(address, value);
    case REGISTER_COMBINED_I2C: {
        u16 word = 0;
        const u32 status = adapter->ReadCI2C(static_cast<u8>(page), static_cast<u16>(address), &word);
        *value = word;
        return status;
    }
    case REGISTER_OXBR:
        return adapter->ReadOXBR(address, value);
    case REGISTER_LCB:
        return adapter->ExecutePCIeLCB(address, *value, PCIE_LCB_READ);
    }
    return ZEL_NOT_IMPLEMENTED;
}

bool UsesSecondParameter(RegisterType type)
{
    return type == REGISTER_TESK || type == REGISTER_I2C || type == REGISTER_TESK_FORTY_GIG ||
           type == REGISTER_COMBINED_I2C;
}

// The shape of a read command: checks, the read, the result "0x%x".
int ReadCommand(vtclInterp *in, int argc, char **argv, void *selector, RegisterType type)
{
    if (!CheckedNode(argc, argv, selector))
        return 0;
    bool ok = true;
    const u32 value = vexaReadRegister(argv, argc, selector, type, &ok);
    if (!ok)
        return 0;
    char result[16];
    std::snprintf(result, sizeof(result), "0x%x", value);
    vtclSetResult(in, result);
    return 0;
}

// Reports the errors a result record collected.
void ReportErrors(vtclInterp *in, const char *text)
{
    CFunctionInfo record(in);
    record.AddError(text);
    record.PrintResults(16);
    record.PrintError();
}

// A WCEEP script: the whole file when it is a readable regular file of at
// most 1 MiB. A device or a pipe is refused before it is opened (a pipe
// would wait for a writer, a device such as /dev/zero never ends), and no
// more than the limit is ever read.
bool ReadScriptFile(const char *path, std::string *text)
{
    constexpr std::streamsize kLargest = 1 << 20;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string read(static_cast<size_t>(kLargest) + 1, '\0');
    file.read(read.data(), kLargest + 1);
    if (file.bad() || file.gcount() > kLargest)
        return false;
    read.resize(static_cast<size_t>(file.gcount()));
    *text = std::move(read);
    return true;
}

} // namespace

u32 vexaReadRegister(char **argv, int argc, void *selector, RegisterType type, bool *ok)
{
    if (ok)
        *ok = true;
    const u32 handle = GetAdapterHandle(selector);
    ActiveAdapterNode *node = GetAdapterNode(handle);
    const int startIndex = UsesSecondParameter(type) ? 2 : 1;
    auto fail = [&](const char *word) {
        if (word)
            ReportInvalidParameter(word);
        if (ok)
            *ok = false;
        return 0u;
    };
    if (argc <= startIndex)
        return node ? fail(nullptr) : 0xFFFF;
    u32 start = 0;
    if (!StrictHex(argv[startIndex], &start))
        return fail(argv[startIndex]);
    const u32 page = startIndex == 2 ? LenientHex(argv[1]) : 0;

    u32 end = start;
    bool range = false;
    u32 step = 1;
    bool tcpOnly = false;
    bool phyAddressSet = false;
    bool phyDeviceSet = false;
    u32 optionValues[4] = {};
    // Every word is tested for every option; values convert strictly.
    for (int i = 0; i < argc; i++) {
        const char *word = argv[i];
        const char *colon = std::strchr(word, ':');
        const char *value = colon ? colon + 1 : "";
        if (HasPrefix(word, "E:")) {
            if (!StrictHex(value, &optionValues[0]))
                return fail(word);
            range = true;
        }
        if (HasPrefix(word, "P:") && node) {
            if (!StrictHex(value, &optionValues[1]))
                return fail(word);
            phyAddressSet = true;
        }
        if (HasPrefix(word, "D:") && node) {
            if (!StrictHex(value, &optionValues[2]))
                return fail(word);
            phyDeviceSet = true;
        }
        if (HasPrefix(word, "W:")) {
            if (!StrictHex(value, &optionValues[3]))
                return fail(word);
            step = optionValues[3] == 0 ? 1 : optionValues[3];
        }
        if (HasPrefix(word, "TCPONLY"))
            tcpOnly = true;
    }
    if (range && optionValues[0] != 0)
        end = optionValues[0];
    if (!node)
        return 0xFFFF;
    CAdapter *adapter = node->adapter;
    const u32 savedAddress = adapter->phyAddress;
    const u32 savedDevice = adapter->phyDevice;
    if (phyAddressSet)
        SelectPhyAddress(adapter, optionValues[1]);
    if (phyDeviceSet)
        SelectPhyDevice(adapter, optionValues[2]);

    u32 last = 0;
    bool read = false;
    u32 failed = ZEL_SUCCESS;
    std::string listing;
    if (end >= start) {
        for (u32 address = start;;) {
            ZelDelayMicroseconds(100);
            u32 value = 0;
            const u32 status = ReadOne(adapter, type, page, address, &value);
            if (status != ZEL_SUCCESS) {
                // A read that failed before any value was read leaves no
                // result: a script must not take it for a register of 0.
                // Its error line follows the values listed before it, in
                // address order.
                failed = status;
                if (ok && !read)
                    *ok = false;
                break;
            }
            read = true;
            last = value;
            if (printOutput) {
                char line[48];
                if (end == start) {
                    std::snprintf(line, sizeof(line), "%08x\r\n", value);
                    vexasend(line, PRI_SILENT);
                } else {
                    std::snprintf(line, sizeof(line), "%4x: %08x\r\n", address, value);
                    listing += line;
                }
            }
            if (end - address < step)
                break;
            address += step;
        }
    }
    if (range && !listing.empty()) {
        if (tcpOnly && interfaces) {
            interfaces->DisableInterface(INTERFACE_CONSOLE);
            interfaces->DisableInterface(INTERFACE_SERIAL);
        }
        vexasend(listing.c_str(), PRI_SILENT);
        if (tcpOnly && interfaces) {
            interfaces->EnableInterface(INTERFACE_CONSOLE);
            interfaces->EnableInterface(INTERFACE_SERIAL);
        }
    }
    ShowStatusErr(failed);
    if (phyAddressSet && savedAddress != 0xFFFF)
        SelectPhyAddress(adapter, savedAddress);
    if (phyDeviceSet && savedDevice != 0xFFFF)
        SelectPhyDevice(adapter, savedDevice);
    return last;
}

int vexaCommandReep(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_EEPROM);
}
int vexaCommandRmii(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_PHY);
}
int vexaCommandRmac(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_MAC);
}
int vexaCommandRoxbr(vtclInterp *in, int argc, char **argv, void *selector)
{
    if (CheckedNode(argc, argv, selector) && !MissingParameters(argc, 1, "ROXBR", "<register address>"))
        ReadCommand(in, argc, argv, selector, REGISTER_OXBR);
    return 0;
}
int vexaCommandRtesk(vtclInterp *in, int argc, char **argv, void *selector)
{
    ActiveAdapterNode *node = GetAdapterNode(GetAdapterHandle(selector));
    const bool fortyGig = node && node->adapter->macType == 0x50001;
    return ReadCommand(in, argc, argv, selector, fortyGig ? REGISTER_TESK_FORTY_GIG : REGISTER_TESK);
}
int vexaCommandRflash(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_FLASH);
}
int vexaCommandRi2c(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_I2C);
}
int vexaCommandRci2c(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_COMBINED_I2C);
}
int vexaCommandRsdp(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_SDP);
}
int vexaCommandRpcie(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_PCI);
}
int vexaCommandRapcie(vtclInterp *in, int argc, char **argv, void *selector)
{
    return ReadCommand(in, argc, argv, selector, REGISTER_ANALOG_PCIE);
}

int vexaCommandReadLCB(vtclInterp *in, int argc, char **argv, void *selector)
{
    if (!CheckedNode(argc, argv, selector))
        return 0;
    if (argc < 2) {
        vexasend("Error: RLCB command is missing a parameter - <register address> \r\n", PRI_SILENT);
        return 0;
    }
    return ReadCommand(in, argc, argv, selector, REGISTER_LCB);
}

namespace {

// The arguments of RROOT and WROOT: the capability (lenient hexadecimal) and
// the dword index (strict decimal). False when they are missing (the help
// lines are sent) or the index does not read.
bool RootArguments(int argc, char **argv, int needed, const char *const *help, u32 *capability, u32 *index)
{
    if (argc <= needed) {
        for (; *help; help++)
            vexasend(*help, PRI_SILENT);
        return false;
    }
    *capability = LenientHex(argv[1]);
    if (!StrictDecimal(argv[2], index)) {
        ReportInvalidParameter(argv[2]);
        return false;
    }
    return true;
}

const char *const kReadRootHelp[] = {"Error: RROOT command is missing a parameter - <register address> \r\n",
                                     "Example: RROOT <CapabilityId in hex> <DWORD in decimal>. RROOT 0X10 7. \r\n",
                                     "Note: Supported capabiltyIds are 0x0, 0x10, 0x19. \r\n", nullptr};
const char *const kWriteRootHelp[] = {
    "Error: WROOT command is missing parameter(s). Example: WROOT 0X10 12 1E0002. \r\n",
    "Format: WROOT <CapabilityId in hex> <DWORD in decimal> <register val in hex>. \r\n",
    "Note: Supported capabiltyIds are 0x0, 0x10, 0x19. \r\n", nullptr};

} // namespace

int vexaCommandReadRoot(vtclInterp *in, int argc, char **argv, void *selector)
{
    ActiveAdapterNode *node = CheckedNode(argc, argv, selector);
    u32 capability = 0;
    u32 index = 0;
    if (!node || !RootArguments(argc, argv, 2, kReadRootHelp, &capability, &index))
        return 0;
    u32 value = 0;
    const u32 status = node->adapter->ReadPCIeConfigSpaceParent(capability, index, value);
    char text[32];
    std::snprintf(text, sizeof(text), "%x\r\n", value);
    vtclSetResult(in, text);
    vexasend(text, PRI_SILENT);
    if (status != ZEL_SUCCESS)
        ReportErrors(in, "RROOT failed for the given register address.");
    return 0;
}

int vexaCommandWriteRoot(vtclInterp *in, int argc, char **argv, void *selector)
{
    ActiveAdapterNode *node = CheckedNode(argc, argv, selector);
    u32 capability = 0;
    u32 index = 0;
    if (!node || !RootArguments(argc, argv, 3, kWriteRootHelp, &capability, &index))
        return 0;
    const u32 status = node->adapter->WritePCIeConfigSpaceParent(capability, index, LenientHex(argv[3]));
    if (status != ZEL_SUCCESS)
        ReportErrors(in, "WROOT failed for the given register address.");
    return 0;
}

// Writes: checks, lenient hexadecimal parameters, one operation, its status.
#define ZKT_WRITE_COMMAND(name, needed, call)                                                                          \
    int name(vtclInterp *, int argc, char **argv, void *selector)                                                      \
    {                                                                                                                  \
        ActiveAdapterNode *node = CheckedNode(argc, argv, selector);                                                   \
        if (!node || MissingParameters(argc, needed, argv[0], "<register address> and/or <register_value>"))           \
            return 0;                                                                                                  \
        CAdapter *adapter = node->adapter;                                                                             \
        const u32 a1 = LenientHex(argv[1]);                                                                            \
        const u32 a2 = argc > 2 ? LenientHex(argv[2]) : 0;                                                             \
        const u32 a3 = argc > 3 ? LenientHex(argv[3]) : 0;                                                             \
        (void)a3;                                                                                                      \
        ShowStatusErr(call);                                                                                           \
        return 0;                                                                                                      \
    }

ZKT_WRITE_COMMAND(vexaCommandWmac, 2, adapter->WriteMac(a1, a2))
ZKT_WRITE_COMMAND(vexaCommandWeep, 2, adapter->WriteEEPROM(a1 & 0xFFFF, static_cast<u16>(a2)))
ZKT_WRITE_COMMAND(vexaCommandWoxbr, 2, adapter->WriteOXBR(a1, a2))
ZKT_WRITE_COMMAND(vexaCommandWtesk, 3, adapter->WriteTesk(a1, a2, 32, 0, a3))
ZKT_WRITE_COMMAND(vexaCommandWflash, 2, adapter->WriteFlash(a1, static_cast<u16>(a2)))
ZKT_WRITE_COMMAND(vexaCommandWi2c, 3, adapter->WriteI2C(static_cast<u8>(a2), static_cast<u8>(a1), static_cast<u8>(a3)))
ZKT_WRITE_COMMAND(vexaCommandWci2c, 3,
                  adapter->WriteCI2C(static_cast<u8>(a1), static_cast<u16>(a2), static_cast<u16>(a3)))
ZKT_WRITE_COMMAND(vexaCommandWpcie, 2, adapter->WritePCIe(a1, a2))
ZKT_WRITE_COMMAND(vexaCommandWapcie, 2, adapter->WriteAnalogPCIe(a1, a2))

int vexaCommandWmii(vtclInterp *, int argc, char **argv, void *selector)
{
    ActiveAdapterNode *node = CheckedNode(argc, argv, selector);
    if (!node || MissingParameters(argc, 2, argv[0], "<register address> and/or <register_value>"))
        return 0;
    CAdapter *adapter = node->adapter;
    const u16 address = static_cast<u16>(LenientHex(argv[1]));
    const u16 value = static_cast<u16>(LenientHex(argv[2]));
    const u32 savedAddress = adapter->phyAddress;
    const u32 savedDevice = adapter->phyDevice;
    bool addressSet = false;
    bool deviceSet = false;
    for (int i = 3; i < argc; i++) {
        if (HasPrefix(argv[i], "P:")) {
            SelectPhyAddress(adapter, LenientHex(argv[i] + 2));
            addressSet = true;
        } else if (HasPrefix(argv[i], "D:")) {
            SelectPhyDevice(adapter, LenientHex(argv[i] + 2));
            deviceSet = true;
        }
    }
    ShowStatusErr(adapter->WritePhy(adapter->phyDevice, address, value));
    if (addressSet && savedAddress != 0xFFFF)
        SelectPhyAddress(adapter, savedAddress);
    if (deviceSet && savedDevice != 0xFFFF)
        SelectPhyDevice(adapter, savedDevice);
    return 0;
}

int vexaCommandWsdp(vtclInterp *, int argc, char **argv, void *selector)
{
    ActiveAdapterNode *node = CheckedNode(argc, argv, selector);
    // Only a board on a USB-JTAG cable has a pin write: the direction byte
    // and the value byte of its pin register.
    auto *board = node ? dynamic_cast<JTAGAdapter *>(node->adapter) : nullptr;
    if (!board || MissingParameters(argc, 2, argv[0], "<io-direction> and/or <value>"))
        return 0;
    ShowStatusErr(board->WriteSDP(LenientHex(argv[1]), argc > 2 ? LenientHex(argv[2]) : 0));
    return 0;
}

int vexaCommandWriteLCB(vtclInterp *in, int argc, char **argv, void *selector)
{
    ActiveAdapterNode *node = CheckedNode(argc, argv, selector);
    if (!node)
        return 0;
    if (argc < 3) {
        vexasend("Error: WLCB command is missing parameter(s) - <register address> and/or <register_value> \r\n",
                 PRI_SILENT);
        return 0;
    }
    u32 value = LenientHex(argv[2]);
    if (node->adapter->ExecutePCIeLCB(LenientHex(argv[1]), value, PCIE_LCB_WRITE) != ZEL_SUCCESS)
        ReportErrors(in, "RLCB failed for the given register address.");
    return 0;
}

int vexaCommandWCEEP(vtclInterp *, int argc, char **argv, void *selector)
{
    ActiveAdapterNode *node = CheckedNode(argc, argv, selector);
    if (!node || MissingParameters(argc, 2, argv[0], "<device address> and/or <file name>"))
        return 0;
    // Families with a software-driven retimer bus program it from the
    // script file; the others answer "not implemented".
    auto *writer = dynamic_cast<RetimerEepromWriter *>(node->adapter);
    if (!writer) {
        ShowStatusErr(ZEL_NOT_IMPLEMENTED);
        return 0;
    }
    std::string script;
    if (!ReadScriptFile(argv[2], &script)) {
        vexasend("Error: WCEEP cannot read the script file\r\n", PRI_SILENT);
        ShowStatusErr(ZEL_INVALID_PARAMETER);
        return 0;
    }
    // The programming prints its own messages; its status adds nothing.
    writer->WriteOrrimoEEPROM(LenientHex(argv[1]), script);
    return 0;
}
