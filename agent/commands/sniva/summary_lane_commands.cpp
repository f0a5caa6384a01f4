// The SUMMARY and LANE nodes: GET-STATUS asks the adapter (or, for LANE, the
// adapter's SerDes object) for a finished JSON report and adds it as the
// result.
#include <string>

#include "adapter.h"
#include "framework_commands.h"
#include "function_info.h"
#include "hss_base.h"
#include "zel_status.h"

namespace {

// The texts of one GET-STATUS operation.
struct StatusTexts {
    const char *noAdapter;
    const char *notImplemented;
    const char *failed;
};

const StatusTexts kSummaryTexts = {
    "Unsupported Adapter. SNIVA SUMMARY GET-STATUS command not implemented.",
    "SNIVA SUMMARY GET-STATUS command not implemented.",
    "SNIVA SUMMARY GET-STATUS command failed.",
};
const StatusTexts kLaneTexts = {
    "Unsupported Adapter. SNIVA LANE GET-STATUS command not implemented.",
    "SNIVA LANE GET-STATUS command not implemented.",
    "SNIVA LANE GET-STATUS command failed.",
};

// The system types with a LANE operation: bit (type - 1) of the mask.
bool LaneAccepts(u32 type)
{
    return type >= 1 && type <= 19 && ((0x41FFFu >> (type - 1)) & 1u) != 0;
}

constexpr u32 kAdapterLaneSummaryType = 19;

// The outcome of a report request: the text as the result, or the error
// text of the status.
void ReportStatusText(u32 status, const std::string &text, const StatusTexts &texts, CFunctionInfo *result)
{
    if (!result)
        return;
    if (status == 0)
        result->AddResult(text);
    else
        result->AddError(status == ZEL_NOT_IMPLEMENTED ? texts.notImplemented : texts.failed);
}

} // namespace

void SummaryCommand::LoadFunctors()
{
    Register("GET-STATUS", &SummaryCommand::OperationGetStatus);
}

void SummaryCommand::OperationGetStatus(CommandWords &)
{
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError(kSummaryTexts.noAdapter);
        return;
    }
    std::string text;
    const u32 status = adapter->GetSummaryStatus(text);
    ReportStatusText(status, text, kSummaryTexts, GetResult());
}

void LaneCommand::LoadFunctors()
{
    if (AcceptedSystemType(LaneAccepts) != 0)
        Register("GET-STATUS", &LaneCommand::OperationGetStatus);
}

void LaneCommand::OperationGetStatus(CommandWords &)
{
    CAdapter *adapter = ResolveAdapter();
    if (!adapter) {
        AddError(kLaneTexts.noAdapter);
        return;
    }
    std::string text;
    u32 status;
    if (adapter->getSystemType() == kAdapterLaneSummaryType) {
        status = adapter->GetLaneSummary(text);
    } else if (adapter->currentHss) {
        status = adapter->currentHss->GetLaneSummary(text);
    } else {
        AddError(kLaneTexts.noAdapter);
        return;
    }
    ReportStatusText(status, text, kLaneTexts, GetResult());
}
