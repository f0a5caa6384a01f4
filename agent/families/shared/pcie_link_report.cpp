// The shared steps of the PCIe link report.
#include "pcie_link_report.h"

#include <functional>
#include <list>
#include <string>

#include "json_writer.h"
#include "pcie_link.h"

u32 AddPcieRootCapability(PCIeLink &link, JSONWriter &w)
{
    bool activeReporting = false;
    std::list<float> speeds;
    std::list<int> widths;
    std::list<std::string> aspm;
    if (const u32 status = link.GetRootCapability(activeReporting, speeds, widths, aspm))
        return status;
    w.AddKeyValue("ROOT-DATA-LINK-LAYER", activeReporting);
    w.AddKeyValue("ROOT-SUPPORTED-LINK-SPEEDS", speeds);
    w.AddKeyValue("ROOT-SUPPORTED-LINK-WIDTHS", std::list<int32_t>(widths.begin(), widths.end()));
    w.AddKeyValue("ROOT-SUPPORTED-ASPM-STATES", aspm);
    return 0;
}

u32 AddPcieDeviceReport(PCIeLink &link, JSONWriter &w, bool withGen4)
{
    std::list<int> numbers;
    int count = 0;
    bool reversed = false;
    u16 recovery = 0;
    std::list<std::string> errors;
    const auto intList = [&](const char *key) {
        w.AddKeyValue(key, std::list<int32_t>(numbers.begin(), numbers.end()));
    };
    const struct {
        bool gen4Only;
        std::function<u32()> read;
        std::function<void()> add;
    } steps[] = {
        {false, [&] { numbers.clear(); return link.GetGen3PhasesCompletionInfo(numbers); },
         [&] { intList("EQ-PHASES-GEN3"); }},
        {true, [&] { numbers.clear(); return link.GetGen4PhasesCompletionInfo(numbers); },
         [&] { intList("EQ-PHASES-GEN4"); }},
        {false, [&] { return link.GetLinkNumber(count); }, [&] { w.AddKeyValue("LINK-NUMBER", count); }},
        {false, [&] { return link.GetLaneReverseStatus(reversed); }, [&] { w.AddKeyValue("LANE-REVERSAL", reversed); }},
        {false, [&] { numbers.clear(); return link.GetReceiversDetected(numbers); },
         [&] { intList("RECEIVERS-DETECTED"); }},
        {true, [&] { return link.GetRetimerDetection(count); }, [&] { w.AddKeyValue("RETIMERS-DETECTED", count); }},
        {false, [&] { return link.GetCRCError(count); }, [&] { w.AddKeyValue("CRC-ERRORS", count); }},
        {false, [&] { return link.GetRecoveryRXDetectStatus(recovery); },
         [&] { w.AddKeyValue("RECOVERY-COUNTER", recovery); }},
        {false, [&] { errors.clear(); return link.GetAERCorrectableErrorInfo(errors); },
         [&] { w.AddKeyValue("AER-CORRECTABLE-ERRORS", errors); }},
        {false, [&] { errors.clear(); return link.GetAERUncorrectableErrorInfo(errors); },
         [&] { w.AddKeyValue("AER-UNCORRECTABLE-ERRORS", errors); }},
    };
    for (const auto &step : steps) {
        if (step.gen4Only && !withGen4)
            continue;
        if (const u32 status = step.read())
            return status;
        step.add();
    }
    return 0;
}
