// The 10-gigabit register paths (the mapped register set and the I/O BAR's
// address/data pair), the PHY registers over MDIO, the analog registers and
// the I2C accesses, each with its status mapping and limits.
#include "dulme_adapter.h"
#include "mapped_register.h"
#include "public_call.h"
#include "shared/dulme_api.h"
#include "zel_debug.h"
#include "zel_os.h"

namespace {

using namespace zel::dulme;

// The side band's highest port and its failure status.
constexpr u32 kSideBandPorts = 7;
constexpr STATUS_CODE kSideBandFailed = 0xC86A4012u;

// An offset whose four bytes pass the register space is refused.
bool InSpace(const ADAPTER_STRUCTURE *adapter, u32 offset)
{
    return offset <= RegisterSpace(adapter) - 4;
}

STATUS_CODE MappedAccess(ADAPTER_HANDLE handle, u32 offset, u32 *read_value, u32 write_value)
{
    ADAPTER_STRUCTURE *adapter = static_cast<ADAPTER_STRUCTURE *>(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    if (!InSpace(adapter, offset))
        return DULME_INVALID_REGISTER;
    // The I/O mode can route here an adapter whose register set was never
    // mapped (it runs on the port or configuration-window path): there is
    // nothing to touch, as on the port path without an I/O base.
    if (!adapter->RegisterBase)
        return ZEL_OS_IO_FAILURE;
    // An access the OS layer could not make is reported, not taken as done.
    u8 *address = static_cast<u8 *>(adapter->RegisterBase) + offset;
    if (read_value)
        return zel::core::ReadMappedRegister(address, read_value);
    return ZelWriteRegister32(address, write_value) ? ZEL_SUCCESS : ZEL_OS_IO_FAILURE;
}

STATUS_CODE PortAccess(ADAPTER_HANDLE handle, u32 offset, u32 *read_value, u32 write_value)
{
    ADAPTER_STRUCTURE *adapter = static_cast<ADAPTER_STRUCTURE *>(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    if (adapter->IoBase == 0)
        return ZEL_OS_IO_FAILURE;
    if (!InSpace(adapter, offset))
        return DULME_INVALID_REGISTER;
    // An offset the window did not take leaves it on another register, and
    // data the driver did not write went nowhere: either failure is the answer.
    if (!ZelWritePort32(adapter->IoBase, offset))
        return ZEL_OS_IO_FAILURE;
    // A data port read the driver failed is the read's failure, not 0.
    if (read_value)
        return zel::core::MappedReadOutcome(ZelReadPort32Checked((u16)(adapter->IoBase + 4), read_value));
    if (!ZelWritePort32((u16)(adapter->IoBase + 4), write_value))
        return ZEL_OS_IO_FAILURE;
    return ZEL_SUCCESS;
}

STATUS_CODE SharedToStatus(s32 status)
{
    return status == DULME_OK ? ZEL_SUCCESS : DULME_HARDWARE_FAILURE;
}

// Runs a shared-code access on the open adapter's record.
template <typename Call> STATUS_CODE OnShared(ADAPTER_HANDLE handle, Call call)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    return SharedToStatus(call(HwOf(adapter)));
}

} // namespace

STATUS_CODE _ZelDulmeReadMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return MappedAccess(handle, offset, value, 0);
}

STATUS_CODE _ZelDulmeWriteMacRegister32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return MappedAccess(handle, offset, nullptr, value);
}

STATUS_CODE _ZelDulmeReadMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 *value)
{
    if (!value)
        return ZEL_INVALID_PARAMETER;
    return PortAccess(handle, offset, value, 0);
}

STATUS_CODE _ZelDulmeWriteMacRegisterIo32(ADAPTER_HANDLE handle, u32 offset, u32 value)
{
    return PortAccess(handle, offset, nullptr, value);
}

STATUS_CODE _ZelDulmeReadPhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 *value)
{
    if (OpenAdapter(handle) && !value)
        return ZEL_INVALID_PARAMETER;
    return OnShared(handle, [&](dulme_hw *hw) { return dulme_read_phy_reg(hw, reg, device, value); });
}

STATUS_CODE _ZelDulmeWritePhyRegister16Ex(ADAPTER_HANDLE handle, u32 device, u32 reg, u16 value)
{
    return OnShared(handle, [&](dulme_hw *hw) { return dulme_write_phy_reg(hw, reg, device, value); });
}

STATUS_CODE _ZelDulmeReadPhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 *value)
{
    return _ZelDulmeReadPhyRegister16Ex(handle, 1, reg, value);
}

STATUS_CODE _ZelDulmeWritePhyRegister16(ADAPTER_HANDLE handle, u32 reg, u16 value)
{
    return _ZelDulmeWritePhyRegister16Ex(handle, 1, reg, value);
}

STATUS_CODE _ZelDulmeReadAnalogReg8(ADAPTER_HANDLE handle, u32 reg, u8 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || !value)
        return ZEL_INVALID_PARAMETER;
    return (STATUS_CODE)dulme_read_analog_reg8(HwOf(adapter), reg, value);
}

