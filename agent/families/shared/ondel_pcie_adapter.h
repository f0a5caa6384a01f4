// OndelPcieAdapter: the adapter operations of a family whose PCIe link is
// the Ondel PCIe core (the 40-gigabit family and the second PCIe-LTSSM
// family): the link status and control, the root port's operations, the
// LTSSM names, logger and triggers, the error latches, the device counters
// and the exit-arc names, each handed to the shared operations over the
// family's own windows. A family class derives from
// it (over its adapter base) and names its profile and exit-arc tree.
#ifndef AGENT_FAMILIES_ONDEL_PCIE_ADAPTER_H
#define AGENT_FAMILIES_ONDEL_PCIE_ADAPTER_H

#include <boost/property_tree/ptree.hpp>
#include <map>
#include <string>
#include <vector>

#include "brenmoor_ltssm_tables.h"
#include "ltssm_exit_arcs.h"
#include "ondel_pcie_ops.h"
#include "root_port_ops.h"

// Connects the adapter's virtual PCIe calls to the shared link code, so a family gets them by
// deriving from this layer over its own base class. Register work goes through an OndelPcieOps
// built for the one call from the adapter and the family's profile; root port calls go to
// root_port with the adapter's location, and state, arc and counter names come from lookup tables.
// Control also runs the other way: the operations call back into these virtual methods for their
// reports, so a family's override changes the reports too. Status 0 means success.
template <class Base> class OndelPcieAdapter : public Base {
public:
    using Base::Base;

    u32 GetLTSSMMainAndSubStateInternal(i32 mainCode, i32 subCode, std::string &main, std::string &sub) override
    {
        // The operations name the states they read through this method. For a trigger field that
        // is not set they pass -1, so the decoder has to take codes below 0 as well as the 0 to 15
        // a four-bit field can hold.
        brenmoor_ltssm::Decode(mainCode, subCode, main, sub);
        return 0;
    }
    u32 GetPCIeLTSSMStates(std::string &main, std::string &sub) override { return PcieCore().States(main, sub); }
    // Rewrites the trigger registers instead of flipping one bit, so triggers set earlier are
    // lost: enable the logger first, then set its triggers.
    u32 SetPCIeLTSSMLoggerEnabled(bool enable) override { return PcieCore().LoggerEnabled(enable); }
    u32 StartPCIeLTSSMLoggerTrigger(bool internal) override { return PcieCore().StartTrigger(internal); }
    // The flag works through bit 29 of the stop trigger register: true clears the bit, false sets
    // it.
    u32 StopPCIeLTSSMLoggerTrigger(bool flag) override { return PcieCore().StopTrigger(flag); }
    // Clears the enable bit and then sets it, so the logger is on afterwards even if it was off
    // before.
    u32 ClearPCIeLTSSMLogger() override { return PcieCore().ClearLogger(); }
    u32 LTSSMLoggerGetStatus(std::string &out) override { return PcieCore().LoggerStatus(out); }
    u32 GetPCIeLTSSMLogRecord(std::string &out) override { return PcieCore().LogRecord(out); }
    // An override hides the base's other overloads of the same name, which is why the three list
    // methods are followed by using declarations; without them those overloads could not be called
    // on the family class.
    u32 GetPCIeLTSSMAllMainStates(std::vector<std::string> &names) override
    {
        // Names are appended, so a caller that wants only this list passes an empty vector.
        ondel_pcie::AllMainStates(names);
        return 0;
    }
    u32 GetPCIeLTSSMAllSubStates(std::string mainName, std::vector<std::string> &names) override
    {
        return ondel_pcie::AllSubStates(mainName, names);
    }
    u32 GetPCIeLTSSMAllExitArcs(std::string subName, std::vector<std::string> &names) override
    {
        return ondel_pcie::AllExitArcs(subName, names);
    }
    using Base::GetPCIeLTSSMAllMainStates;
    using Base::GetPCIeLTSSMAllSubStates;
    using Base::GetPCIeLTSSMAllExitArcs;
    u32 GetLTSSMMainStateValue(std::string name, u32 &value) override
    {
        // A name the tables do not hold also gives 0 with status 0; the caller gets no error for a
        // misspelt state.
        value = ondel_pcie::MainStateValue(name);
        return 0;
    }
    u32 GetLTSSMSubStateValue(std::string name, u32 &value) override
    {
        value = ondel_pcie::SubStateValue(name);
        return 0;
    }
    u32 GetLTSSMExitArcValue(std::string name, u32 &value) override
    {
        value = ltssm_exit_arcs::ArcValue(name);
        return 0;
    }
    u32 GetLTSSMExitArcNames(std::string path, std::string &name) override
    {
        // The tree comes from the family, so the same path can name different arcs in two
        // families.
        name = ltssm_exit_arcs::ArcName(ExitArcTree(), path);
        return 0;
    }
    u32 SetPCIeLTSSMInternalTrigger(std::string first, std::string second, std::string third) override
    {
        // True picks the start trigger's register and bit positions.
        return PcieCore().InternalTrigger(true, first, second, third);
    }
    u32 StopPCIeLTSSMInternalTrigger(std::string first, std::string second, std::string third) override
    {
        // False picks the stop trigger's register and bit positions. This call also sets up and
        // enables a trigger, the one that ends logging; it does not take the start trigger back.
        return PcieCore().InternalTrigger(false, first, second, third);
    }

    u32 IsPCIeLinkUp(bool &up) override { return PcieCore().LinkUp(up); }
    u32 IsPCIeLinkReversed(bool &reversed) override { return PcieCore().LinkReversed(reversed); }
    u32 GetPCIeLinkWidth(u32 &width) override { return PcieCore().LinkWidth(width); }
    u32 IsPCIeLinkTrainingInProgress(bool &training) override { return PcieCore().LinkTraining(training); }
    // The name is appended to the string, so pass an empty one.
    u32 GetCurrentPCIeLinkSpeed(std::string &speed) override { return PcieCore().CurrentSpeed(speed); }
    u32 GetPCIeLinkNumber(std::string &number) override { return PcieCore().LinkNumber(number); }
    u32 GetPCIeAdvertizedCapabilities(std::vector<std::string> &speeds) override
    {
        return PcieCore().AdvertizedSpeeds(speeds);
    }
    u32 GetASPMState(std::string &current, std::string &capability) override
    {
        return PcieCore().AspmState(current, capability);
    }
    u32 GetPCIeDSPState(std::string &) override { return 0; }
    u32 RetrainPCIELink() override { return PcieCore().Retrain(); }
    // Also retrains the link, and a speed above the advertised limit is lowered to that limit
    // instead of refused.
    u32 SetCurrentPCIeLinkSpeed(std::string speed) override { return PcieCore().SetSpeed(speed); }
    u32 SetAdvertizedCapability(std::string speed, bool enable) override
    {
        // Ends with a new speed request through SetCurrentPCIeLinkSpeed, so changing what is
        // advertised retrains the link as well.
        return PcieCore().SetAdvertized(speed, enable);
    }
    // Only widths whose bit is set in the profile's width mask are accepted; others give 1 with no
    // register touched.
    u32 SetPCIeLinkWidth(u32 width) override { return PcieCore().SetWidth(width); }
    u32 SetASPMState(std::string state) override { return PcieCore().SetAspm(state); }
    // Needs the location because the results are read from the configuration space of function 0,
    // which may not be this adapter's function. The "this->" is required, as the member belongs to
    // a base that depends on the template parameter.
    u32 GetEqExitStatus(JSONWriter &json) override { return PcieCore().EqExitStatus(this->location, json); }
    // Gathers its values by calling the link methods of this adapter in turn, so it must not be
    // called from any of them.
    u32 PCIeLinkGetStatus(std::string &json) override { return PcieCore().LinkStatus(json); }
    u32 GetPcieSummaryStatus(std::string &json) override { return PcieCore().SummaryStatus(json); }

    // PCIe transmit and receive equalisation per lane.
    u32 GetPCIePresetValues(std::string lane, JSONWriter &json) override { return PcieCore().PresetValues(lane, json); }
    u32 GetPCIePartnerPresetValues(std::string lane, JSONWriter &json) override
    {
        return PcieCore().PartnerPresetValues(this->location, lane, json);
    }
    u32 GetPCIeTxFFEValues(std::string lane, JSONWriter &json) override { return PcieCore().TxffeValues(lane, json); }
    u32 GetPCIePartnerTxFFEValues(std::string lane, JSONWriter &json) override
    {
        return PcieCore().PartnerTxffeValues(lane, json);
    }
    u32 PCIeEnableForcedTXFFE(std::string lane, bool enable) override
    {
        return PcieCore().EnableForcedTxffe(lane, enable);
    }
    u32 PCIeTXFFEForce(std::string lane, i8 cm1, i8 c0, i8 c1) override
    {
        // The three values are magnitudes from 0 to 63; one outside that range leaves its
        // coefficient as it is. EnableForcedTxffe has to set the enable bit separately.
        return PcieCore().TxffeForce(lane, cm1, c0, c1);
    }
    u32 PCIeGetRxDetect(std::string lane, JSONWriter &json) override { return PcieCore().RxDetect(lane, json); }
    u32 PCIeRxGetVGA(std::string lane, JSONWriter &common, JSONWriter &even, JSONWriter &odd) override
    {
        return PcieCore().RxVga(lane, common, even, odd);
    }
    u32 PCIeRxGetCtle(std::string lane, JSONWriter &json) override { return PcieCore().RxCtle(lane, json); }
    u32 PCIeRxGetVOM(std::string lane, JSONWriter &json) override { return PcieCore().RxVom(lane, json); }
    // Differs from the method above by the case of its first letters and by answering text. It
    // reaches that method through the adapter, so the one above must not be built on this one.
    u32 PcieRxGetVOM(std::string lane, std::string &json) override { return PcieCore().RxVomText(lane, json); }
    u32 PcieRxGetStatus(std::string lane, std::string &json) override { return PcieCore().RxStatus(lane, json); }
    u32 PCIeTxGetStatus(std::string lane, std::string &json) override { return PcieCore().TxStatus(lane, json); }
    using Base::PCIeRxGetVOM;
    using Base::PCIeTxGetStatus;

    // The root port above the function.
    u32 PcieSecondaryBusReset() override
    {
        // The profile decides whether the bridge is checked for this family.
        return root_port::SecondaryBusReset(this->location, PcieProfile().resetChecksBridge);
    }
    u32 PcieLinkDisable(bool disable) override { return root_port::LinkDisable(this->location, disable); }
    u32 PciePerformEq() override { return root_port::PerformEq(this->location); }
    using Base::PcieSecondaryBusReset;

    u32 GetFramingErrors(std::string &json) override { return PcieCore().FramingErrors(json); }
    u32 GetLTSSMErrors(std::string &json) override { return PcieCore().LtssmErrors(json); }
    using Base::GetFramingErrors;
    using Base::GetLTSSMErrors;
    u32 GetElasticBufferStatus(JSONWriter &json) override { return PcieCore().ElasticBuffer(json); }
    u32 ClearFramingErrors() override { return PcieCore().ClearFramingErrors(); }
    u32 ClearLTSSMErrors() override { return PcieCore().ClearLtssmErrors(); }
    u32 ClearElasticBuffer() override { return PcieCore().ClearElasticBuffer(); }

    // Start, stop and reset differ only in the bits added to the same control word.
    u32 PCIeDeviceStartCounters() override { return PcieCore().CounterControl(OndelPcieOps::kStartAll); }
    u32 PCIeDeviceStopCounters() override { return PcieCore().CounterControl(OndelPcieOps::kStopAll); }
    u32 PCIeDeviceResetCounters() override { return PcieCore().CounterControl(OndelPcieOps::kResetAll); }
    u32 DecodePCIeCounterType(u32 type, std::string &name) override
    {
        // Turns the lookup's true or false into a status; for an unknown type the name is still
        // filled, with "INVALID".
        return ondel_pcie::CounterTypeName(type, name) ? 0 : 1;
    }
    u32 PCIeDeviceGetStatus(std::string &json) override { return PcieCore().DeviceStatus(json); }
    u32 PCIeDeviceConfigureCounters(std::map<std::string, std::string> settings) override
    {
        return PcieCore().ConfigureCounters(settings);
    }
    u32 execLBC(E_LBCSUBCOMMAND sub, i32 counter, i32 value) override
    {
        // The subcommand's number selects the action in Lbc, so the enumeration's values have to
        // match the case numbers there.
        return PcieCore().Lbc(static_cast<u32>(sub), counter, value);
    }

protected:
    // The family's counter registers and ways.
    virtual const OndelPcieProfile &PcieProfile() const = 0;
    // The exit-arc dictionary tree the family keeps.
    virtual boost::property_tree::ptree &ExitArcTree() = 0;
    // Built anew for each call, so nothing may be remembered in the object between calls.
    // PcieProfile is pure virtual here, so this must not be used before the family's part of the
    // object has been constructed.
    OndelPcieOps PcieCore() { return OndelPcieOps(*this, PcieProfile()); }
};

#endif
