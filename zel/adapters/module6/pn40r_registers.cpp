/* Module 6's register access: the MAC register slots over the register
 * window and the BAR4 window, the register-set address and the BAR4 check. */
#include "mapped_register.h"
#include "pn40r_family.h"

#include "zel_debug.h"
#include "zel_os.h"

namespace {

pn40r_family_record *Pn40rRegistersFamilyOf(ADAPTER_HANDLE handle)
{
    return static_cast<pn40r_family_record *>(_ZelHandleToStructurePtr(handle)->FamilyPrivate);
}

/* The window and byte offset of a register number, or the status refusing it. */
STATUS_CODE Locate(ADAPTER_HANDLE handle, u32 reg, const char *function, const char *verb, u32 mask, u8 **address)
{
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    pn40r_family_record *family = Pn40rRegistersFamilyOf(handle);
    u8 *base = nullptr;
    u64 offset = 0;
    u64 limit = 0;
    if (reg & PN40R_BAR4_REGISTER) {
        if (!family || !family->bar4_available) {
            ZelMaskedDebugPrint(mask, "%s: ERROR: BAR4 is not enabled for this PEP.\n", function);
            return ZEL_FEATURE_NOT_ENABLED;
        }
        base = static_cast<u8 *>(adapter->Bar4Base);
        const u32 index = reg & ~PN40R_BAR4_REGISTER;
        ZelMaskedDebugPrint(mask, "%s BAR4 register: BASE: 0x%016llx, OFFSET: 0x%016llx\n", verb,
                            (unsigned long long)(uintptr_t)base, (unsigned long long)index);
        offset = family->hw.alt_mode ? index : (u64)index * 4;
        limit = PN40R_BAR4_WINDOW_BYTES;
    } else {
        base = static_cast<u8 *>(adapter->RegisterBase);
        offset = (u64)reg * 4;
        limit = PN40R_REGISTER_WINDOW_BYTES;
    }
    // The whole 32-bit register lies inside the window: an unaligned
    // alternate-mode offset in the last three bytes would reach past it.
    if (offset + 4 > limit) {
        ZelMaskedDebugPrint(mask, "%s: ERROR: register offset out of band: 0x%08x.\n", function, (u32)offset);
        return PN40R_INVALID_MAC_REGISTER;
    }
    *address = base + offset;
    return ZEL_SUCCESS;
}

} // namespace

STATUS_CODE _ZelPn40rReadMacRegister32(ADAPTER_HANDLE handle, u32 reg, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    u8 *address = nullptr;
    const STATUS_CODE located = Locate(handle, reg, __func__, "Reading", ZEL_DEBUG_MAC_READS, &address);
    if (located != ZEL_SUCCESS)
        return located;
    return zel::core::ReadMappedRegister(address, value);
}

STATUS_CODE _ZelPn40rWriteMacRegister32(ADAPTER_HANDLE handle, u32 reg, u32 value)
{
    u8 *address = nullptr;
    const STATUS_CODE located = Locate(handle, reg, __func__, "Writing", ZEL_DEBUG_MAC_WRITES, &address);
    if (located != ZEL_SUCCESS)
        return located;
    return zel::core::WriteMappedRegister(address, value);
}

void *_ZelPn40rGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    if (physical)
        *physical = 0;
    if (!_ZelIsHandleValid(handle))
        return nullptr;
    ADAPTER_STRUCTURE *adapter = _ZelHandleToStructurePtr(handle);
    if (physical)
        *physical = adapter->RegisterBasePhysical;
    return adapter->RegisterBase;
}

bool _ZelPn40rIsBar4Enabled(ADAPTER_STRUCTURE *adapter)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_INIT, "Entering %s\n", __func__);
    u32 value = 0;
    if (ZelReadMacRegister32((ADAPTER_HANDLE)adapter, 0, &value) != ZEL_SUCCESS)
        value = 0;
    if (value & 0x4) {
        ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_INIT,
                            "BAR4 access ENABLED, this PEP has access to all KVT registers.\n");
        return true;
    }
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE | ZEL_DEBUG_INIT, "BAR4 is NOT enabled for this PEP.\n");
    return false;
}
