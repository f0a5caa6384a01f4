// Adapter_Tirhaven's copper side: the time to link of its TRVQ PHY (restart
// the link through the device reset and follow the PHY's connection state,
// 7.0xC810 bits 13:9: 2 autonegotiation, 3 training, 4 up), the component
// form of the measurement, the receive status of one wire pair and the
// adapter summary.
#include <cstdio>
#include <memory>
#include <new>
#include <type_traits>

#include "adapter_tirhaven.h"
#include "base_t_rx_status.h"
#include "command_checks.h"
#include "io_controller.h"
#include "json_writer.h"
#include "measurement_priority.h"
#include "phy.h"
#include "ttl_ctrl.h"
#include "vtcl.h"
#include "zel_flash_calls.h"
#include "zel_os.h"

namespace {

constexpr u32 kPhyDevice = 7, kTtlSetup = 0x0020, kConnection = 0xC810;
constexpr u16 kTtlSetupValue = 0x1001, kInitialLinkBit = 1u << 11;
constexpr u32 kRestartRegister = 0x00000, kRestartValue = 8;
constexpr u32 kAutoneg = 2, kTraining = 3, kLinkUp = 4, kNoState = ~0u;
constexpr int kTickReads = 100000, kStartReads = 100000;
constexpr size_t kTextSize = 65535;
constexpr u32 kNoInitialLink = 0xC86B8007u;
constexpr const char *kEmptyObject = "{\r\n}";

u64 Ticks(u64 perMs, u64 ms)
{
    u64 product = 0;
    return __builtin_mul_overflow(perMs, ms, &product) ? ~0ull : product;
}

// (end - begin) in milliseconds; 0 while the end is not set.
float Span(u64 begin, u64 end, u64 perMs)
{
    return end == 0 || perMs == 0 ? 0.0f : static_cast<float>(static_cast<double>(end - begin) / perMs);
}

} // namespace

