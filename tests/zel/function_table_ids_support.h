// What the per-identity function-table tests of the families share: a slot
// table of operations by address with the condition each row holds under,
// its resolution for one opened function, the comparison of all the slots of
// an opened adapter with it (by operation address, or by the names a filler
// keeps of what it filled), and the calling of every filled slot once
// through its public call with plain arguments: the shared public-call table
// and, beside it, the groups of register, PHY, EEPROM, LED and life-cycle
// calls that only these tests make.
#ifndef ZKT_TESTS_ZEL_FUNCTION_TABLE_IDS_SUPPORT_H
#define ZKT_TESTS_ZEL_FUNCTION_TABLE_IDS_SUPPORT_H

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "calls/public_call_cases.h"
#include "phy_flash.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_generic.h"
#include "zel_link_calls.h"
#include "zel_offload_calls.h"
#include "zel_phy_calls.h"
#include "zel_flash.h"

namespace zkt::test::function_table_ids {

// An operation a slot may hold: its name and its address (none for a family
// whose filler keeps the names of what it filled: it is compared by name). A forwarded one
// may also sit behind a small forwarder of the slot's own signature (an
// argument the operation does not take dropped): the slot is then filled
// with an operation no row names.
struct Operation {
    const char *name = "";
    const void *address = nullptr;
    bool forwarded = false;
};
template <typename F> Operation Op(const char *name, F *function)
{
    return {name, reinterpret_cast<const void *>(function)};
}
#define ZKT_OP(function) ::zkt::test::function_table_ids::Op(#function, &function)
inline Operation Named(const char *name)
{
    return {name, nullptr};
}
inline Operation Forwarded(Operation operation)
{
    operation.forwarded = true;
    return operation;
}
inline const Operation kEmptySlot{};

// The identity of a family whose table is the same for all its device IDs.
struct DeviceId {
    u16 device_id;
};

// When a row holds for an opened function: by default for every one. (The
// default lambda stands in this constructor, not in Row's member
// initializer: g++ 12 stops with an internal error on a lambda there when a
// brace list leaves the member out.)
template <typename Id> class Condition {
public:
    Condition() : test_([](const Id &) { return true; }) {}
    template <typename Test> Condition(Test test) : test_(std::move(test)) {}
    bool operator()(const Id &id) const { return test_(id); }

private:
    std::function<bool(const Id &)> test_;
};

// One row: the slot, the operation (an empty one empties the slot) and when
// the row holds for the opened function. A later row for the same slot
// overrides an earlier one, as the filling order does.
template <typename Id> struct Row {
    u32 slot;
    Operation operation;
    Condition<Id> when{};
};

// What each slot of the table holds for `id`.
template <typename Id> std::vector<Operation> Resolve(const std::vector<Row<Id>> &rows, const Id &id)
{
    std::vector<Operation> expected(ZEL_FUNCTION_TABLE_SIZE);
    for (const Row<Id> &row : rows) {
        if (row.when(id))
            expected[row.slot] = row.operation;
    }
    return expected;
}

// Whether some row of the table names the operation at `address`.
template <typename Id> const Operation *RowNaming(const std::vector<Row<Id>> &rows, const void *address)
{
    for (const Row<Id> &row : rows) {
        if (row.operation.address == address)
            return &row.operation;
    }
    return nullptr;
}

// Every slot whose operation differs from the expected one, a line each.
// same(slot) tells whether the slot holds the expected operation; held(slot)
// names what it holds.
template <typename Same, typename Held>
std::string SlotDifferences(const std::vector<Operation> &expected, Same same, Held held)
{
    std::string differences;
    for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
        if (!same(slot))
            differences += "\n  slot " + std::to_string(slot) + " " + _ZelGetFunctionTableSlotName(slot) +
                           ": holds \"" + held(slot) + "\", the table gives \"" + expected[slot].name + "\"";
    }
    return differences;
}

// The compare by address: a slot holds its row's operation, or, for a
// forwarded row, an operation no row names.
template <typename Id>
std::string Differences(const ADAPTER_STRUCTURE &adapter, const std::vector<Row<Id>> &rows,
                        const std::vector<Operation> &expected)
{
    const auto at = [&](u32 slot) { return reinterpret_cast<const void *>(adapter.Functions.Slot[slot]); };
    return SlotDifferences(
        expected,
        [&](u32 slot) {
            const void *held = at(slot);
            return held == expected[slot].address || (held && expected[slot].forwarded && !RowNaming(rows, held));
        },
        [&](u32 slot) -> std::string {
            const void *held = at(slot);
            const Operation *named = held ? RowNaming(rows, held) : nullptr;
            return named ? named->name : held ? "an operation no row names" : "";
        });
}

