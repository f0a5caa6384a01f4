// The table of open adapters and the checks made on handles and adapter
// structures; taking and giving back an entry of the table.
#include <string.h>

#include "public_call.h"
#include "zel_debug.h"

ADAPTER_HANDLE Global_ZelAdapters[ZEL_ADAPTER_TABLE_SIZE];

namespace {

// Mixed into the structure's address to make its validity value.
constexpr u64 kValidityPattern = 0x5A1E7C93u;

} // namespace

ADAPTER_STRUCTURE *_ZelHandleToStructurePtr(ADAPTER_HANDLE handle)
{
    return zel::core::Adapter(handle);
}

u8 _ZelIsHandleValidFunc(ADAPTER_HANDLE handle, const char * /*file*/, u32 /*line*/)
{
    return zel::core::IsOpenHandle(handle) ? 1 : 0;
}

u64 _ZelCountValidationMagicNumber(const void *pointer)
{
    if (!pointer)
        return 0;
    return (u64)(uintptr_t)pointer ^ (kValidityPattern << 16 | kValidityPattern);
}

u8 _ZelIsAdapterStructureValid(const ADAPTER_STRUCTURE *adapter, const char *file, u32 line)
{
    if (!adapter)
        return 0;
    if (adapter->Validity == _ZelCountValidationMagicNumber(adapter))
        return 1;
    ZelMaskedDebugPrint(ZEL_DEBUG_FAILURES, "%s:%d ERROR - Adapter handle is not valid\n", file ? file : "", (int)line);
    return 0;
}

void _ZelInitAdapterDefaultFunctions(ADAPTER_STRUCTURE *adapter)
{
    if (adapter)
        memset(&adapter->Functions, 0, sizeof(adapter->Functions));
}

void _ZelResetAdapterTable(void)
{
    memset(Global_ZelAdapters, 0, sizeof(Global_ZelAdapters));
}

STATUS_CODE _ZelFindAvailableAdapterStructure(const DEVICE_LOCATION *location, ADAPTER_STRUCTURE **adapter)
{
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    *adapter = nullptr;
    for (ADAPTER_HANDLE &entry : Global_ZelAdapters) {
        if (entry)
            continue;
        auto *structure = static_cast<ADAPTER_STRUCTURE *>(ZelAllocateMemory(sizeof(ADAPTER_STRUCTURE)));
        if (!structure)
            return ZEL_SUCCESS; // no structure: the open reports that no slot is free
        memset(structure, 0, sizeof(*structure));
        structure->VfOperations = static_cast<VF_OPERATIONS_TABLE *>(ZelAllocateMemory(sizeof(VF_OPERATIONS_TABLE)));
        if (!structure->VfOperations) {
            // Nobody holds this structure yet: give the entry back rather than
            // leave it taken for good.
            ZelFreeMemory(structure);
            return ZEL_RESOURCE_ALLOCATION_FAILED;
        }
        memset(structure->VfOperations, 0, sizeof(*structure->VfOperations));
        if (location)
            structure->Location = *location;
        entry = structure;
        *adapter = structure;
        return ZEL_SUCCESS;
    }
    return ZEL_ADAPTER_INIT_FAILED;
}
