// The public register and internal-memory calls: MAC registers of three
// widths, indexed, side-band, analog and mPHY registers, FIFOs, the
// descriptor cache, the configuration byte map and the alternate RAM. Each
// forwards to its slot; the register calls trace every access under their
// debug masks.
#include "mapped_register.h"
#include "public_call.h"
#include "zel_debug.h"

using zel::core::CallAnswers;
using zel::core::kCountQuery;
using zel::core::kParameterCall;
using zel::core::kStatusCall;
using zel::core::Required;

namespace {

constexpr CallAnswers<void *> kRegisterCallsAddressQuery{nullptr, nullptr, nullptr};
constexpr CallAnswers<u64> kIoAddressQuery{0, 0, 0};
constexpr CallAnswers<STATUS_CODE> kDescriptorCacheRead{0, 0, ZEL_NOT_IMPLEMENTED};

} // namespace

STATUS_CODE ZelReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    const STATUS_CODE status = ZEL_FORWARD(ReadMacRegister32, kParameterCall, handle, offset, Required(value));
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS, "Read  MAC Register offset 0x%08x = 0x%08x\n", offset, *value);
    return status;
}

STATUS_CODE ZelReadMacRegister16(ADAPTER_HANDLE handle, u32 offset, u16 *value)
{
    const STATUS_CODE status = ZEL_FORWARD(ReadMacRegister16, kParameterCall, handle, offset, Required(value));
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS, "Read MAC Register (16-bit) offset 0x%08x = 0x%04x\n", offset, *value);
    return status;
}

STATUS_CODE ZelReadMacRegister8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    const STATUS_CODE status = ZEL_FORWARD(ReadMacRegister8, kParameterCall, handle, offset, Required(value));
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS, "Read MAC Register (8-bit) offset 0x%08x = 0x%02x\n", offset, *value);
    return status;
}

STATUS_CODE ZelWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    const STATUS_CODE status =
        zel::core::CountedWrite(ZEL_FORWARD(WriteMacRegister32, kStatusCall, handle, offset, value));
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_MAC_WRITES, "Write MAC Register offset 0x%08x = 0x%08x\n", offset, value);
    return status;
}

STATUS_CODE ZelWriteMacRegister16(ADAPTER_HANDLE handle, u32 offset, u16 value)
{
    const STATUS_CODE status =
        zel::core::CountedWrite(ZEL_FORWARD(WriteMacRegister16, kStatusCall, handle, offset, value));
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_MAC_WRITES, "Write MAC Register (16-bit) offset 0x%08x = 0x%04x\n", offset,
                            value);
    return status;
}

STATUS_CODE ZelWriteMacRegister8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    const STATUS_CODE status =
        zel::core::CountedWrite(ZEL_FORWARD(WriteMacRegister8, kStatusCall, handle, offset, value));
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_MAC_WRITES, "Write MAC Register (8-bit) offset 0x%08x = 0x%02x\n", offset, value);
    return status;
}

void *ZelGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *bus_address)
{
    return ZEL_FORWARD(GetRegisterSetAddress, kRegisterCallsAddressQuery, handle, bus_address);
}

u64 ZelGetRegisterSetIoAddress(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetRegisterSetIoAddress, kIoAddressQuery, handle);
}

STATUS_CODE ZelReadIndexedMacRegister32(ADAPTER_HANDLE handle, u32 index, u32 *value)
{
    return ZEL_FORWARD(ReadIndexedMacRegister32, kParameterCall, handle, index, Required(value));
}

STATUS_CODE ZelWriteIndexedMacRegister32(ADAPTER_HANDLE handle, u32 index, u32 value)
{
    return ZEL_FORWARD(WriteIndexedMacRegister32, kParameterCall, handle, index, value);
}

STATUS_CODE ZelReadSideBandOxbrRegister32(ADAPTER_HANDLE handle, u32 offset, u32 target_port, u32 *value)
{
    const zel::core::RegisterReadWatch watch;
    const STATUS_CODE status = watch.Checked(
        ZEL_FORWARD(ReadSideBandOxbrRegister32, kStatusCall, handle, offset, target_port, Required(value)));
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "Read SB OXBR Register offset 0x%08x = 0x%08x\n", offset, *value);
    else
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "FAILED to read SB OXBR Register offset 0x%08x\n", offset);
    return status;
}