// The compare by name, for a filler that keeps the name of each operation it
// filled (`filled_name(slot)`): a slot holds its row's name and is filled,
// or holds nothing.
template <typename FilledName>
std::string NameDifferences(const ADAPTER_STRUCTURE &adapter, const std::vector<Operation> &expected,
                            FilledName filled_name)
{
    const auto held = [&](u32 slot) -> std::string {
        const char *name = filled_name(slot);
        return adapter.Functions.Slot[slot] ? (name ? name : "(unnamed)") : "";
    };
    return SlotDifferences(expected, [&](u32 slot) { return held(slot) == expected[slot].name; }, held);
}

// A public call outside the shared table, made with plain arguments.
inline public_calls::Case Call(const char *name, u32 slot, std::function<u64(ADAPTER_HANDLE)> call)
{
    return public_calls::Case{name, [call](ADAPTER_HANDLE h, bool) { return call(h); }, 0, {}, 0, slot};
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

// The register, interrupt-memory, identity and EEPROM-checksum calls the
// shared table leaves out, which several families fill.
inline std::vector<public_calls::Case> RegisterAndIdentityCases()
{
    using namespace public_calls;
    return {
        Call("ZelGetRegisterSetAddress", ZEL_SLOT_GetRegisterSetAddress,
             [](ADAPTER_HANDLE h) { return ZelGetRegisterSetAddress(h, &g_u64) ? 0ull : 1ull; }),
        Call("ZelReadMacRegister32", ZEL_SLOT_ReadMacRegister32,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadMacRegister32(h, 8, &g_u32); }),
        Call("ZelWriteMacRegister32", ZEL_SLOT_WriteMacRegister32,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacRegister32(h, 0x10, 0); }),
        Call("ZelGetAdapterFamily", ZEL_SLOT_GetAdapterFamily,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetAdapterFamily(h); }),
        Call("ZelGetMsixMemorySize", ZEL_SLOT_GetMsixMemorySize,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetMsixMemorySize(h); }),
        Call("ZelReadMsixMemory32", ZEL_SLOT_ReadMsixMemory32,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadMsixMemory32(h, 0, &g_u32); }),
        Call("ZelWriteMsixMemory32", ZEL_SLOT_WriteMsixMemory32,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteMsixMemory32(h, 0, 0); }),
        Call("ZelGetMsiXCapabilities", ZEL_SLOT_GetMsiXCapabilities,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetMsiXCapabilities(h, &g_u32, &g_u64, &g_u32b, &g_u32b, &g_u8); }),
        Call("ZelGetAdapterMsiXInterruptMask", ZEL_SLOT_GetAdapterMsiXInterruptMask,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetAdapterMsiXInterruptMask(h); }),
        Call("ZelSetInterrupts", ZEL_SLOT_SetInterrupts,
             [](ADAPTER_HANDLE h) { return (u64)ZelSetInterrupts(h, 0); }),
        Call("ZelReadAdapterMacAddress", ZEL_SLOT_ReadAdapterMacAddress,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadAdapterMacAddress(h, g_buffer); }),
        Call("ZelReadMacAddressFromEeprom", ZEL_SLOT_ReadMacAddressFromEeprom,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadMacAddressFromEeprom(h, 0, g_buffer); }),
        Call("ZelValidateEepromChecksum", ZEL_SLOT_ValidateEepromChecksum,
             [](ADAPTER_HANDLE h) { return (u64)ZelValidateEepromChecksum(h); }),
        Call("ZelUpdateEepromChecksum", ZEL_SLOT_UpdateEepromChecksum,
             [](ADAPTER_HANDLE h) { return (u64)ZelUpdateEepromChecksum(h); }),
        Call("ZelReadETrackId", ZEL_SLOT_ReadETrackId, [](ADAPTER_HANDLE h) { return (u64)ZelReadETrackId(h, &g_u32); }),
        Call("ZelGetEepromVersion", ZEL_SLOT_GetEepromVersion,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetEepromVersion(h, g_text); }),
        Call("ZelGetAdapterStatistics", ZEL_SLOT_GetAdapterStatistics,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetAdapterStatistics(h, &g_statistics, sizeof(g_statistics)); }),
        Call("ZelClearAdapterStatistics", ZEL_SLOT_ClearAdapterStatistics,
             [](ADAPTER_HANDLE h) { return (u64)ZelClearAdapterStatistics(h); }),
        Call("ZelWriteETrackId", ZEL_SLOT_WriteETrackId,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteETrackId(h, 0x80001234u); }),
        Call("ZelResetPhy", ZEL_SLOT_ResetPhy, [](ADAPTER_HANDLE h) { return (u64)ZelResetPhy(h); }),
        Call("ZelGetPhyId", ZEL_SLOT_GetPhyId, [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyId(h, &g_u32); }),
        Call("_ZelGetRssHwSpecs", ZEL_SLOT_GetRssHwSpecs,
             [](ADAPTER_HANDLE h) { return (u64)_ZelGetRssHwSpecs(h, &g_u32, &g_u32b); }),
        Call("_ZelGetQueueFromRDTable", ZEL_SLOT_GetQueueFromRDTable,
             [](ADAPTER_HANDLE h) { return (u64)_ZelGetQueueFromRDTable(h, 0); }),
        Call("_ZelGetTransmitDescriptorCountOnQueue", ZEL_SLOT_GetTransmitDescriptorCountOnQueue,
             [](ADAPTER_HANDLE h) { return (u64)_ZelGetTransmitDescriptorCountOnQueue(h, 0, &g_u32); }),
    };
}

