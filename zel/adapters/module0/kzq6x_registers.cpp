// The gigabit register paths: the mapped 128 KiB window (with the oldest
// MAC's register translation), the I/O BAR's address/data pair, the window in
// PCI configuration space, the change of path at run time, the address
// queries, and the circuit-breaker window of the chipset LAN parts.
#include "kzq6x_adapter.h"
#include "mapped_register.h"
#include "public_call.h"
#include "shared/tavo_osdep.h"
#include "shared/tavo_regs.h"
#include "zel_debug.h"
#include "zel_pciexp.h"

namespace {

using namespace zel::module0;

constexpr u32 kConfigAddressDword = 38;
constexpr u32 kConfigDataDword = 39;
constexpr u32 kConfigEnable = 0x80000000u;
constexpr u32 kKzq6xRegistersIoAddressPort = 0;
constexpr u32 kKzq6xRegistersIoDataPort = 4;

constexpr u32 kCircuitBreakerCommand = 0x5B60;
constexpr u32 kCircuitBreakerAddress = 0x5B64;
constexpr u32 kCircuitBreakerReadData = 0x5B68;
constexpr u32 kCircuitBreakerWriteData = 0x5B6C;
constexpr u32 kCircuitBreakerRead = 1;
constexpr u32 kCircuitBreakerWrite = 3;
constexpr u32 kCircuitBreakerDone = 0x4;
constexpr u32 kCircuitBreakerPolls = 50;

// The offset the memory path accepts, after the oldest MAC's translation.
STATUS_CODE MemoryOffset(ADAPTER_STRUCTURE *adapter, u32 *offset)
{
    const u32 code = CodeOf(adapter);
    if (code == 1)
        *offset = tavo_translate_register_zq62(*offset);
    if (*offset > KZQ6X_MAX_REGISTER_OFFSET || (code <= 5 && *offset >= 0x5800 && *offset <= 0xFFFF))
        return KZQ6X_INVALID_REGISTER;
    return ZEL_SUCCESS;
}

// One access through the configuration window, under its lock: the offset
// with the enable bit, the data, then the offset without it.
STATUS_CODE ConfigWindowAccess(ADAPTER_STRUCTURE *adapter, u32 offset, u32 *read_value, u32 write_value)
{
    ZEL_CONFIG_WINDOW &window = adapter->ConfigWindow;
    const u32 mask = read_value ? ZEL_DEBUG_MAC_READS : ZEL_DEBUG_MAC_WRITES;
    if (!window.AddressDword || !window.DataDword || !window.EnableMask) {
        ZelMaskedDebugPrint(mask, "Improper PCI I/O registers configuration\n");
        return ZEL_INVALID_PARAMETER;
    }
    ZelAcquireSpinLock(&window.Lock);
    STATUS_CODE status = ZelWritePciExConfig32(adapter->Location, window.AddressDword, offset | window.EnableMask);
    if (status != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(mask, "Setting address for the CSR register #%08X failed (#%08X)\n", offset, status);
    } else {
        status = read_value ? ZelReadPciExConfig32(adapter->Location, window.DataDword, read_value)
                            : ZelWritePciExConfig32(adapter->Location, window.DataDword, write_value);
        if (status != ZEL_SUCCESS) {
            if (read_value)
                ZelMaskedDebugPrint(mask, "Reading the CSR register #%08X value failed (#%08X)\n", offset, status);
            else
                ZelMaskedDebugPrint(mask, "Setting new value for the CSR register #%08X failed (#%08X)\n", offset,
                                    status);
        } else {
            status = ZelWritePciExConfig32(adapter->Location, window.AddressDword, offset & ~window.EnableMask);
            if (status != ZEL_SUCCESS)
                ZelMaskedDebugPrint(mask, "Clearing PCI I/O enable flag failed (#%08X)\n", status);
        }
    }
    ZelReleaseSpinLock(&window.Lock);
    return status;
}

STATUS_CODE PollCircuitBreaker(ADAPTER_STRUCTURE *adapter)
{
    for (u32 i = 0; i < kCircuitBreakerPolls; i++) {
        if (ReadRegister(adapter, kCircuitBreakerCommand) & kCircuitBreakerDone)
            return ZEL_SUCCESS;
        ZelDelayMicroseconds(2);
    }
    return ZEL_TIMEOUT_ERROR;
}

} // namespace

STATUS_CODE _ZelKzq6xReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    const STATUS_CODE status = MemoryOffset(adapter, &offset);
    if (status != ZEL_SUCCESS)
        return status;
    if (!adapter->RegisterBase)
        return KZQ6X_REGISTERS_UNREACHABLE; // no window mapped: nothing to touch
    return zel::core::ReadMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
}

STATUS_CODE _ZelKzq6xWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const STATUS_CODE status = MemoryOffset(adapter, &offset);
    if (status != ZEL_SUCCESS)
        return status;
    if (!adapter->RegisterBase)
        return KZQ6X_REGISTERS_UNREACHABLE; // no window mapped: nothing to touch
    return zel::core::WriteMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
}

STATUS_CODE _ZelKzq6xReadMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (!adapter->IoBase)
        return KZQ6X_NO_IO_BAR;
    if (offset > KZQ6X_MAX_REGISTER_OFFSET)
        return KZQ6X_INVALID_REGISTER;
    // An offset the window did not take leaves it on another register.
    if (!ZelWritePort32((u16)(adapter->IoBase + kKzq6xRegistersIoAddressPort), offset))
        return ZEL_OS_IO_FAILURE;
    // A data port read the driver failed is the read's failure, not 0.
    return zel::core::MappedReadOutcome(
        ZelReadPort32Checked((u16)(adapter->IoBase + kKzq6xRegistersIoDataPort), value));
}

