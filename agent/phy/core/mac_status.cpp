// The MAC status reports of the common adapter.
#include "mac_status.h"

#include <cstdio>

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"
#include "phy_component.h"
#include "zel_link_calls.h"
#include "zel_link_mode.h"

namespace {

struct SpeedRow {
    u32 code;
    const char *speed;
    const char *type;
};

// The access layer's link speed and duplex code.
constexpr SpeedRow kSpeeds[] = {
    {0x1, "10", "10 Mbps HALF Duplex"},          {0x2, "10", "10 Mbps FULL Duplex"},
    {0x4, "100", "100 Mbps HALF Duplex"},        {0x8, "100", "100 Mbps FULL Duplex"},
    {0x10, "1000", "1000 Mbps HALF Duplex"},     {0x20, "1000", "1000 Mbps FULL Duplex"},
    {0x40, "10000", "10 Gbps HALF Duplex"},      {0x80, "10000", "10 Gbps FULL Duplex"},
    {0x100, "20000", "20 Gbps FULL Duplex"},     {0x200, "40000", "40 Gbps FULL Duplex"},
    {0x400, "2500", "2.5 Gbps FULL Duplex"},     {0x800, "5000", "5 Gbps FULL Duplex"},
    {0x1000, "25000", "25 Gbps FULL Duplex"},    {0x2000, "50000", "50 Gbps FULL Duplex"},
    {0x4000, "100000", "100 Gbps FULL Duplex"},  {0x8000, "MAX", "MAX Duplex"},
};

// The link state; a failed read counts as link down at speed code 0.
LINK_STATE ReadLinkState(CAdapter *adapter)
{
    LINK_STATE state = {};
    state.Size = sizeof(state);
    if (ZelGetLinkState(adapter->adapterNode.AdapterHandle, &state) != ZEL_SUCCESS) {
        state = {};
        state.Size = sizeof(state);
    }
    return state;
}

} // namespace

int MacStatus::getStatus(_STATUS_PARAMS)
{
    vexasend("Warning: getStatus() is not implemented\r\n", PRI_SILENT);
    return 0;
}

MacStatusZkt::MacStatusZkt(CAdapter *adapter) : adapter_(adapter)
{
    auto *writer = new JSONWriter();
    writer->setTag(tag_);
    adapter_->addJsonObj(writer);
    result_ = adapter_->selectJsonObj(tag_);
}

int MacStatusZkt::getStatus(_STATUS_PARAMS params)
{
    result_->clear();
    if (params.items.size() == 1 && params.items.front() == "JSON") {
        outputFormat_ = "JSON";
        params.itemize = false;
    }
    if (params.itemize) {
        for (const std::string &item : params.items) {
            if (item == "JSON")
                outputFormat_ = "JSON";
            else if (item == "LINK")
                ReportLink();
            else if (item == "SPEED")
                ReportSpeed();
            else if (item == "TYPE")
                ReportType();
            else if (item == "MODE")
                ReportMode();
        }
    } else {
        ReportLink();
        ReportSpeed();
        ReportMode();
        ReportType();
    }
    Print();
    return 0;
}

void MacStatusZkt::ReportLink()
{
    result_->AddKeyValue("LINK", ReadLinkState(adapter_).LinkEstablished ? "UP" : "DOWN");
}

void MacStatusZkt::ReadSpeed()
{
    const u32 code = ReadLinkState(adapter_).SpeedDuplex;
    adapter_->linkSpeedCode = code;
    speedText_ = typeText_ = "NA";
    for (const SpeedRow &row : kSpeeds) {
        if (row.code == code) {
            speedText_ = row.speed;
            typeText_ = row.type;
        }
    }
}

void MacStatusZkt::ReportSpeed()
{
    ReadSpeed();
    result_->AddKeyValue("SPEED", speedText_);
}

void MacStatusZkt::ReportType()
{
    ReadSpeed();
    result_->AddKeyValue("TYPE", typeText_);
}

void MacStatusZkt::ReportMode()
{
    const char *name = ZelGetLinkModeString(static_cast<u32>(ZelGetLinkMode(adapter_->adapterNode.AdapterHandle)));
    result_->AddKeyValue("MODE", name ? name : "");
}

void MacStatusZkt::Print()
{
    const std::string text =
        (outputFormat_ == "JSON" ? result_->GetJsonString() : result_->GetSimpleHumanString()) + "\r\n";
    std::snprintf(output_, sizeof(output_), "%s", text.c_str());
    vexasend(output_, PRI_SILENT);
}
