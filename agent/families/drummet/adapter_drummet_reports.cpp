// Adapter_Drummet's version reports: the NVM text of the access layer with
// its minor number turned decimal, the firmware text, the internal PHY's
// NVM revision and stepping (TESK 0x28, bits 31..3 and 2..0) and firmware
// and SVN versions (TESK 0x30 as packed decimal digits), the MAC port, and
// the summary of them all with the debug mode and the PHY port.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "adapter_drummet.h"
#include "family_summary.h"
#include "family_versions.h"
#include "json_writer.h"
#include "zel_adapter.h"
#include "zel_eeprom_calls.h"
#include "zel_firmware_calls.h"

namespace {

std::vector<std::string> SplitDrummetText(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

} // namespace

// "6.1a B1.05" becomes "6.26 B1.05": the minor after the "." read as
// hexadecimal and written in decimal (two digits at least). A text without
// two words, a "." in the first or a hexadecimal minor stays as it is.
std::string DrummetNvmText(const std::string &text)
{
    const std::vector<std::string> words = SplitDrummetText(text, ' ');
    if (words.size() < 2)
        return text;
    const std::vector<std::string> parts = SplitDrummetText(words[0], '.');
    if (parts.size() < 2 || parts[1].empty())
        return text;
    char *end = nullptr;
    const unsigned long minor = std::strtoul(parts[1].c_str(), &end, 16);
    if (*end != '\0')
        return text;
    const std::string decimal = (minor > 9 ? "" : "0") + std::to_string(minor);
    return parts[0] + "." + decimal + " " + words[1];
}

u32 Adapter_Drummet::GetNVMVersion(std::string &text)
{
    char buffer[1024] = {};
    if (const u32 status = ZelGetEepromVersion(Handle(), buffer))
        return status;
    buffer[sizeof(buffer) - 1] = 0;
    text = DrummetNvmText(buffer);
    return 0;
}

u32 Adapter_Drummet::GetFirmwareVersion(std::string &text)
{
    char buffer[1024] = {};
    if (const u32 status = ZelGetFirmwareVersion(Handle(), buffer))
        return status;
    buffer[sizeof(buffer) - 1] = 0;
    text = buffer;
    return 0;
}

// The PHY version reports always make a text: a register the side band did
// not read formats as what its read left (0 or 0xDEADBEEF's field).

// More than eight digits: "ddd.dddddd", the digits past the ninth dropped.
u32 Adapter_Drummet::GetPHYNVMVersion(std::string &text)
{
    u32 value = 0;
    ReadTeskByPort(0, kPhyNvmVersion, 31, 3, &value);
    const std::string digits = std::to_string(value);
    text = digits.size() <= 8 ? digits : digits.substr(0, 3) + "." + digits.substr(3, 6);
    return 0;
}

u32 Adapter_Drummet::GetPHYNVMSteppingVersion(std::string &text)
{
    u32 value = 0;
    ReadTeskByPort(0, kPhyNvmVersion, 2, 0, &value);
    text = std::to_string(value);
    return 0;
}

std::string Adapter_Drummet::PhyFirmwareDigits()
{
    u32 value = 0;
    ReadTeskByPort(0, kPhyFirmwareVersion, 31, 0, &value);
    return std::to_string(value);
}

u32 Adapter_Drummet::GetPHYFirmwareVersion(std::string &text)
{
    text = PackedFirmwareVersion(PhyFirmwareDigits());
    return 0;
}

u32 Adapter_Drummet::GetPHYFirmwareSVNVersion(std::string &text)
{
    text = PackedFirmwareSvn(PhyFirmwareDigits());
    return 0;
}

u32 Adapter_Drummet::GetMACPortNumber(std::string &text)
{
    text = std::to_string(functionNumber);
    return 0;
}

u32 Adapter_Drummet::GetSummaryStatus(std::string &json)
{
    JSONWriter writer;
    if (const u32 status = GetSummaryGeneral(writer))
        return status;
    if (const u32 status = AddVersionReports(writer))
        return status;
    using A = Adapter_Drummet;
    if (const u32 status = AddSummaryReports<A>(*this, writer,
                                                {{"DEBUG-MODE", &A::GetDebugMode},
                                                 {"MAC-PORT-NUMBER", &A::GetMACPortNumber},
                                                 {"PHY-PORT-NUMBER", &A::GetPHYPortNumber}}))
        return status;
    writer.AddKeyValue("LANES-PRIMARY-PHY-LINE", lanesPrimaryPhyLine);
    writer.AddKeyValue("LANES-PRIMARY-PHY-HOST", lanesPrimaryPhyHost);
    if (const u32 status = AddExternalPhySummary(writer))
        return status;
    json = writer.GetJsonString();
    return 0;
}