// The EEPROM and shadow-RAM calls the shared table leaves out. A word is
// written back with the value read from it; the image writes get a short
// image of plain words.
inline std::vector<public_calls::Case> EepromCases()
{
    using namespace public_calls;
    return {
        Call("ZelGetEepromSize", ZEL_SLOT_GetEepromSize, [](ADAPTER_HANDLE h) { return (u64)ZelGetEepromSize(h, &g_u32); }),
        Call("ZelReadEeprom16", ZEL_SLOT_ReadEeprom16, [](ADAPTER_HANDLE h) { return (u64)ZelReadEeprom16(h, 0, &g_u16); }),
        Call("ZelReadEepromBuffer16", ZEL_SLOT_ReadEepromBuffer16,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadEepromBuffer16(h, 0, 4, g_words); }),
        Call("ZelWriteEeprom16", ZEL_SLOT_WriteEeprom16,
             [](ADAPTER_HANDLE h) {
                 u16 word = 0;
                 ZelReadEeprom16(h, 0x10, &word);
                 return (u64)ZelWriteEeprom16(h, 0x10, word);
             }),
        Call("ZelCalculateEepromChecksum", ZEL_SLOT_CalculateEepromChecksum,
             [](ADAPTER_HANDLE h) { return (u64)ZelCalculateEepromChecksum(h, &g_u16); }),
        Call("ZelWriteEepromImage", ZEL_SLOT_WriteEepromImage,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteEepromImage(h, g_area, 8, 0, nullptr); }),
        Call("ZelWriteSharedEepromImage", ZEL_SLOT_WriteSharedEepromImage,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteSharedEepromImage(h, g_area, 8, 0, 0, nullptr); }),
        Call("ZelReadPartNumberString", ZEL_SLOT_ReadPartNumberString,
             [](ADAPTER_HANDLE h) {
                 u32 length = sizeof(g_text);
                 return (u64)ZelReadPartNumberString(h, g_text, &length);
             }),
    };
}

// Joins groups of calls in their order.
inline std::vector<public_calls::Case> Joined(std::initializer_list<std::vector<public_calls::Case>> groups)
{
    std::vector<public_calls::Case> cases;
    for (const std::vector<public_calls::Case> &group : groups)
        cases.insert(cases.end(), group.begin(), group.end());
    return cases;
}

// The external-PHY register calls.
inline std::vector<public_calls::Case> PhyRegisterCases()
{
    using namespace public_calls;
    return {
        Call("ZelReadPhyRegister16", ZEL_SLOT_ReadPhyRegister16,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyRegister16(h, 2, &g_u16); }),
        Call("ZelReadPhyRegister16Ex", ZEL_SLOT_ReadPhyRegister16Ex,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyRegister16Ex(h, 1, 2, &g_u16); }),
        Call("ZelWritePhyRegister16", ZEL_SLOT_WritePhyRegister16,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyRegister16(h, 0x1F, 0); }),
        Call("ZelWritePhyRegister16Ex", ZEL_SLOT_WritePhyRegister16Ex,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyRegister16Ex(h, 1, 0x1F, 0); }),
    };
}

