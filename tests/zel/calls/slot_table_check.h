// What the family tests of the function table share: a family's slot table
// as rows (slot, operation, condition on the opened function), the expected
// operation of every slot for one function, the compare of all 404 slots
// with it, and the calls of each filled slot with plain arguments: the
// shared public-call table and, beside it, the register, PHY, EEPROM and
// LED calls that only the family tests make.
#ifndef ZKT_TESTS_ZEL_CALLS_SLOT_TABLE_CHECK_H
#define ZKT_TESTS_ZEL_CALLS_SLOT_TABLE_CHECK_H

#include <functional>
#include <string>
#include <vector>

#include "phy_flash.h"
#include "public_call_cases.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_phy_calls.h"

namespace zkt::test::slot_tables {

// An operation a row names: its name and, where the family keeps no record
// of the names it filled, its address ("" and null empty the slot).
struct Operation {
    const char *name;
    const void *address = nullptr;
};
#define SLOT_OP(function) ::zkt::test::slot_tables::Operation{#function, reinterpret_cast<const void *>(&function)}
inline const Operation kEmptySlot{"", nullptr};

template <typename Id> struct Row {
    u32 slot;
    Operation operation;
    std::function<bool(const Id &)> when;
};

// The operation of every slot for the function: the last row that holds for
// it, in the filling order, or empty.
template <typename Id> std::vector<Operation> ExpectedSlots(const std::vector<Row<Id>> &table, const Id &id)
{
    std::vector<Operation> expected(ZEL_FUNCTION_TABLE_SIZE, kEmptySlot);
    for (const Row<Id> &row : table) {
        if (row.when(id))
            expected[row.slot] = row.operation;
    }
    return expected;
}

// The name of the operation a slot holds, by address among the table's rows.
template <typename Id> std::string NameByAddress(const std::vector<Row<Id>> &table, ZEL_SLOT_FUNCTION held)
{
    if (!held)
        return "";
    for (const Row<Id> &row : table) {
        if (row.operation.address == reinterpret_cast<const void *>(held))
            return row.operation.name;
    }
    return "(an operation no row names)";
}

// Every slot whose operation differs from the expected one, a line each.
// same(slot, expected) tells whether the slot holds the expected operation;
// held(slot) names what it holds.
inline std::string SlotDifferences(const std::vector<Operation> &expected,
                                   const std::function<bool(u32, const Operation &)> &same,
                                   const std::function<std::string(u32)> &held)
{
    std::string differences;
    for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
        if (!same(slot, expected[slot]))
            differences += "\n  slot " + std::to_string(slot) + " " + _ZelGetFunctionTableSlotName(slot) +
                           ": holds \"" + held(slot) + "\", the table gives \"" + expected[slot].name + "\"";
    }
    return differences;
}

// The compare by address, for a family that keeps no names.
template <typename Id>
std::string SlotDifferencesByAddress(const ADAPTER_STRUCTURE &a, const std::vector<Row<Id>> &table,
                                     const std::vector<Operation> &expected)
{
    return SlotDifferences(
        expected,
        [&](u32 slot, const Operation &e) { return reinterpret_cast<const void *>(a.Functions.Slot[slot]) == e.address; },
        [&](u32 slot) { return NameByAddress(table, a.Functions.Slot[slot]); });
}

// Resets the shared arguments a call may have written (sizes in and out).
inline void ResetArguments()
{
    using namespace public_calls;
    g_u32 = g_u32b = 0;
    g_u16 = 0;
    g_u8 = 0;
    g_u64 = 0;
    g_s32 = 0;
    g_pointer = nullptr;
    g_bytes = nullptr;
    g_word_pointer = nullptr;
}

// A call made once with plain arguments, and the slot it reaches.
inline public_calls::Case PlainCall(const char *name, u32 slot, std::function<u64(ADAPTER_HANDLE)> call)
{
    return public_calls::Case{name, [call](ADAPTER_HANDLE h, bool) { return call(h); }, 0, {}, 0, slot};
}

