// The QSM PHY's SBus window (command, address, execute handshake, data
// halves), the SCPU interrupts of its SerDes and SBus master with the
// interrupt table, the firmware revisions and builds with their version
// record and text, and the KR training log of a lane.
#include <stdio.h>

#include "ulvo_phy_memory.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

const ULVO_QSM_INTERRUPT Global_QsmInterrupt[7] = {
    {2, 0x3C0000, 0x00FF},           // SerDes CRC after a microcode load
    {2, 0x3D0000, 0x3D << 16 | 0xFF}, // KR training log word
    {2, 0, 0},                       // SerDes firmware revision
    {2, 0x3F0000, 0},                // SerDes firmware build
    {1, 0, 0},                       // SBus master firmware revision
    {1, 1, 0},                       // SBus master firmware build
    {1, 2, 0},                       // SBus master CRC after a microcode load (1 = good)
};

namespace {

constexpr u32 kUlvoQsmSbusPrint = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr u32 kUlvoQsmSbusVendor = 31;
constexpr u32 kUlvoQsmSbusCommand = 0xF441, kUlvoQsmSbusAddress = 0xF442, kExecute = 0xF443, kWriteLow = 0xF444, kWriteHigh = 0xF445,
              kReadLow = 0xF448, kReadHigh = 0xF449;
constexpr u16 kSbusWrite = 0x21, kSbusRead = 0x22;
constexpr u32 kPolls = 20, kPollUs = 100;

STATUS_CODE UlvoQsmSbusRead(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    return ZelReadPhyRegister16Ex(handle, kUlvoQsmSbusVendor, reg, value);
}
STATUS_CODE UlvoQsmSbusWrite(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    return ZelWritePhyRegister16Ex(handle, kUlvoQsmSbusVendor, reg, value);
}

constexpr auto UlvoQsmSbusStep = _ZelUlvoPhyStep;

// The per-kind constants of an interrupt.
struct InterruptKind {
    u8 request_address;
    u32 data_shift;
    u8 result_address;
    bool (*busy)(u32 value);
    u16 (*result)(u32 value);
};
const InterruptKind kKinds[2] = {
    {0x02, 16, 0x08, [](u32 v) { return (v & 0x8000) != 0; }, [](u32 v) { return (u16)(v >> 16); }},
    {0x03, 0, 0x04, [](u32 v) { return ((v >> 16) & 1) != 0; }, [](u32 v) { return (u16)v; }},
};

u32 Present(u32 value) { return value | ZEL_PHY_VERSION_VALID; }

// Revision (first entry) and build (second entry) at one receiver.
STATUS_CODE Versions(ADAPTER_HANDLE handle, u8 receiver, u32 first, u16 *revision, u16 *build,
                     const char *revision_message, const char *build_message)
{
    STATUS_CODE status =
        _ZelUlvoQsmGetDataFromSbusInterface(handle, receiver, Global_QsmInterrupt[first], 0, revision);
    if (UlvoQsmSbusStep(status, revision_message) != ZEL_SUCCESS)
        return status;
    status = _ZelUlvoQsmGetDataFromSbusInterface(handle, receiver, Global_QsmInterrupt[first + 1], 0, build);
    return UlvoQsmSbusStep(status, build_message);
}

} // namespace

STATUS_CODE _ZelUlvoQsmExecuteSbusRamAccess(ADAPTER_HANDLE handle)
{
    u16 value = 0;
    for (u32 poll = 0; poll < kPolls; poll++) {
        if (UlvoQsmSbusRead(handle, kExecute, &value) != ZEL_SUCCESS || !(value & 3))
            break;
        ZelDelayMicroseconds(kPollUs);
    }
    UlvoQsmSbusWrite(handle, kExecute, 1);
    for (u32 poll = 0; poll < kPolls; poll++) {
        const STATUS_CODE status = UlvoQsmSbusRead(handle, kExecute, &value);
        if (status != ZEL_SUCCESS)
            return status;
        if (!(value & 3)) {
            ZelMaskedDebugPrint(kUlvoQsmSbusPrint, "Command executed correctly.\n");
            return ZEL_SUCCESS;
        }
        ZelDelayMicroseconds(kPollUs);
    }
    return ULVO_PHY_TIMEOUT;
}

