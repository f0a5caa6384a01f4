// HSS_Brenmoor's receive read-outs: DSP and training state names, the
// link partner's coefficients, the receive clock's frequency offset, the
// vertical opening margin of a lane and of a PCIe lane, and the per-lane
// receive-status report of GETRXSTATUS.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "adapter.h"
#include "command_checks.h"
#include "function_info.h"
#include "hss_brenmoor.h"
#include "io_controller.h"
#include "json_writer.h"
#include "number_word.h"
#include "vtcl.h"
#include "zel_call_records.h"
#include "zel_link_calls.h"
#include "zel_os.h"
#include "zel_status.h"

namespace {

// The read-outs come in two forms: one fills a CFunctionInfo record for GETRXSTATUS, the other
// returns a string, a number or JSON keys and in most cases reports failure through its status.
// GetRXStatus drives the record forms lane by lane and flushes the record after each item, so
// every item starts with an empty one. Most methods take the port's lane index and map it to a
// physical lane, but the VOM methods take the physical lane itself. Raw register fields become
// names, signed taps, ppm or margins here, and each conversion has its own answer for values out
// of range.
constexpr const char *kDspStates[] = {
    "Idle",         "OffsetCalibration", "Init",       "AgcNoCdr",     "SetRxffeC0",     "TrAcquisition",
    "CheckCdrLock", "WaitForFrameLock",  "FfeAdapt",   "DecRxffeC0",   "FreezeRxffe",    "DecAgcComm",
    "TdFfeAdapt",   "CheckLink",         "LocRcvReady", "WaitForPcsLock", "PreLink",      "LinkUp",
};
constexpr const char *kTrainingStates[] = {
    "TFL_OFF",          "IN_INITIALIZATION", "IN_LINK_READY",   "IN_SEND_DATA", "IN_SEND_TRAINING",
    "IN_TRAINING_FAILURE", "IN_TRAIN_LOCAL", "IN_TRAIN_REMOTE", "IN_WAIT_200",
};
// Offsets within a lane's 0x1000-byte register block: the frequency counter of physical lane 2 is
// at 0x28C0.
constexpr u32 kDspState = 0x720, kTraining = 0x3AC, kPartner = 0x3E4, kFrequency = 0x8C0;
constexpr u32 kVomControl = 0x660, kVomSample = 0x630;
// All 21 bits set, the full width of the counter field read from bits 20 to 0.
constexpr u32 kCounterReset = 0x1FFFFF;

// A counter window and nominal frequency of a clock.
struct Clock {
    // In seconds, as dividing a count by it gives hertz.
    double window;
    double nominalMhz;
};
// At the nominal frequency the counter holds 1228800 for this clock, 1024000 for k312 and 1003200
// for k322, all within 21 bits.
constexpr Clock k125 = {0.0098304, 125};
constexpr Clock k312 = {0.0032768, 312.5};
constexpr Clock k322 = {0.00311296, 322.265625};

double Mhz(u32 counter, const Clock &clock)
{
    return counter / clock.window / 1e6;
}
double Ppm(u32 counter, const Clock &clock)
{
    // With k312 a counter of 1024128 is 128 above the nominal 1024000, which gives 125 ppm.
    return (Mhz(counter, clock) - clock.nominalMhz) / clock.nominalMhz * 1e6;
}

// The clock of a mode name the adapter reports; null for any other.
const Clock *ClockOfName(const std::string &name)
{
    // Names are compared whole and by case, so the combined CR4/KR4 needs a row of its own.
    static const std::pair<const char *, const Clock *> kNames[] = {
        {"KX", &k125},    {"BX", &k125},    {"XAUI", &k312},  {"KX4", &k312},     {"XLPPI", &k322},
        {"XLAUI", &k322}, {"CR4", &k322},   {"CR1", &k322},   {"SFI", &k322},     {"KR4", &k322},
        {"KR", &k322},    {"CR4/KR4", &k322},
    };
    for (const auto &[text, clock] : kNames) {
        if (name == text)
            return clock;
    }
    return nullptr;
}

s32 SignedByte(u32 value)
{
    // The cast through s8 extends the sign: 0xFE becomes -2, where a plain widening would give
    // 254.
    return static_cast<s32>(static_cast<s8>(value & 0xFF));
}

void Send(const std::string &text)
{
    vexasend(text.c_str(), PRI_SILENT);
}

void SetGlobalFloat(const char *name, float value)
{
    if (interp)
        vtclSetGlobalFloatVar(interp, name, value);
}

// Prints the record's errors and results, copies them into interpreter
// variables and empties it.
void Flush(CFunctionInfo *record)
{
    if (!record)
        return;
    if (record->errorFlag)
        record->PrintError();
    record->PrintResults(10);
    record->SetToVtcl();
    // Without this the next item's flush would print these results again.
    record->Cleardata();
}

} // namespace

