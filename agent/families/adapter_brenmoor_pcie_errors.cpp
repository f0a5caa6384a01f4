// Adapter_Brenmoor: the PCIe core's error latches (framing, LTSSM, elastic
// buffer) and the four PCIe device event counters with their LBC feature
// and configuration over the shared Ondel PCIe core operations, and the
// PCIe summary.
#include "adapter_brenmoor.h"
#include "json_writer.h"
#include "ondel_pcie_ops.h"

u32 Adapter_Brenmoor::GetFramingErrors(std::string &json)
{
    return PcieCore().FramingErrors(json);
}

u32 Adapter_Brenmoor::GetLTSSMErrors(std::string &json)
{
    return PcieCore().LtssmErrors(json);
}

u32 Adapter_Brenmoor::GetElasticBufferStatus(JSONWriter &json)
{
    return PcieCore().ElasticBuffer(json);
}

u32 Adapter_Brenmoor::ClearFramingErrors()
{
    return PcieCore().ClearFramingErrors();
}

u32 Adapter_Brenmoor::ClearLTSSMErrors()
{
    return PcieCore().ClearLtssmErrors();
}

u32 Adapter_Brenmoor::ClearElasticBuffer()
{
    return PcieCore().ClearElasticBuffer();
}

u32 Adapter_Brenmoor::GetPcieSummaryStatus(std::string &json)
{
    std::string number;
    if (const u32 status = GetPCIeLinkNumber(number))
        return status;
    JSONWriter out;
    out.AddKeyValue("LINK-NUMBER", number);
    if (const u32 status = GetElasticBufferStatus(out))
        return status;
    json = out.GetJsonString();
    return 0;
}

u32 Adapter_Brenmoor::PCIeDeviceStartCounters()
{
    return PcieCore().CounterControl(OndelPcieOps::kStartAll);
}

u32 Adapter_Brenmoor::PCIeDeviceStopCounters()
{
    return PcieCore().CounterControl(OndelPcieOps::kStopAll);
}

u32 Adapter_Brenmoor::PCIeDeviceResetCounters()
{
    return PcieCore().CounterControl(OndelPcieOps::kResetAll);
}

u32 Adapter_Brenmoor::DecodePCIeCounterType(u32 type, std::string &name)
{
    return ondel_pcie::CounterTypeName(type, name) ? 0 : 1;
}

u32 Adapter_Brenmoor::PCIeDeviceGetStatus(std::string &json)
{
    return PcieCore().DeviceStatus(json);
}

u32 Adapter_Brenmoor::execLBC(E_LBCSUBCOMMAND sub, i32 counter, i32 value)
{
    return PcieCore().Lbc(static_cast<u32>(sub), counter, value);
}

u32 Adapter_Brenmoor::PCIeDeviceConfigureCounters(std::map<std::string, std::string> settings)
{
    return PcieCore().ConfigureCounters(settings);
}