STATUS_CODE _ZelUlvoQsmReadSbusBurstIndirect32(ADAPTER_HANDLE handle, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    STATUS_CODE status = UlvoQsmSbusStep(_ZelUlvoQsmExecuteSbusRamAccess(handle), "Can't execute SBus command.\n");
    u16 high = 0, low = 0;
    if (status != ZEL_SUCCESS || (status = UlvoQsmSbusStep(UlvoQsmSbusRead(handle, kReadHigh, &high), "Can't read high data word.\n")) ||
        (status = UlvoQsmSbusStep(UlvoQsmSbusRead(handle, kReadLow, &low), "Can't read low data word.\n")))
        return status;
    *value = (u32)high << 16 | low;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmWriteSbusBurstIndirect32(ADAPTER_HANDLE handle, u32 value)
{
    STATUS_CODE status = ZEL_SUCCESS;
    if ((status = UlvoQsmSbusStep(UlvoQsmSbusWrite(handle, kWriteHigh, (u16)(value >> 16)), "Can't write high data word.\n")) ||
        (status = UlvoQsmSbusStep(UlvoQsmSbusWrite(handle, kWriteLow, (u16)value), "Can't write low data word.\n")))
        return status;
    return UlvoQsmSbusStep(_ZelUlvoQsmExecuteSbusRamAccess(handle), "Can't execute SBus command.\n");
}

STATUS_CODE _ZelUlvoQsmReadSbusIndirect32(ADAPTER_HANDLE handle, u32 receiver, u32 address, u32 *value)
{
    STATUS_CODE status = ZEL_SUCCESS;
    if ((status = UlvoQsmSbusStep(UlvoQsmSbusWrite(handle, kUlvoQsmSbusCommand, kSbusRead), "Can't set SBus command.\n")) ||
        (status = UlvoQsmSbusStep(UlvoQsmSbusWrite(handle, kUlvoQsmSbusAddress, (u16)(receiver << 8 | (address & 0xFF))), "Can't set SBus address.\n")))
        return status;
    return UlvoQsmSbusStep(_ZelUlvoQsmReadSbusBurstIndirect32(handle, value), "Can't read data via SBus.\n");
}

STATUS_CODE _ZelUlvoQsmWriteSbusIndirect32(ADAPTER_HANDLE handle, u32 receiver, u32 address, u32 value)
{
    STATUS_CODE status = ZEL_SUCCESS;
    if ((status = UlvoQsmSbusStep(UlvoQsmSbusWrite(handle, kUlvoQsmSbusCommand, kSbusWrite), "Can't set SBus command.\n")) ||
        (status = UlvoQsmSbusStep(UlvoQsmSbusWrite(handle, kUlvoQsmSbusAddress, (u16)(receiver << 8 | (address & 0xFF))), "Can't set SBus address.\n")))
        return status;
    return UlvoQsmSbusStep(_ZelUlvoQsmWriteSbusBurstIndirect32(handle, value), "Can't write data through SBus.\n");
}

STATUS_CODE _ZelUlvoQsmGetDataFromSbusInterface(ADAPTER_HANDLE handle, u8 receiver, ULVO_QSM_INTERRUPT interrupt,
                                                u16 request, u16 *result)
{
    if ((interrupt.Kind != 1 && interrupt.Kind != 2) || !result)
        return ZEL_INVALID_PARAMETER;
    const InterruptKind &kind = kKinds[interrupt.Kind - 1];
    STATUS_CODE status = _ZelUlvoQsmWriteSbusIndirect32(handle, receiver, kind.request_address,
                                                        interrupt.Code | (u32)request << kind.data_shift);
    if (UlvoQsmSbusStep(status, "Can't set selected interrupt.\n") != ZEL_SUCCESS)
        return status;
    if (interrupt.Kind == 1 &&
        UlvoQsmSbusStep(status = _ZelUlvoQsmWriteSbusIndirect32(handle, 0xFD, 0x07, 1),
             "Can't select interrupt for SBus module.\n") != ZEL_SUCCESS)
        return status;
    const u16 mask = (u16)interrupt.Check, expected = (u16)(interrupt.Check >> 16);
    for (u32 poll = 0; poll < kPolls; poll++) {
        u32 value = 0;
        status = _ZelUlvoQsmReadSbusIndirect32(handle, receiver, kind.result_address, &value);
        if (UlvoQsmSbusStep(status, "Can't read data via SBus interface.\n") != ZEL_SUCCESS)
            return status;
        if (!kind.busy(value)) {
            *result = kind.result(value);
            return (*result & mask) == expected ? ZEL_SUCCESS : ULVO_PHY_CHECK_FAILED;
        }
        ZelDelayMicroseconds(kPollUs);
    }
    return ULVO_PHY_TIMEOUT;
}

STATUS_CODE _ZelUlvoQsmGetFirmwareVersionSerdes(ADAPTER_HANDLE handle, u16 *revision, u16 *build)
{
    return Versions(handle, 1, 2, revision, build, "Can't read SerDes FW version.\n",
                    "Can't read SerDes build version.\n");
}

STATUS_CODE _ZelUlvoQsmGetFirmwareVersionSbus(ADAPTER_HANDLE handle, u16 *revision, u16 *build)
{
    return Versions(handle, 0xFD, 4, revision, build, "Can't read SBus FW version.\n",
                    "Can't read SBus build version.\n");
}

STATUS_CODE _ZelUlvoQsmGetFirmwareVersionEx(ADAPTER_HANDLE handle, u32 kind, PHY_FIRMWARE_VERSION_RECORD *record)
{
    if (!record)
        return ZEL_INVALID_PARAMETER;
    u16 revision = 0, build = 0;
    STATUS_CODE status = ZEL_SUCCESS;
    switch (kind) {
    case 1: status = _ZelUlvoQsmGetFirmwareVersionSbus(handle, &revision, &build); break;
    case 2: status = _ZelUlvoQsmGetFirmwareVersionSerdes(handle, &revision, &build); break;
    case 3: status = UlvoQsmSbusRead(handle, 0, &revision); break;
    default: return ZEL_INVALID_PARAMETER;
    }
    if (status != ZEL_SUCCESS)
        return status;
    *record = {};
    record->Field[0] = Present(revision);
    if (kind != 3)
        record->Field[2] = Present(build);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmGetFirmwareVersionExString(ADAPTER_HANDLE handle, u32 kind, char *text, u32 size)
{
    PHY_FIRMWARE_VERSION_RECORD record = {};
    if (!text || _ZelUlvoQsmGetFirmwareVersionEx(handle, kind, &record) != ZEL_SUCCESS || size == 0)
        return ZEL_SUCCESS;
    const u32 first = record.Field[0] & ~ZEL_PHY_VERSION_VALID, third = record.Field[2] & ~ZEL_PHY_VERSION_VALID;
    if (record.Field[2] & ZEL_PHY_VERSION_VALID)
        snprintf(text, size, "%-4.4X.%-4.4X", first, third);
    else
        snprintf(text, size, "%-4.4X", first);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoQsmGetKrTrainingLogs(ADAPTER_HANDLE handle, u32 lane, ULVO_QSM_KR_TRAINING_LOG *log)
{
    if (!log)
        return ZEL_INVALID_PARAMETER;
    // (log word, request data) in the order the requests go out.
    struct Request {
        u8 word;
        u16 data;
    };
    Request requests[39] = {};
    u32 count = 0;
    const struct {
        u16 data;
        u8 word;
    } kPerTap[] = {{0xD008, 27}, {0xD009, 30}, {0xD00C, 36}, {0xD00D, 33},
                   {0xD00A, 13}, {0xD00B, 16}, {0xD00E, 22}, {0xD00F, 19}};
    for (u32 t = 0; t < 3; t++) {
        for (const auto &row : kPerTap)
            requests[count++] = {(u8)(row.word + t), (u16)(row.data + t * 0x100)};
    }
    for (u32 k = 0; k < 8; k++)
        requests[count++] = {(u8)(2 + k), (u16)(0xD300 + k)};
    const Request kTail[] = {{26, 0xD004}, {25, 0xD005}, {11, 0xD006}, {1, 0xD003}, {10, 0xD002}};
    for (const Request &row : kTail)
        requests[count++] = row;
    const u8 receiver = (u8)((lane + 1) & 0xFF);
    for (u32 i = 0; i < count; i++) {
        u16 word = 0;
        const STATUS_CODE status =
            _ZelUlvoQsmGetDataFromSbusInterface(handle, receiver, Global_QsmInterrupt[1], requests[i].data, &word);
        // A completed interrupt gives its word even when its check failed.
        if (status == ZEL_SUCCESS || status == ULVO_PHY_CHECK_FAILED)
            log->Word[requests[i].word] = word;
    }
    return ZEL_SUCCESS;
}
