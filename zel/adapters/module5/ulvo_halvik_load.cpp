// The Halvik PHY's firmware load (its processor held while the image goes
// into RAM word by word between the prior and post register sequences, then
// the processor and the image CRC checked) and the Lodrevan PHY's firmware
// version record and text.
#include <stdio.h>

#include "ulvo_ext_phy.h"
#include "ulvo_phy_memory.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_phy_calls.h"

// A RAM word write (A, D) as its five MMD 1 writes.
#define ULVO_HALVIK_RAM_WORD(a, d)                                                                                    \
    {1, 0xA819, (a) & 0xFFFFu}, {1, 0xA81A, (a) >> 16}, {1, 0xA81B, (d) & 0xFFFFu}, {1, 0xA81C, (d) >> 16},         \
        {1, 0xA817, 0x0009}

const ULVO_PHY_REGISTER_WRITE TqmWriteSequencePriorUpload[59] = {
    {30, 0x418C, 0x0000},
    {30, 0x4188, 0x48F0},
    {30, 0x4186, 0x8000},
    {30, 0x4181, 0x017C},
    {30, 0x4181, 0x0040},
    ULVO_HALVIK_RAM_WORD(0xC3000000u, 0x00000010u),
    ULVO_HALVIK_RAM_WORD(0xFFFF0000u, 0xE59F1018u),
    ULVO_HALVIK_RAM_WORD(0xFFFF0004u, 0xEE091F11u),
    ULVO_HALVIK_RAM_WORD(0xFFFF0008u, 0xE3A00000u),
    ULVO_HALVIK_RAM_WORD(0xFFFF000Cu, 0xE3A01806u),
    ULVO_HALVIK_RAM_WORD(0xFFFF0010u, 0xE8A00002u),
    ULVO_HALVIK_RAM_WORD(0xFFFF0014u, 0xE1500001u),
    ULVO_HALVIK_RAM_WORD(0xFFFF0018u, 0x3AFFFFFCu),
    ULVO_HALVIK_RAM_WORD(0xFFFF001Cu, 0xEAFFFFFEu),
    ULVO_HALVIK_RAM_WORD(0xFFFF0020u, 0x00040021u),
    {30, 0x4181, 0x0000},
    {1, 0xA81A, 0x0000},
    {1, 0xA819, 0x0000},
    {1, 0xA817, 0x0038},
};

const ULVO_PHY_REGISTER_WRITE TqmWriteSequencePostUpload[9] = {
    {1, 0xA817, 0x0000},
    ULVO_HALVIK_RAM_WORD(0xC3000000u, 0x00000000u),
    {30, 0x8004, 0x5555},
    {1, 0xA003, 0x0000},
    {1, 0x0000, 0x8000},
};

namespace {

constexpr u32 kUlvoHalvikLoadPrint = ZEL_DEBUG_PHY_READS | ZEL_DEBUG_PHY_WRITES;
constexpr u16 kProcessorRunning = 0x2040;
constexpr u32 kRunningReads = 2000;

constexpr auto Step = _ZelUlvoPhyStep;

} // namespace

