// The base answers of the high-speed SerDes object: "not implemented".
#include "hss_base.h"

#include "io_controller.h"
#include "zel_status.h"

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

u32 HSS_Base::resetLink()
{
    vexasend("Error: HSS Command Not Supported\r\n", PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}