int HSS_Brenmoor::LaneOfText(const std::string &lane) const
{
    u64 number = 0;
    // The parse accepts the whole 64-bit range, and the lane limits are applied below. Text that
    // is not a number and a lane out of range both give -1.
    if (!ReadDecimal(lane, ~u64{0}, &number))
        return -1;
    // Both limits matter, because callers use the result as an index into physicalLanes.
    return number < laneCount && number < physicalLanes.size() ? static_cast<int>(number) : -1;
}

bool HSS_Brenmoor::AccessLayerLinkUp()
{
    LINK_STATE state = {};
    state.Size = sizeof(state);
    // A failing call counts as link down.
    return ZelGetLinkState(adapter->adapterNode.AdapterHandle, &state) == 0 && state.LinkEstablished;
}

u32 HSS_Brenmoor::GetDSPState(u8 lane, std::string &out)
{
    u32 status = 0;
    ForReadOut(lane, nullptr, [&](u32, u32 physical) {
        // After the first unknown state the remaining lanes are skipped, and the status stays 1.
        if (status)
            return;
        const u32 value = ReadLane(physical, kDspState, 31, 0);
        // There are 18 names, 0 to 17; a larger value leaves out as it was.
        if (value >= std::size(kDspStates))
            status = 1;
        else
            out = kDspStates[value];
    });
    return status;
}

// Unlike the string form this returns 0 for an unknown state too, and shows it in the record as a
// BadState result together with an error.
u32 HSS_Brenmoor::GetDSPState(u8 lane, CFunctionInfo *record)
{
    ForReadOut(lane, record, [&](u32, u32 physical) {
        const u32 value = ReadLane(physical, kDspState, 31, 0);
        if (!record)
            return;
        if (value < std::size(kDspStates)) {
            record->AddResult("DSPState", std::string(kDspStates[value]) + "\r\n");
        } else {
            record->AddResult("DSPState", std::string("BadState\r\n"));
            record->AddError("Unknown DSP State\r\n");
        }
    });
    return 0;
}

u32 HSS_Brenmoor::GetTFLState(u8 lane, std::string &out)
{
    if (lane >= laneCount || lane >= physicalLanes.size())
        return 1;
    u32 value = 0;
    // ReadTesk is called directly because its status is passed to the caller, which ReadLane's
    // plain value could not carry.
    const u32 status = adapter->ReadTesk(0, physicalLanes[lane] * 0x1000u + kTraining, 7, 4, &value);
    if (status)
        return status;
    // The field spans 0 to 15 and nine values have names; 9 to 15 give INVALID STATE with status
    // 0.
    out = value < std::size(kTrainingStates) ? kTrainingStates[value] : "INVALID STATE";
    return 0;
}

u32 HSS_Brenmoor::GetRemoteTXFFE(u8 lane, CFunctionInfo *record)
{
    ForReadOut(lane, record, [&](u32, u32 physical) {
        // The register packs C0 in the lowest byte, then CM1, then C1, each a signed 8-bit number.
        const s32 c0 = SignedByte(ReadLane(physical, kPartner, 7, 0));
        const s32 cm1 = SignedByte(ReadLane(physical, kPartner, 15, 8));
        const s32 c1 = SignedByte(ReadLane(physical, kPartner, 23, 16));
        if (!record)
            return;
        record->AddResult("Rem_TXFFE_CM1", cm1);
        record->AddResult("Rem_TXFFE_C0", c0);
        record->AddResult("Rem_TXFFE_C1", c1);
    });
    return 0;
}

