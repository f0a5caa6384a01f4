// Raw PCI screens: a device's configuration header or its whole PCI Express
// configuration space in a 32-bit buffer screen; the dwords the user changed
// and committed are written back one by one, and a failed write is reported.
// A header or space that could not be read is reported, never shown.
#include <string.h>

#include "orvu_message.h"
#include "orvu_register.h"
#include "zel_os.h"
#include "zel_pciexp.h"

namespace {

constexpr u32 kPciDwords = 64;
constexpr u32 kPciExDwords = 1024;
constexpr STATUS_CODE kNoPciExCapability = 0xC86A4008u;
constexpr STATUS_CODE kNoMemoryMapping = 0xC86A1002u;

// Writes every changed dword; a write that failed is said so (the first of
// them, by its byte offset), since the screen showed the new value as set.
void WriteChanged(DEVICE_LOCATION location, const u32 *now, const u32 *before, u32 count,
                  STATUS_CODE (*write)(DEVICE_LOCATION, u32, u32))
{
    u32 failed_at = 0;
    STATUS_CODE failure = ZEL_SUCCESS;
    for (u32 i = 0; i < count; i++) {
        if (now[i] == before[i])
            continue;
        const STATUS_CODE status = write(location, i, now[i]);
        if (status != ZEL_SUCCESS && failure == ZEL_SUCCESS) {
            failure = status;
            failed_at = i;
        }
    }
    if (failure != ZEL_SUCCESS)
        OrvuShowError("Register 0x%X could not be written (0x%08X).", failed_at * 4, failure);
}

} // namespace

void OrvuDisplayPciRawRegistersScreen(DEVICE_LOCATION location, u8 read_only)
{
    const ORVU_REGISTER_ACCESS &access = *OrvuGetRegisterAccess();
    u32 *dwords = (u32 *)ZelAllocateMemory(kPciDwords * 4);
    u32 *copy = (u32 *)ZelAllocateMemory(kPciDwords * 4);
    if (!dwords || !copy) {
        ZelFreeMemory(dwords);
        ZelFreeMemory(copy);
        OrvuShowError("%s", "Error allocating memory for PCI Device Read");
        return;
    }
    memset(dwords, 0, kPciDwords * 4);
    // A header that could not be read is not shown as the device's zeros.
    const STATUS_CODE read = access.GetPciDeviceInformation(location, dwords, kPciDwords);
    if (read != ZEL_SUCCESS) {
        ZelFreeMemory(dwords);
        ZelFreeMemory(copy);
        OrvuShowError("Cannot read PCI Config Space (0x%08X)", read);
        return;
    }
    memcpy(copy, dwords, kPciDwords * 4);
    const u32 flags = 0x2408;
    u8 changed = 0;
    const STATUS_CODE status = OrvuShowMemoryBuffer32Screen(dwords, kPciDwords, 0, 16, read_only,
                                                            "PCI Raw Register Display", &flags, &changed);
    if (status != ORVU_SUCCESS)
        OrvuShowError("%s", "Error attempting to show the PCI Raw Registers");
    else if (changed && !read_only)
        WriteChanged(location, dwords, copy, kPciDwords, access.WritePciConfig32);
    ZelFreeMemory(dwords);
    ZelFreeMemory(copy);
}

void OrvuDisplayPciExRawRegistersScreen(DEVICE_LOCATION location, u8 read_only)
{
    const ORVU_REGISTER_ACCESS &access = *OrvuGetRegisterAccess();
    const STATUS_CODE capability = access.IsPciExAdapter(&location);
    if (capability == kNoPciExCapability) {
        OrvuShowError("%s", "Warning: This Adapter does not contain PCI-Express capability, possibly a PCI adapter");
    } else if (capability == kNoMemoryMapping) {
        OrvuShowError("%s", "This System does not support OS independent memory mapping for PCI Express");
        return;
    } else if (capability != ZEL_SUCCESS) {
        OrvuShowError("%s", "Cannot read PCI Express Config Space");
        return;
    }
    u32 *dwords = (u32 *)ZelAllocateMemory(kPciExDwords * 4);
    u32 *copy = (u32 *)ZelAllocateMemory(kPciExDwords * 4);
    if (!dwords || !copy) {
        ZelFreeMemory(dwords);
        ZelFreeMemory(copy);
        OrvuShowError("%s", "Error allocating memory for PCI Express Device Read");
        return;
    }
    memset(dwords, 0, kPciExDwords * 4);
    const STATUS_CODE read = access.ReadPciExConfigspace(location, 0, kPciExDwords * 4, dwords);
    if (read == kNoMemoryMapping) {
        OrvuShowError("%s", "This System does not support OS independent memory mapping for PCI Express");
    } else if (read != ZEL_SUCCESS) {
        // A space that could not be read is not shown as the device's zeros.
        OrvuShowError("Cannot read PCI Express Config Space (0x%08X)", read);
    } else {
        memcpy(copy, dwords, kPciExDwords * 4);
        const u32 flags = 0x2484;
        u8 changed = 0;
        const STATUS_CODE status = OrvuShowMemoryBuffer32Screen(dwords, kPciExDwords, 0, 16, read_only,
                                                                "PCI Express Raw Display", &flags, &changed);
        if (status != ORVU_SUCCESS)
            OrvuShowError("%s", "Error attempting to show the PCI Express Registers");
        else if (changed && !read_only)
            WriteChanged(location, dwords, copy, kPciExDwords, access.WritePciExConfig32);
    }
    ZelFreeMemory(dwords);
    ZelFreeMemory(copy);
}
