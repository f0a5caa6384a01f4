// The programmable family's shared code: the MAC type, initialisation and
// reset requests, the register semaphore, the firmware semaphores with their
// owner bytes, and debug printing. Registers are reached through the
// adapter's register calls, so every access follows the opened window.
#include <stdarg.h>
#include <stdio.h>

#include "yrdc.h"
#include "zel_debug.h"
#include "zel_os.h"

using namespace zel::yrdc;

namespace {

constexpr u32 kLevelInit = 1, kLevelInfo = 2, kLevelError = 8;
constexpr u32 kRegisterSemaphoreReads = 2000;
constexpr u32 kFirmwareSemaphoreAttempts = 200;
constexpr u32 kTaken = 1;

// A register read that reached the register: a failed one tells nothing of
// who holds a semaphore or what the other bits of a word are.
bool Read(HW_PROGRAMMABLE *record, u32 offset, u32 *value)
{
    *value = 0;
    return ZelReadMacRegister32(record->Back, offset, value) == ZEL_SUCCESS;
}

void Write(HW_PROGRAMMABLE *record, u32 offset, u32 value)
{
    ZelWriteMacRegister32(record->Back, offset, value);
}

void ReleaseRegisterSemaphore(HW_PROGRAMMABLE *record)
{
    Write(record, YRDC_REGISTER_SEMAPHORE, 0);
}

// Writes `owner` into the owner byte of every resource 0-30 in `mask`; an
// owner word that cannot be read is not written over.
void PutOwners(HW_PROGRAMMABLE *record, u32 mask, u8 owner)
{
    for (u32 k = 0; k < 31; k++) {
        if (!(mask & (1u << k)))
            continue;
        const u32 offset = YRDC_FW_SEMAPHORE_OWNERS + 4 * (k / 4);
        const u32 shift = 8 * (k % 4);
        u32 owners = 0;
        if (Read(record, offset, &owners))
            Write(record, offset, (owners & ~(0xFFu << shift)) | ((u32)owner << shift));
    }
}

} // namespace

void yrdc_debug(HW_PROGRAMMABLE *, u32, const char *format, ...)
{
    char text[500];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    // The formatted text is printed as text: a '%' in it is not a format.
    ZelMaskedDebugPrint(0x40, "%s", text);
}

int yrdc_set_mac_type(HW_PROGRAMMABLE *record)
{
    if (record->VendorId != kVendorId)
        return YRDC_ERR_NOT_FAMILY;
    if (record->DeviceId == kDeviceId) {
        record->MacType = 1;
        yrdc_debug(record, kLevelInfo, "%s found mac_type: %d\n", "yrdc_set_mac_type", (int)record->MacType);
        return 0;
    }
    yrdc_debug(record, kLevelInfo, "%s found mac_type: %d\n", "yrdc_set_mac_type", (int)record->MacType);
    return YRDC_ERR_NOT_FAMILY;
}

int yrdc_pf_reset(HW_PROGRAMMABLE *)
{
    return 0;
}

int yrdc_reset(HW_PROGRAMMABLE *record, u32 type)
{
    switch (type) {
    case 0:
        return yrdc_pf_reset(record);
    case 1:
        yrdc_debug(record, kLevelInfo, "CoreR requested\n");
        return 0;
    case 2:
        yrdc_debug(record, kLevelInfo, "GlobalR requested\n");
        return 0;
    case 3:
        yrdc_debug(record, kLevelInfo, "EMP Reset requested\n");
        return 0;
    default:
        yrdc_debug(record, kLevelInfo, "Unknown RESET type requested\n");
        return YRDC_ERR_RESET_TYPE;
    }
}

int yrdc_init_hw(HW_PROGRAMMABLE *record, u8 owner_id)
{
    yrdc_debug(record, kLevelInit, "yrdc_init_hw\n");
    record->OwnerId = owner_id;
    const int status = yrdc_set_mac_type(record);
    if (status)
        return status;
    record->InitByte = 0;
    record->InitField = 33;
    return record->SkipReset ? 0 : yrdc_reset(record, 0);
}

void yrdc_deinit_hw(HW_PROGRAMMABLE *) {}

int yrdc_acquire_reg_semaphore(HW_PROGRAMMABLE *record)
{
    // A read that failed took nothing, and forcing a release over it would
    // free a holder never seen: it fails the acquisition at once.
    u32 semaphore = 0;
    for (u32 read = 0; read < kRegisterSemaphoreReads; read++) {
        if (!Read(record, YRDC_REGISTER_SEMAPHORE, &semaphore))
            return YRDC_ERR_REG_SEMAPHORE;
        if (!(semaphore & kTaken))
            return 0;
        ZelDelayMicroseconds(5);
    }
    // Whoever holds it has held it too long: force it free and try once more.
    yrdc_debug(record, kLevelError, "Failed to acquire register semaphore\n");
    ReleaseRegisterSemaphore(record);
    ZelDelayMicroseconds(50);
    return Read(record, YRDC_REGISTER_SEMAPHORE, &semaphore) && !(semaphore & kTaken) ? 0 : YRDC_ERR_REG_SEMAPHORE;
}

int yrdc_acquire_fw_semaphore(HW_PROGRAMMABLE *record, u32 mask)
{
    int status = 0;
    for (u32 attempt = 0; attempt < kFirmwareSemaphoreAttempts; attempt++) {
        status = yrdc_acquire_reg_semaphore(record);
        if (status == 0) {
            // A mask that cannot be read may hold the bits: the attempt fails
            // as for bits held, and no bit is written over it.
            u32 taken = 0;
            if (!Read(record, YRDC_FW_SEMAPHORE_MASK, &taken) || (taken & mask)) {
                ReleaseRegisterSemaphore(record);
                status = YRDC_ERR_FW_SEMAPHORE;
            } else {
                Write(record, YRDC_FW_SEMAPHORE_MASK, taken | mask);
                PutOwners(record, mask, record->OwnerId);
                ReleaseRegisterSemaphore(record);
                return 0;
            }
        }
        ZelDelayMilliseconds(5);
    }
    yrdc_debug(record, kLevelError, "Failed to acquire register semaphore\n");
    return status;
}

int yrdc_release_fw_semaphore(HW_PROGRAMMABLE *record, u32 mask)
{
    const int status = yrdc_acquire_reg_semaphore(record);
    if (status)
        return status;
    // A mask that cannot be read is not written back: the other holders'
    // bits would be cleared with it. Nothing is released.
    u32 taken = 0;
    if (!Read(record, YRDC_FW_SEMAPHORE_MASK, &taken)) {
        ReleaseRegisterSemaphore(record);
        return YRDC_ERR_FW_SEMAPHORE;
    }
    Write(record, YRDC_FW_SEMAPHORE_MASK, taken & ~mask);
    PutOwners(record, mask, 0);
    ReleaseRegisterSemaphore(record);
    return 0;
}