u32 HSS_Brenmoor::GetRemoteTXFFE(std::string lane, JSONWriter &out)
{
    const int j = LaneOfText(lane);
    if (j < 0)
        return 1;
    // A tap register that cannot be read is refused as the frequency
    // counter is, not reported as taps of 0.
    const u32 address = physicalLanes[static_cast<u32>(j)] * 0x1000u + kPartner;
    u32 fields[3] = {};
    // Pairs of high and low bit in register order, so fields[0] is C0 although CM1 is put out
    // first.
    const u32 bits[3][2] = {{7, 0}, {15, 8}, {23, 16}};
    for (int i = 0; i < 3; i++)
        if (adapter->ReadTesk(0, address, bits[i][0], bits[i][1], &fields[i]))
            return 1;
    const int c0 = SignedByte(fields[0]), cm1 = SignedByte(fields[1]), c1 = SignedByte(fields[2]);
    out.AddKeyValue("Rem-TX-CM1", cm1);
    out.AddKeyValue("Rem-TX-C0", c0);
    out.AddKeyValue("Rem-TX-C1", c1);
    return 0;
}

u32 HSS_Brenmoor::GetPPM(u8 lane, CFunctionInfo *record)
{
    // The mode is read once, for lane mask 0x01, and the clock chosen from it serves every lane
    // read out below.
    const u32 mode = GetLinkMode(0x01).mode;
    const Clock *clock = mode == HSS_MODE_XAUI ? &k312
                         : mode == HSS_MODE_KX ? &k125
                         : mode == HSS_MODE_SFI10G || mode == HSS_MODE_KR ? &k322
                                                                          : nullptr;
    ForReadOut(lane, record, [&](u32, u32 physical) {
        const u32 counter = ReadLane(physical, kFrequency, 20, 0);
        if (!record)
            return;
        // The reset value is flagged but still converted: with k125 it shows as about 213.3 MHz
        // beside the error.
        if (counter == kCounterReset)
            record->AddError("PPM value is the reset value .. clock may be not running\r\n");
        if (!clock)
            record->AddError("PPM=0!\r\n");
        // A mode without a clock reports 0 for both values, after the error above.
        record->AddResult("PPM_Freq", clock ? Mhz(counter, *clock) : 0.0);
        record->AddResult("PPM", clock ? Ppm(counter, *clock) : 0.0);
    });
    return 0;
}

// The mode comes by name for the requested lane here, not from the HSS mode. A name without a
// clock gives a delta of 0 and still succeeds, while an unreadable counter or mode returns 1.
u32 HSS_Brenmoor::GetPPM(std::string lane, JSONWriter &out)
{
    const int j = LaneOfText(lane);
    if (j < 0)
        return 1;
    u32 counter = 0;
    if (adapter->ReadTesk(0, physicalLanes[static_cast<u32>(j)] * 0x1000u + kFrequency, 20, 0, &counter))
        return 1;
    std::string speed, mode;
    if (adapter->GetCurrentLinkMode(lane, speed, mode))
        return 1;
    const Clock *clock = ClockOfName(mode);
    out.AddKeyValue("PPM-Delta", clock ? std::round(Ppm(counter, *clock)) : 0.0);
    return 0;
}

