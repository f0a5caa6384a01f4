// The SYSTEM nodes (typed: the interrupt monitor; list: system status and
// the IEEE 1588 mode), the REG node (register reads and writes by register
// space), the MODULE-INFO node (the plugged module's EEPROM, with the older
// decoder that nothing reaches), the PACKET node (packet generator and
// checker of a lane) and the stored-JSON node that no tree creates.
#ifndef AGENT_COMMANDS_SNIVA_SYSTEM_MODULE_COMMANDS_H
#define AGENT_COMMANDS_SNIVA_SYSTEM_MODULE_COMMANDS_H

#include <functional>
#include <string>

#include "operation_node.h"

class JSONWriter;

// "SYSTEM" of system types 3 and 15: GET-INTERRUPTS.
class SystemCommand : public TypedCommand<SystemCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(SystemCommand, TypedCommand<SystemCommand>)
    void LoadFunctors();
    void OperationGetInterruptMonitor(CommandWords &words);
};

// "SYSTEM" of system type 17: GET-STATUS and ENABLE-IEEE-1588. The two
// temperature-warning handlers are registered under no word.
class SystemCommandImproved : public ListCommand<SystemCommandImproved> {
public:
    SNIVA_NODE_CONSTRUCTOR(SystemCommandImproved, ListCommand<SystemCommandImproved>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationSet1588Mode(CommandWords &words);
    void OperationSetLowTempWarning(CommandWords &words);
    void OperationSetHighTempWarning(CommandWords &words);
};

// "REG" of system types 16 and 19. The seven handlers after the registered
// ones are registered under no word.
class RegCommand : public ListCommand<RegCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(RegCommand, ListCommand<RegCommand>)
    void LoadFunctors();
    void OperationReadDirectAddrEthWrapper(CommandWords &words);
    void OperationReadSerdesEthWrapper(CommandWords &words);
    void OperationReadPCSPCIeWrapper(CommandWords &words);
    void OperationReadSerdesPCIeWrapper(CommandWords &words);
    void OperationReadI2C(CommandWords &words);
    void OperationReadPCIe(CommandWords &words);
    void OperationWritePCIe(CommandWords &words);
    void OperationReadGPIO(CommandWords &words);
    void OperationWriteGPIO(CommandWords &words);
    void OperationReadDNLpStore(CommandWords &words);
    void OperationWriteDirectAddrEthWrapper(CommandWords &words);
    void OperationWriteSerdesEthWrapper(CommandWords &words);
    void OperationWritePCSPCIeWrapper(CommandWords &words);
    void OperationWriteSerdesPCIeWrapper(CommandWords &words);
    void OperationWriteI2C(CommandWords &words);
    void OperationReadEEPROM(CommandWords &words);
    void OperationWriteEEPROM(CommandWords &words);
};

// "MODULE-INFO": GET-ALL, the adapter's decoded module EEPROM as one JSON
// text, on every system type.
class ModuleInfoCommand : public TypedCommand<ModuleInfoCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(ModuleInfoCommand, TypedCommand<ModuleInfoCommand>)
    void LoadFunctors();
    void OperationGetAll(CommandWords &words);

    // The older decoder, reached by no word: "module_type",
    // "module_vendor", "module_part_number" and "module_compliance_code" of
    // the module at I2C address 0xA0, read through the RI2C command.
    void GetModuleInfo();
    // count bytes from offset, each appended as a character (asText) or as
    // lower-case hexadecimal without leading zeros.
    std::string GetModuleData(u32 offset, u32 count, bool asText);
};

// Word splitting of the older decoder: setargs splits text in place
// (counting only without argv), parsedargs returns the words of a copy of
// text in a null-ended array, freeparsedargs releases that array.
int setargs(char *text, char **argv);
char **parsedargs(const char *text, int *argc);
void freeparsedargs(char **argv);

// "PACKET" of system type 15: the packet generator and checker of a lane.
class PacketCommand : public TypedCommand<PacketCommand> {
public:
    SNIVA_NODE_CONSTRUCTOR(PacketCommand, TypedCommand<PacketCommand>)
    void LoadFunctors();
    void OperationGetStatus(CommandWords &words);
    void OperationEnableGenerator(CommandWords &words);
    void OperationEnableChecker(CommandWords &words);
    void OperationResetCounters(CommandWords &words);

private:
    // The lane operations (GET-STATUS, RESET-COUNTERS): no adapter, no lane,
    // then the call and its status.
    void RunLaneOperation(const std::string &operation, CommandWords &words,
                          const std::function<u32(CAdapter &, const std::string &, std::string &)> &call,
                          bool reading);
    // The switching operations: two words, "TRUE" or "FALSE", the call.
    void RunSwitch(const std::string &operation, CommandWords &words,
                   const std::function<u32(CAdapter &, const std::string &, bool)> &call);
};

// The adapter's stored JSON objects by position or tag; no tree creates it.
class GetJsonCommand : public PlainCommand<GetJsonCommand, true> {
public:
    SNIVA_NODE_CONSTRUCTOR(GetJsonCommand, PlainCommand<GetJsonCommand, true>)
    void LoadFunctors();
    void OperationGetResultsByPosition(CommandWords &words);
    void OperationGetResultsByTag(CommandWords &words);
    void OperationListJsonObjects(CommandWords &words);
    void OperationClearResultsByPosition(CommandWords &words);
    void OperationClearResultsByTag(CommandWords &words);
    void OperationRemoveJsonObjectByPosition(CommandWords &words);

private:
    // The adapter and the first word, each checked; null when either is missing.
    CAdapter *CheckedAdapter(const CommandWords &words, bool needsWord);
    // The object at the position the first word gives; null (reported) when
    // the position lies beyond the list.
    JSONWriter *ObjectAt(CAdapter *adapter, const CommandWords &words, unsigned *position);
};

#endif