STATUS_CODE _ZelKzq6xWriteMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!adapter->IoBase)
        return KZQ6X_NO_IO_BAR;
    if (offset > KZQ6X_MAX_REGISTER_OFFSET)
        return KZQ6X_INVALID_REGISTER;
    const bool written = ZelWritePort32((u16)(adapter->IoBase + kKzq6xRegistersIoAddressPort), offset) &&
                         ZelWritePort32((u16)(adapter->IoBase + kKzq6xRegistersIoDataPort), value);
    return written ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

STATUS_CODE _ZelKzq6xReadMacRegisterPci32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return ConfigWindowAccess(adapter, offset, value, 0);
}

STATUS_CODE _ZelKzq6xWriteMacRegisterPci32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return ConfigWindowAccess(adapter, offset, nullptr, value);
}

u32 _ZelKZQ62TranslateMacRegister(ADAPTER_HANDLE, u32 offset)
{
    return tavo_translate_register_zq62(offset);
}

STATUS_CODE _ZelKzq6xTestRegisterAccess(ADAPTER_STRUCTURE *adapter)
{
    const u32 value = ZelReadRegister32(static_cast<u8 *>(adapter->RegisterBase) + TAVO_STATUS);
    if (value == 0xFFFFFFFFu) {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT,
                            "_ZelKzq6xTestRegisterAccess: Cannot access to registers - the read register value is "
                            "0x%X\n",
                            value);
        return KZQ6X_REGISTERS_UNREACHABLE;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xTestRegisterPortIoAccess(ADAPTER_STRUCTURE *adapter)
{
    u32 value = 0xFFFFFFFFu;
    const STATUS_CODE status = _ZelKzq6xReadMacRegisterIo32(adapter, TAVO_STATUS, &value);
    if (status != ZEL_SUCCESS)
        return status;
    if (value == 0xFFFFFFFFu) {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "%s: Cannot access to registers (Port I/O) - the read register value is 0x%X\n",
                            "_ZelKzq6xTestRegisterPortIoAccess", value);
        return KZQ6X_REGISTERS_UNREACHABLE;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelKzq6xConfigurePciCsr(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 code = CodeOf(adapter);
    if (code <= 53 || (code >= 61 && code <= 63))
        return KZQ6X_CONFIG_WINDOW_NOT_AVAILABLE;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Registers for access to the CSR via PCI I/O Configuration Space - configured\n");
    ZEL_CONFIG_WINDOW &window = adapter->ConfigWindow;
    if (!window.EnableMask)
        ZelInitializeSpinLock(&window.Lock);
    window.AddressDword = kConfigAddressDword;
    window.DataDword = kConfigDataDword;
    window.EnableMask = kConfigEnable;
    return ZEL_SUCCESS;
}

u8 _ZelKzq6xIsPciCsrSupported(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Checking if the access to CSR via PCI I/O Configuration Space is allowed\n");
    if (_ZelKzq6xConfigurePciCsr(handle) != ZEL_SUCCESS) {
        ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "Access to CSR via I/O PCI is not supported for this device\n");
        return 0;
    }
    u32 value = 0;
    const STATUS_CODE status = ZelReadMacRegister32(handle, TAVO_STATUS, &value);
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "CSR via PCI I/O: STATUS #%08X\n", value);
    if (status == ZEL_SUCCESS && value != 0 && value != 0xFFFFFFFFu)
        return 1;
    ZelMaskedDebugPrint(ZEL_DEBUG_INIT, "CSR via PCI I/O: STATUS RD error (#%08x)\n", status);
    return 0;
}

STATUS_CODE _ZelKzq6xSetIoMode(ADAPTER_HANDLE handle, u32 mode, u32 flash_mode)
{
    u32 flags = mode == 1 ? KZQ6X_FLAG_PORT_IO : mode == 2 ? 0x1u : 0u;
    if (flash_mode == 1)
        flags |= KZQ6X_FLAG_FLASH_PORT_IO;
    else if (flash_mode == 2)
        flags |= KZQ6X_FLAG_FLASH_MEMORY_MAPPED;
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    _ZelKzq6xInitAdapterFunctions(adapter, flags);
    return ZEL_SUCCESS;
}

void *_ZelKzq6xGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical_address)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return nullptr;
    if (physical_address) {
        *physical_address = 0;
        *physical_address = adapter->RegisterBasePhysical;
    }
    return adapter->RegisterBase;
}

u64 _ZelKzq6xGetRegisterSetIoAddress(ADAPTER_HANDLE handle)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    return adapter ? adapter->IoBase : 0;
}

STATUS_CODE _ZelWriteCircuitBreakerReg32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !IsChipsetLan(CodeOf(adapter)))
        return ZelWriteMacRegister32(handle, offset, value);
    WriteRegister(adapter, kCircuitBreakerAddress, offset);
    WriteRegister(adapter, kCircuitBreakerWriteData, value);
    WriteRegister(adapter, kCircuitBreakerCommand, kCircuitBreakerWrite);
    return PollCircuitBreaker(adapter);
}

STATUS_CODE _ZelReadCircuitBreakerReg32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !IsChipsetLan(CodeOf(adapter)))
        return ZelReadMacRegister32(handle, offset, value);
    if (!value)
        return ZEL_INVALID_PARAMETER;
    WriteRegister(adapter, kCircuitBreakerAddress, offset);
    WriteRegister(adapter, kCircuitBreakerCommand, kCircuitBreakerRead);
    const STATUS_CODE status = PollCircuitBreaker(adapter);
    if (status == ZEL_SUCCESS)
        *value = ReadRegister(adapter, kCircuitBreakerReadData);
    return status;
}