STATUS_CODE _ZelUlvoWriteMultiplePhyRegisters(ADAPTER_HANDLE handle, const ULVO_PHY_REGISTER_WRITE *writes, u32 count)
{
    for (u32 i = 0; i < count; i++) {
        const STATUS_CODE status =
            _ZelUlvoWritePhyRegister16Ex(handle, writes[i].Mmd, writes[i].Register, (u16)writes[i].Value);
        if (status != ZEL_SUCCESS)
            return status;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTqmUploadFirmware(ADAPTER_HANDLE handle, const u8 *buffer, u32 size,
                                      ZEL_PROGRESS_CALLBACK progress)
{
    if (!buffer || size == 0)
        return ZEL_INVALID_PARAMETER;
    if (size % 4)
        return ULVO_PHY_TOO_LARGE;
    const char *failed = "Could not upload PHY firmaware image.\n";
    STATUS_CODE status = _ZelUlvoWriteMultiplePhyRegisters(handle, TqmWriteSequencePriorUpload, 59);
    if (Step(status, failed) != ZEL_SUCCESS)
        return status;
    for (u32 offset = 0; offset < size; offset += 4) {
        const u32 word = (u32)buffer[offset] | (u32)buffer[offset + 1] << 8 | (u32)buffer[offset + 2] << 16 |
                         (u32)buffer[offset + 3] << 24;
        if ((status = _ZelUlvoWritePhyRegister16Ex(handle, 1, 0xA81C, (u16)(word >> 16))) != ZEL_SUCCESS ||
            (status = _ZelUlvoWritePhyRegister16Ex(handle, 1, 0xA81B, (u16)word)) != ZEL_SUCCESS)
            return Step(status, failed);
        if (progress && (offset & 0xFF) == 0)
            progress((u8)((u64)offset * 100 / size));
    }
    if (Step(status = _ZelUlvoWriteMultiplePhyRegisters(handle, TqmWriteSequencePostUpload, 9), failed))
        return status;
    u16 value = 0;
    status = ULVO_PHY_TIMEOUT;
    for (u32 read = 0; read < kRunningReads; read++) {
        ZelDelayMilliseconds(1);
        const STATUS_CODE read_status = ZelReadPhyRegister16Ex(handle, 1, 0, &value);
        if (read_status != ZEL_SUCCESS) {
            status = read_status;
            break;
        }
        if (value == kProcessorRunning) {
            status = ZEL_SUCCESS;
            break;
        }
    }
    if (Step(status, "PHY processor not running after firmware upload\n") != ZEL_SUCCESS)
        return status;
    if (ZelReadPhyRegister16Ex(handle, 30, 0x400D, &value) != ZEL_SUCCESS || (value & 0xC000) != 0x4000) {
        ZelMaskedDebugPrint(kUlvoHalvikLoadPrint, "PHY firmware uploaded with CRC error\n");
        return ULVO_PHY_CRC_FAILED;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoTqmUploadFirmwareModule(ADAPTER_HANDLE handle, u32 kind, u8 *buffer, u32 size,
                                            ZEL_PROGRESS_CALLBACK progress)
{
    STATUS_CODE status = ZelAcquirePhyInterfaceOwnership(handle);
    if (Step(status, "Can't disable link management.\n") != ZEL_SUCCESS)
        return status;
    if (kind != 0) {
        ZelMaskedDebugPrint(kUlvoHalvikLoadPrint, "Can't upload PHY FW module.\n");
        status = ZEL_INVALID_PARAMETER;
    } else {
        status = Step(_ZelUlvoTqmUploadFirmware(handle, buffer, size, progress), "Can't upload PHY FW module.\n");
    }
    ZelReleasePhyInterfaceOwnership(handle);
    return status;
}

STATUS_CODE _ZelUlvoLodrevanGetPhyFirmwareVersionEx(ADAPTER_HANDLE handle, u32 kind, PHY_FIRMWARE_VERSION_RECORD *record)
{
    if (kind != 0 || !record)
        return ZEL_INVALID_PARAMETER;
    const u32 regs[3] = {0x0020, 0xC885, 0xC88F};
    u16 values[3] = {};
    for (u32 i = 0; i < 3; i++) {
        const STATUS_CODE status = _ZelUlvoReadPhyRegisterSafe16Ex(handle, 30, regs[i], &values[i]);
        if (status != ZEL_SUCCESS)
            return status;
    }
    const u32 fields[5] = {(u32)(values[0] >> 8), (u32)(values[0] & 0xFF), (u32)((values[1] >> 4) & 0xF),
                           (u32)(values[1] & 0xF), (u32)(values[2] & 0xFF)};
    for (u32 i = 0; i < 5; i++)
        record->Field[i] = fields[i] | ZEL_PHY_VERSION_VALID;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelUlvoLodrevanGetPhyFirmwareVersionExString(ADAPTER_HANDLE handle, u32 kind, char *text, u32 size)
{
    PHY_FIRMWARE_VERSION_RECORD record = {};
    if (!text || size == 0 || _ZelUlvoLodrevanGetPhyFirmwareVersionEx(handle, kind, &record) != ZEL_SUCCESS)
        return ZEL_SUCCESS;
    u32 f[5];
    for (u32 i = 0; i < 5; i++)
        f[i] = record.Field[i] & ~ZEL_PHY_VERSION_VALID;
    snprintf(text, size, "%X.%X.%X.%X.%X", f[0], f[1], f[2], f[3], f[4]);
    return ZEL_SUCCESS;
}
