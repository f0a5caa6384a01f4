// The iWARP cluster register paths: the 4096-byte window, the index/data
// pairs in front of the indexed registers (pair 0 at 0x50/0x54, pair 1 at
// 0x58/0x5C; the MDIO command register always through pair 0), the MAC
// reset and the two MAC register scripts, and the small operations that no
// slot carries.
#include <initializer_list>

#include "mapped_register.h"
#include "vanq_i.h"
#include "zel_debug.h"
#include "zel_generic.h"
#include "zel_os.h"

using namespace zel::vanq;

namespace {

u32 VanqRegistersReadIndexed(ADAPTER_HANDLE handle, u32 reg)
{
    u32 value = 0;
    ZelReadIndexedMacRegister32(handle, reg, &value);
    return value;
}

void WriteIndexed(ADAPTER_HANDLE handle, u32 reg, u32 value)
{
    ZelWriteIndexedMacRegister32(handle, reg, value);
}

void OrIndexed(ADAPTER_HANDLE handle, u32 reg, u32 bits)
{
    ModifyIndexed(handle, reg, 0, bits);
}

u32 VanqRegistersPortOf(ADAPTER_HANDLE handle)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    return data ? data->Port : 0;
}

u32 ControlLinkBits(u32 port)
{
    return port ? 0x2Du : 0x1Du;
}

} // namespace

STATUS_CODE zel::vanq::ReadIndexedChecked(ADAPTER_HANDLE handle, u32 indexed_register, u32 *value)
{
    const zel::core::RegisterAccessWatch watch;
    u32 read = 0;
    ZelReadIndexedMacRegister32(handle, indexed_register, &read);
    const STATUS_CODE status = watch.Checked(ZEL_SUCCESS);
    if (status == ZEL_SUCCESS)
        *value = read;
    return status;
}

STATUS_CODE zel::vanq::ModifyIndexed(ADAPTER_HANDLE handle, u32 indexed_register, u32 clear, u32 set)
{
    u32 value = 0;
    STATUS_CODE status = ReadIndexedChecked(handle, indexed_register, &value);
    if (status == ZEL_SUCCESS) {
        const zel::core::RegisterAccessWatch watch;
        ZelWriteIndexedMacRegister32(handle, indexed_register, (value & ~clear) | set);
        status = watch.Checked(ZEL_SUCCESS);
    }
    return status;
}

STATUS_CODE _ZelVanqReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (!value)
        return ZEL_INVALID_PARAMETER;
    if (offset > VANQ_LARGEST_OFFSET || !adapter->RegisterBase)
        return VANQ_INVALID_MAC_REGISTER;
    return zel::core::ReadMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
}

STATUS_CODE _ZelVanqWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (offset > VANQ_LARGEST_OFFSET || !adapter->RegisterBase)
        return VANQ_INVALID_MAC_REGISTER;
    return zel::core::WriteMappedRegister(static_cast<u8 *>(adapter->RegisterBase) + offset, value);
}

u32 _ZelVanqGetRegIndex(ADAPTER_HANDLE handle, u32 indexed_register)
{
    return indexed_register == VANQ_MDIO_COMMAND ? 0 : VanqRegistersPortOf(handle);
}