// The PHY firmware-version calls.
inline std::vector<public_calls::Case> PhyFirmwareCases()
{
    using namespace public_calls;
    static PHY_FIRMWARE_VERSION_RECORD record;
    return {
        Call("ZelGetPhyFirmwareVersion", ZEL_SLOT_GetPhyFirmwareVersion,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyFirmwareVersion(h, &g_u16); }),
        Call("ZelGetPhyFirmwareVersionEx", ZEL_SLOT_GetPhyFirmwareVersionEx,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyFirmwareVersionEx(h, 0, &record); }),
        Call("ZelGetPhyFirmwareVersionExString", ZEL_SLOT_GetPhyFirmwareVersionExString,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyFirmwareVersionExString(h, 0, g_text, sizeof(g_text)); }),
    };
}

// The PHY EEPROM calls that only read.
inline std::vector<public_calls::Case> PhyEepromReadCases()
{
    using namespace public_calls;
    static PHY_EEPROM_INFORMATION eeprom_info;
    return {
        Call("ZelGetPhyEepromInfo", ZEL_SLOT_GetPhyEepromInfo,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyEepromInfo(h, &eeprom_info); }),
        Call("ZelReadPhyEeprom8", ZEL_SLOT_ReadPhyEeprom8,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyEeprom8(h, 4, &g_u8); }),
        Call("ZelReadPhyEepromImage", ZEL_SLOT_ReadPhyEepromImage,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyEepromImage(h, g_buffer, sizeof(g_buffer), nullptr); }),
    };
}

// The PHY register, firmware-version and EEPROM-read calls: the PHY group of
// the module 0 to 4 family tests.
inline std::vector<public_calls::Case> PhyCases()
{
    return Joined({PhyRegisterCases(), PhyFirmwareCases(), PhyEepromReadCases()});
}

