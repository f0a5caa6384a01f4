// The transmit equaliser base's registration and texts, and the MeroPhy and
// LDRV equalisers.
#include "tx_eq_ctrl.h"

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"

u32 TxEqSaysNotImplemented(const char *name)
{
    const std::string line = std::string(name) + "() is not implemented\r\n";
    vexasend(line.c_str(), PRI_SILENT);
    return ZEL_NOT_IMPLEMENTED;
}

TxEqCtrl::TxEqCtrl(CAdapter *adapter)
{
    initTags(adapter, {"TXEQCTRL"});
    statusWriter_ = new JSONWriter(kTxStatusTag);
    adapter->addJsonObj(statusWriter_);
}

u32 TxEqCtrlMeroPhy::getTxCoefs(_tdCoefs &)
{
    return 0;
}

u32 TxEqCtrlMeroPhy::setTxCoefs(_tdCoefs)
{
    constexpr u32 kBank = 2;
    constexpr u32 kFirstRegister = 0x4490;
    // A write the SerDes refused leaves the fixed set half made: the
    // sequence ends there with its status.
    for (const u32 value : {0x28A28Au, 0x280000u})
        for (u32 reg = kFirstRegister; reg <= kFirstRegister + 0xC; reg += 4)
            if (const u32 status = adapter_->WriteTesk(kBank, reg, 31, 0, value))
                return status;
    return 0;
}

TxEqCtrlLDRV::TxEqCtrlLDRV(CAdapter *adapter)
    : TxEqCtrl(adapter), adapter_(adapter), port_(adapter->phyPort), statusTag_(kTxStatusTag)
{
    adapter_->addJsonObj(new JSONWriter(statusTag_));
    (void)port_;
}
