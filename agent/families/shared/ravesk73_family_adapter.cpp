// Ravesk73FamilyAdapter's shared lane operations, each handed to
// ravesk73_lanes, and the shared parts of the families' summaries.
#include "ravesk73_family_adapter.h"

#include "family_summary.h"
#include "ravesk73_lanes.h"

// The component's answer is passed on, so that a refused forcing is not
// reported as done.
u32 Ravesk73FamilyAdapter::EnableForcedTXFFE(std::string lane, bool enable)
{
    return ravesk73_lanes::ForcedTxffe(*this, lane, enable);
}

u32 Ravesk73FamilyAdapter::RxGetStatus(std::string lane, std::string &json)
{
    return ravesk73_lanes::RxStatus(*this, lane, json);
}

u32 Ravesk73FamilyAdapter::GetTrainingCoeffLogs(std::string lane, std::string &json)
{
    return ravesk73_lanes::TrainingLog(*this, lane, json);
}

u32 Ravesk73FamilyAdapter::RxGetEyeScore(std::string lane, std::string &json)
{
    return ravesk73_lanes::EyeScore(*this, lane, json);
}

u32 Ravesk73FamilyAdapter::SetLoopback(std::string mode, bool enable)
{
    return ravesk73_lanes::Loopback(*this, mode, enable);
}

u32 Ravesk73FamilyAdapter::SetTxRxPolarity(std::string direction, bool invert, i32 lane)
{
    return ravesk73_lanes::Polarity(*this, direction, invert, lane);
}

// The reports are the family's own overrides, reached through the virtual
// calls.
u32 Ravesk73FamilyAdapter::AddVersionReports(JSONWriter &writer)
{
    using A = Ravesk73FamilyAdapter;
    return AddSummaryReports<A>(*this, writer,
                                {{"ETRACK-ID", &A::GetEtrackId},
                                 {"NVM-REVISION", &A::GetNVMVersion},
                                 {"FIRMWARE-REVISION", &A::GetFirmwareVersion},
                                 {"PHY-NVM-REVISION", &A::GetPHYNVMVersion},
                                 {"PHY-NVM-STEPPING-REVISION", &A::GetPHYNVMSteppingVersion},
                                 {"PHY-FIRMWARE-REVISION", &A::GetPHYFirmwareVersion},
                                 {"PHY-FIRMWARE-SVN-REVISION", &A::GetPHYFirmwareSVNVersion}});
}

u32 Ravesk73FamilyAdapter::AddExternalPhySummary(JSONWriter &writer)
{
    if (externalPhyType == 0)
        return 0;
    if (const u32 status = GetExternalPhySummary(writer))
        return status;
    writer.AddKeyValue("LANES-COMPANION-PHY-LINE", lanesCompanionPhyLine);
    writer.AddKeyValue("LANES-COMPANION-PHY-HOST", lanesCompanionPhyHost);
    return 0;
}
