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
    // LBC answers the first failing access's status (else always 0).
    bool lbcReportsFailure;
    // The time stamp of a record when the local time cannot be had.
    const char *noTime;
    // The link widths the width control takes (bit n: width n).
    u32 widths;
    // The secondary bus reset checks the bridge first.
    bool resetChecksBridge;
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

} // namespace ondel_pcie

#endif