// The PHY, I2C, side-band, LED, alternate-RAM, NVM-field and identity calls
// the shared table leaves out, with plain arguments (small images, offset 0).
inline std::vector<public_calls::Case> PhyAndDeviceCases()
{
    using namespace public_calls;
    static PHY_FLASH_INFORMATION flash_info;
    const std::vector<public_calls::Case> i2c = {
        Call("ZelReadI2CEeprom8", ZEL_SLOT_ReadI2CEeprom8,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadI2CEeprom8(h, 0, &g_u8); }),
        Call("ZelWriteI2CEeprom8", ZEL_SLOT_WriteI2CEeprom8,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteI2CEeprom8(h, 0x7F, 0); }),
        Call("ZelReadI2CByte", ZEL_SLOT_ReadI2CByte,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadI2CByte(h, 0, 0xA0, &g_u8); }),
        Call("ZelWriteI2CByte", ZEL_SLOT_WriteI2CByte,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteI2CByte(h, 0x7F, 0xA0, 0); }),
    };
    const std::vector<public_calls::Case> flash = {
        Call("ZelAcquirePhyInterfaceOwnership", ZEL_SLOT_AcquirePhyInterfaceOwnership,
             [](ADAPTER_HANDLE h) { return (u64)ZelAcquirePhyInterfaceOwnership(h); }),
        Call("ZelReleasePhyInterfaceOwnership", ZEL_SLOT_ReleasePhyInterfaceOwnership,
             [](ADAPTER_HANDLE h) { return (u64)ZelReleasePhyInterfaceOwnership(h); }),
        Call("ZelAcquirePhyFlashOwnership", ZEL_SLOT_AcquirePhyFlashOwnership,
             [](ADAPTER_HANDLE h) { return (u64)ZelAcquirePhyFlashOwnership(h); }),
        Call("ZelReleasePhyFlashOwnership", ZEL_SLOT_ReleasePhyFlashOwnership,
             [](ADAPTER_HANDLE h) { return (u64)ZelReleasePhyFlashOwnership(h); }),
        Call("ZelGetPhyFlashInfo", ZEL_SLOT_GetPhyFlashInfo,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyFlashInfo(h, &flash_info); }),
        Call("ZelReadPhyFlash8", ZEL_SLOT_ReadPhyFlash8, [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyFlash8(h, 0, &g_u8); }),
        Call("ZelReadPhyFlash16", ZEL_SLOT_ReadPhyFlash16,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyFlash16(h, 0, &g_u16); }),
        Call("ZelReadPhyFlash32", ZEL_SLOT_ReadPhyFlash32,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyFlash32(h, 0, &g_u32); }),
        Call("ZelReadPhyFlashImage", ZEL_SLOT_ReadPhyFlashImage,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyFlashImage(h, g_buffer, sizeof(g_buffer), nullptr); }),
        Call("ZelWritePhyFlash8", ZEL_SLOT_WritePhyFlash8,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyFlash8(h, 0, 0xFF); }),
        Call("ZelWritePhyFlash16", ZEL_SLOT_WritePhyFlash16,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyFlash16(h, 0, 0xFFFF); }),
        Call("ZelWritePhyFlash32", ZEL_SLOT_WritePhyFlash32,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyFlash32(h, 0, 0xFFFFFFFF); }),
        Call("ZelWritePhyFlashImage", ZEL_SLOT_WritePhyFlashImage,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyFlashImage(h, g_buffer, sizeof(g_buffer), 0, nullptr); }),
        Call("ZelErasePhyFlash", ZEL_SLOT_ErasePhyFlash, [](ADAPTER_HANDLE h) { return (u64)ZelErasePhyFlash(h); }),
    };
    const std::vector<public_calls::Case> device = {
        Call("ZelWritePhyEeprom8", ZEL_SLOT_WritePhyEeprom8,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyEeprom8(h, 4, 0xFF); }),
        Call("ZelWritePhyEepromImage", ZEL_SLOT_WritePhyEepromImage,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyEepromImage(h, g_buffer, sizeof(g_buffer), 0, nullptr); }),
        Call("ZelErasePhyEeprom", ZEL_SLOT_ErasePhyEeprom, [](ADAPTER_HANDLE h) { return (u64)ZelErasePhyEeprom(h); }),
        Call("ZelWritePhyIdNvmImage", ZEL_SLOT_WritePhyIdNvmImage,
             [](ADAPTER_HANDLE h) { return (u64)ZelWritePhyIdNvmImage(h, g_buffer, sizeof(g_buffer), nullptr); }),
        Call("ZelReadPhyIdNvmImage", ZEL_SLOT_ReadPhyIdNvmImage,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadPhyIdNvmImage(h, g_buffer, sizeof(g_buffer), nullptr); }),
        Call("ZelReadSideBandOxbrRegister32", ZEL_SLOT_ReadSideBandOxbrRegister32,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadSideBandOxbrRegister32(h, 0, 0, &g_u32); }),
        Call("ZelWriteSideBandOxbrRegister32", ZEL_SLOT_WriteSideBandOxbrRegister32,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteSideBandOxbrRegister32(h, 0, 0, 0); }),
        Call("ZelToggleAdapterLed", ZEL_SLOT_ToggleAdapterLed,
             [](ADAPTER_HANDLE h) { return (u64)ZelToggleAdapterLed(h, 1); }),
        Call("ZelBlinkAdapterLed", ZEL_SLOT_BlinkAdapterLed,
             [](ADAPTER_HANDLE h) { return (u64)ZelBlinkAdapterLed(h, 1, 250); }),
        Call("ZelBlinkAdapterLeds", ZEL_SLOT_BlinkAdapterLeds,
             [](ADAPTER_HANDLE h) { return (u64)ZelBlinkAdapterLeds(h, 1, 250); }),
        Call("ZelGetMsiCapabilities", ZEL_SLOT_GetMsiCapabilities,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetMsiCapabilities(h, &g_u32, &g_u8); }),
        Call("ZelReadAltRam32", ZEL_SLOT_ReadAltRam32, [](ADAPTER_HANDLE h) { return (u64)ZelReadAltRam32(h, 0, &g_u32); }),
        Call("ZelWriteAltRam32", ZEL_SLOT_WriteAltRam32, [](ADAPTER_HANDLE h) { return (u64)ZelWriteAltRam32(h, 0, 0); }),
        Call("ZelGetAltRamSize", ZEL_SLOT_GetAltRamSize, [](ADAPTER_HANDLE h) { return (u64)ZelGetAltRamSize(h, &g_u32); }),
        Call("ZelReadNvmImmediateFields", ZEL_SLOT_ReadNvmImmediateFields,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadNvmImmediateFields(h, 0, g_buffer, sizeof(g_buffer), &g_u16); }),
        Call("ZelWriteNvmImmediateFields", ZEL_SLOT_WriteNvmImmediateFields,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteNvmImmediateFields(h, g_buffer, 0, 0); }),
        Call("ZelReadNvmFeatureConfig", ZEL_SLOT_ReadNvmFeatureConfig,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadNvmFeatureConfig(h, 0, g_buffer, sizeof(g_buffer), &g_u16); }),
        Call("ZelWriteNvmFeatureConfig", ZEL_SLOT_WriteNvmFeatureConfig,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteNvmFeatureConfig(h, g_buffer, 0, 0); }),
        Call("ZelWriteMacAddressToEeprom", ZEL_SLOT_WriteMacAddressToEeprom,
             [](ADAPTER_HANDLE h) {
                 ZelReadMacAddressFromEeprom(h, 0, g_buffer);
                 return (u64)ZelWriteMacAddressToEeprom(h, 0, g_buffer);
             }),
        Call("ZelReadMacAddressFromEepromByIndex", ZEL_SLOT_ReadMacAddressFromEepromByIndex,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadMacAddressFromEepromByIndex(h, 0, g_buffer, 0); }),
        Call("ZelWriteMacAddressToEepromByIndex", ZEL_SLOT_WriteMacAddressToEepromByIndex,
             [](ADAPTER_HANDLE h) {
                 ZelReadMacAddressFromEepromByIndex(h, 0, g_buffer, 0);
                 return (u64)ZelWriteMacAddressToEepromByIndex(h, 0, g_buffer, 0);
             }),
        Call("ZelGetEepromVersionEx", ZEL_SLOT_GetEepromVersionEx,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetEepromVersionEx(h, nullptr, 0, g_text); }),
        Call("ZelGetNetlistVersion", ZEL_SLOT_GetNetlistVersion,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetNetlistVersion(h, nullptr, 0, g_text); }),
        Call("ZelGetFlashImageType", ZEL_SLOT_GetFlashImageType,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetFlashImageType(h, g_buffer, sizeof(g_buffer), &g_u32); }),
        Call("ZelGetSfpType", ZEL_SLOT_GetSfpType, [](ADAPTER_HANDLE h) { return (u64)ZelGetSfpType(h); }),
        Call("ZelReadSerialNumber", ZEL_SLOT_ReadSerialNumber,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadSerialNumber(h, &g_u64); }),
    };
    return Joined({PhyRegisterCases(), i2c, PhyFirmwareCases(), flash, PhyEepromReadCases(), device});
}

