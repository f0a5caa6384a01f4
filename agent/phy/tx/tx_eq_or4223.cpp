// The OR4223 equaliser's tap report and tap writes.
#include "tx_eq_or4223.h"

#include "adapter.h"
#include "json_writer.h"

namespace {
constexpr u16 kC0Mask = 0x3F;   // register A bits 5..0
constexpr u16 kC1Mask = 0x3F;   // register B bits 5..0
constexpr u16 kCm1Mask = 0x1F;  // register B bits 12..8
constexpr u8 kCm1Shift = 8;
constexpr s8 kKeep = 127;
constexpr int kMaxTapSum = 63;

bool Fits(int tap, u16 mask)
{
    return tap >= 0 && tap <= mask;
}
} // namespace

TxEqCtrlOR4223::TxEqCtrlOR4223(CAdapter *adapter) : TxEqCtrl(adapter), adapter_(adapter), port_(adapter->phyPort) {}

u16 TxEqCtrlOR4223::RegisterA() const
{
    return static_cast<u16>(((port_ + 1) << 12) | 0x88F);
}

u16 TxEqCtrlOR4223::RegisterB() const
{
    return static_cast<u16>(((port_ + 1) << 12) | 0x890);
}

u32 TxEqCtrlOR4223::getTxCoefs(std::string)
{
    // A port without registers reports zeros; a register that cannot be
    // read is its read's status, not a tap of 0.
    u16 a = 0, b = 0;
    if (HasRegisters()) {
        if (const u32 status = adapter_->ReadCI2C(adapter_->retimerI2cAddress, RegisterA(), &a))
            return status;
        if (const u32 status = adapter_->ReadCI2C(adapter_->retimerI2cAddress, RegisterB(), &b))
            return status;
    }
    const u32 status = FillPhyResult(adapter_, kTxStatusTag, [&](JSONWriter &out) {
        out.AddKeyValue("FORCED-C0", static_cast<u16>(a & kC0Mask));
        out.AddKeyValue("FORCED-CM1", static_cast<s16>(-((b >> kCm1Shift) & kCm1Mask)));
        out.AddKeyValue("FORCED-C1", static_cast<s16>(-(b & kC1Mask)));
    });
    return status;
}

u32 TxEqCtrlOR4223::WriteField(u16 reg, u16 mask, u8 shift, u8 value)
{
    u16 current = 0;
    if (const u32 status = adapter_->ReadCI2C(adapter_->retimerI2cAddress, reg, &current))
        return status;
    const u16 updated = static_cast<u16>((current & ~(mask << shift)) | (value << shift));
    return adapter_->WriteCI2C(adapter_->retimerI2cAddress, reg, updated);
}

u32 TxEqCtrlOR4223::setTxCoefs(PHY_PARAM param)
{
    if (!HasRegisters())
        return 1;
    u16 a = 0, b = 0;
    // A failed read would turn a kept tap into 0: nothing is written then.
    if (const u32 status = adapter_->ReadCI2C(adapter_->retimerI2cAddress, RegisterA(), &a))
        return status;
    if (const u32 status = adapter_->ReadCI2C(adapter_->retimerI2cAddress, RegisterB(), &b))
        return status;
    const int cm1 = param.cm1 == kKeep ? (b >> kCm1Shift) & kCm1Mask : param.cm1;
    const int c0 = param.c0 == kKeep ? a & kC0Mask : param.c0;
    const int c1 = param.c1 == kKeep ? b & kC1Mask : param.c1;
    if (cm1 + c0 + c1 > kMaxTapSum)
        return 1;
    // Every tap must fit its field (CM1 has five bits); nothing is written otherwise.
    if (!Fits(c0, kC0Mask) || !Fits(c1, kC1Mask) || !Fits(cm1, kCm1Mask))
        return 1;
    if (const u32 status = WriteField(RegisterA(), kC0Mask, 0, static_cast<u8>(c0)))
        return status;
    if (const u32 status = WriteField(RegisterB(), kC1Mask, 0, static_cast<u8>(c1)))
        return status;
    return WriteField(RegisterB(), kCm1Mask, kCm1Shift, static_cast<u8>(cm1));
}