STATUS_CODE _ZelVanqWriteIndexedMacRegister32(ADAPTER_HANDLE handle, u32 indexed_register, u32 value)
{
    const u32 pair = VANQ_INDEX_PAIR0 + 8 * _ZelVanqGetRegIndex(handle, indexed_register);
    ZelWriteMacRegister32(handle, pair, indexed_register);
    ZelWriteMacRegister32(handle, pair + 4, value);
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqReadIndexedMacRegister32(ADAPTER_HANDLE handle, u32 indexed_register, u32 *value)
{
    const u32 pair = VANQ_INDEX_PAIR0 + 8 * _ZelVanqGetRegIndex(handle, indexed_register);
    ZelWriteMacRegister32(handle, pair, indexed_register);
    ZelReadMacRegister32(handle, pair + 4, value);
    return ZEL_SUCCESS;
}

void *_ZelVanqGetRegisterSetAddress(ADAPTER_HANDLE handle, u64 *physical)
{
    ADAPTER_STRUCTURE *adapter = ValidAdapter(handle);
    if (!adapter) {
        if (physical)
            *physical = 0;
        return nullptr;
    }
    if (physical)
        *physical = adapter->RegisterBasePhysical;
    return adapter->RegisterBase;
}

u32 _ZelVanqCalculateMaxPacketSize(ADAPTER_HANDLE)
{
    return 2048;
}

STATUS_CODE _ZelVanqConfirmTransmit(ADAPTER_HANDLE)
{
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelVanqTransmitDataAndDescriptorOnQueue(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

STATUS_CODE _ZelVanqTransmitDescriptorOnQueue(ADAPTER_HANDLE)
{
    return ZEL_NOT_IMPLEMENTED;
}

// A control or XAUI reset register that cannot be read is not written
// back, as a value built over a failed read would clear its other bits; the
// first read or write of them that fails is the answer.
STATUS_CODE _ZelVanqResetHw(ADAPTER_HANDLE handle)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return ZEL_INVALID_ADAPTER_HANDLE;
    const u32 bank = Bank(data);
    u32 control = 0;
    STATUS_CODE status = ZelReadMacRegister32(handle, VANQ_CONTROL, &control);
    if (status != ZEL_SUCCESS)
        return status;
    if (data->PhyType == 1)
        control = 0xB0EE2840u;
    else
        control &= (control & 0x100u) ? 0xFFCCFFFFu : 0xFFEEFFFFu;
    status = ZelWriteMacRegister32(handle, VANQ_CONTROL, control);
    if (status != ZEL_SUCCESS)
        return status;

    status = ModifyIndexed(handle, VANQ_XAUI_RESET + bank, 0, 1u);
    if (status == ZEL_SUCCESS)
        status = ModifyIndexed(handle, VANQ_XAUI_RESET + bank, 1u, 0);
    if (status != ZEL_SUCCESS)
        return status;

    status = ZelReadMacRegister32(handle, VANQ_CONTROL, &control);
    if (status != ZEL_SUCCESS)
        return status;
    status = ZelWriteMacRegister32(handle, VANQ_CONTROL, control | ControlLinkBits(data->Port));
    if (status != ZEL_SUCCESS)
        return status;
    ZelDelayMilliseconds(1);
    VanqRegistersReadIndexed(handle, VANQ_XAUI_STATUS);
    VanqRegistersReadIndexed(handle, VANQ_XAUI_STATUS + VANQ_BANK_STRIDE);
    return ZEL_SUCCESS;
}

void _ZelVanqMacInitScriptPreQueueCreation(ADAPTER_HANDLE handle)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return;
    const u32 bank = Bank(data);
    WriteIndexed(handle, 0x5004, 0x00010001);
    ZelMaskedDebugPrint(0x100000, "Reset register val %x\n", _ZelReadMacReg(handle, VANQ_CONTROL));
    if (data->PhyType == 1) {
        WriteIndexed(handle, 0x2834, 0xFF);
        WriteIndexed(handle, 0x2A34, 0xFF);
    }
    WriteIndexed(handle, data->Port ? 0x2A38 : 0x2838, 0x11110000);
    WriteIndexed(handle, VANQ_TX_ENABLE + bank, 1);
    WriteIndexed(handle, VANQ_INTERFACE_MODE + bank, 0x15);
    WriteIndexed(handle, 0x2008 + bank, 0xFFFF);
    WriteIndexed(handle, VANQ_RX_ENABLE + bank, 1);
    WriteIndexed(handle, VANQ_PORT_STATUS + bank, 0x3C1);
    WriteIndexed(handle, 0x08E8, 0x81800000u);
    for (u32 reg : {0x5008u, 0x5010u, 0x5018u, 0x5020u})
        WriteIndexed(handle, reg, 0x1F1F1F1Fu);
    WriteIndexed(handle, 0x10C8, 3);
    WriteIndexed(handle, 0x60C0, 0x28E);
    WriteIndexed(handle, 0x60B8, 3);
    WriteIndexed(handle, 0x60C8, 0x20);
}

void _ZelVanqMacInitScript(ADAPTER_HANDLE handle)
{
    const VANQ_ADAPTER *data = PrivateOfHandle(handle);
    if (!data)
        return;
    const u32 bit = 1u << data->Port;
    WriteIndexed(handle, 0x6000, 0x44);
    OrIndexed(handle, 0x6010, bit);
    u8 mac[6] = {};
    _ZelVanqReadAdapterMacAddress(handle, mac);
    WriteIndexed(handle, 0x6200, (u32)mac[2] << 24 | (u32)mac[3] << 16 | (u32)mac[4] << 8 | mac[5]);
    WriteIndexed(handle, 0x6204, 0x00100000u | (u32)mac[0] << 8 | mac[1]);
    OrIndexed(handle, 0x6030, bit);
    WriteIndexed(handle, 0x6000, 0x44);
    WriteIndexed(handle, 0x6070, 0);
    WriteIndexed(handle, 0x6078, 0);
    for (u32 reg : {0x6010u, 0x6020u, 0x6028u, 0x6018u})
        OrIndexed(handle, reg, bit);
    WriteIndexed(handle, 0x6070, 0);
    WriteIndexed(handle, 0x6078, 0);
    OrIndexed(handle, 0x6010, bit);
}