// The external-PHY calls (the shared table leaves the PHY group out).
inline std::vector<public_calls::Case> PhyCases()
{
    static u16 word;
    static u8 byte;
    static u8 image[64];
    static char text[64];
    static PHY_FIRMWARE_VERSION_RECORD record;
    static PHY_EEPROM_INFORMATION info;
    return {
        PlainCall("ZelReadPhyRegister16", ZEL_SLOT_ReadPhyRegister16,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyRegister16(h, 2, &word); }),
        PlainCall("ZelReadPhyRegister16Ex", ZEL_SLOT_ReadPhyRegister16Ex,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyRegister16Ex(h, 1, 2, &word); }),
        PlainCall("ZelWritePhyRegister16", ZEL_SLOT_WritePhyRegister16,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyRegister16(h, 0x1F, 0); }),
        PlainCall("ZelWritePhyRegister16Ex", ZEL_SLOT_WritePhyRegister16Ex,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyRegister16Ex(h, 1, 0x1F, 0); }),
        PlainCall("ZelGetPhyFirmwareVersion", ZEL_SLOT_GetPhyFirmwareVersion,
                  [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyFirmwareVersion(h, &word); }),
        PlainCall("ZelGetPhyFirmwareVersionEx", ZEL_SLOT_GetPhyFirmwareVersionEx,
                  [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyFirmwareVersionEx(h, 0, &record); }),
        PlainCall("ZelGetPhyFirmwareVersionExString", ZEL_SLOT_GetPhyFirmwareVersionExString,
                  [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyFirmwareVersionExString(h, 0, text, sizeof(text)); }),
        PlainCall("ZelGetPhyEepromInfo", ZEL_SLOT_GetPhyEepromInfo,
                  [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyEepromInfo(h, &info); }),
        PlainCall("ZelReadPhyEeprom8", ZEL_SLOT_ReadPhyEeprom8,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyEeprom8(h, 4, &byte); }),
        PlainCall("ZelReadPhyEepromImage", ZEL_SLOT_ReadPhyEepromImage,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyEepromImage(h, image, sizeof(image), nullptr); }),
    };
}