STATUS_CODE ZelWriteSideBandOxbrRegister32(ADAPTER_HANDLE handle, u32 offset, u32 target_port, u32 value)
{
    const STATUS_CODE status =
        ZEL_FORWARD(WriteSideBandOxbrRegister32, kStatusCall, handle, offset, target_port, value);
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_WRITES, "Written SB OXBR Register offset 0x%08x = 0x%08x\n", offset, value);
    else
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_WRITES, "FAILED to write SB OXBR Register offset 0x%08x\n", offset);
    return status;
}

STATUS_CODE ZelReadAnalogReg8(ADAPTER_HANDLE handle, u32 lane, u32 reg, u8 *value)
{
    return ZEL_FORWARD(ReadAnalogReg8, kStatusCall, handle, lane, reg, Required(value));
}

STATUS_CODE ZelWriteAnalogReg8(ADAPTER_HANDLE handle, u32 lane, u32 reg, u8 value)
{
    return ZEL_FORWARD(WriteAnalogReg8, kStatusCall, handle, lane, reg, value);
}

STATUS_CODE ZelReadMphyRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    const STATUS_CODE status = ZEL_FORWARD(ReadMphyRegister32, kStatusCall, handle, offset, Required(value));
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "Read mPHY Register offset 0x%08x = 0x%04x\n", offset, *value);
    else
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_READS, "FAILED to read mPHY Register offset 0x%08x\n", offset);
    return status;
}

STATUS_CODE ZelWriteMphyRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value, u8 line_override)
{
    const STATUS_CODE status = ZEL_FORWARD(WriteMphyRegister32, kStatusCall, handle, offset, value, line_override);
    if (status == ZEL_SUCCESS)
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_WRITES, "Write mPHY Register offset 0x%08x = 0x%04x\n", offset, value);
    else
        ZelMaskedDebugPrint(ZEL_DEBUG_PHY_WRITES, "FAILED to Write mPHY Register offset 0x%08x\n", offset);
    return status;
}

// The three mPHY mode calls announce themselves with one text.
STATUS_CODE ZelSetMphyGbeMode(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Enter ZelSetMphyGbeMode function\n");
    return ZEL_FORWARD(SetMphyGbeMode, kParameterCall, handle);
}

STATUS_CODE ZelSetMphySapisMode(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Enter ZelSetMphyGbeMode function\n");
    return ZEL_FORWARD(SetMphySapisMode, kParameterCall, handle);
}

STATUS_CODE ZelSetMphyLoopbackInSapisMode(ADAPTER_HANDLE handle)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_SDK_TRACE, "Enter ZelSetMphyGbeMode function\n");
    return ZEL_FORWARD(SetMphyLoopbackInSapisMode, kParameterCall, handle);
}

u32 ZelGetFifoSize(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetFifoSize, kCountQuery, handle);
}

STATUS_CODE ZelReadFifo32(ADAPTER_HANDLE handle, u32 dword_index, u32 *value)
{
    return ZEL_FORWARD(ReadFifo32, kParameterCall, handle, dword_index, Required(value));
}

STATUS_CODE ZelWriteFifo32(ADAPTER_HANDLE handle, u32 dword_index, u32 value)
{
    return ZEL_FORWARD(WriteFifo32, kParameterCall, handle, dword_index, value);
}

STATUS_CODE ZelReadSelectedFifo32(ADAPTER_HANDLE handle, u32 dword_index, u32 fifo, u32 *value)
{
    return ZEL_FORWARD(ReadSelectedFifo32, kParameterCall, handle, dword_index, fifo, Required(value));
}

STATUS_CODE ZelGetFifoRange(ADAPTER_HANDLE handle, u32 transmit, u32 *start, u32 *end)
{
    return ZEL_FORWARD(GetFifoRange, kParameterCall, handle, transmit, Required(start), Required(end));
}