// The samples are averaged over those that completed: a sample that timed
// out is left out of the division too, and with none there is no number.
// With a record, each timeout and sample is reported.
bool HSS_Brenmoor::MeasureVom(u8 physicalLane, u32 count, u32 timeout, u8 sym1, u8 sym2, CFunctionInfo *record,
                              double &vom)
{
    // At least 1, since with 0 every timeout would shrink to nothing and the first busy poll after
    // the delay would end the sample.
    const u64 ticks = ZelGetTimeStampsPerMillisecond() ? ZelGetTimeStampsPerMillisecond() : 1;
    const u32 lane = physicalLane;
    s32 sum = 0;
    u32 completed = 0;
    for (u32 i = 0; i < count; i++) {
        WriteLane(lane, kVomControl, 5, 1, sym1);
        WriteLane(lane, kVomControl, 10, 6, sym2);
        // Bit 0 is set after both symbols are in place. The same bit is then polled and must read
        // 0 before the sample is taken.
        WriteLane(lane, kVomControl, 0, 0, 1);
        const u64 t0 = ZelGetTimeStamp();
        u32 busy = ReadLane(lane, kVomControl, 0, 0);
        while (busy) {
            ZelDelayMilliseconds(10);
            busy = ReadLane(lane, kVomControl, 0, 0);
            // The timeout is in milliseconds and is tested after a fresh read, so a sample that
            // completes during the last 10 ms delay still counts.
            if (busy && ZelGetTimeStamp() - t0 > u64{timeout} * ticks) {
                if (record) {
                    record->AddResult("VOM", static_cast<s16>(-1));
                    record->AddError("Timeout Getting VOM Result\r\n");
                }
                break;
            }
        }
        if (busy)
            continue;
        const u32 sample = ReadLane(lane, kVomSample, 31, 0);
        // Bit 31 is read just for the report line; the sign already enters the sum through the
        // 32-bit conversion.
        const u32 bit31 = ReadLane(lane, kVomSample, 31, 31);
        // The sum is a 32-bit register-like total: it wraps rather than
        // overflowing, whatever the samples hold.
        sum = static_cast<s32>(static_cast<u32>(sum) + sample);
        completed++;
        if (record) {
            char line[128];
            std::snprintf(line, sizeof(line), "Count %d: BIT31:%d -> %d -> %d = %d\r\n", static_cast<int>(i),
                          static_cast<int>(bit31), static_cast<int>(sample), static_cast<int>(sample),
                          static_cast<int>(sum));
            Send(line);
        }
    }
    // The caller's vom is left untouched when nothing completed, including for a count of 0.
    if (completed == 0)
        return false;
    // With three samples of which one timed out and the others read 40 and 44, the sum 84 is
    // divided by 2 and scaled to 105.
    vom = static_cast<double>(sum) / completed * 2.5;
    return true;
}

// The result and the interpreter variable are set just when a sample completed and a record was
// given. Otherwise VOM keeps its earlier value, and the return is 0 in either case.
u32 HSS_Brenmoor::GetVOM(u8 physicalLane, u32 count, u32 timeout, u8 sym1, u8 sym2, CFunctionInfo *record)
{
    double vom = 0;
    if (MeasureVom(physicalLane, count, timeout, sym1, sym2, record, vom) && record) {
        record->AddResult("VOM", vom);
        SetGlobalFloat("VOM", static_cast<float>(vom));
    }
    return 0;
}

// The return is 0 even when no sample completed. In that case out keeps what the caller put in it,
// so a caller that must tell the difference has to preset it.
u32 HSS_Brenmoor::GetVOM(u8 physicalLane, u32 count, u32 timeout, u8 sym1, u8 sym2, double &out)
{
    MeasureVom(physicalLane, count, timeout, sym1, sym2, nullptr, out);
    return 0;
}

