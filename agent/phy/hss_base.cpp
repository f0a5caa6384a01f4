// The base SerDes object: getters that change nothing, and the refusals of a
// port without SerDes support.
#include "hss_base.h"

#include "function_info.h"
#include "io_controller.h"
#include "zel_status.h"

namespace {

constexpr const char *kNotSupported = "HSS Command Not Supported\r\n";

// The refusal as an error of the record.
u32 RecordRefusal(CFunctionInfo *record)
{
    if (record)
        record->AddError(kNotSupported);
    return ZEL_NOT_IMPLEMENTED;
}

} // namespace

u32 HSS_Base::Refuse()
{
    vexasend("Error: HSS Command Not Supported\r\n", PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Base::GetAne() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetLinkMode() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::Get1GbAne() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetLPAne() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetDUTLPAbilities() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetFECRequest() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetFECAbility() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetFECStatus() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetPDD() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::Get10GSerialDetect() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::Get10GParallelDetect() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::Get1GSerialDetect() { return ZEL_NOT_IMPLEMENTED; }

u32 HSS_Base::GetTXFFE(CFunctionInfo *record, u8) { return RecordRefusal(record); }

u32 HSS_Base::GetRXFFE(CFunctionInfo *) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetRXDFE(CFunctionInfo *) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetRXTDFE(CFunctionInfo *) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetAGC(CFunctionInfo *) { return ZEL_NOT_IMPLEMENTED; }

u32 HSS_Base::GetXTX(CFunctionInfo *record) { return RecordRefusal(record); }
u32 HSS_Base::GetMSE(CFunctionInfo *record) { return RecordRefusal(record); }
u32 HSS_Base::GetPPM(CFunctionInfo *record) { return RecordRefusal(record); }

u32 HSS_Base::GetSNR(CFunctionInfo *record)
{
    if (record)
        record->AddResult("SNR", "NA\r\n");
    return RecordRefusal(record);
}

u32 HSS_Base::GetPCIVOM(u8, CFunctionInfo *) { return Refuse(); }

u32 HSS_Base::GetRXStatus(_td_RX_STATUS_SETTING, CFunctionInfo *record)
{
    constexpr const char *kRefusal = "HSS Command 'GETRXSTATUS' Not Supported on this adapter\r\n";
    if (record)
        record->AddError(kRefusal);
    vexasend((std::string("Error: ") + kRefusal).c_str(), PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

u32 HSS_Base::SetHSS(HSS_SETTING, HSS_SET_CHK) { return Refuse(); }
u32 HSS_Base::SetLinkMode(u32) { return Refuse(); }
u32 HSS_Base::SetPattern(_DORV_IEEE_CONFORMANCE_TEST_SETTING) { return Refuse(); }
u32 HSS_Base::SetTXFFE(u32, u32, u32) { return Refuse(); }
u32 HSS_Base::GetTTL(u64, u64) { return Refuse(); }

u32 HSS_Base::LinkGetStatus(std::string &) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetLaneSummary(std::string &) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::RestartAN() { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::ForceLinkUp(bool) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::AutoNeg(bool) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::LinkFECRequest(bool) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::LinkFECAbility(bool) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::ANClause37(bool) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::PCSEnabled(bool) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::SetPMD(std::string) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::SetSpeed(std::string) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::SetCapability(std::string) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::ResetCapability(std::string) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetValidLinkModes(std::vector<std::string> &) { return ZEL_NOT_IMPLEMENTED; }
u32 HSS_Base::GetTxffeAddress(std::string, unsigned &, bool &) { return ZEL_NOT_IMPLEMENTED; }

u32 HSS_Base::resetLink() { return Refuse(); }
