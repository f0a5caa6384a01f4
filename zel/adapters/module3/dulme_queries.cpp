// Queries of the 10-gigabit adapter that the open and the function table
// need before their home issues: the register-set, I/O and MSI-X addresses,
// the configuration-space CSR window, the family, the driver-loaded bit, the
// adapter's MAC address, the PHY address and the PHY-reset block.
#include "dulme_adapter.h"
#include "public_call.h"
#include "shared/dulme_api.h"

namespace {

using namespace zel::dulme;

constexpr u32 kCsrAddressDword = 38, kCsrDataDword = 39, kCsrEnable = 0x80000000u;

} // namespace

STATUS_CODE _ZelDulmeIsPciCsrSupported(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || CodeOf(adapter) < 0x30003)
        return 0;
    ZEL_CONFIG_WINDOW &window = adapter->ConfigWindow;
    if (!window.EnableMask) {
        ZelInitializeSpinLock(&window.Lock);
        window.AddressDword = kCsrAddressDword * 4;
        window.DataDword = kCsrDataDword * 4;
        window.EnableMask = kCsrEnable;
    }
    return 1;
}

STATUS_CODE _ZelDulmeGetRegisterSetAddress(ADAPTER_HANDLE handle, void **address, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address || !physical)
        return ZEL_INVALID_PARAMETER;
    *address = adapter->RegisterBase;
    *physical = adapter->RegisterBasePhysical;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetRegisterSetIoAddress(ADAPTER_HANDLE handle, u16 *port)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!port)
        return ZEL_INVALID_PARAMETER;
    *port = adapter->IoBase;
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeGetMsixMemorySize(ADAPTER_HANDLE handle, u32 *size)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!size)
        return ZEL_INVALID_PARAMETER;
    *size = adapter->MsixTable ? DULME_MSIX_WINDOW_SIZE : 0;
    return ZEL_SUCCESS;
}

u32 _ZelDulmeGetAdapterFamily(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? CodeOf(adapter) & 0xFFFF : 0;
}

void _ZelDulmeSetDriverLoadedBit(ADAPTER_STRUCTURE *adapter, u8 loaded)
{
    u32 value = 0;
    ZelReadMacRegister32(adapter, 0x18, &value);
    value = loaded ? (value | 0x10000000u) : (value & ~0x10000000u);
    ZelWriteMacRegister32(adapter, 0x18, value);
}

STATUS_CODE _ZelDulmeReadAdapterMacAddress(ADAPTER_HANDLE handle, u8 *address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address)
        return ZEL_INVALID_PARAMETER;
    const s32 status = dulme_get_mac_addr(HwOf(adapter), address);
    return status == DULME_OK ? ZEL_SUCCESS : DULME_HARDWARE_FAILURE;
}

STATUS_CODE _ZelDulmeGetPhyAddress(ADAPTER_HANDLE handle, u32 *address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!address)
        return ZEL_INVALID_PARAMETER;
    *address = HwOf(adapter)->phy.addr;
    return ZEL_SUCCESS;
}

u8 _ZelDulmeCheckIfPhyResetIsBlocked(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter && HwOf(adapter)->phy.reset_disable ? 1 : 0;
}
