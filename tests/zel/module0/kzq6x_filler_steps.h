// The gigabit filler's steps as rows (condition on what the filler looks
// at, slot, operation), written from the family's table of steps, and the
// name each slot gets for one fill. Shared by the filler test on a bare
// adapter and the test that opens every device ID.
#ifndef ZKT_TESTS_ZEL_MODULE0_KZQ6X_FILLER_STEPS_H
#define ZKT_TESTS_ZEL_MODULE0_KZQ6X_FILLER_STEPS_H

#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zel_adapter.h"

namespace zkt::test::kzq6x_steps {

// What the steps look at.
struct Fill {
    // Compared as a plain number by Codes, Between, Above and Below, so a step that covers a
    // family is written as a range of codes.
    u32 code;
    // The rows look at bits 0x6 (see path), 0x200, 0x2000, 0x4000 and 0x20000000; other bits
    // change no name in the table.
    INIT_FLAGS flags;
    // Read by the last row alone, where it replaces the ResetAdapter operation that step 1 gave.
    bool virtual_function;
    // Counts in step 13 when path() is 0 and port access was not chosen; otherwise it has no
    // effect.
    bool flash_mapped;
    // Matters for code 6 alone, where it selects flash access by I/O port in step 13.
    bool pcix;
    // Works in two places: it keeps step 15 from replacing the flash words, and it lets flag
    // 0x4000 select the base driver operations in step 24.
    bool exclusive;
    bool driverless_unmapped; // driverless mode without process mapping of device memory
    bool connected;           // to the OS network driver
    bool no_flash;            // flash programming mode 2
    u32 programming_mode;     // the flash programming mode the JQ40 and JQ63 flash open looks at
    u16 device_id;
    // Masks out the two bits that choose the register access, so the result is 0, 2, 4 or 6. For
    // example 0x10000004 gives 4. The value 6 equals neither path2 nor path4, so step 1's register
    // operations stay, yet it still counts as nonzero for the flash words of step 13.
    u32 path() const { return flags & 0x6; }
};

using When = std::function<bool(const Fill &)>;
inline const When kAlways = [](const Fill &) { return true; };
// Holds when the fill's code is one of those listed.
inline When Codes(std::initializer_list<u32> codes)
{
    // The list is copied into a vector because the array behind an initializer_list ends with the
    // calling expression, while the returned condition is run much later from a row.
    std::vector<u32> list(codes);
    return [list](const Fill &f) {
        for (u32 c : list) {
            if (c == f.code)
                return true;
        }
        return false;
    };
}
// Both ends belong to the range: Between(13, 20) holds for 13 and for 20.
inline When Between(u32 low, u32 high)
{
    // Captured by value, since the parameters are gone by the time the condition runs.
    return [=](const Fill &f) { return f.code >= low && f.code <= high; };
}
// Strict: Above(60) begins at 61. Paired with Below(64), Above(63) therefore splits the codes with
// no gap and no overlap.
inline When Above(u32 code)
{
    return [=](const Fill &f) { return f.code > code; };
}
// Strict as well: the last code that Below(64) accepts is 63.
inline When Below(u32 code)
{
    return [=](const Fill &f) { return f.code < code; };
}
// The combinators hold copies of their operands, so a named condition can be used in several of
// them and a temporary one may be passed in.
inline When Not(When w)
{
    return [=](const Fill &f) { return !w(f); };
}
// Takes exactly two conditions; longer ones are nested, as in All(path2, Any(...)). The second is
// not run when the first fails.
inline When All(When a, When b)
{
    return [=](const Fill &f) { return a(f) && b(f); };
}
inline When Any(When a, When b)
{
    return [=](const Fill &f) { return a(f) || b(f); };
}

// One row: when it holds, the slot gets the operation. An operation of
// nullptr is the module's own of the slot's name; "" empties the slot.
struct Row {
    // Judged separately for each fill, so one table serves all combinations of code, flags and
    // mapping.
    When when;
    // Must match a name from _ZelGetFunctionTableSlotName letter for letter. A misspelling shows
    // up when a fill meets the row's condition, because SlotNumber is not called for other rows.
    const char *slot;
    // Not owned by the row: it has to point at a string literal or at text held by Keep.
    const char *operation;
};
// Expected recognises this by its first character, not by its address, so any empty string empties
// the slot.
constexpr const char *kEmpty = "";
// Recognised by the null pointer itself and tested before the text is looked at.
constexpr const char *kOwn = nullptr;

// A composed operation name that lives as long as the rows that point at it.
inline const char *Keep(const std::string &name)
{
    // A deque leaves its elements in place when it grows at the end, so pointers handed out
    // earlier stay valid. A vector would move the strings, and a short string keeps its text
    // inside the object. Nothing is removed, so each call of Steps adds its composed names anew.
    static std::deque<std::string> names;
    names.push_back(name);
    return names.back().c_str();
}

// The six flash word-access slots, with prefix + slot name ("" empties them).
inline std::vector<Row> FlashWords(When when, const std::string &prefix)
{
    std::vector<Row> rows;
    // The suffix is both the slot's name and the tail of the operation: prefix "ZelSerial" gives
    // slot ReadFlash32 the name "ZelSerialReadFlash32". The prefix brings its own leading
    // underscore where the operation has one.
    for (const char *suffix : {"ReadFlash32", "ReadFlash16", "ReadFlash8", "WriteFlash32", "WriteFlash16", "WriteFlash8"})
        rows.push_back({when, suffix, prefix.empty() ? kEmpty : Keep(prefix + suffix)});
    return rows;
}

// Builds the whole table without knowing the fill. The order of the rows carries meaning:
// conditions overlap, and the last row that holds decides a slot. A row moved before a more
// general one for the same slot would lose its effect.
inline std::vector<Row> Steps()
{
    std::vector<Row> t;
    // Makes one row per slot, all with the same condition and operation. With the operation left
    // out, each slot gets the name composed from its own: "ResetLink" becomes
    // "_ZelKzq6xResetLink".
    auto add = [&t](When when, std::initializer_list<const char *> slots, const char *operation = kOwn) {
        for (const char *slot : slots)
            t.push_back({when, slot, operation});
    };
    auto add_rows = [&t](const std::vector<Row> &rows) { t.insert(t.end(), rows.begin(), rows.end()); };
    // path2 and path4 cannot both hold, so their rows for the register slots do not compete.
    const When path2 = [](const Fill &f) { return f.path() == 2; };
    const When path4 = [](const Fill &f) { return f.path() == 4; };

    // 1
    add(kAlways, {"InitAdapterFunctions", "InitializeAdapter", "ReleaseAdapter", "StartAdapter", "StopAdapter",
                  "ResetAdapter", "ResetPhy", "GetMsixMemorySize", "ToggleAdapterLed", "BlinkAdapterLed",
                  "GetRegisterSetAddress", "GetRegisterSetIoAddress", "SetIoMode", "GetAdapterFamily",
                  "ReadMacRegister32", "WriteMacRegister32", "IsFpgaDevice"});
    // Operations are spelled out where the name is not "_ZelKzq6x" plus the slot's name, as with
    // the generic ones here.
    add(kAlways, {"ReadSerialNumber"}, "_ZelGenericReadSerialNumber");
    add(kAlways, {"ReadMsixMemory32"}, "_ZelGenericReadMsixMemory32");
    add(kAlways, {"WriteMsixMemory32"}, "_ZelGenericWriteMsixMemory32");
    add(kAlways, {"ForceAccessToFlashByRegisters"}, "_ZelKzq6xForceAccessToFlashByRegisters");
    add(kAlways, {"GetMaxPacketSize"}, "_ZelKzq6xCalculateMaxPacketSize");
    // 2
    const When window = All(path2, Any(Codes({54, 55, 57, 58, 59, 60}), Above(63)));
    // Replaces what step 1 put there. With path 2, code 60 gets the Pci operation, while codes 61
    // to 63 lie outside the condition and keep _ZelKzq6xReadMacRegister32.
    add(window, {"ReadMacRegister32"}, "_ZelGenericReadMacRegister32Pci");
    add(window, {"WriteMacRegister32"}, "_ZelGenericWriteMacRegister32Pci");
    add(window, {"IsPciCsrSupported"}, "_ZelKzq6xIsPciCsrSupported");
    // Path 4 depends on no code, unlike path 2.
    add(path4, {"ReadMacRegister32"}, "_ZelKzq6xReadMacRegisterIo32");
    add(path4, {"WriteMacRegister32"}, "_ZelKzq6xWriteMacRegisterIo32");
    // No later row names the 16-bit and 8-bit register slots, so they end up empty in every fill.
    add(kAlways, {"ReadMacRegister16", "ReadMacRegister8", "WriteMacRegister16", "WriteMacRegister8"}, kEmpty);
    // 3
    add(kAlways, {"GetPhyAddress", "GetPhyId", "ReadPhyRegister16", "WritePhyRegister16", "WritePhyRegister16Ex",
                  "SetPhyAddress", "ReadI2CEeprom8", "WriteI2CEeprom8", "ExtractPhyPage"});
    add(kAlways, {"ReadPhyRegister16Ex"}, "_ZeIKzq6xReadPhyRegister16Ex");
    add(Codes({67}), {"ReadMphyRegister32"}, "_ZeIKzq6xReadMphyRegister32");
    // Code 67 fills the five Mphy slots between this row and the one before; the next row empties
    // the same five for the other codes.
    add(Codes({67}), {"WriteMphyRegister32", "SetMphyGbeMode", "SetMphySapisMode", "SetMphyLoopbackInSapisMode"});
    add(Not(Codes({67})), {"ReadMphyRegister32", "WriteMphyRegister32", "SetMphyGbeMode", "SetMphySapisMode",
                           "SetMphyLoopbackInSapisMode"},
        kEmpty);
    // 4
    add(kAlways, {"AllocateTransmitResources", "AllocateReceiveResources", "FreeTransmitResources",
                  "FreeReceiveResources", "SetTransmitUnit", "SetReceiveUnit", "SetInterrupts", "TransmitDataOnQueue",
                  "TransmitDataOnQueueAndConfirm", "TransmitDataAndDescOnQueueAndConfirm", "LoadPackets",
                  "TransmitPackets", "ReceiveDataOnQueue", "SetRxDescriptorType", "GetRxDescriptorType",
                  "SetTxDescriptorType", "GetTxDescriptorType", "GetCurrentRxHwBuffer", "GetCurrentTxHwBuffer",
                  "GiveCurrentRxResourceBackToHw", "GetReceiveResourceCountOnQueue", "SetResourceCalculationMethod",
                  "GetSupportedResourceMethods"});
    add(kAlways, {"ReleaseReceiveResourcesPerQueue"}, "_ZelKzq6xFreeReceiveResourcesPerQueue");
    // This operation carries no family part in its name, so it cannot be left to the default.
    add(kAlways, {"GetTransmitResourceCountOnQueue"}, "_ZelGetTransmitResourceCountOnQueue");
    // 5
    add(kAlways, {"ResetLink", "GetLinkState", "GetLinkSettings", "GetFlowControlPauseTime",
                  "SetFlowControlPauseTime", "GetLinkCapabilities", "ReadAdapterMacAddress", "HasLinkChanged"});
    // 6
    add(kAlways, {"GetEepromSize", "ManuallyDetectEeprom", "SetStoreBadPacket", "ReadPartNumberString"});
    add(Between(13, 20), {"CalculateEepromSizeWord", "UpdateEepromSizeWord", "VerifyEepromSizeWord"});
    // Codes outside 13 to 20 get no EraseEepromImage at all, as no other row names the slot.
    add(Between(13, 20), {"EraseEepromImage"}, "_ZelKZV11EraseEepromImage");
    add(Not(Between(13, 20)), {"CalculateEepromSizeWord"}, "_ZelKzq6xGenericCalculateEepromSizeWord");
    add(Not(Between(13, 20)), {"UpdateEepromSizeWord"}, "_ZelKzq6xGenericUpdateEepromSizeWord");
    add(Not(Between(13, 20)), {"VerifyEepromSizeWord"}, "_ZelKzq6xGenericVerifyEepromSizeWord");
    // Must follow the generic rows. Code 62 first gets the generic update and then this one, while
    // its calculate and verify operations stay generic.
    add(Above(60), {"UpdateEepromSizeWord"}, "_ZelKzq6xUpdateEepromSizeWord");
    add(kAlways, {"IsEepromSizeWordReadOnly", "ReadEeprom16", "ReadEepromBuffer16", "WriteEeprom16",
                  "UpdateEepromChecksum", "ValidateEepromChecksum", "WriteEepromImage", "WriteEepromImageKeepConfig",
                  "CalculateEepromChecksum"});
    add(Below(64), {"WriteEepromImageToBuffer"}, "_ZelGenericWriteEepromImageToBuffer");
    add(Above(63), {"WriteEepromImageToBuffer"}, "_ZelKzq6xWriteEepromImageToBuffer");
    // Overrides the WriteEepromImage given to all codes a few rows earlier, so it has to stay
    // below that row.
    add(Above(63), {"WriteEepromImage"}, "_ZelKzv2xWriteEepromImage");
    // 7
    add(Not(Codes({69})), {"GetFlashChipIdString"}, kEmpty);
    add(kAlways, {"GetFlashInfoStructure", "GetFlashSize", "GetFlashChipId", "GetEepromFlashSize"});
    // Holds until step 25, which empties the slot again for codes 67 to 70 in flash programming
    // mode 2.
    add(kAlways, {"VerifyFlash"}, "_ZelVerifyFlash");
    // 8
    add(kAlways, {"GetAdapterStatistics", "ClearAdapterStatistics", "UpdateTxRxStatistics", "GetHwStatFailures",
                  "GetLanPort", "GetMediaType", "GetSfpType", "GetRxControlStructure", "GetRxControlStructureForQueue",
                  "GetTxControlStructure", "GetTxControlStructureForQueue", "TransmitDataAndDescriptorOnQueue",
                  "TransmitDescriptorOnQueue", "ReceiveDataAndDescriptorOnQueue", "SetCurrentTxQueue",
                  "SetCurrentRxQueue", "GetCurrentTxQueue", "GetCurrentRxQueue", "GetTxQueueCount", "GetRxQueueCount",
                  "DisableRxQueue", "GetRxResourceAllocationAmount", "GetTxResourceAllocationAmount", "IsQueueEnabled",
                  "IsLinkSecCapable", "GetTransmitDescriptorCountOnQueue"});
    add(kAlways, {"GetIpSecMaxSecurityAssociations"}, "_ZelKzq6xGetIpSecMaxSaCount");
    add(kAlways, {"GetUsedIpSecSaCount"}, "_ZelKzq6xGetUsedSaCount");
    add(kAlways, {"SendVirtualMail"}, "_ZelKzq6xSendPhysicalFunctionMail");
    add(kAlways, {"ReceiveVirtualMail"}, "_ZelKzq6xRcvPhysicalFunctionMail");
    // 9
    add(Codes({62}), {"GetFifoSize"}, "_ZelVortalmGetFifoSize");
    add(Codes({62}), {"ReadFifo32"}, "_ZelVortalmReadFifo32");
    add(Codes({62}), {"WriteFifo32"}, "_ZelVortalmWriteFifo32");
    add(Codes({62}), {"GetFifoRange"}, "_ZelVortalmGetFifoRange");
    // For codes above 67 these five names are provisional: step 23 writes its own over them. They
    // last for codes 64 to 67.
    add(Above(63), {"GetFifoSize"}, "_ZelZV20GetFifoSize");
    add(Above(63), {"ReadFifo32"}, "_ZelZV20ReadFifo32");
    add(Above(63), {"WriteFifo32"}, "_ZelZV20WriteFifo32");
    add(Above(63), {"GetFifoRange"}, "_ZelZV20GetFifoRange");
    add(Above(63), {"ReadSelectedFifo32"}, "_ZelZV20ReadSelectedFifo32");
    // Takes the codes left over by the rows above, 63 included. ReadSelectedFifo32 is not in the
    // list, so these codes have none.
    add(All(Not(Codes({62})), Below(64)), {"GetFifoSize", "ReadFifo32", "WriteFifo32", "GetFifoRange"});
    add(All(Above(19), Not(Codes({62}))), {"GetMsiCapabilities"}, "_ZelGenericGetMsiCapabilities");
    // 10
    add(Codes({62}), {"GetFilterCount", "SetHwDceArbiterConfiguration", "GetVfDeviceCount", "EnableVirtualDevices",
                      "ScanForEnabledVirtualDevices"});
    add(Codes({62}), {"GetNoOfVfsSupported"}, "_ZelKzq6xGetNumOfSupportedVfs");
    // The same operation as in step 9, whose condition leaves code 62 out; together the two rows
    // cover every code from 20 up.
    add(Codes({62}), {"GetMsiCapabilities"}, "_ZelGenericGetMsiCapabilities");
    // 11
    add(Any(Codes({31}), Above(60)), {"GetMsiXCapabilities"}, "_ZelGenericGetMsiXCapabilities");
    // 12
    add(kAlways, {"GetUltData", "InitializeOffloadCapabilities", "SetOffloadMode", "SetRarEntry", "GetRarEntry",
                  "GetAdapterMsiXInterruptMask"});
    add(Any(Codes({52}), Above(60)), {"SetHwMacAddressPacketClassification"});
    add(Above(51), {"GetNoOfVmdqPoolsSupported"});
    // The same set of codes as the timesync condition of step 20; the two should be kept alike.
    add(Any(Codes({31, 52, 62}), Above(63)), {"CheckValidTimeStamp"});
    // 13
    const When by_path = [](const Fill &f) { return f.path() != 0; };
    // Port access needs path 0 and then either flag 0x200 or code 6 on PCI-X. With by_path and the
    // three conditions below it divides all fills: exactly one of the five holds. Code 61 with
    // flags 0 is serial when the flash is not mapped and memory when it is; adding 0x200 makes it
    // port access.
    const When port_flash = [](const Fill &f) {
        return f.path() == 0 && ((f.flags & 0x200) || (f.code == 6 && f.pcix));
    };
    // Each condition excludes port_flash explicitly, so a mapped flash does not win over flag
    // 0x200.
    const When mem_flash = [port_flash](const Fill &f) { return f.path() == 0 && !port_flash(f) && f.flash_mapped; };
    const When none_flash = [port_flash](const Fill &f) {
        return f.path() == 0 && !port_flash(f) && !f.flash_mapped && f.code > 67;
    };
    const When serial_flash = [port_flash](const Fill &f) {
        return f.path() == 0 && !port_flash(f) && !f.flash_mapped && f.code <= 67;
    };
    // Any nonzero path, 6 included, goes to the serial operations, whether the flash is mapped or
    // not.
    add_rows(FlashWords(by_path, "ZelSerial"));
    add(port_flash, {"ReadFlash32"}, "_ZelKzq6xReadFlashIo32");
    add(port_flash, {"ReadFlash16"}, "_ZelKzq6xReadFlashIo16");
    add(port_flash, {"ReadFlash8"}, "_ZelKzq6xReadFlashIo8");
    add(port_flash, {"WriteFlash32"}, "_ZelKzq6xWriteFlashIo32");
    add(port_flash, {"WriteFlash16"}, "_ZelKzq6xWriteFlashIo16");
    add(port_flash, {"WriteFlash8"}, "_ZelKzq6xWriteFlashIo8");
    add_rows(FlashWords(mem_flash, "ZelMem"));
    // The empty prefix clears the six slots: codes above 67 have no word access when the flash is
    // neither mapped nor reached another way.
    add_rows(FlashWords(none_flash, ""));
    add_rows(FlashWords(serial_flash, "ZelSerial"));
    // 14
    add(Above(60), {"EraseFlashImage"}, "_ZelKzq6xRegisterSetEraseFlashImage");
    add(Above(60), {"EraseFlashRegion"}, "_ZelSerialEraseFlashRegion");
    // Replaces the words chosen in step 13 whatever the path and the mapping were. Steps 15 and 24
    // can still replace them after this.
    add_rows(FlashWords(Between(50, 60), "_ZelYkh8"));
    add(Between(50, 60), {"EraseFlashImage"}, "_ZelYkh8EraseFlashImage");
    add(Between(50, 60), {"EraseFlashRegion"}, "_ZelYkh8EraseFlashRegion");
    add(Codes({30}), {"EraseFlashImage"}, "_ZelKzq6xBramilEraseFlashImage");
    add(Codes({30}), {"EraseFlashRegion"}, "_ZelSerialEraseFlashRegion");
    // Code 7 and the codes above 10 that no earlier branch of the step took.
    const When remaining = [](const Fill &f) {
        // That is 7, 11 to 29 and 31 to 49. Code 31 gets its erase operation here only for a
        // while, as step 17 gives it another.
        return f.code == 7 || (f.code > 10 && f.code < 50 && f.code != 30);
    };
    add(remaining, {"EraseFlashImage"}, "_ZelSerialEraseFlashImage");
    add(remaining, {"EraseFlashRegion"}, "_ZelSerialEraseFlashRegion");
    // Only the writes are forced to serial. With a mapped flash, code 40 reads through
    // ZelMemReadFlash32 and writes through ZelSerialWriteFlash32.
    add(Codes({40}), {"WriteFlash32"}, "ZelSerialWriteFlash32");
    add(Codes({40}), {"WriteFlash16"}, "ZelSerialWriteFlash16");
    add(Codes({40}), {"WriteFlash8"}, "ZelSerialWriteFlash8");
    // The two generic erase names differ in their leading underscore, so they cannot be composed
    // from one prefix.
    add(Codes({1, 3, 6, 8}), {"EraseFlashImage"}, "ZelGenericEraseFlashImage");
    add(Codes({1, 3, 6, 8}), {"EraseFlashRegion"}, "_ZelGenericEraseFlashRegion");
    // 15
    const When unmapped = [](const Fill &f) { return f.driverless_unmapped && f.code <= 67 && !f.exclusive; };
    // Comes after step 14 so that it also replaces the _ZelYkh8 words of codes 50 to 60; their
    // erase operations stay. Exclusive fills and codes above 67 keep what they had.
    add_rows(FlashWords(All(unmapped, [](const Fill &f) { return !f.connected; }), "ZelSerial"));
    add_rows(FlashWords(All(unmapped, [](const Fill &f) { return f.connected; }), "ZelMem"));
    // 16
    add(kAlways, {"GetFlashWritePercentage"}, kEmpty);
    add(kAlways, {"WriteFlashImage"}, "ZelGenericWriteFlashImage");
    add(kAlways, {"FlashWriteEnable"}, "_ZelKzq6xEnableFlashWrites");
    add(kAlways, {"FlashWriteDisable"}, "_ZelKzq6xDisableFlashWrites");
    add(kAlways, {"SerialFlashWriteStatusRegister"}, "_ZelSerialFlashWriteStatusRegister");
    add(kAlways, {"GetFlashAddress", "GetFlashVerifyStartOffset", "GetNumberOfRarEntries", "IsVlanIdEnabled",
                  "SetupVlanFiltering", "EvaluateManageabilityCrcs", "GetAsfEepromSupport", "SetLineLoopback",
                  "EnableEth2FilterRx", "UpdatePacketContextInfo", "SetPromiscuousMode", "SetMacAddress",
                  "ReadMacAddressFromEeprom", "WriteMacAddressToEeprom"});
    // 17
    add(Codes({31}), {"EraseFlashImage"}, "_ZelKzq6xSolgraveEraseFlashImage");
    // Overrides the ZelGenericWriteFlashImage that step 16 gives to all codes, and so must stand
    // after it.
    add(Codes({31}), {"WriteFlashImage"}, "_ZelKzq6xSolgraveWriteFlashImage");
    add(Above(60), {"GetDescriptorCacheSize", "GetDescriptorCacheRange", "ReadDescriptorCache32", "ReadETrackId",
                    "WriteETrackId"});
    // 18
    add(kAlways, {"CheckMacAdrForQueue", "GetLinkMode", "SetLinkMode"});
    add(kAlways, {"GetSupportedLinkModes"}, "_ZelKzq6xGetSupportedLinkMode");
    add(Above(63), {"GetFilterCount", "GetRssHwSpecs", "GetQueueFromRDTable", "SetWakeUpFilters", "ClearWakeUpStatus",
                    "GetWakeUpStatus"});
    // Replaces the module's own operations from step 16 for codes 64 and up.
    add(Above(63), {"ReadMacAddressFromEeprom"}, "_ZelKZV20ReadMacAddressFromEeprom");
    add(Above(63), {"WriteMacAddressToEeprom"}, "_ZelKZV20WriteMacAddressToEeprom");
    // 19
    add(kAlways, {"GetOtpVersion"}, kEmpty);
    add(kAlways, {"GetEepromVersion"});
    // 20
    const When timesync = Any(Codes({31, 52, 62}), Above(63));
    add(timesync, {"TimesyncGetSystemTime", "TimesyncGetTxPacketTimestamp", "TimesyncGetRxPacketTimestamp",
                   "TimesyncClearTxPacketTimestamp", "TimesyncClearRxPacketTimestamp"});
    // Within the timesync codes this leaves 31, 52, 62 and 64 to 67.
    add(All(timesync, Below(68)), {"TimesyncGetRxSequenceId"});
    add(All(timesync, Below(68)), {"TimesyncWriteTimeAdjustment"}, "_ZelKzq6xTimesyncWriteTimeAdjustment");
    // The time adjustment changes hands between 67 and 68, but the clock rate and system timer
    // operations below change between 63 and 64. Codes 64 to 67 therefore mix the _ZelKzq6x
    // adjustment with the _ZelKZV20 timer set-up.
    add(All(timesync, Above(67)), {"TimesyncWriteTimeAdjustment"}, "_ZelJQ40TimesyncWriteTimeAdjustment");
    add(timesync, {"TimesyncIncrementTargetTimeClock"}, "_ZelKzq6xUpdateTargetTimeClock");
    add(All(timesync, Below(64)), {"TimesyncAdjustForClockRateError"}, "_ZelKzq6xTimesyncAdjustForClockRateError");
    add(All(timesync, Below(64)), {"TimesyncSetupSystemTimer"}, "_ZelKzq6xTimesyncSetupSystemTimer");
    add(All(timesync, Above(63)), {"TimesyncAdjustForClockRateError"}, "_ZelKZV20TimesyncAdjustForClockRateError");
    add(All(timesync, Above(63)), {"TimesyncSetupSystemTimer"}, "_ZelKZV20TimesyncSetupSystemTimer");
    // 21
    add(Between(54, 58), {"ConfigureJumboFrames"}, "_ZelWkh2ConfigureJumboFrames");
    add(Above(53), {"ConfigureK1"});
    add(Above(54), {"ConfigureEcc"}, "_ZelWkhConfigureEcc");
    add(Above(64), {"BlinkAdapterLeds"}, "_ZelJQ80BlinkAdapterLeds");
    // Lasts for codes 65 to 67; step 23 puts the _ZelJQ40 operation in its place for higher codes.
    add(Above(64), {"GetFirmwareVersion"}, "_ZelJQ80GetFirmwareVersion");
    add(Above(64), {"SetEeeSupport"});
    // Code 67 and the other codes above 64 are opposites: 67 has GetEeeStatus and no parameter
    // operations, 68 has the parameter operations and no status.
    add(Codes({67}), {"SetEeeParameter", "GetEeeParameter", "SetEeeParametersDefaults"}, kEmpty);
    add(Codes({67}), {"GetEeeStatus"});
    add(All(Above(64), Not(Codes({67}))), {"GetEeeStatus"}, kEmpty);
    add(All(Above(64), Not(Codes({67}))), {"SetEeeParameter", "GetEeeParameter", "SetEeeParametersDefaults"});
    // 22
    add(Between(65, 67), {"CheckOverheating"}, "_ZelJQ80CheckOverheating");
    add(Between(65, 67), {"GetOverheatingMitigation"}, "_ZelJQ80GetOverheatingMitigation");
    add(Between(65, 67), {"ReadThermalData"}, "_ZelJQ80ReadThermalData");
    // 23
    const When jq40 = Above(67);
    // The name is built at run time, so it goes through Keep; the row would otherwise point into a
    // temporary string. GetFifoSize becomes "_ZelJQ40GetFifoSize", replacing step 9's
    // "_ZelZV20GetFifoSize".
    for (const char *name : {"GetFifoSize", "GetFifoRange", "ReadFifo32", "WriteFifo32", "ReadSelectedFifo32",
                             "GetFirmwareStatus", "GetFirmwareVersion"})
        add(jq40, {name}, Keep(std::string("_ZelJQ40") + name));
    // Fills the slot that step 19 emptied for all codes, so it depends on coming later.
    add(jq40, {"GetOtpVersion"}, "_ZelKzq6xGetOtpVersion");
    add(jq40, {"GetFlashProgrammingMode"}, "_ZelJQ40GetFlashProgrammingMode");
    add(jq40, {"UpdateChecksumInImage"}, "_ZelZQ6xUpdateChecksumInImage");
    add(jq40, {"LoadFirmware"}, "_ZelJQ41LoadFirmware");
    add(Codes({70}), {"GetModuleFromComboImage"}, "_ZelJQ63GetModuleFromComboImage");
    add(Codes({68, 69}), {"GetModuleFromComboImage"}, "_ZelJQ40GetModuleFromComboImage");
    // Needs both the code and the flag: 68 with 0x20000000 gets the OTP operations, 62 with the
    // same flag does not.
    const When otp = All(jq40, [](const Fill &f) { return (f.flags & 0x20000000u) != 0; });
    for (const char *name : {"InitializeOtp", "IsOtpAvailable", "ReadOtp32", "WriteOtp32", "GetOtpLockBit",
                             "SetOtpLockBit", "GetOtpProtectionStatus"})
        add(otp, {name}, Keep(std::string("_ZelJQ40") + name));
    add(otp, {"GetOtpSize"}, "_ZelGetOtpSize");
    add(otp, {"ReadOtp"}, "_ZelReadOtp");
    add(otp, {"WriteOtp"}, "_ZelWriteOtp");
    add(otp, {"GetAvailableOtpSize"}, "_ZelGetAvailableOtpSize");
    // 24
    const When base_driver = [](const Fill &f) { return (f.flags & 0x2000) || ((f.flags & 0x4000) && f.exclusive); };
    // Overrides every earlier choice of flash words. Flag 0x2000 is enough alone; 0x4000 counts
    // only together with exclusive.
    add_rows(FlashWords(base_driver, "_ZelBaseDriver"));
    add(base_driver, {"ReadFlashImage"}, "_ZelBaseDriverReadFlashImage");
    // Also takes the place of the Pci and port operations chosen by path in step 2.
    add(base_driver, {"ReadMacRegister32"}, "_ZelBaseDriverReadRegister32");
    add(base_driver, {"WriteMacRegister32"}, "_ZelBaseDriverWriteRegister32");
    add(base_driver, {"GetFlashOffset"}, "_ZelKzq6xGetFlashOffset");
    // 25
    const When no_flash = All(Between(67, 70), [](const Fill &f) { return f.no_flash; });
    // Has to follow step 24, or the base driver would fill these slots again. The range begins at
    // 67, one code before jq40.
    add_rows(FlashWords(no_flash, ""));
    add(no_flash, {"EraseFlashImage", "EraseFlashRegion", "WriteFlashRegion", "FlashWriteEnable", "FlashWriteDisable",
                   "IsFlashModuleSupported", "IsFlashModuleSigned", "GetFlashModuleSize", "ReadFlashModule",
                   "UpdateFlashModule", "WriteFlashImage", "WriteSharedFlashImageEx", "VerifyFlash"},
        kEmpty);
    add(no_flash, {"WriteOtpToShadowRam"}, "_ZelJQ40WriteOtpToShadowRam");
    // Narrows no_flash, which includes 67, so code 67 keeps its GetEepromVersion.
    add(All(no_flash, Above(67)), {"GetEepromVersion"}, kEmpty);
    // 26
    add(Any(Codes({31}), Above(60)), {"CheckIfPhyResetIsBlocked"});
    // 27
    add([](const Fill &f) { return f.virtual_function; }, {"ResetAdapter"}, "_ZelKzq6xVfResetAdapter");
    return t;
}

inline u32 SlotNumber(const char *name)
{
    // Searches the real table's slot names, so the rows do not depend on slot numbers.
    for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
        if (strcmp(_ZelGetFunctionTableSlotName(slot), name) == 0)
            return slot;
    }
    // Records a failure and lets the test go on. The 0 returned after it is itself a slot number,
    // so Expected then applies the row to slot 0; read this message before any mismatch reported
    // there.
    ADD_FAILURE() << "no slot " << name;
    return 0;
}

// The name the table's steps give each slot (absent: no step names it or the last one empties it).
inline std::map<u32, std::string> Expected(const std::vector<Row> &steps, const Fill &fill)
{
    // Keyed by slot, so a later row for the same slot overwrites the earlier one.
    std::map<u32, std::string> names;
    for (const Row &row : steps) {
        if (!row.when(fill))
            continue;
        const u32 slot = SlotNumber(row.slot);
        // The null test must come first, because the next branch reads the operation's first
        // character. Emptying a slot that holds no name changes nothing.
        if (row.operation == kOwn)
            names[slot] = std::string("_ZelKzq6x") + row.slot;
        else if (row.operation[0] == '\0')
            names.erase(slot);
        else
            names[slot] = row.operation;
    }
    // A slot that is not in the map is expected to be empty, which callers must tell apart from
    // one with a name.
    return names;
}

} // namespace zkt::test::kzq6x_steps

#endif
