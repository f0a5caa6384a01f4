// The YSKA generator's checks and Halvik PHY calls.
#include "tx_pat_gen_yska.h"

#include "adapter.h"
#include "tqm7740_api_cmdhandler.h"

namespace {

struct SpeedClass {
    float gbps;
    u8 number;
    u8 maxTestMode;
    bool dualToneForMode4;
};
// 100 Mb/s has waveforms for test modes 1 to 4 only; the other classes take
// any test mode up to 6 and leave the rest to the PHY's test-mode call.
constexpr SpeedClass kSpeeds[] = {
    {0.1f, 1, 4, false}, {1.0f, 2, 6, false}, {10.0f, 3, 6, true}, {2.5f, 4, 6, true}, {5.0f, 5, 6, true},
};
constexpr u8 kDualToneMode = 4;
constexpr u8 kMaxDualTone = 5;
constexpr u8 kDutyCycleMode = 3;
constexpr u32 kPort = 0;

const SpeedClass *FindSpeed(float gbps)
{
    for (const SpeedClass &speed : kSpeeds)
        if (speed.gbps == gbps)
            return &speed;
    return nullptr;
}

} // namespace

TxPatGenYSKA::TxPatGenYSKA(CAdapter *adapter) : TxPatGen(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    (void)port_;
}

u32 TxPatGenYSKA::setTxPattern(TEST_MODE_PARAM request)
{
    const SpeedClass *speed = FindSpeed(request.speedGbps);
    if (!speed || request.testMode > speed->maxTestMode)
        return 1;
    if (speed->dualToneForMode4 && request.testMode == kDualToneMode &&
        (request.dualTone < 1 || request.dualTone > kMaxDualTone))
        return 1;
    TQM7740::SetCurrentAdapterQNWK(adapter_);
    const bool hundredMegabit = speed->number == 1;
    if (hundredMegabit && request.testMode != 0) {
        // A waveform that does not start is not reported.
        if (request.testMode == kDutyCycleMode)
            TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_8_Duty_Cycle(kPort, 1);
        else
            TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_x(kPort, 1);
        return 0;
    }
    if (hundredMegabit) {
        const u32 dutyCycle = TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_8_Duty_Cycle(kPort, 0);
        const u32 waveform = TQM7740::TQM774x_set_ANSI_X3_263_1995_100BT_CLAUSE_9_1_x(kPort, 0);
        return dutyCycle || waveform ? 1 : 0;
    }
    const u8 tone = request.testMode == 0 ? 0 : request.dualTone;
    return TQM7740::TQM774x_set_IEEE_TestMode(kPort, request.testMode, speed->number, tone) ? 1 : 0;
}