// The register, PHY identity, EEPROM, LED, interrupt, FIFO and start/stop
// calls that answer a status. Register offset 0 and EEPROM word 0x3F are inside every family's
// window and image; the EEPROM write puts back the word it read.
inline std::vector<public_calls::Case> DeviceCases()
{
    static u32 dword, size;
    static u16 word, checksum;
    static u8 byte, mac[6], map[64];
    static u16 image[64], buffer[64];
    static char text[64];
    return {
        PlainCall("ZelStartAdapter", ZEL_SLOT_StartAdapter, [](ADAPTER_HANDLE h) { return (u64)ZelStartAdapter(h); }),
        PlainCall("ZelStopAdapter", ZEL_SLOT_StopAdapter, [](ADAPTER_HANDLE h) { return (u64)ZelStopAdapter(h); }),
        PlainCall("ZelToggleAdapterLed", ZEL_SLOT_ToggleAdapterLed,
                  [](ADAPTER_HANDLE h) { return (u64)ZelToggleAdapterLed(h, 0); }),
        PlainCall("ZelReadMacRegister32", ZEL_SLOT_ReadMacRegister32,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadMacRegister32(h, 0, &dword); }),
        PlainCall("ZelReadMacRegister16", ZEL_SLOT_ReadMacRegister16,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadMacRegister16(h, 0, &word); }),
        PlainCall("ZelReadMacRegister8", ZEL_SLOT_ReadMacRegister8,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadMacRegister8(h, 0, &byte); }),
        PlainCall("ZelWriteMacRegister32", ZEL_SLOT_WriteMacRegister32,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacRegister32(h, 0, dword); }),
        PlainCall("ZelWriteMacRegister16", ZEL_SLOT_WriteMacRegister16,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacRegister16(h, 0, word); }),
        PlainCall("ZelWriteMacRegister8", ZEL_SLOT_WriteMacRegister8,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacRegister8(h, 0, byte); }),
        PlainCall("ZelGetPhyId", ZEL_SLOT_GetPhyId, [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyId(h, &dword); }),
        PlainCall("ZelReadIndexedMacRegister32", ZEL_SLOT_ReadIndexedMacRegister32,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadIndexedMacRegister32(h, 0x2000, &dword); }),
        PlainCall("ZelWriteIndexedMacRegister32", ZEL_SLOT_WriteIndexedMacRegister32,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWriteIndexedMacRegister32(h, 0x2000, dword); }),
        PlainCall("ZelReadAdapterMacAddress", ZEL_SLOT_ReadAdapterMacAddress,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadAdapterMacAddress(h, mac); }),
        PlainCall("ZelWriteMacAddressToEeprom", ZEL_SLOT_WriteMacAddressToEeprom,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacAddressToEeprom(h, 0, mac); }),
        PlainCall("ZelGetEepromSize", ZEL_SLOT_GetEepromSize,
                  [](ADAPTER_HANDLE h) { return (u64)ZelGetEepromSize(h, &size); }),
        PlainCall("ZelReadEeprom16", ZEL_SLOT_ReadEeprom16,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadEeprom16(h, 0x3F, &word); }),
        PlainCall("ZelReadEepromBuffer16", ZEL_SLOT_ReadEepromBuffer16,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadEepromBuffer16(h, 0, 8, image); }),
        PlainCall("ZelWriteEeprom16", ZEL_SLOT_WriteEeprom16,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWriteEeprom16(h, 0x3F, word); }),
        PlainCall("ZelCalculateEepromChecksum", ZEL_SLOT_CalculateEepromChecksum,
                  [](ADAPTER_HANDLE h) { return (u64)ZelCalculateEepromChecksum(h, &checksum); }),
        PlainCall("ZelUpdateEepromChecksum", ZEL_SLOT_UpdateEepromChecksum,
                  [](ADAPTER_HANDLE h) { return (u64)ZelUpdateEepromChecksum(h); }),
        PlainCall("ZelValidateManageabilityCrcs", ZEL_SLOT_EvaluateManageabilityCrcs,
                  [](ADAPTER_HANDLE h) { return (u64)ZelValidateManageabilityCrcs(h, nullptr, 0); }),
        PlainCall("ZelWriteEepromImageToBuffer", ZEL_SLOT_WriteEepromImageToBuffer,
                  [](ADAPTER_HANDLE h) { return (u64)ZelWriteEepromImageToBuffer(h, image, 64, 0, buffer, 64); }),
        PlainCall("ZelGetEepromVersion", ZEL_SLOT_GetEepromVersion,
                  [](ADAPTER_HANDLE h) { return (u64)ZelGetEepromVersion(h, text); }),
        PlainCall("ZelGetConfigurationByteMap", ZEL_SLOT_GetConfigurationByteMap, [](ADAPTER_HANDLE h) {
            size = sizeof(map);
            return (u64)ZelGetConfigurationByteMap(h, map, &size);
        }),
        PlainCall("ZelSetInterrupts", ZEL_SLOT_SetInterrupts,
                  [](ADAPTER_HANDLE h) { return (u64)ZelSetInterrupts(h, 0); }),
        PlainCall("ZelReadFifo32", ZEL_SLOT_ReadFifo32,
                  [](ADAPTER_HANDLE h) { return (u64)ZelReadFifo32(h, 0, &dword); }),
        PlainCall("ZelGetFifoRange", ZEL_SLOT_GetFifoRange,
                  [](ADAPTER_HANDLE h) { return (u64)ZelGetFifoRange(h, 1, &dword, &size); }),
    };
}

// The calls the family tests make: the shared public-call table, the PHY
// group and the device group.
inline std::vector<public_calls::Case> FamilyCases()
{
    std::vector<public_calls::Case> cases = public_calls::AllCases();
    for (const auto &group : {PhyCases(), DeviceCases()})
        cases.insert(cases.end(), group.begin(), group.end());
    return cases;
}

// The calls whose slot the function fills that answer Not Implemented, a line
// each; answers_itself(slot) leaves out an operation that answers so itself.
inline std::string NotImplementedAnswers(ADAPTER_HANDLE handle, const std::vector<public_calls::Case> &cases,
                                         const std::vector<Operation> &expected,
                                         const std::function<bool(u32)> &answers_itself)
{
    std::string answered;
    for (const public_calls::Case &c : cases) {
        if (c.slot >= ZEL_FUNCTION_TABLE_SIZE || !*expected[c.slot].name || answers_itself(c.slot))
            continue;
        ResetArguments();
        if (c.call(handle, false) == ZEL_NOT_IMPLEMENTED)
            answered += std::string("\n  ") + c.name + " (slot " + std::to_string(c.slot) + " " +
                        expected[c.slot].name + ")";
    }
    return answered;
}

} // namespace zkt::test::slot_tables

#endif