HSS_Brenmoor::PcieVomSample HSS_Brenmoor::CalculatePCIVOM(u8 pcieLane)
{
    const u32 base = u32{pcieLane} * 0x1000;
    // Both registers read back below are zeroed before the other writes, so the values after the
    // delay do not carry over from an earlier run.
    adapter->WriteAnalogPCIe(base + 0x634, 0);
    adapter->WriteAnalogPCIe(base + 0x630, 0);
    adapter->WriteAnalogPCIe(base + 0x664, 0x21060F);
    adapter->WriteAnalogPCIe(base + 0x638, 3);
    adapter->WriteAnalogPCIe(base + 0x658, 0x2000);
    ZelDelayMilliseconds(500);
    u32 a = 0, b = 0;
    adapter->ReadAnalogPCIe(base + 0x634, &a);
    adapter->ReadAnalogPCIe(base + 0x630, &b);
    PcieVomSample sample{};
    // The low 8 bits are dropped and the rest counts in eighths: 0x5000 gives 80 * 0.125 = 10.
    sample.p = (b >> 8) * 0.125;
    sample.q = (a >> 8) * 0.125;
    // The strict comparison keeps the divisor above zero. With p = 10 and q = 9, r is (210 - 162)
    // / 1 = 48, s is 8 * 1 / 3, about 2.67, and e is 2 to the power -48.
    if (sample.p > sample.q) {
        sample.r = (21 * sample.p - 18 * sample.q) / (sample.p - sample.q);
        sample.s = (sample.r - 40) * (sample.p - sample.q) / 3;
        sample.e = std::pow(2.0, -sample.r);
    } else {
        // Fixed values for the case without a positive difference; e is again 2 to the power -r.
        sample.r = 1;
        sample.s = 0;
        sample.e = 0.5;
    }
    return sample;
}

u32 HSS_Brenmoor::GetPCIVOM(u8 pcieLane, CFunctionInfo *record)
{
    std::vector<double> margins;
    // Each run waits 500 ms, so the call takes at least 8 seconds.
    for (int i = 0; i < 16; i++)
        margins.push_back(CalculatePCIVOM(pcieLane).s);
    std::sort(margins.begin(), margins.end());
    // The middle pair of 16 sorted values; the indices must change along with the number of runs.
    const double median = (margins[7] + margins[8]) / 2;
    if (record) {
        char text[64];
        std::snprintf(text, sizeof(text), "%9.6f\r\n", median);
        record->AddResult("EHM12_MEDIAN", std::string(text));
    }
    SetGlobalFloat("PCIVOM", static_cast<float>(median));
    return 0;
}

u32 HSS_Brenmoor::GetRXStatus(_td_RX_STATUS_SETTING setting, CFunctionInfo *record)
{
    // No flags set means all items.
    const u32 items = setting.reportFlags ? setting.reportFlags : 0xFFFFFFFFu;
    ForLanes(setting.laneMask, [&](u32 j, u32 lane) {
        char header[64];
        std::snprintf(header, sizeof(header), "Lane: %i\r\nPhysicalLane: %i\r\n", static_cast<int>(j),
                      static_cast<int>(lane));
        Send(header);
        // The variable receives the physical lane, not the port's index.
        if (interp)
            vtclSetGlobalIntVar(interp, "CurrentLane", static_cast<int>(lane));
        // The PPM, DSP state and coefficient calls map this index themselves; passing them the
        // physical lane would map it twice.
        const u8 portLane = static_cast<u8>(j);
        if (items & kRxStatusPpm) {
            // The title goes into the record first, so that it is flushed together with the values
            // that follow.
            if (record)
                record->AddResult("RxStatus", std::string("PPM\r\n"));
            GetPPM(portLane, record);
            Flush(record);
        }
        if (items & kRxStatusDspState) {
            if (record)
                record->AddResult("RxStatus", std::string("DSPSTATE\r\n"));
            GetDSPState(portLane, record);
            Flush(record);
        }
        if (items & kRxStatusVom) {
            // The margin is measured with the link up; otherwise the item appears as N/A and the
            // record is not touched.
            if (AccessLayerLinkUp()) {
                if (record)
                    record->AddResult("RxStatus", std::string("VOM\r\n"));
                GetVOM(static_cast<u8>(lane), setting.vomValue, setting.vomTime, setting.vomSymbol1,
                       setting.vomSymbol2, record);
                Flush(record);
            } else {
                Send("VOM:N/A\r\n");
            }
        }
        if (items & kRxStatusRemoteTxffe) {
            if (record)
                record->AddResult("RxStatus", std::string("REMOTETXFFE\r\n"));
            GetRemoteTXFFE(portLane, record);
            Flush(record);
        }
        Send("\r\n");
    });
    return 0;
}