// The calls that reach their slot only after steps of their own, made so
// that they do: ownership taken before it is given back, the supported link
// modes asked with the room they need, a listed mode other than the current
// one set, and the offload mode changed within the capabilities.
inline std::vector<public_calls::Case> StepwiseCases()
{
    using namespace public_calls;
    return {
        Call("ZelReleaseFlashOwnership", ZEL_SLOT_ReleaseFlashOwnership,
             [](ADAPTER_HANDLE h) {
                 ZelAcquireFlashOwnership(h, 0);
                 return (u64)ZelReleaseFlashOwnership(h);
             }),
        Call("ZelGetSupportedLinkModes", ZEL_SLOT_GetSupportedLinkModes,
             [](ADAPTER_HANDLE h) {
                 static u32 modes[ZEL_SUPPORTED_LINK_MODES_MAX];
                 u32 count = 0;
                 ZelGetSupportedLinkModes(h, nullptr, &count);
                 return (u64)ZelGetSupportedLinkModes(h, modes, &count);
             }),
        Call("ZelSetLinkMode", ZEL_SLOT_SetLinkMode,
             [](ADAPTER_HANDLE h) {
                 static u32 modes[ZEL_SUPPORTED_LINK_MODES_MAX];
                 u32 count = 0;
                 ZelGetSupportedLinkModes(h, nullptr, &count);
                 if (count > ZEL_SUPPORTED_LINK_MODES_MAX || ZelGetSupportedLinkModes(h, modes, &count) != ZEL_SUCCESS)
                     count = 0;
                 const LINK_MODE current = ZelGetLinkMode(h);
                 for (u32 i = 0; i < count; i++) {
                     if (modes[i] != current)
                         return (u64)ZelSetLinkMode(h, modes[i]);
                 }
                 return (u64)ZelSetLinkMode(h, current);
             }),
        Call("ZelSetOffloadMode", ZEL_SLOT_SetOffloadMode,
             [](ADAPTER_HANDLE h) {
                 const ADAPTER_STRUCTURE &a = *_ZelHandleToStructurePtr(h);
                 return (u64)ZelSetOffloadMode(h, a.OffloadMode != a.OffloadCapabilities ? a.OffloadCapabilities : 0);
             }),
    };
}

