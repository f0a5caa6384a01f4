// LinkStatusOSML: the PHY's link-up answer (MDIO or the firmware's PHY
// activity), the FEC counters and their running totals, the interrupt
// monitor with the Quillon global interrupts, temperatures and the SerDes
// firmware revision.
//
// Two readings are this component's own: each "GPIO-n" key is bit 0 (the
// interrupt status) of its GPIO register, and of the two receive-FIFO bits
// of 3.0xA001, bit 6 is "RX-FIFO-OVERFLOW-INTERRUPT" and bit 5
// "RX-FIFO-UNDERFLOW-INTERRUPT".
#include <cstring>
#include <vector>

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"
#include "link_status_osml.h"
#include "qxd_serdes.h"
#include "zel_firmware_calls.h"

namespace {

bool Bit(u32 value, unsigned bit) { return (value >> bit & 1) != 0; }

constexpr u16 kRunPhyActivity = 0x0626;

} // namespace

// With the firmware managing the link the firmware's PHY activity answers;
// otherwise the latched AN status. A failed read is no link seen: down.
u32 LinkStatusOSML::getPhyLinkUpStatus()
{
    if (adapter_->aqLinkFwManaged) {
        std::vector<u8> buffer(4096, 0);
        u8 descriptor[32] = {};
        descriptor[1] = 0x20;  // flags 0x2000: a direct command
        descriptor[2] = kRunPhyActivity & 0xFF;
        descriptor[3] = kRunPhyActivity >> 8;
        descriptor[16] = 3;
        if (ZelSendAdminQCmd(adapter_->adapterNode.AdapterHandle, descriptor, sizeof descriptor, buffer.data(),
                             (u32)buffer.size(), 0)) {
            vexasend("Error from ZelSendAdminQCmd\r\n", PRI_SILENT);
            return 0;
        }
        return descriptor[26] & 1;
    }
    u16 value = 0;
    if (ReadLatched(7, 0x0001, value))
        return 0;
    return Bit(value, 2) ? 1 : 0;
}

u32 LinkStatusOSML::GetFECCounters(u16, std::string side, u16 lane)
{
    const u16 sideOffset = side == "HOST" ? 0x1000 : 0;
    const u32 speed = GetCurrentPhySpeed(0);
    // Each counter: low word at the register, high word at the next one.
    auto counter = [&](u16 reg, u32 &value) -> u32 {
        u16 low = 0, high = 0;
        if (u32 status = adapter_->ReadPhy(1, reg, &low))
            return status;
        if (u32 status = adapter_->ReadPhy(1, (u16)(reg + 1), &high))
            return status;
        value = (u32)high * 65536u + low;
        return 0;
    };
    u32 krCorrected = 0, krUncorrected = 0, rsCorrected = 0, rsUncorrected = 0;
    u32 result = 0;
    const u16 laneBlock = (u16)(lane * 0x2000), laneWord = (u16)(lane * 2);
    if (speed == 3) {
        if (u32 status = counter((u16)(0x00AC + sideOffset + laneBlock), krCorrected))
            return status;
        if (u32 status = counter((u16)(0x00AE + sideOffset + laneBlock), krUncorrected))
            return status;
    } else if (speed == 4 || speed == 5 || speed == 6) {
        const u16 krLane = speed == 4 ? laneWord : 0;
        if (u32 status = counter((u16)(0x012C + sideOffset + krLane), krCorrected))
            return status;
        if (u32 status = counter((u16)(0x02BC + sideOffset + krLane), krUncorrected))
            return status;
    }
    if (speed >= 4 && speed <= 7) {
        if (u32 status = counter((u16)(0x00CC + sideOffset + laneBlock), rsUncorrected))
            return status;
        if (u32 status = counter((u16)(0x00CA + sideOffset + laneBlock), rsCorrected))
            return status;
    } else if (speed != 3) {
        result = ZEL_NOT_IMPLEMENTED;
    }
    fec_.krCorrected += krCorrected;
    fec_.krUncorrected += krUncorrected;
    fec_.rsCorrected += rsCorrected;
    fec_.rsUncorrected += rsUncorrected;
    Out()->AddKeyValue("KR-FEC-UNCORRECTED-BLK", fec_.krUncorrected);
    Out()->AddKeyValue("KR-FEC-CORRECTED-BLK", fec_.krCorrected);
    Out()->AddKeyValue("RS-FEC-UNCORRECTED-CW", fec_.rsUncorrected);
    Out()->AddKeyValue("RS-FEC-CORRECTED-CW", fec_.rsCorrected);
    return result;
}

u32 LinkStatusOSML::GetFECMode()
{
    GetFECCounters(0, "LINE", 0);
    return ZEL_NOT_IMPLEMENTED;
}