u32 ZelGetDescriptorCacheSize(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(GetDescriptorCacheSize, kCountQuery, handle);
}

STATUS_CODE ZelGetDescriptorCacheRange(ADAPTER_HANDLE handle, u32 transmit, u32 *start, u32 *end)
{
    return ZEL_FORWARD(GetDescriptorCacheRange, kStatusCall, handle, transmit, Required(start), Required(end));
}

STATUS_CODE ZelReadDescriptorCache32(ADAPTER_HANDLE handle, u32 dword_index, u32 *value)
{
    return ZEL_FORWARD(ReadDescriptorCache32, kDescriptorCacheRead, handle, dword_index, Required(value));
}

STATUS_CODE ZelGetConfigurationByteMap(ADAPTER_HANDLE handle, u8 *map, u32 *size)
{
    return ZEL_FORWARD(GetConfigurationByteMap, kStatusCall, handle, map, size);
}

STATUS_CODE ZelSetConfigurationByteMap(ADAPTER_HANDLE handle, u8 *map, u32 size)
{
    return ZEL_FORWARD(SetConfigurationByteMap, kStatusCall, handle, map, size);
}

STATUS_CODE ZelGetAltRamSize(ADAPTER_HANDLE handle, u32 *size)
{
    return ZEL_FORWARD(GetAltRamSize, kParameterCall, handle, Required(size));
}

namespace {

// The alternate RAM's size as the family reports it; 0 when it cannot tell.
u32 AltRamSize(ADAPTER_HANDLE handle)
{
    u32 size = 0;
    ZelGetAltRamSize(handle, &size);
    return size;
}

// The alternate-RAM calls take only start addresses inside the RAM.
template <u32 Slot, typename... Args> STATUS_CODE
ForwardInsideAltRam(const zel::core::CallSite &site, ADAPTER_HANDLE handle, u32 address, const Args &...args)
{
    if (address >= AltRamSize(handle))
        return ZEL_INVALID_PARAMETER;
    return zel::core::Forward<Slot>(site, kParameterCall, handle, address, args...);
}

} // namespace

STATUS_CODE ZelReadAltRam(ADAPTER_HANDLE handle, u32 address, u32 buffer_size, u8 *buffer)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS, "Entering %s function, Address: %x, BufferSize: %x\n", "ZelReadAltRam",
                        address, buffer_size);
    return ForwardInsideAltRam<ZEL_SLOT_ReadAltRam>(ZEL_CALL_SITE, handle, address, buffer_size, Required(buffer));
}

STATUS_CODE ZelWriteAltRam(ADAPTER_HANDLE handle, u32 address, u32 buffer_size, u8 *buffer)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_MAC_WRITES, "Entering %s function, Address: %x, BufferSize: %x\n", "ZelWriteAltRam",
                        address, buffer_size);
    return ForwardInsideAltRam<ZEL_SLOT_WriteAltRam>(ZEL_CALL_SITE, handle, address, buffer_size, Required(buffer));
}

STATUS_CODE ZelReadAltRam32(ADAPTER_HANDLE handle, u32 address, u32 *value)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_MAC_READS, "Entering %s function, Address: %x\n", "ZelReadAltRam32", address);
    return ForwardInsideAltRam<ZEL_SLOT_ReadAltRam32>(ZEL_CALL_SITE, handle, address, value);
}

STATUS_CODE ZelWriteAltRam32(ADAPTER_HANDLE handle, u32 address, u32 value)
{
    ZelMaskedDebugPrint(ZEL_DEBUG_MAC_WRITES, "Entering %s function, Address: %x, Value: %x\n", "ZelWriteAltRam32",
                        address, value);
    return ForwardInsideAltRam<ZEL_SLOT_WriteAltRam32>(ZEL_CALL_SITE, handle, address, value);
}

// Checked like every other call: a handle that is not open never reaches
// the memory behind it.
u8 ZelIsPciCsrSupported(ADAPTER_HANDLE handle)
{
    return ZEL_FORWARD(IsPciCsrSupported, zel::core::kBooleanQuery, handle);
}
