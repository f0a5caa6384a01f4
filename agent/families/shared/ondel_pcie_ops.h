// The operations of the Ondel PCIe core that the 40-gigabit family and the
// second PCIe-LTSSM family share, over the adapter's own LCB window and MAC
// register access (virtual operations, so each family's windows serve):
// the LTSSM position by name, the logger (enable, trigger sources, clear,
// internal triggers, status, record read-out), the error latches, and the
// four device event counters with their LBC feature. A profile gives each
// family's counter registers and the few points where the families differ.
#ifndef AGENT_FAMILIES_ONDEL_PCIE_OPS_H
#define AGENT_FAMILIES_ONDEL_PCIE_OPS_H

#include <map>
#include <string>
#include <vector>

#include "adapter.h"

class JSONWriter;

struct OndelPcieProfile {
    // Counter registers: control (start 31, stop 30, reset 29, 64-bit 28,
    // LBC enables 7:4, enables 3:0), type bytes, thresholds and counts
    // (4 bytes a counter).
    u32 counterControl, counterTypes, thresholds, counts;
    // The log read-out stops at a failed write of the record index.
    bool indexWriteChecked;
    // The LBC status shows all 32 bits of a threshold register (else 16).
    bool lbcWideThreshold;
    // LBC answers the first failing access's status and writes no control
    // word over a control it could not read (else it always answers 0 and
    // takes an unread control as 0).
    bool lbcReportsFailure;
    // The time stamp of a record when the local time cannot be had.
    const char *noTime;
    // The link widths the width control takes (bit n: width n).
    u32 widths;
    // The secondary bus reset checks the bridge first.
    bool resetChecksBridge;
    // PCIe lanes, and the analog register block of each (null: lane n at
    // n * 0x1000).
    u32 lanes;
    const u32 *laneBlocks;
    // The VOM measurement: the value written to 0x664 of the lane in each
    // round, and the sample's factors (see VomSample).
    u32 vomSetup;
    double vomHigh, vomLow, vomDivisor;
};

class OndelPcieOps {
public:
    OndelPcieOps(CAdapter &adapter, const OndelPcieProfile &profile) : adapter_(adapter), profile_(profile) {}

    // LTSSM position and logger.
    u32 States(std::string &main, std::string &sub);
    u32 LoggerEnabled(bool enable);
    u32 StartTrigger(bool internal);
    u32 StopTrigger(bool flag);
    u32 ClearLogger();
    u32 LoggerStatus(std::string &out);
    u32 LogRecord(std::string &out);
    // The internal start (or stop) trigger from its three argument words.
    u32 InternalTrigger(bool start, const std::string &first, const std::string &second, const std::string &third);

    // Error latches.
    u32 FramingErrors(std::string &json);
    u32 LtssmErrors(std::string &json);
    u32 ElasticBuffer(JSONWriter &json);
    u32 ClearFramingErrors();
    u32 ClearLtssmErrors();
    u32 ClearElasticBuffer();

    // PCIe link status and control (the adapter's own operations are called
    // where one report is built of others).
    u32 LinkUp(bool &up);
    u32 LinkReversed(bool &reversed);
    u32 LinkWidth(u32 &width);
    u32 LinkTraining(bool &training);
    u32 CurrentSpeed(std::string &speed);
    u32 LinkNumber(std::string &number);
    u32 AdvertizedSpeeds(std::vector<std::string> &speeds);
    u32 AspmState(std::string &current, std::string &capability);
    u32 Retrain();
    u32 SetSpeed(const std::string &speed);
    u32 SetAdvertized(const std::string &speed, bool enable);
    u32 SetWidth(u32 width);
    u32 SetAspm(const std::string &state);
    u32 EqExitStatus(const DEVICE_LOCATION &self, JSONWriter &json);
    u32 LinkStatus(std::string &json);
    u32 SummaryStatus(std::string &json);

    // PCIe transmit and receive equalisation of a lane (a text of decimal
    // digits naming one of the profile's lanes; 1 for any other text).
    u32 PresetValues(const std::string &lane, JSONWriter &json);
    u32 PartnerPresetValues(const DEVICE_LOCATION &self, const std::string &lane, JSONWriter &json);
    u32 TxffeValues(const std::string &lane, JSONWriter &json);
    u32 PartnerTxffeValues(const std::string &lane, JSONWriter &json);
    u32 EnableForcedTxffe(const std::string &lane, bool enable);
    u32 TxffeForce(const std::string &lane, i8 cm1, i8 c0, i8 c1);
    u32 RxDetect(const std::string &lane, JSONWriter &json);
    u32 RxVga(const std::string &lane, JSONWriter &common, JSONWriter &even, JSONWriter &odd);
    u32 RxCtle(const std::string &lane, JSONWriter &json);
    u32 RxVom(const std::string &lane, JSONWriter &json);
    u32 RxVomText(const std::string &lane, std::string &json);
    u32 RxStatus(const std::string &lane, std::string &json);
    u32 TxStatus(const std::string &lane, std::string &json);
    // The lane number of a lane text.
    bool Lane(const std::string &lane, u32 *number) const;
    // The analog register of a lane.
    u32 LaneRegister(u32 lane, u32 offset) const;

    // Device counters.
    u32 CounterControl(u32 set);
    u32 DeviceStatus(std::string &json);
    u32 ConfigureCounters(const std::map<std::string, std::string> &settings);
    u32 Lbc(u32 sub, i32 counter, i32 value);

    static constexpr u32 kStartAll = 1u << 31, kStopAll = 1u << 30, kResetAll = 1u << 29;

private:
    u32 Lcb(u32 address, u32 &value, bool write);
    u32 TriggerStatus(bool start, JSONWriter &out);

    CAdapter &adapter_;
    const OndelPcieProfile &profile_;
};

namespace ondel_pcie {

// The LTSSM names of the Ondel core (the tables of brenmoor_ltssm_tables.h).
void AllMainStates(std::vector<std::string> &names);
u32 AllSubStates(const std::string &main, std::vector<std::string> &names);
u32 AllExitArcs(const std::string &sub, std::vector<std::string> &names);
u32 MainStateValue(const std::string &name);
u32 SubStateValue(const std::string &name);
// The event-type name of a counter type code; false ("INVALID") outside the table.
bool CounterTypeName(u32 code, std::string &name);
// A coefficient value of the operator's command: an optional sign and
// decimal digits after optional blanks, nothing after them, within
// [low, high]. Numbers out of range, texts that are no number and trailing
// characters are refused rather than taken modulo 256 or read as 0.
bool CoefficientValue(const std::string &text, int low, int high, int *value);
// Not a coefficient: the field stays as it is.
constexpr i8 kLeaveCoefficient = 125;
// The three coefficients (CM1, C0, C1) of the operator's settings: CM1 and
// C1 given as -63 to 0 and passed as magnitudes, C0 as 0 to 63, an absent
// key as kLeaveCoefficient; false for a value refused.
bool ForcedCoefficients(const std::map<std::string, std::string> &settings, i8 (&coefficients)[3]);

} // namespace ondel_pcie

#endif
