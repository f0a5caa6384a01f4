// The Ondel equaliser: tap reports, forced tap writes and the force switch.
#include "tx_eq_ondel.h"

#include <cctype>
#include <optional>

#include "adapter.h"
#include "command_checks.h"
#include "hss_base.h"
#include "io_controller.h"
#include "json_writer.h"
#include "number_word.h"

namespace {

constexpr u32 kSide = 0;
constexpr u32 kQuadSpan = 0x1000;
constexpr u32 kForced = 0x834;
constexpr u32 kObserved = 0x8CC;
constexpr u32 kDivisor = 0x8DC;
constexpr s8 kKeep = 127;
constexpr int kMaxTapSum = 63;

// A field of a register value: its lowest bit and width.
struct Field {
    u8 lsb;
    u8 width;
    u32 Of(u32 value) const { return (value >> lsb) & ((1u << width) - 1); }
    bool Holds(int tap) const { return tap >= 0 && tap < (1 << width); }
};
// Forced-tap register: bit 0 force, then pre, main, post.
constexpr Field kForcedPre = {1, 5}, kForcedMain = {6, 7}, kForcedPost = {13, 6};
// Initial-tap register.
constexpr Field kInitPre = {0, 7}, kInitMain = {7, 7}, kInitPost = {14, 7};
// Observed codes.
constexpr Field kObsPre = {0, 5}, kObsMain = {5, 7}, kObsPost = {12, 6};

struct Taps {
    int pre, main, post;
};

Taps TapsOf(u32 value, Field pre, Field main, Field post)
{
    return {-static_cast<int>(pre.Of(value)), static_cast<int>(main.Of(value)), -static_cast<int>(post.Of(value))};
}

// The taps of the observed codes, each computed in single precision and
// truncated toward zero; none when the divisor is 0.
std::optional<Taps> ObservedTaps(u32 codes, u32 divisor)
{
    if (divisor == 0)
        return std::nullopt;
    const float d = static_cast<float>(divisor);
    auto magnitude = [&](u32 code) { return static_cast<int>((-32.0f - 64.0f * static_cast<float>(code)) / d); };
    return Taps{magnitude(kObsPre.Of(codes)),
                static_cast<int>((64.0f * static_cast<float>(kObsMain.Of(codes)) - 32.0f) / d),
                magnitude(kObsPost.Of(codes))};
}

void AddTaps(JSONWriter &out, const std::string &prefix, const std::optional<Taps> &taps)
{
    const char *names[] = {"CM1", "C0", "C1"};
    for (int i = 0; i < 3; ++i) {
        const std::string key = prefix + names[i];
        if (!taps) {
            out.AddKeyValue(key);  // null: no divisor to convert with
            continue;
        }
        out.AddKeyValue(key, i == 0 ? taps->pre : i == 1 ? taps->main : taps->post);
    }
}

// The decimal value of the text's leading digits (0 without any).
unsigned LeadingNumber(const std::string &text)
{
    unsigned value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

} // namespace

TxEqCtrlOndel::TxEqCtrlOndel(CAdapter *adapter)
    : TxEqCtrl(adapter), adapter_(adapter), port_(adapter->phyPort), statusTag_(kTxStatusTag)
{
    (void)port_;
}

HSS_Base *TxEqCtrlOndel::Hss() const
{
    return adapter_->currentHss;
}

bool TxEqCtrlOndel::QuadOfLane(unsigned lane, u32 &quad) const
{
    const HSS_Base *hss = Hss();
    if (!hss || lane >= hss->laneCount || lane >= hss->physicalLanes.size())
        return false;
    quad = hss->physicalLanes[lane];
    return true;
}

u32 TxEqCtrlOndel::Read(u32 reg, u32 msb, u32 lsb, u32 &value)
{
    return adapter_->ReadTesk(kSide, reg, msb, lsb, &value);
}

u32 TxEqCtrlOndel::Write(u32 reg, u32 msb, u32 lsb, u32 value)
{
    return adapter_->WriteTesk(kSide, reg, msb, lsb, value);
}

u32 TxEqCtrlOndel::setTxCoefs(PHY_PARAM param)
{
    u32 quad = 0;
    if (!QuadOfLane(param.lane, quad))
        return 1;
    const u32 reg = quad * kQuadSpan + kForced;
    const std::string message = [&] {
        char line[64];
        snprintf(line, sizeof line, "Calculated Coef addr: %x \r\n", reg);
        return std::string(line);
    }();
    vexasend(message.c_str(), PRI_SILENT);
    u32 current = 0;
    if (const u32 status = Read(reg, 18, 0, current))
        return status;
    const int pre = static_cast<int>(kForcedPre.Of(current));
    const int main = static_cast<int>(kForcedMain.Of(current));
    const int post = static_cast<int>(kForcedPost.Of(current));
    if (pre + main + post > kMaxTapSum)
        return 1;
    const int cm1 = param.cm1 == kKeep ? pre : param.cm1;
    const int c0 = param.c0 == kKeep ? main : param.c0;
    const int c1 = param.c1 == kKeep ? post : param.c1;
    if (cm1 + c0 + c1 > kMaxTapSum || cm1 + c0 + c1 < 0)
        return 1;
    // A negative tap or a pre-cursor above 31 does not fit its field.
    if (!kForcedPre.Holds(cm1) || !kForcedMain.Holds(c0) || !kForcedPost.Holds(c1))
        return 1;
    struct Step {
        Field field;
        int value;
    };
    for (const Step &step : {Step{kForcedPre, cm1}, Step{kForcedMain, c0}, Step{kForcedPost, c1}})
        if (const u32 status = Write(reg, step.field.lsb + step.field.width - 1u, step.field.lsb,
                                     static_cast<u32>(step.value)))
            return status;
    return 0;
}

u32 TxEqCtrlOndel::setForceTxCoefs(std::string lane, bool enable)
{
    u32 quad = 0;
    u64 number = 0;
    if (!ReadDecimal(lane, 0xFFFFFFFFu, &number) || !QuadOfLane(static_cast<unsigned>(number), quad))
        return 1;
    return Write(quad * kQuadSpan + kForced, 0, 0, enable ? 1u : 0u);
}

u32 TxEqCtrlOndel::getTxCoefs(std::string laneText)
{
    const unsigned lane = LeadingNumber(laneText) & 0xFF;
    u32 quad = 0;
    HSS_Base *hss = Hss();
    if (!QuadOfLane(lane, quad))
        return 1;
    unsigned offset = 0;
    bool trained = false;
    // The SerDes object is asked about the lane the text selects; its
    // refusal, and any failing read below, is answered with its own status.
    if (const u32 status = hss->GetTxffeAddress(std::to_string(lane), offset, trained))
        return status;
    JSONWriter *out = PhyResultObject(adapter_, statusTag_);
    if (!out)
        return ZEL_NOT_IMPLEMENTED;
    const u32 block = quad * kQuadSpan;
    u32 initial = 0, forced = 0, codes = 0, divisor = 0;
    if (const u32 status = Read(block + offset, 20, 0, initial))
        return status;
    const Taps initialTaps = TapsOf(initial, kInitPre, kInitMain, kInitPost);
    AddTaps(*out, "INITIAL-", initialTaps);
    if (const u32 status = Read(block + kForced, 18, 0, forced))
        return status;
    const Taps forcedTaps = TapsOf(forced, kForcedPre, kForcedMain, kForcedPost);
    const bool isForced = forced & 1;
    out->AddKeyValue("IS-FORCED-TXFFE", isForced);
    AddTaps(*out, "FORCED-", forcedTaps);
    if (const u32 status = Read(block + kObserved, 17, 0, codes))
        return status;
    if (const u32 status = Read(block + kDivisor, 21, 15, divisor))
        return status;
    AddTaps(*out, "FINAL-", isForced ? forcedTaps : trained ? ObservedTaps(codes, divisor) : initialTaps);
    return 0;
}

u32 TxEqCtrlOndel::setTxCoefsImproved(u16 quad, TXFFE_COEF coefficients)
{
    const int pre = -coefficients.pre;
    const int main = coefficients.main;
    const int post = -coefficients.post;
    // The pre- and post-cursor arrive negative; a value that gives no
    // magnitude within its field is refused rather than spilling over.
    if (!kForcedPre.Holds(pre) || !kForcedMain.Holds(main) || !kForcedPost.Holds(post))
        return 1;
    const u32 value = 1u | static_cast<u32>(pre) << kForcedPre.lsb | static_cast<u32>(main) << kForcedMain.lsb |
                      static_cast<u32>(post) << kForcedPost.lsb;
    return Write(static_cast<u32>(quad) * kQuadSpan + kForced, 18, 0, value);
}

u32 TxEqCtrlOndel::getTxCoefsImproved(u16 quad)
{
    u32 offset = 0;
    if (const u32 status = adapter_->GetTxffeAddress(quad, offset))
        return status;
    JSONWriter *out = PhyResultObject(adapter_, statusTag_);
    if (!out)
        return ZEL_NOT_IMPLEMENTED;
    const u32 block = static_cast<u32>(quad) * kQuadSpan;
    u32 initial = 0, forced = 0, codes = 0, divisor = 0;
    if (const u32 status = Read(block + offset, 20, 0, initial))
        return status;
    AddTaps(*out, "INITIAL-", TapsOf(initial, kInitPre, kInitMain, kInitPost));
    if (const u32 status = Read(block + kForced, 18, 0, forced))
        return status;
    AddTaps(*out, "FORCED-", TapsOf(forced, kForcedPre, kForcedMain, kForcedPost));
    if (const u32 status = Read(block + kObserved, 17, 0, codes))
        return status;
    if (const u32 status = Read(block + kDivisor, 21, 15, divisor))
        return status;
    AddTaps(*out, "OBSERVED-", ObservedTaps(codes, divisor));
    return 0;
}
