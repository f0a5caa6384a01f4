// The external PHY or retimer beside an adapter's internal PHY: its type
// name, firmware or NVM revision and temperature, for the family summaries.
#include <string>

#include "adapter.h"
#include "json_writer.h"
#include "link_status.h"
#include "phy.h"
#include "zel_status.h"

namespace {

constexpr u32 kVendorDevice = 30; // MDIO device of the copper PHY's identity registers
constexpr u32 kTemperature = 0xC820;
constexpr u32 kFirmwareA = 0x0020, kFirmwareB = 0xC885, kFirmwareC = 0xC88F;
constexpr u16 kRetimerDate = 0x22, kRetimerVersion = 0x24;

std::string Decimal(u32 value) { return std::to_string(value); }

} // namespace

u32 CAdapter::GetPhyTemperature(std::string &text)
{
    if (internalPhyType != 9 && externalPhyType != 7)
        return ZEL_NOT_IMPLEMENTED;
    const u16 value = AQ_API_MDIO_Read(phyPort, kVendorDevice, kTemperature);
    text = Decimal(value / 256u) + "C";
    return ZEL_SUCCESS;
}

u32 CAdapter::GetExternalPhyFWRevision(std::string &text)
{
    if (externalPhyType != 7) {
        text = "NA";
        return ZEL_NOT_IMPLEMENTED;
    }
    const u16 a = AQ_API_MDIO_Read(phyPort, kVendorDevice, kFirmwareA);
    const u16 b = AQ_API_MDIO_Read(phyPort, kVendorDevice, kFirmwareB);
    const u16 c = AQ_API_MDIO_Read(phyPort, kVendorDevice, kFirmwareC);
    text = Decimal(a >> 8) + "." + Decimal(a & 0xFF) + "  BUILD:" + Decimal((b >> 4) & 0xF) +
           " PROV-ID:" + Decimal(b & 0xF) + " CUST-PROV-ID:" + Decimal(c);
    return ZEL_SUCCESS;
}

u32 CAdapter::GetExternalPhyNVMRevision(std::string &text)
{
    if (externalPhyType != 5) {
        text = "NA";
        return ZEL_NOT_IMPLEMENTED;
    }
    u16 date = 0, version = 0;
    if (const u32 status = ReadCI2C(retimerI2cAddress, kRetimerDate, &date); status != ZEL_SUCCESS)
        return status;
    if (const u32 status = ReadCI2C(retimerI2cAddress, kRetimerVersion, &version); status != ZEL_SUCCESS)
        return status;
    text = Decimal(date >> 8) + "." + Decimal((date >> 4) & 0xF) + "." + Decimal(2014 + (date & 0xF)) +
           " SW VER:" + Decimal(version >> 12) + "." + Decimal((version >> 8) & 0xF) + "." + Decimal(version & 0xFF);
    return ZEL_SUCCESS;
}

u32 CAdapter::GetExternalPhySummary(JSONWriter &out)
{
    std::string name;
    GetExternalPhyType(name);
    out.AddKeyValue("EXTERNAL-PHY-TYPE", name);
    std::string text;
    switch (externalPhyType) {
    case 5:
        if (const u32 status = GetExternalPhyNVMRevision(text); status != ZEL_SUCCESS)
            return status;
        out.AddKeyValue("EXTERNAL-PHY-NVM-REVISION", text);
        return ZEL_SUCCESS;
    case 6:
    case 10:
        return ExternalSerdesFirmwareRevision(externalPhyType == 6 ? "OSML" : "QLLN", out);
    case 7: {
        GetExternalPhyFWRevision(text);
        out.AddKeyValue("EXTERNAL-PHY-FIRMWARE-REVISION", text);
        std::string temperature;
        if (const u32 status = GetPhyTemperature(temperature); status != ZEL_SUCCESS)
            return status;
        out.AddKeyValue("EXTERNAL-PHY-TEMPERATURE", temperature);
        return ZEL_SUCCESS;
    }
    case 13:
        return ZEL_SUCCESS;
    default:
        return ZEL_NOT_IMPLEMENTED;
    }
}

// The Quillon PHY's SerDes firmware revision comes from the link-status
// component of the PHY with that tag; a missing PHY or component answers
// "not implemented".
u32 CAdapter::ExternalSerdesFirmwareRevision(const std::string &tag, JSONWriter &out)
{
    Phy *phy = selectPhy(tag);
    LinkStatus *status = phy ? phy->getLinkStatusObj() : nullptr;
    if (!status)
        return ZEL_NOT_IMPLEMENTED;
    std::string text;
    if (const u32 read = status->GetSerdesFwRevision(text); read != ZEL_SUCCESS)
        return read;
    out.AddKeyValue("SERDES-FIRMWARE-REVISION", text);
    return ZEL_SUCCESS;
}
