// RxLinkCtrlRavesk73: receive polarity, signal detection and the XGMII
// loopback in the port's TESK registers.
#include "rx_link_ctrl_ravesk73.h"

#include "adapter.h"
#include "lane_text.h"
#include "json_writer.h"

namespace {

constexpr u32 kLoopback = 0x4010, kLoopback2 = 0x4E08, kPolarity = 0x4A00, kLink = 0x4200;
constexpr u32 kLoopbackBits = 0x00000A00, kLoopback2Bits = 0x00020000, kInverted = 1u << 1;

} // namespace

RxLinkCtrlRavesk73::RxLinkCtrlRavesk73(CAdapter *adapter)
    : RxLinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort)
{
    adapter->addJsonObj(new JSONWriter(tag_));
}

RxLinkCtrlRavesk::RxLinkCtrlRavesk(CAdapter *adapter) : RxLinkCtrlRavesk73(adapter)
{
    adapter->addJsonObj(new JSONWriter(tag_));
}

RxLinkCtrlRavesk73MLW::RxLinkCtrlRavesk73MLW(CAdapter *adapter) : RxLinkCtrlRavesk73(adapter)
{
    adapter->addJsonObj(new JSONWriter(tag_));
}

u32 RxLinkCtrlRavesk73::CheckLane(const std::string &lane) { return CheckLaneText(adapter_, lane); }

u32 RxLinkCtrlRavesk73::Read(u32 reg, u32 &value)
{
    value = 0;
    return adapter_->ReadTeskByPort(port_, reg, 31, 0, &value);
}

u32 RxLinkCtrlRavesk73::Write(u32 reg, u32 value) { return adapter_->WriteTeskByPort(port_, reg, 31, 0, value); }

void RxLinkCtrlRavesk73::Put(const char *key, bool value)
{
    if (JSONWriter *out = adapter_->selectJsonObj(tag_))
        out->AddKeyValue(key, value);
}

u32 RxLinkCtrlRavesk73::ReadForLane(const std::string &lane, u32 reg, u32 &value)
{
    if (u32 status = CheckLane(lane))
        return status;
    return Read(reg, value);
}

u32 RxLinkCtrlRavesk73::GetRxPolarity(std::string lane)
{
    u32 value = 0;
    if (u32 status = ReadForLane(lane, kPolarity, value))
        return status;
    Put("INVERT-POLARITY", (value & kInverted) != 0);
    return 0;
}

u32 RxLinkCtrlRavesk73::SetRxPolarity(std::string lane, bool normal)
{
    u32 value = 0;
    if (u32 status = ReadForLane(lane, kPolarity, value))
        return status;
    return Write(kPolarity, normal ? value & ~kInverted : value | kInverted);
}

u32 RxLinkCtrlRavesk73::GetRxSignalDetect(std::string lane)
{
    u32 value = 0;
    if (u32 status = ReadForLane(lane, kLink, value))
        return status;
    Put("SIGNAL-DETECT-KR", (value >> 10 & 1) != 0);
    Put("SIGNAL-DETECT-1G", (value >> 5 & 1) != 0);
    return 0;
}

u32 RxLinkCtrlRavesk73::GetPhyLoopback()
{
    u32 first = 0, second = 0;
    if (u32 status = Read(kLoopback, first))
        return status;
    if (u32 status = Read(kLoopback2, second))
        return status;
    Put("XGMII-LOOPBACK", (first & kLoopbackBits) == kLoopbackBits && (second & kLoopback2Bits) != 0);
    return 0;
}

u32 RxLinkCtrlRavesk73::SetPhyLoopback(std::string, bool on)
{
    u32 first = 0, second = 0;
    if (u32 status = Read(kLoopback, first))
        return status;
    if (u32 status = Read(kLoopback2, second))
        return status;
    first = on ? first | kLoopbackBits : first & ~kLoopbackBits;
    second = on ? second | kLoopback2Bits : second & ~kLoopback2Bits;
    if (u32 status = Write(kLoopback, first))
        return status;
    return Write(kLoopback2, second);
}