u32 Adapter_Tirhaven::getTTL(u64 timeoutMs, u64 stableMs)
{
    const u64 perMs = ZelGetTimeStampsPerMillisecond();
    std::unique_ptr<char[]> text(new (std::nothrow) char[kTextSize]);
    // Raised (on Windows) until the measurement returns, whichever way.
    const ScopedMeasurementPriority raised;
    WritePhy(kPhyDevice, kTtlSetup, kTtlSetupValue);

    const u64 t0 = ZelGetTimeStamp();
    u64 t1 = t0;
    for (int i = 0; i < kTickReads && t1 == t0; i++)
        t1 = ZelGetTimeStamp();

    // The state of the last read; a failed read leaves the value before.
    u16 value = 0;
    auto readState = [&] {
        ReadPhy(kPhyDevice, kConnection, &value);
        return static_cast<u32>(value >> 9) & 0x1F;
    };

    const u64 c0 = ZelGetTimeStamp();
    for (int i = 0; i < kStartReads; i++) {
        readState();
        if (!(value & kInitialLinkBit)) {
            vexasend("Could not establish initial link! Test Aborted!\r\n", PRI_SILENT);
            return kNoInitialLink;
        }
    }
    const u64 c1 = ZelGetTimeStamp();

    WriteMac(kRestartRegister, kRestartValue);
    const u64 start = ZelGetTimeStamp();
    u64 anStart = 0, anEnd = 0, trainStart = 0, trainEnd = 0, linkAt = 0;
    int anCount = 0, trainCount = 0, cycles = 0;
    u32 previous = kNoState, last = kNoState;
    const u64 timeoutTicks = Ticks(perMs, timeoutMs), stableTicks = Ticks(perMs, stableMs);
    for (;;) {
        if (ZelGetTimeStamp() - start >= timeoutTicks) {
            if (last != kLinkUp)
                vexasend("Error: No Link after timeout! Test Aborted!\r\n", PRI_SILENT);
            break;
        }
        last = readState();
        cycles++;
        if (last != previous) {
            if (last == kAutoneg) {
                anCount++;
                anStart = ZelGetTimeStamp();
                anEnd = 0;
            } else if (last == kTraining) {
                trainCount++;
                trainStart = anEnd = ZelGetTimeStamp();
            }
        }
        previous = last;
        if (last != kLinkUp)
            continue;
        linkAt = ZelGetTimeStamp();
        if (anEnd == 0 && anStart != 0)
            anEnd = linkAt;
        if (trainEnd == 0 && trainStart != 0)
            trainEnd = linkAt;
        bool unstable = false;
        while (ZelGetTimeStamp() - linkAt < stableTicks) {
            if (last != kLinkUp) {
                vexasend("Link Unstable!\r\n", PRI_ACK);
                anStart = ZelGetTimeStamp();
                anEnd = trainEnd = linkAt = 0;
                previous = last;
                unstable = true;
                break;
            }
            last = readState();
        }
        if (unstable)
            continue;
        if (last == kLinkUp)
            break;
        previous = last;
    }

    if (!text)
        return 0;
    const float resolution = perMs ? 1.0f / static_cast<float>(perMs) : 0.0f;
    auto line = [&](const char *format, auto number, const char *variable) {
        std::snprintf(text.get(), kTextSize, format, number);
        vexasend(text.get(), PRI_SILENT);
        if (!interp)
            return;
        if constexpr (std::is_floating_point_v<decltype(number)>)
            vtclSetGlobalFloatVar(interp, variable, static_cast<float>(number));
        else
            vtclSetGlobalIntVar(interp, variable, static_cast<int>(number));
    };
    line("Train Count: %i\r\n", trainCount, "TRAINCOUNT");
    line("AN Count: %i\r\n", anCount, "ANCOUNT");
    // Training entered without autonegotiation ends an autonegotiation that
    // never started: its time is 0, not the time since the clock's start.
    const float anTime = anStart == 0 ? 0.0f : Span(anStart, anEnd, perMs);
    line("AN TTL(ms): %9.6f\r\n", static_cast<double>(anTime), "ANLINKTIME");
    line("Train TTL(ms): %9.6f\r\n", static_cast<double>(Span(trainStart, trainEnd, perMs)), "TRAINTIME");
    line("Link TTL(ms): %9.6f\r\n", static_cast<double>(Span(start, linkAt, perMs)), "LINKTIME");
    line("Resolution(ms): %9.6f\r\n", static_cast<double>(resolution), "RESOLUTION");
    line("Tick Time(ms): %9.6f\r\n", static_cast<double>(Span(t0, t1, perMs)), "TICKTIME");
    line("Cycles: %i\r\n", cycles, "CYCLES");
    line("Timeout: %i\r\n", static_cast<int>(timeoutMs), "TIMEOUT");
    line("Cal(ms): %9.6f\r\n", static_cast<double>(Span(c0, c1, perMs)), "CALTIME");
    return 0;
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
    if (!IsNumber(pair) || std::strtoul(pair.c_str(), nullptr, 10) > 3)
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
    struct TextMember {
        const char *key;
        u32 (Adapter_Tirhaven::*read)(std::string &);
    };
    const TextMember members[] = {{"ETRACK-ID", &Adapter_Tirhaven::GetEtrackId},
                                  {"NVM-REVISION", &Adapter_Tirhaven::GetNVMVersion},
                                  {"FIRMWARE-REVISION", &Adapter_Tirhaven::GetFirmwareVersion},
                                  {"PHY-TEMPERATURE", &Adapter_Tirhaven::GetPhyTemperature}};
    for (const TextMember &member : members) {
        std::string text;
        if (const u32 status = (this->*member.read)(text))
            return status;
        writer.AddKeyValue(member.key, text);
    }
    const u32 mode = ZelGetFlashProgrammingMode(Handle());
    writer.AddKeyValue("FLASH-MODE", mode);
    u16 word = 0;
    ReadEEPROM(0, &word);
    const bool marked = word == kDebugAccessMarker;
    writer.AddKeyValue("NVM", marked ? "Disabled security. Enabled host debug access" : "Protected NVM");
    writer.AddKeyValue("DEBUG-MODE", mode == 1 && marked ? "Enabled" : "Disabled");
    writer.AddKeyValue("LANES-PRIMARY-PHY-LINE", lanesPrimaryPhyLine);
    writer.AddKeyValue("LANES-PRIMARY-PHY-HOST", lanesPrimaryPhyHost);
    if (externalPhyType != 0) {
        writer.AddKeyValue("LANES-COMPANION-PHY-LINE", lanesCompanionPhyLine);
        writer.AddKeyValue("LANES-COMPANION-PHY-HOST", lanesCompanionPhyHost);
    }
    json = writer.GetJsonString();
    return 0;
}
