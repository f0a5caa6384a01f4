// Adapter_Brenmoor: the PCIe LTSSM through the LCB window: the current
// position by name, the logger (enable, triggers, clear, status and its
// 32 record slots), the valid-name lists, the name lookups and the
// internal trigger setters, over the shared Ondel PCIe core operations.
#include "adapter_brenmoor.h"
#include "brenmoor_ltssm_tables.h"
#include "ondel_pcie_ops.h"

namespace {

// The 40-gigabit family's registers and ways.
constexpr OndelPcieProfile kProfile = {0x9C48C, 0x9C490, 0x9C494, 0x9C4A4, true, false, false, "00:00:00"};

} // namespace

OndelPcieOps Adapter_Brenmoor::PcieCore()
{
    return OndelPcieOps(*this, kProfile);
}

u32 Adapter_Brenmoor::Lcb(u32 address, u32 &value, bool write)
{
    return ExecutePCIeLCB(address, value, write ? PCIE_LCB_WRITE : PCIE_LCB_READ);
}

u32 Adapter_Brenmoor::GetLTSSMMainAndSubStateInternal(i32 mainCode, i32 subCode, std::string &main, std::string &sub)
{
    brenmoor_ltssm::Decode(mainCode, subCode, main, sub);
    return 0;
}

u32 Adapter_Brenmoor::GetPCIeLTSSMStates(std::string &main, std::string &sub)
{
    return PcieCore().States(main, sub);
}

u32 Adapter_Brenmoor::SetPCIeLTSSMLoggerEnabled(bool enable)
{
    return PcieCore().LoggerEnabled(enable);
}

u32 Adapter_Brenmoor::StartPCIeLTSSMLoggerTrigger(bool internal)
{
    return PcieCore().StartTrigger(internal);
}

u32 Adapter_Brenmoor::StopPCIeLTSSMLoggerTrigger(bool flag)
{
    return PcieCore().StopTrigger(flag);
}

u32 Adapter_Brenmoor::ClearPCIeLTSSMLogger()
{
    return PcieCore().ClearLogger();
}

u32 Adapter_Brenmoor::LTSSMLoggerGetStatus(std::string &out)
{
    return PcieCore().LoggerStatus(out);
}

u32 Adapter_Brenmoor::GetPCIeLTSSMLogRecord(std::string &out)
{
    return PcieCore().LogRecord(out);
}

u32 Adapter_Brenmoor::GetPCIeLTSSMAllMainStates(std::vector<std::string> &names)
{
    ondel_pcie::AllMainStates(names);
    return 0;
}

u32 Adapter_Brenmoor::GetPCIeLTSSMAllSubStates(std::string mainName, std::vector<std::string> &names)
{
    return ondel_pcie::AllSubStates(mainName, names);
}

u32 Adapter_Brenmoor::GetPCIeLTSSMAllExitArcs(std::string subName, std::vector<std::string> &names)
{
    return ondel_pcie::AllExitArcs(subName, names);
}

u32 Adapter_Brenmoor::GetLTSSMMainStateValue(std::string name, u32 &value)
{
    value = ondel_pcie::MainStateValue(name);
    return 0;
}

u32 Adapter_Brenmoor::GetLTSSMSubStateValue(std::string name, u32 &value)
{
    value = ondel_pcie::SubStateValue(name);
    return 0;
}

u32 Adapter_Brenmoor::SetPCIeLTSSMInternalTrigger(std::string first, std::string second, std::string third)
{
    return PcieCore().InternalTrigger(true, first, second, third);
}

u32 Adapter_Brenmoor::StopPCIeLTSSMInternalTrigger(std::string first, std::string second, std::string third)
{
    return PcieCore().InternalTrigger(false, first, second, third);
}