// Only lane 0, in any number of digits, clears.
u32 LinkStatusOSML::ClearAllFECCounters(std::string lane)
{
    if (lane.empty() || lane.find_first_not_of("0") != std::string::npos)
        return 1;
    fec_ = FecTotals{};
    return 0;
}

u32 LinkStatusOSML::GetInterruptMonitor()
{
    JSONWriter *out = Out("INTERRUPT-STATUS");
    u16 value = 0;
    if (u32 status = ReadLatched(3, 0xA001, value))
        return status;
    out->AddKeyValue("LOCAL-FAULT-TRANSMITTED-INTERRUPT", Bit(value, 11));
    out->AddKeyValue("LOCAL-FAULT-RECEIVED-INTERRUPT", Bit(value, 10));
    out->AddKeyValue("RX-FIFO-OVERFLOW-INTERRUPT", Bit(value, 6));
    out->AddKeyValue("RX-FIFO-UNDERFLOW-INTERRUPT", Bit(value, 5));
    out->AddKeyValue("LINK-STATUS-CHANGE-DETECTED", Bit(value, 2));
    out->AddKeyValue("HIGH-BER-CHANGE-INTERRUPT", Bit(value, 1));
    out->AddKeyValue("BLOCK-LOCK-CHANGE-INTERRUPT", Bit(value, 0));
    if (u32 status = ReadLatched(3, 0xF040, value))
        return status;
    out->AddKeyValue("EXCESSIVE-LINK-ERROR-INTERRUPT", Bit(value, 15));
    if (u32 status = ReadLatched(3, 0xA04B, value))
        return status;
    out->AddKeyValue("CRC-ERROR-INTERRUPT", (value & 3) != 0);
    return GetGlobalInterrupts();
}

u32 LinkStatusOSML::GetGlobalInterrupts()
{
    if (u32 status = SelectQuillonPhy())
        return status;
    // The record's own MDIO port: the record is bound to this adapter's PHY
    // whatever the adapter's port number, which the driver would refuse as
    // a port it does not serve (every port but the first would fail).
    u16 value = 0;
    if (qxdGetGlobalInterruptStatus(qxdDev_, qxdDev_->mdioPort, &value) != QXD_OK)
        return 1;
    JSONWriter *out = Out("INTERRUPT-STATUS");
    out->AddKeyValue("HOST-INTERRUPT", Bit(value, 4));
    out->AddKeyValue("LINE-INTERRUPT", Bit(value, 0));
    out->AddKeyValue("ON-CHIP-PROCESSOR-INTERRUPT", Bit(value, 8));
    out->AddKeyValue("RATE-MATCHING-FIFO-INTERRUPT", Bit(value, 9));
    out->AddKeyValue("GPIO-INTERRUPT", Bit(value, 10));
    out->AddKeyValue("TEMPERATURE-SENSOR-INTERRUPT", Bit(value, 11));
    if (u32 status = adapter_->ReadPhy(31, 0xF705, &value))
        return status;
    out->AddKeyValue("TEMPERATURE-THRESHOLD-INTERRUPT", Bit(value, 6));
    static const struct {
        u16 reg;
        const char *key;
    } kGpio[] = {{0xF437, "GPIO-0"}, {0xF439, "GPIO-1"}, {0xF43B, "GPIO-2"},
                 {0xF43D, "GPIO-3"}, {0xF430, "GPIO-4"}, {0xF432, "GPIO-5"}};
    for (const auto &gpio : kGpio) {
        if (u32 status = adapter_->ReadPhy(31, gpio.reg, &value))
            return status;
        out->AddKeyValue(gpio.key, Bit(value, 0));
    }
    return 0;
}

namespace {

u32 Temperature(QXD_DEV *dev, bool second, std::string &text)
{
    int64_t core = 0, serdes = 0;
    if (qxdSerdesGetTemperature(dev, &core, &serdes) != QXD_OK)
        text = "UNKNOWN";
    else
        text = std::to_string(second ? serdes : core) + " mC";
    return 0;
}

} // namespace

u32 LinkStatusOSML::GetCoreTemperature(std::string &text)
{
    if (u32 status = SelectQuillonPhy())
        return status;
    return Temperature(qxdDev_, false, text);
}

u32 LinkStatusOSML::GetSerdesTemperature(std::string &text)
{
    if (u32 status = SelectQuillonPhy())
        return status;
    return Temperature(qxdDev_, true, text);
}

u32 LinkStatusOSML::GetSerdesFwRevision(std::string &text)
{
    if (u32 status = SelectQuillonPhy())
        return status;
    u16 serdes = 0, sbm = 0;
    if (qxdSerdesGetRevision(qxdDev_, &serdes, &sbm) != QXD_OK)
        text = "UNKNOWN";
    else
        text = std::to_string(serdes) + " SBM:" + std::to_string(sbm);
    return 0;
}