// The life-cycle calls, made last: the resets, a stop and a start again.
inline std::vector<public_calls::Case> LifeCycleCases()
{
    return {
        Call("ZelResetAdapter", ZEL_SLOT_ResetAdapter, [](ADAPTER_HANDLE h) { return (u64)ZelResetAdapter(h); }),
        Call("ZelResetAdapterEx", ZEL_SLOT_ResetAdapterEx,
             [](ADAPTER_HANDLE h) { return (u64)ZelResetAdapterEx(h, 7); }),
        Call("ZelStopAdapter", ZEL_SLOT_StopAdapter, [](ADAPTER_HANDLE h) { return (u64)ZelStopAdapter(h); }),
        Call("ZelStartAdapter", ZEL_SLOT_StartAdapter, [](ADAPTER_HANDLE h) { return (u64)ZelStartAdapter(h); }),
    };
}

// The register, PHY identity, EEPROM, LED, interrupt, FIFO and start/stop
// calls of the module 0, 1, 2 and 4 family tests, made with the adapter
// started and then stopped. Register offset 0 and EEPROM word 0x3F are
// inside each of those families' window and image; the register and EEPROM
// writes put back what was read.
inline std::vector<public_calls::Case> DeviceCases()
{
    static u32 dword, size;
    static u16 word, checksum;
    static u8 byte, mac[6], map[64];
    static u16 image[64], buffer[64];
    static char text[64];
    return {
        Call("ZelStartAdapter", ZEL_SLOT_StartAdapter, [](ADAPTER_HANDLE h) { return (u64)ZelStartAdapter(h); }),
        Call("ZelStopAdapter", ZEL_SLOT_StopAdapter, [](ADAPTER_HANDLE h) { return (u64)ZelStopAdapter(h); }),
        Call("ZelToggleAdapterLed", ZEL_SLOT_ToggleAdapterLed,
             [](ADAPTER_HANDLE h) { return (u64)ZelToggleAdapterLed(h, 0); }),
        Call("ZelReadMacRegister32", ZEL_SLOT_ReadMacRegister32,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadMacRegister32(h, 0, &dword); }),
        Call("ZelReadMacRegister16", ZEL_SLOT_ReadMacRegister16,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadMacRegister16(h, 0, &word); }),
        Call("ZelReadMacRegister8", ZEL_SLOT_ReadMacRegister8,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadMacRegister8(h, 0, &byte); }),
        Call("ZelWriteMacRegister32", ZEL_SLOT_WriteMacRegister32,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacRegister32(h, 0, dword); }),
        Call("ZelWriteMacRegister16", ZEL_SLOT_WriteMacRegister16,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacRegister16(h, 0, word); }),
        Call("ZelWriteMacRegister8", ZEL_SLOT_WriteMacRegister8,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacRegister8(h, 0, byte); }),
        Call("ZelGetPhyId", ZEL_SLOT_GetPhyId, [](ADAPTER_HANDLE h) { return (u64)ZelGetPhyId(h, &dword); }),
        Call("ZelReadIndexedMacRegister32", ZEL_SLOT_ReadIndexedMacRegister32,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadIndexedMacRegister32(h, 0x2000, &dword); }),
        Call("ZelWriteIndexedMacRegister32", ZEL_SLOT_WriteIndexedMacRegister32,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteIndexedMacRegister32(h, 0x2000, dword); }),
        Call("ZelReadAdapterMacAddress", ZEL_SLOT_ReadAdapterMacAddress,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadAdapterMacAddress(h, mac); }),
        Call("ZelWriteMacAddressToEeprom", ZEL_SLOT_WriteMacAddressToEeprom,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteMacAddressToEeprom(h, 0, mac); }),
        Call("ZelGetEepromSize", ZEL_SLOT_GetEepromSize,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetEepromSize(h, &size); }),
        Call("ZelReadEeprom16", ZEL_SLOT_ReadEeprom16,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadEeprom16(h, 0x3F, &word); }),
        Call("ZelReadEepromBuffer16", ZEL_SLOT_ReadEepromBuffer16,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadEepromBuffer16(h, 0, 8, image); }),
        Call("ZelWriteEeprom16", ZEL_SLOT_WriteEeprom16,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteEeprom16(h, 0x3F, word); }),
        Call("ZelCalculateEepromChecksum", ZEL_SLOT_CalculateEepromChecksum,
             [](ADAPTER_HANDLE h) { return (u64)ZelCalculateEepromChecksum(h, &checksum); }),
        Call("ZelUpdateEepromChecksum", ZEL_SLOT_UpdateEepromChecksum,
             [](ADAPTER_HANDLE h) { return (u64)ZelUpdateEepromChecksum(h); }),
        Call("ZelValidateManageabilityCrcs", ZEL_SLOT_EvaluateManageabilityCrcs,
             [](ADAPTER_HANDLE h) { return (u64)ZelValidateManageabilityCrcs(h, nullptr, 0); }),
        Call("ZelWriteEepromImageToBuffer", ZEL_SLOT_WriteEepromImageToBuffer,
             [](ADAPTER_HANDLE h) { return (u64)ZelWriteEepromImageToBuffer(h, image, 64, 0, buffer, 64); }),
        Call("ZelGetEepromVersion", ZEL_SLOT_GetEepromVersion,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetEepromVersion(h, text); }),
        Call("ZelGetConfigurationByteMap", ZEL_SLOT_GetConfigurationByteMap, [](ADAPTER_HANDLE h) {
            size = sizeof(map);
            return (u64)ZelGetConfigurationByteMap(h, map, &size);
        }),
        Call("ZelSetInterrupts", ZEL_SLOT_SetInterrupts,
             [](ADAPTER_HANDLE h) { return (u64)ZelSetInterrupts(h, 0); }),
        Call("ZelReadFifo32", ZEL_SLOT_ReadFifo32,
             [](ADAPTER_HANDLE h) { return (u64)ZelReadFifo32(h, 0, &dword); }),
        Call("ZelGetFifoRange", ZEL_SLOT_GetFifoRange,
             [](ADAPTER_HANDLE h) { return (u64)ZelGetFifoRange(h, 1, &dword, &size); }),
    };
}

