// The M46K and OR4223 pattern generators.
#include "tx_pat_gen_phy.h"

#include "adapter.h"
#include "traffic_library.h"
#include "zel_os.h"

namespace {
// M46K: device 0 register 0 (control), register 9 (1000BASE-T control,
// test mode in bits 15..13); device 1 register 132 (multi-gigabit test mode).
constexpr u32 kPmaDevice = 0;
constexpr u32 kControl = 0;
constexpr u32 kGigabitControl = 9;
constexpr u32 kTestDevice = 1;
constexpr u32 kMultiGigTest = 132;
constexpr u16 kRestart = 0x1000;
constexpr u16 kKeepBelowTestMode = 0x1FFF;
constexpr u32 kSettleMs = 100;

struct M46kCode {
    u32 code;
    bool gigabit;  // register 9 bits, else register 132 value
    u16 value;
};
constexpr M46kCode kM46kCodes[] = {
    {15, true, 0},         {16, true, 0x3B00},    {17, true, 0x5B00},    {18, true, 0x7300},
    {19, true, 0x9B00},    {32, false, 0x4000},   {34, false, 0x8400},   {35, false, 0x8800},
    {36, false, 0x9000},   {37, false, 0x9400},   {38, false, 0x9800},   {39, false, 0xA000},
    {40, false, 0xC000},
};
} // namespace

TxPatGenM46K::TxPatGenM46K(CAdapter *adapter) : TxPatGen(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    (void)port_;
}

u32 TxPatGenM46K::RewriteGigabitControl(u16 extra, bool waitAfter)
{
    u16 control = 0;
    if (const u32 status = adapter_->ReadPhy(kPmaDevice, kGigabitControl, &control))
        return status;
    control &= kKeepBelowTestMode;
    if (const u32 status = adapter_->WritePhy(kPmaDevice, kControl, kRestart))
        return status;
    ZelDelayMilliseconds(kSettleMs);
    const u32 status = adapter_->WritePhy(kPmaDevice, kGigabitControl, static_cast<u16>(control | extra));
    if (status == 0 && waitAfter)
        ZelDelayMilliseconds(kSettleMs);
    return status;
}

u32 TxPatGenM46K::setTxPattern(PHY_PARAM param)
{
    const M46kCode *found = nullptr;
    for (const M46kCode &code : kM46kCodes)
        if (code.code == param.patternCode)
            found = &code;
    // Both test-mode registers go back to normal operation for every code,
    // one without a test mode too.
    if (const u32 status = adapter_->WritePhy(kTestDevice, kMultiGigTest, 0))
        return status;
    if (const u32 status = RewriteGigabitControl(0, true))
        return status;
    if (!found) {
        TxPatSaysNotSupported();
        return 0;
    }
    if (found->gigabit)
        return RewriteGigabitControl(found->value, false);
    return adapter_->WritePhy(kTestDevice, kMultiGigTest, found->value);
}

TxPatGenOR4223::TxPatGenOR4223(CAdapter *adapter) : TxPatGen(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    (void)port_;
}

u32 TxPatGenOR4223::setTxPattern(PHY_PARAM param)
{
    // The library's answer is passed on, so that a failed set-up is reported.
    return Traffic().ieeeSetupTest(&adapter_->adapterNode, param.patternCode, &adapter_->ieeeSettings);
}
