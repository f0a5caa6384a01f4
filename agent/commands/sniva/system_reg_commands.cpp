// The SYSTEM and REG nodes: the typed interrupt monitor, and the list-style
// system and register operations, each handing its words to one adapter
// operation (with the register space or the write flag of its word).
#include <string>

#include "adapter.h"
#include "function_info.h"
#include "list_operation.h"
#include "system_module_commands.h"
#include "zel_status.h"

namespace {

bool SystemTypedAccepts(u32 type)
{
    return type == 3 || type == 15;
}

constexpr u32 kSystemListType = 17;
constexpr u32 kRegControllerType = 16;  // the 100-gigabit family
constexpr u32 kRegSocType = 19;         // the system-on-chip family

E_REG_ACCESS_MODE Space(u32 mode)
{
    return static_cast<E_REG_ACCESS_MODE>(mode);
}

} // namespace

void SystemCommand::LoadFunctors()
{
    if (AcceptedSystemType(SystemTypedAccepts) != 0)
        Register("GET-INTERRUPTS", &SystemCommand::OperationGetInterruptMonitor);
}

void SystemCommand::OperationGetInterruptMonitor(CommandWords &)
{
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError("Unsupported Adapter. SNIVA SYSTEM GET-INTERRUPTS command not implemented.");
        return;
    }
    std::string text;
    const u32 status = adapter->GetInterruptMonitor(text);
    if (status == 0)
        AddResult(text);
    else if (status == ZEL_NOT_IMPLEMENTED)
        AddError("SNIVA SYSTEM GET-INTERRUPTS command not implemented.");
    else
        AddError("SNIVA SYSTEM GET-INTERRUPTS command failed.");
}

void SystemCommandImproved::LoadFunctors()
{
    if (ListSystemType() != kSystemListType)
        return;
    Register("GET-STATUS", &SystemCommandImproved::OperationGetStatus);
    Register("ENABLE-IEEE-1588", &SystemCommandImproved::OperationSet1588Mode);
}

void SystemCommandImproved::OperationGetStatus(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), "SYSTEM GET-STATUS", ListShape::Reading,
                     [&](CAdapter &adapter, std::string &text) { return adapter.SystemGetStatus(words, text); });
}

void SystemCommandImproved::OperationSet1588Mode(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), "SYSTEM ENABLE-IEEE-1588", ListShape::Acting,
                     [&](CAdapter &adapter, std::string &) { return adapter.SystemSet1588Mode(words); });
}

void SystemCommandImproved::OperationSetLowTempWarning(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), "SYSTEM SET-LOW-TEMP-WARNING", ListShape::Acting,
                     [&](CAdapter &adapter, std::string &) { return adapter.SystemSetLowTempWarning(words); });
}

void SystemCommandImproved::OperationSetHighTempWarning(CommandWords &words)
{
    RunListOperation(ResolveAdapter(), GetResult(), "SYSTEM SET-HIGH-TEMP-WARNING", ListShape::Acting,
                     [&](CAdapter &adapter, std::string &) { return adapter.SystemSetUpperTempWarning(words); });
}

void RegCommand::LoadFunctors()
{
    struct Entry {
        const char *word;
        void (RegCommand::*handler)(CommandWords &);
        bool controller;  // offered on system type 16
        bool soc;         // offered on system type 19
    };
    static const Entry kEntries[] = {
        {"RETHW", &RegCommand::OperationReadDirectAddrEthWrapper, true, false},
        {"RETHW-SERDES", &RegCommand::OperationReadSerdesEthWrapper, true, false},
        {"RPCIEW-PCS", &RegCommand::OperationReadPCSPCIeWrapper, true, false},
        {"RPCIEW-SERDES", &RegCommand::OperationReadSerdesPCIeWrapper, true, false},
        {"RI2C", &RegCommand::OperationReadI2C, true, false},
        {"RPCIE", &RegCommand::OperationReadPCIe, true, false},
        {"WPCIE", &RegCommand::OperationWritePCIe, true, false},
        {"RGPIO", &RegCommand::OperationReadGPIO, false, true},
        {"WGPIO", &RegCommand::OperationWriteGPIO, false, true},
        {"RDNLPSTORE", &RegCommand::OperationReadDNLpStore, true, true},
    };
    const u32 type = ListSystemType();
    for (const Entry &entry : kEntries) {
        if ((type == kRegControllerType && entry.controller) || (type == kRegSocType && entry.soc))
            Register(entry.word, entry.handler);
    }
}

// Each handler: its operation text, its shape and the adapter operation.
#define SNIVA_REG_HANDLER(Handler, word, shape, call)                                                                  \
    void RegCommand::Handler(CommandWords &words)                                                                      \
    {                                                                                                                  \
        RunListOperation(ResolveAdapter(), GetResult(), "REG " word, ListShape::shape,                                 \
                         [&](CAdapter &adapter, std::string &text) {                                                   \
                             (void)text;                                                                               \
                             return adapter.call;                                                                      \
                         });                                                                                           \
    }

SNIVA_REG_HANDLER(OperationReadDirectAddrEthWrapper, "RETHW", Reading, RegRead(words, text, Space(1)))
SNIVA_REG_HANDLER(OperationReadSerdesEthWrapper, "RETHW-SERDES", Reading, RegRead(words, text, Space(0)))
SNIVA_REG_HANDLER(OperationReadPCSPCIeWrapper, "RPCIEW-PCS", Reading, RegRead(words, text, Space(3)))
SNIVA_REG_HANDLER(OperationReadSerdesPCIeWrapper, "RPCIEW-SERDES", Reading, RegRead(words, text, Space(2)))
SNIVA_REG_HANDLER(OperationReadI2C, "RI2C", Reading, ReadI2C(words, text))
SNIVA_REG_HANDLER(OperationReadPCIe, "RPCIE", Reading, AccessPCIe(words, text, false))
SNIVA_REG_HANDLER(OperationWritePCIe, "WPCIE", Acting, AccessPCIe(words, text, true))
SNIVA_REG_HANDLER(OperationReadGPIO, "RGPIO", Reading, AccessGPIO(words, text, false))
SNIVA_REG_HANDLER(OperationWriteGPIO, "WGPIO", Acting, AccessGPIO(words, text, true))
SNIVA_REG_HANDLER(OperationReadDNLpStore, "RDNLPSTORE", Reading, ReadDNLpStore(words, text))
// Registered under no word.
SNIVA_REG_HANDLER(OperationWriteDirectAddrEthWrapper, "WETHW", Acting, RegWrite(words, Space(1)))
SNIVA_REG_HANDLER(OperationWriteSerdesEthWrapper, "WETHW-SERDES", Acting, RegWrite(words, Space(0)))
SNIVA_REG_HANDLER(OperationWritePCSPCIeWrapper, "WPCIEW-PCS", Acting, RegWrite(words, Space(3)))
SNIVA_REG_HANDLER(OperationWriteSerdesPCIeWrapper, "WPCIEW-SERDES", Acting, RegWrite(words, Space(2)))
SNIVA_REG_HANDLER(OperationWriteI2C, "WI2C", Acting, WriteI2C(words))
SNIVA_REG_HANDLER(OperationReadEEPROM, "REEPROM", Reading, AccessEEPROM(words, text, false))
SNIVA_REG_HANDLER(OperationWriteEEPROM, "WEEPROM", Acting, AccessEEPROM(words, text, true))

#undef SNIVA_REG_HANDLER