STATUS_CODE _ZelDulmeWriteAnalogReg8(ADAPTER_HANDLE handle, u32 reg, u8 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_PARAMETER;
    return (STATUS_CODE)dulme_write_analog_reg8(HwOf(adapter), reg, value);
}

namespace {

// The paged pair: page select (analog register 1) and the access under the
// MAC-register resource; ZV58 ignores the page.
STATUS_CODE PagedAnalog(ADAPTER_HANDLE handle, u32 page, u32 reg, u8 *read_value, u8 write_value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter || (!read_value && false))
        return ZEL_INVALID_PARAMETER;
    if (CodeOf(adapter) == 0x30001)
        return read_value ? _ZelDulmeReadAnalogReg8(handle, reg, read_value)
                          : _ZelDulmeWriteAnalogReg8(handle, reg, write_value);
    if (page > 14)
        return ZEL_INVALID_PARAMETER;
    dulme_hw *hw = HwOf(adapter);
    const s32 taken = dulme_acquire_swfw_semaphore(hw, 0x8);
    if (taken != DULME_OK)
        return (STATUS_CODE)taken;
    s32 status = dulme_write_analog_reg8(hw, 1, (u8)page);
    if (status == DULME_OK)
        status = read_value ? dulme_read_analog_reg8(hw, reg, read_value) : dulme_write_analog_reg8(hw, reg, write_value);
    dulme_release_swfw_semaphore(hw, 0x8);
    return (STATUS_CODE)status;
}

} // namespace

STATUS_CODE _ZelDulmeReadAnalogReg8Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u8 *value)
{
    if (!value || !OpenAdapter(handle))
        return ZEL_INVALID_PARAMETER;
    return PagedAnalog(handle, page, reg, value, 0);
}

STATUS_CODE _ZelDulmeWriteAnalogReg8Ex(ADAPTER_HANDLE handle, u32 page, u32 reg, u8 value)
{
    return PagedAnalog(handle, page, reg, nullptr, value);
}

// A read without a place for its value is refused like an invalid handle.
#define DULME_I2C_CALL(call)                                                                                            \
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);                                                                  \
    if (!adapter)                                                                                                      \
        return ZEL_INVALID_PARAMETER;                                                                                  \
    return SharedToStatus(call)
#define DULME_I2C_READ(value, call)                                                                                     \
    if (!(value))                                                                                                      \
        return ZEL_INVALID_PARAMETER;                                                                                  \
    DULME_I2C_CALL(call)

STATUS_CODE _ZelDulmeReadI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 *value)
{
    DULME_I2C_READ(value, dulme_read_i2c_eeprom(HwOf(adapter), offset, value));
}

STATUS_CODE _ZelDulmeWriteI2CEeprom8(ADAPTER_HANDLE handle, u32 offset, u8 value)
{
    DULME_I2C_CALL(dulme_write_i2c_eeprom(HwOf(adapter), offset, value));
}

STATUS_CODE _ZelDulmeReadI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 address, u8 *value)
{
    DULME_I2C_READ(value, dulme_read_i2c_byte(HwOf(adapter), offset, address, value));
}

STATUS_CODE _ZelDulmeWriteI2CByte(ADAPTER_HANDLE handle, u8 offset, u8 address, u8 value)
{
    DULME_I2C_CALL(dulme_write_i2c_byte(HwOf(adapter), offset, address, value));
}

STATUS_CODE _ZelDulmeReadI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 *value, u8 address)
{
    DULME_I2C_READ(value, dulme_read_link(HwOf(adapter), address, reg, value));
}

STATUS_CODE _ZelDulmeWriteI2CCombined(ADAPTER_HANDLE handle, u16 reg, u16 value, u8 address)
{
    DULME_I2C_CALL(dulme_write_link(HwOf(adapter), address, reg, value));
}

STATUS_CODE _ZelDulmeReadSBOxbrRegister32(ADAPTER_HANDLE handle, u32 offset, u32 target_port, u32 *value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (target_port > kSideBandPorts || offset > 0xFFFF || !value)
        return ZEL_INVALID_PARAMETER;
    if (dulme_read_oxbr_sb_reg(HwOf(adapter), offset, target_port, value) != DULME_OK) {
        ZelMaskedDebugPrint(0x100, "Error reading from SB OXBR");
        return kSideBandFailed;
    }
    return ZEL_SUCCESS;
}

STATUS_CODE _ZelDulmeWriteSBOxbrRegister32(ADAPTER_HANDLE handle, u32 offset, u32 target_port, u32 value)
{
    ADAPTER_STRUCTURE *adapter = OpenAdapter(handle);
    if (!adapter)
        return ZEL_INVALID_ADAPTER_HANDLE;
    if (target_port > kSideBandPorts || offset > 0xFFFF)
        return ZEL_INVALID_PARAMETER;
    if (dulme_write_oxbr_sb_reg(HwOf(adapter), offset, target_port, value) != DULME_OK) {
        ZelMaskedDebugPrint(0x100, "Error reading from SB OXBR");
        return kSideBandFailed;
    }
    return ZEL_SUCCESS;
}
