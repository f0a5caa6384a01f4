// The PalmGateNS receive-lane component: bit-error tests and counters, the
// DRAM counter report, execution status and firmware error texts, loopbacks
// and the time-to-link run.
#include "rx_link_ctrl_jastro.h"

#include <cstdio>

#include "adapter.h"
#include "jastro_bit_prog.h"
#include "json_writer.h"

namespace {

constexpr char kTag[] = "RX-LINK-CTRL";
constexpr u32 kTtlChecks = 10;
// Bits a counted symbol carries.
constexpr double kBitsPerSymbol = 40.0;

constexpr const char *kExecutionStates[] = {"IDLE", "IN PROGRESS", "FAILED", "SUCCESS"};

constexpr const char *kErrorTexts[] = {
    "NONE", "WATCHDOG EXPIRED", "NO RX LOCK", "NO PRBS LOCK", "BLITZ BERT STABLE TIMEOUT", "INVALID CONFIG VALUES",
    "INVALID OPCODE", "BER COUNTERS NOT CLEARED", "RECEIVED SYM DID NOT REACH LIMIT", "INVALID N SYMBOLS",
    "EHM STABLE TIMEOUT", "INVALID SPEED", "BURNIN DONE TIMEOUT", "INVALID NSYM VALUE", "BER DONE TIMOUT",
    "OK FROM PMD TIMEOUT", "SYMBOL COUNTER STUCK AT 0", "CALIB NOT DONE", "CHECK LANE DRAM", "DSP NOT DONE",
    "PRBS LOCK FAILED", "VTQM TIMEOUT", "AN TIMEOUT", "PCS LB NOT SUPPORTED PORT", "INVALID SFI SPEED",
    "INVALID KR SPEED", "INVALID KX SPEED", "INVALID INJECT ERROR MODE", "INVALID PATTERN",
    "INVALID PCS LOOPBACK MODE"};

} // namespace

RxLinkCtrlJastro::RxLinkCtrlJastro(CAdapter *adapter)
    : RxLinkCtrl(adapter), adapter_(adapter), writer_(new JSONWriter(kTag))
{
    adapter_->addJsonObj(writer_);
}

RxLinkCtrlJastro::~RxLinkCtrlJastro()
{
    adapter_->deleteByObjectReference(writer_);
}

u32 RxLinkCtrlJastro::BitErrorRate(std::string type, std::string port, std::string symbols, std::string mode,
                                   std::string pattern, std::string speed, bool allLanes)
{
    if (!bitProg_)
        return ZEL_NOT_IMPLEMENTED;
    if (type == "MANUAL") {
        // A set-up step the firmware refused (a pattern it has no code for,
        // a counter it did not clear) ends the test with that step's status:
        // a test run without it would report a pass it never measured.
        if (const u32 status = bitProg_->BERCounterClear())
            return status;
        if (const u32 status = bitProg_->SetRxPRBSConfig(pattern, true))
            return status;
        if (const u32 status = bitProg_->BERCounterStart())
            return status;
        return allLanes ? bitProg_->BERTestAllLanes() : bitProg_->BERTestSingleLane();
    }
    return bitProg_->BitErrorRate(type, port, symbols, mode, pattern, speed, allLanes);
}

u32 RxLinkCtrlJastro::BERCounterClear()
{
    return bitProg_ ? bitProg_->BERCounterClear() : ZEL_NOT_IMPLEMENTED;
}

u32 RxLinkCtrlJastro::BERCounterStart()
{
    return bitProg_ ? bitProg_->BERCounterStart() : ZEL_NOT_IMPLEMENTED;
}

u32 RxLinkCtrlJastro::BERCounterStop()
{
    return bitProg_ ? bitProg_->BERCounterStop() : ZEL_NOT_IMPLEMENTED;
}

u32 RxLinkCtrlJastro::SetPmdRxLoopback(u16 lane, bool enable, std::string text)
{
    return bitProg_ ? bitProg_->SetRxToTxLoopback(lane, enable, text) : ZEL_NOT_IMPLEMENTED;
}

u32 RxLinkCtrlJastro::SetPmdTxLoopback(u16 lane, bool enable)
{
    return bitProg_ ? bitProg_->SetTxToRxLoopback(lane, enable) : ZEL_NOT_IMPLEMENTED;
}

u32 RxLinkCtrlJastro::ReadDramData()
{
    if (!bitProg_)
        return ZEL_NOT_IMPLEMENTED;
    u32 summary = 0;
    if (const u32 status = bitProg_->ReadSummaryReg(&summary))
        return status;
    // Counters the command port could not read are not reported as zero.
    u64 first = 0, second = 0;
    if (const u32 status = bitProg_->GetSymbolCountErrorCount(&first, &second))
        return status;
    AddDramDataToJson(summary, first, second);
    return 0;
}

u32 RxLinkCtrlJastro::GetBERCountersRealTime()
{
    if (!bitProg_)
        return ZEL_NOT_IMPLEMENTED;
    writer_->clear();
    u32 word = 0;
    adapter_->ExtractStatus(&word);
    const u32 status = adapter_->GetStatusOfExecution(&word);
    GetBitProgExecutionStatus(status);
    if (status == 1) {
        u64 first = 0, second = 0;
        adapter_->GetSymbolCountErrorCountRealTime(&first, &second);
        AddDramDataToJson(0, first, second);
        return 0;
    }
    return ReadDramData();
}

u32 RxLinkCtrlJastro::GetTTL(bool read)
{
    if (!bitProg_)
        return ZEL_NOT_IMPLEMENTED;
    writer_->clear();
    if (const u32 status = bitProg_->RestartAn(read))
        return status;
    bool complete = false;
    for (u32 i = 0; i < kTtlChecks && !complete; i++)
        complete = bitProg_->isBitProgComplete();
    if (!complete)
        return JastroBitProg::kIncomplete;
    if (!read)
        return 0;
    u32 ttl = 0;
    const u32 status = bitProg_->ReadTTLFromDram(&ttl);
    writer_->AddKeyValue("TTL", ttl);
    return status;
}

void RxLinkCtrlJastro::GetBitProgExecutionStatus(u32 status)
{
    if (status < 4)
        writer_->AddKeyValue("DFX-STATUS", kExecutionStates[status]);
}

void RxLinkCtrlJastro::AddDramDataToJson(u32 summary, u64 errors, u64 symbols)
{
    writer_->AddKeyValue("BER-TEST-STATUS", (summary >> 31 & 1) ? "PASS" : "FAIL");
    writer_->AddKeyValue("DFX-TEST-STATUS", (summary >> 30 & 1) ? "PASS" : "FAIL");
    writer_->AddKeyValue("ERROR-COUNT", errors);
    writer_->AddKeyValue("SYMBOL-COUNT", symbols);
    const double ratio =
        errors == 0 || symbols == 0 ? 0.0 : static_cast<double>(errors) / (static_cast<double>(symbols) * kBitsPerSymbol);
    char text[50];
    std::snprintf(text, sizeof text, "%.2e", ratio);
    writer_->AddKeyValue("CALCULATED-BER", std::string(text));
}

void RxLinkCtrlJastro::GetErrorString(u32 code)
{
    writer_->AddKeyValue("DFX-ERROR", code < std::size(kErrorTexts) ? kErrorTexts[code] : "UNKNOWN ERROR OCCURED");
}