// The calls of the module 0, 1, 2 and 4 family tests: the shared table, the
// PHY group and their device group.
inline std::vector<public_calls::Case> FamilyCases()
{
    return Joined({public_calls::AllCases(), PhyCases(), DeviceCases()});
}

// The shared table, the family's own calls and the life cycle, in that order.
inline std::vector<public_calls::Case> CasesWith(const std::vector<public_calls::Case> &own)
{
    return Joined({public_calls::AllCases(), RegisterAndIdentityCases(), EepromCases(), PhyAndDeviceCases(),
                   StepwiseCases(), own, LifeCycleCases()});
}

// A filled slot no public call is made for, and why.
struct NotCalled {
    u32 slot;
    const char *why;
};

// The filled slots that neither a case reaches nor `not_called` gives a
// reason for: every filled slot is called or its reason written down.
inline std::string SlotsLeftUncalled(const std::vector<Operation> &expected,
                                     const std::vector<public_calls::Case> &cases,
                                     const std::vector<NotCalled> &not_called)
{
    std::string left;
    for (u32 slot = 0; slot < ZEL_FUNCTION_TABLE_SIZE; slot++) {
        if (!*expected[slot].name)
            continue;
        bool reached = false;
        for (const public_calls::Case &c : cases)
            reached = reached || c.slot == slot;
        for (const NotCalled &n : not_called)
            reached = reached || n.slot == slot;
        if (!reached)
            left += "\n  slot " + std::to_string(slot) + " " + expected[slot].name;
    }
    return left;
}

// Makes each case whose slot the table fills, once, and lists those that
// answer Not Implemented although `answers_itself` does not excuse them.
inline std::string NotImplementedAnswers(ADAPTER_HANDLE handle, const std::vector<Operation> &expected,
                                         const std::vector<public_calls::Case> &cases,
                                         const std::function<bool(u32)> &answers_itself)
{
    std::string answered;
    for (const public_calls::Case &c : cases) {
        if (c.slot >= ZEL_FUNCTION_TABLE_SIZE || !*expected[c.slot].name || answers_itself(c.slot))
            continue;
        ResetArguments();
        if (c.call(handle, false) == ZEL_NOT_IMPLEMENTED)
            answered +=
                std::string("\n  ") + c.name + " (slot " + std::to_string(c.slot) + " " + expected[c.slot].name + ")";
    }
    return answered;
}

} // namespace zkt::test::function_table_ids

#endif
