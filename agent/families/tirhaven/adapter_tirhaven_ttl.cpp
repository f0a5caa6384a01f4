// Adapter_Tirhaven's copper side: the time to link of its TRVQ PHY (the
// copper connection-state measurement, copper_ttl.h), the component form
// of the measurement, the receive status of one wire pair and the adapter
// summary.
#include <cstdio>
#include <memory>
#include <new>
#include <type_traits>

#include "adapter_tirhaven.h"
#include "base_t_rx_status.h"
#include "command_checks.h"
#include "copper_ttl.h"
#include "family_summary.h"
#include "io_controller.h"
#include "json_writer.h"
#include "measurement_priority.h"
#include "number_word.h"
#include "phy.h"
#include "ttl_ctrl.h"
#include "vtcl.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr const char *kEmptyObject = "{\r\n}";

} // namespace

u32 Adapter_Tirhaven::getTTL(u64 timeoutMs, u64 stableMs)
{
    // Raised (on Windows) until the measurement returns, whichever way.
    const ScopedMeasurementPriority raised;
    return CopperConnectionTtl(*this, timeoutMs, stableMs);
}

// The time-to-link component's answer is passed on, so that a measurement
// that failed is not reported as done.
u32 Adapter_Tirhaven::getTTL(_TTL_PARAMS &params, std::string, std::string &)
{
    params.laneText = "L1";
    Phy *phy = getCurrentPhy();
    TtlCtrl *ttl = phy ? phy->getTtlCtrlObj() : nullptr;
    return ttl ? ttl->runTtl(params) : ZEL_NOT_IMPLEMENTED;
}

u32 Adapter_Tirhaven::RxGetStatus(std::string pair, std::string &json)
{
    if (!ReadDecimal(pair, 3))
        return 1;
    if (phySide)
        return ZEL_NOT_IMPLEMENTED;
    Phy *phy = getCurrentPhy();
    if (BaseTRxStatusPhy *status = phy ? phy->getBaseTRxStatusPhyObj() : nullptr) {
        status->GetSNROperatingMargin(pair);
        status->GetSNRMinimumOperatingMargin(pair);
        status->GetMDIPairPolarity(pair);
        status->GetPMDSignal(pair);
        status->GetRxSignalPower(pair);
        status->GetSkewDelay(pair);
    }
    JSONWriter *writer = selectJsonObj("RX-STATUS");
    json = writer ? writer->GetJsonString() : "";
    if (!writer || json.empty() || json == kEmptyObject)
        return ZEL_NOT_IMPLEMENTED;
    writer->clear();
    return 0;
}

u32 Adapter_Tirhaven::GetSummaryStatus(std::string &json)
{
    JSONWriter writer;
    if (const u32 status = GetSummaryGeneral(writer))
        return status;
    using A = Adapter_Tirhaven;
    if (const u32 status = AddSummaryReports<A>(*this, writer,
                                                {{"ETRACK-ID", &A::GetEtrackId},
                                                 {"NVM-REVISION", &A::GetNVMVersion},
                                                 {"FIRMWARE-REVISION", &A::GetFirmwareVersion},
                                                 {"PHY-TEMPERATURE", &A::GetPhyTemperature}}))
        return status;
    const u32 mode = ZelGetFlashProgrammingMode(Handle());
    writer.AddKeyValue("FLASH-MODE", mode);
    u16 word = 0;
    ReadEEPROM(0, &word);
    const bool marked = word == kDebugAccessMarker;
    writer.AddKeyValue("NVM", marked ? "Disabled security. Enabled host debug access" : "Protected NVM");
    writer.AddKeyValue("DEBUG-MODE", mode == 1 && marked ? "Enabled" : "Disabled");
    AddSummaryLaneCounts(*this, writer);
    json = writer.GetJsonString();
    return 0;
}
