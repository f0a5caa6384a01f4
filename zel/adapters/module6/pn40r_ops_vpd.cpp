/* Module 6's PEP number: the "VP" keyword of the PCI Vital Product Data,
 * read dword by dword through the VPD capability's address and data
 * registers. */
#include "pn40r_module.h"
#include "zel_adapter.h"
#include "zel_debug.h"
#include "zel_os.h"
#include "zel_pciexp.h"

namespace {

constexpr u32 kVpd = ZEL_DEBUG_INIT;
constexpr u8 kVpdCapabilityId = 3;
constexpr u32 kConfigDwords = 1024;
constexpr u32 kPolls = 10;
constexpr u32 kCompletion = 0x80000000u;
/* The VPD address space: a 15-bit address. */
constexpr u32 kVpdSpace = 0x8000;
constexpr u8 kIdentifierTag = 0x82, kReadOnlyTag = 0x90, kReadWriteTag = 0x91, kEndTag = 0x78;

STATUS_CODE Corrupted(const char *message)
{
    ZelMaskedDebugPrint(kVpd, "%s", message);
    return ZEL_NOT_SUPPORTED_IN_MODE;
}

} // namespace

STATUS_CODE _ZelPn40rReadVpdCapabilityData(DEVICE_LOCATION location, u32 capability, u16 address, u32 count,
                                           u8 *buffer)
{
    const u32 first = address & ~3u;
    const u32 end = (u32)address + count;
    if (end <= first)
        return ZEL_NOT_SUPPORTED_IN_MODE;
    u32 written = 0;
    for (u32 d = first; d < end; d += 4) {
        u32 control = 0;
        STATUS_CODE status = ZelReadPciConfig32(location, capability / 4, &control);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVpd, "Failed to read PCI config space\n");
            return status;
        }
        control = (control & 0xFFFF) | (d & 0x7FFF) << 16;
        status = ZelWritePciConfig32(location, capability / 4, control);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVpd, "Failed to write PCI config space\n");
            return status;
        }
        for (u32 poll = 1;; poll++) {
            const STATUS_CODE read = ZelReadPciConfig32(location, capability / 4, &control);
            ZelDelayMilliseconds(1);
            if (poll == kPolls) {
                ZelMaskedDebugPrint(kVpd, "Failed to read PCI config space\n");
                return ZEL_PCI_CAPABILITY_NOT_FOUND;
            }
            if (read != ZEL_SUCCESS) {
                ZelMaskedDebugPrint(kVpd, "Failed to read PCI config space\n");
                break;
            }
            if (control & kCompletion)
                break;
        }
        u32 data = 0;
        status = ZelReadPciConfig32(location, (capability + 4) / 4, &data);
        if (status != ZEL_SUCCESS) {
            ZelMaskedDebugPrint(kVpd, "Failed to read PCI config space\n");
            return status;
        }
        for (u32 i = 0; i < 4; i++) {
            const u32 at = d + i;
            if (at >= address && at < end)
                buffer[written++] = (u8)(data >> (8 * i));
        }
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelPn40rGetPepNumberFromVpdCapability(DEVICE_LOCATION location, u32 capability, u8 *pep)
{
    // A read whose completion flag never came answers that time-out; any
    // other failed read is a VPD that cannot be used.
    STATUS_CODE failed = ZEL_NOT_SUPPORTED_IN_MODE;
    auto read = [&](u32 at, u32 count, u8 *into) {
        if (at + count > kVpdSpace)
            return false;
        const STATUS_CODE status = _ZelPn40rReadVpdCapabilityData(location, capability, (u16)at, count, into);
        if (status == ZEL_PCI_CAPABILITY_NOT_FOUND)
            failed = status;
        return status == ZEL_SUCCESS;
    };
    auto read_failed = [&] {
        ZelMaskedDebugPrint(kVpd, "Failed to read PCI VPD capability data\n");
        return failed;
    };
    // Reads never pass the end of the VPD space, so that a walk without an
    // end tag stops there instead of wrapping to address 0.
    u32 at = 0;
    for (;;) {
        u8 tag = 0;
        if (!read(at, 1, &tag))
            return read_failed();
        if (tag == kIdentifierTag) {
            u8 length = 0;
            if (!read(at + 1, 1, &length))
                return read_failed();
            at += 3 + length;
            continue;
        }
        if (tag == kEndTag)
            return Corrupted("Structure element containing PEP number not found\n");
        if (tag != kReadOnlyTag && tag != kReadWriteTag)
            return Corrupted("PCI VPD capability corrupted\n");
        u8 size[2] = {};
        if (!read(at + 1, 2, size))
            return read_failed();
        u32 left = (u32)size[0] | (u32)size[1] << 8;
        at += 3;
        while (left != 0) {
            u8 keyword[2] = {};
            if (!read(at, 2, keyword))
                return read_failed();
            if (keyword[0] == 'V' && keyword[1] == 'P') {
                u8 field[3] = {};
                if (!read(at + 2, 3, field))
                    return read_failed();
                if (field[0] != 2)
                    return Corrupted("PCI VPD capability structure element is corrupted\n");
                const u8 tens = (u8)(field[1] - 0x30);
                *pep = field[2] == 0 ? tens : (u8)(tens * 10 + (u8)(field[2] - 0x30));
                return ZEL_SUCCESS;
            }
            u8 length = 0;
            if (!read(at + 2, 1, &length))
                return read_failed();
            // A keyword that runs past its section would wrap the length
            // left and the walk might never end: the structure is corrupted.
            if (3u + length > left)
                return Corrupted("PCI VPD capability structure element is corrupted\n");
            at += 3 + length;
            left -= 3 + length;
        }
    }
}

STATUS_CODE _ZelPn40rReadPepNumber(ADAPTER_HANDLE handle, u32 *pep)
{
    if (!pep)
        return ZEL_INVALID_PARAMETER;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    auto *image = static_cast<u8 *>(_ZelAllocateMemory(kConfigDwords * 4, __FILE__, __LINE__));
    if (!image)
        return ZEL_RESOURCE_ALLOCATION_FAILED;
    STATUS_CODE status = ZelGetPciExDeviceInformation(adapter->Location, image, kConfigDwords);
    u32 offset = 0;
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(kVpd, "Failed to read PEP number from PCI config space\n");
    } else if (!ZelFindPciExCapability(image, kVpdCapabilityId, &offset)) {
        ZelMaskedDebugPrint(kVpd, "Failed to read PEP number from PCI config space - VPD not present\n");
        status = ZEL_NOT_SUPPORTED_IN_MODE;
    } else {
        u8 number = 0;
        status = _ZelPn40rGetPepNumberFromVpdCapability(adapter->Location, offset, &number);
        if (status != ZEL_SUCCESS)
            ZelMaskedDebugPrint(kVpd, "Failed to read PEP number from VPD PCI capability\n");
        else
            *pep = number;
    }
    _ZelFreeMemory(image, __FILE__, __LINE__);
    return status;
}

STATUS_CODE _ZelPn40rGetPepNumber(ADAPTER_HANDLE handle, u32 *pep)
{
    pn40r_family_record *family = _ZelPn40rFamilyOf(handle);
    if (!pep || !family)
        return ZEL_INVALID_PARAMETER;
    if (family->pep_number == PN40R_NO_PEP)
        return ZEL_NOT_SUPPORTED_IN_MODE;
    *pep = family->pep_number;
    return ZEL_SUCCESS;
}
