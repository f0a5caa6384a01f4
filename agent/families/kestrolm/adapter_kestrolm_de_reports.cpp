// Adapter_KestrolmDE's version reports from the port's TESK registers and
// its summary: the general entries, then the E-track ID, the versions, the
// function swap and the lane counts; all or nothing.
#include <cstdio>

#include "adapter_kestrolm_de.h"
#include "family_summary.h"
#include "json_writer.h"

namespace {

std::string Hex(u32 value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", value);
    return text;
}

} // namespace

u32 Adapter_KestrolmDE::HexRegister(u32 offset, u32 lsb, std::string &text)
{
    u32 value = 0;
    if (const u32 status = ReadTeskByPort(phyPort, offset, 31, lsb, &value))
        return status;
    text = Hex(value);
    return 0;
}

u32 Adapter_KestrolmDE::GetNVMVersion(std::string &text) { return HexRegister(kNvmVersion, 0, text); }
u32 Adapter_KestrolmDE::GetFirmwareVersion(std::string &text) { return HexRegister(kFirmwareVersion, 6, text); }

u32 Adapter_KestrolmDE::GetSummaryStatus(std::string &json)
{
    JSONWriter writer;
    if (const u32 status = GetSummaryGeneral(writer))
        return status;
    using A = Adapter_KestrolmDE;
    if (const u32 status = AddSummaryReports<A>(*this, writer,
                                                {{"ETRACK-ID", &A::GetEtrackId},
                                                 {"NVM-REVISION", &A::GetNVMVersion},
                                                 {"FIRMWARE-REVISION", &A::GetFirmwareVersion},
                                                 {"FUNCTION-SWAP", &A::IsFunctionSwapped}}))
        return status;
    AddSummaryLaneCounts(*this, writer);
    json = writer.GetJsonString();
    return 0;
}
