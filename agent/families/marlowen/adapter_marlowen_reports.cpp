// Adapter_Marlowen's version reports: the NVM and firmware texts of the
// access layer, the internal PHY's NVM revision and stepping (TESK 0x28,
// bits 31..3 and 2..0) and firmware and security versions (TESK 0x30 as
// packed decimal digits), and the summary of them all; all or nothing.
#include <string>

#include "adapter_marlowen.h"
#include "family_summary.h"
#include "family_versions.h"
#include "json_writer.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"

u32 Adapter_Marlowen::AccessLayerText(STATUS_CODE (*get)(ADAPTER_HANDLE, char *), std::string &text)
{
    char buffer[1024] = {};
    if (const u32 status = get(Handle(), buffer))
        return status;
    buffer[sizeof(buffer) - 1] = 0;
    text = buffer;
    return 0;
}

u32 Adapter_Marlowen::GetNVMVersion(std::string &text) { return AccessLayerText(&ZelGetEepromVersion, text); }
u32 Adapter_Marlowen::GetFirmwareVersion(std::string &text) { return AccessLayerText(&ZelGetFirmwareVersion, text); }

// Eight digits and more: "dd.dddddd", the digits past the eighth dropped.
u32 Adapter_Marlowen::GetPHYNVMVersion(std::string &text)
{
    u32 value = 0;
    if (const u32 status = ReadTeskByPort(0, kPhyNvmVersion, 31, 3, &value))
        return status;
    const std::string digits = std::to_string(value);
    text = digits.size() < 8 ? digits : digits.substr(0, 2) + "." + digits.substr(2, 6);
    return 0;
}

u32 Adapter_Marlowen::GetPHYNVMSteppingVersion(std::string &text)
{
    u32 value = 0;
    if (const u32 status = ReadTeskByPort(0, kPhyNvmVersion, 2, 0, &value))
        return status;
    text = std::to_string(value);
    return 0;
}

u32 Adapter_Marlowen::PhyFirmwareDigits(std::string &digits)
{
    u32 value = 0;
    if (const u32 status = ReadTeskByPort(0, kPhyFirmwareVersion, 31, 0, &value))
        return status;
    digits = std::to_string(value);
    return 0;
}

u32 Adapter_Marlowen::GetPHYFirmwareVersion(std::string &text)
{
    std::string digits;
    if (const u32 status = PhyFirmwareDigits(digits))
        return status;
    text = PackedFirmwareVersion(digits);
    return 0;
}

u32 Adapter_Marlowen::GetPHYFirmwareSVNVersion(std::string &text)
{
    std::string digits;
    if (const u32 status = PhyFirmwareDigits(digits))
        return status;
    text = PackedFirmwareSvn(digits);
    return 0;
}

u32 Adapter_Marlowen::GetSummaryStatus(std::string &json)
{
    JSONWriter writer;
    if (const u32 status = GetSummaryGeneral(writer))
        return status;
    if (const u32 status = AddVersionReports(writer))
        return status;
    using A = Adapter_Marlowen;
    if (const u32 status = AddSummaryReports<A>(*this, writer, {{"FUNCTION-SWAP", &A::IsFunctionSwapped}}))
        return status;
    if (externalPhyType != 0) {
        writer.AddKeyValue("LANES-PRIMARY-PHY-LINE", lanesPrimaryPhyLine);
        writer.AddKeyValue("LANES-PRIMARY-PHY-HOST", lanesPrimaryPhyHost);
        if (const u32 status = AddExternalPhySummary(writer))
            return status;
    } else {
        AddSummaryLaneCounts(*this, writer);
    }
    json = writer.GetJsonString();
    return 0;
}
