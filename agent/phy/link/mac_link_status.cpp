// The MAC link-status variants: register layouts, speed tables and reports.
#include "mac_link_status.h"

#include <iterator>

#include "adapter.h"
#include "json_writer.h"
#include "reg_helper.h"

namespace {

// The three flag bits sit at the same positions in the layouts below, so only the address, the
// keys and the speed table differ between variants.
constexpr u32 kLinkUpBit = 30;
constexpr u32 kLocalFaultBit = 3;
constexpr u32 kRemoteFaultBit = 2;

// The variants keep a reference to their layout, not a copy, so a layout must have static storage.
// A stride of 0 makes Register() give the same address whatever the port is.
constexpr MacLinkLayout kTqkLayout = {0x42A4, 0, "LINK-UP", "LOCAL-FAULT", "REMOTE-FAULT", MacLinkSpeedTableC};
constexpr MacLinkLayout kDnhLayout = {0x1E2420, 4, "LINK-UP", "LOCAL-FAULT", "REMOTE-FAULT", MacLinkSpeedTableB};
constexpr MacLinkLayout kMfqLayout = {0x1E47A0,           4, "MAC-LINK-UP", "MAC-LOCAL-FAULT", "MAC-REMOTE-FAULT",
                                      MacLinkSpeedTableA};

} // namespace

const char *MacLinkSpeedTableA(u32 value)
{
    static const char *const kNames[] = {"10M", "100M", "1G", "2.5G", "5G", "10G", "20G", "25G", "40G", "50G", "100G"};
    // Four bits give 0 to 15 but the table has 11 names, so 11 to 15 read as "UNKNOWN". For
    // example 0x14000000 gives index 5, "10G".
    const u32 index = (value >> 26) & 0xF;
    return index < std::size(kNames) ? kNames[index] : "UNKNOWN";
}

const char *MacLinkSpeedTableB(u32 value)
{
    static const char *const kNames[] = {"100M", "1G", "2.5G", "5G", "10G"};
    // Codes 5 to 7 have no name. For example 0x20000000 gives code 4, "10G".
    const u32 code = (value >> 27) & 7;
    return code < std::size(kNames) ? kNames[code] : "Invalid speed";
}

const char *MacLinkSpeedTableC(u32 value)
{
    // Rows by bits 29..28, columns by bit 27.
    static const char *const kNames[4][2] = {{"RSVD", "RSVD"}, {"100M", "5G"}, {"1G", "RSVD"}, {"10G", "2.5G"}};
    // For example 0x38000000 selects row 3 and column 1, "2.5G"; with bit 27 clear, 0x30000000
    // selects "10G".
    return kNames[(value >> 28) & 3][(value >> 27) & 1];
}

// The port is taken once, here; a later change of the adapter's phyPort does not move Register().
MacLinkStatusRegister::MacLinkStatusRegister(CAdapter *adapter, const MacLinkLayout &layout)
    : MacLinkStatus(adapter), adapter_(adapter), port_(adapter->phyPort), layout_(layout)
{
    adapter->addJsonObj(new JSONWriter(tag_));
}

u32 MacLinkStatusRegister::Read(u32 reg, u32 &value) const
{
    value = 0;
    const u32 status = adapter_->ReadMac(reg, &value);
    if (status != 0)
        value = 0;
    // The value is cleared again on failure, whatever the read left in it, because
    // getMacLinkUpStatus() ignores the status and relies on 0 meaning link down.
    return status;
}

// Defined in this source file rather than the header, so only the methods here can instantiate it.
// Past the read, the returned status is the one from FillPhyResult.
template <typename Fill> u32 MacLinkStatusRegister::Report(Fill fill)
{
    u32 value = 0;
    const u32 status = Read(Register(), value);
    if (status != 0)
        return status;
    return FillPhyResult(adapter_, tag_, [&](JSONWriter &writer) { fill(writer, value); });
}

u32 MacLinkStatusRegister::GetLinkState()
{
    return Report([&](JSONWriter &w, u32 v) { w.AddKeyValue(layout_.linkKey, RegHelper::checkBit(v, kLinkUpBit) != 0); });
}

u32 MacLinkStatusRegister::GetLocalFault()
{
    return Report(
        [&](JSONWriter &w, u32 v) { w.AddKeyValue(layout_.localFaultKey, RegHelper::checkBit(v, kLocalFaultBit) != 0); });
}

u32 MacLinkStatusRegister::GetRemoteFault()
{
    return Report([&](JSONWriter &w, u32 v) {
        w.AddKeyValue(layout_.remoteFaultKey, RegHelper::checkBit(v, kRemoteFaultBit) != 0);
    });
}

u32 MacLinkStatusRegister::GetMacLinkSpeed()
{
    return Report([&](JSONWriter &w, u32 v) { w.AddKeyValue("CURRENT-MAC-LINK-SPEED", layout_.speedText(v)); });
}

bool MacLinkStatusRegister::getMacLinkUpStatus()
{
    u32 value = 0;
    Read(Register(), value);
    return RegHelper::getField(value, kLinkUpBit, kLinkUpBit) == 1;
}

MacLinkStatusTQK::MacLinkStatusTQK(CAdapter *adapter) : MacLinkStatusRegister(adapter, kTqkLayout) {}

MacLinkStatusDNH::MacLinkStatusDNH(CAdapter *adapter) : MacLinkStatusRegister(adapter, kDnhLayout) {}

MacLinkStatusBNQ::MacLinkStatusBNQ(CAdapter *adapter) : MacLinkStatusRegister(adapter, kTqkLayout) {}

bool MacLinkStatusBNQ::getMacLinkUpStatus()
{
    u32 value = 0;
    // This address ignores the layout given to the constructor: port 2 reads 0x1E2428, while
    // GetLinkState() still reports bit 30 of 0x42A4. The two can therefore give different answers.
    Read(kDnhLayout.base + kDnhLayout.portStride * adapter_->phyPort, value);
    return RegHelper::getField(value, kLinkUpBit, kLinkUpBit) == 1;
}

MacLinkStatusMFQ::MacLinkStatusMFQ(CAdapter *adapter) : MacLinkStatusRegister(adapter, kMfqLayout) {}

u32 MacLinkStatusMFQ::GetLinkState()
{
    // Goes through the link-up test instead of Report(), so a failed read still writes the key, as
    // false. The status of FillPhyResult is dropped too.
    const bool up = getMacLinkUpStatus();
    FillPhyResult(adapter_, tag_, [&](JSONWriter &w) { w.AddKeyValue("MAC-LINK-UP", up); });
    return 0;
}
