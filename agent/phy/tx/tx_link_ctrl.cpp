// The transmit-lane control's registration, the status part of the
// reporting variants and the MeroPhy link-mode setting.
#include "tx_link_ctrl.h"

#include "adapter.h"
#include "io_controller.h"
#include "json_writer.h"

TxLinkCtrl::TxLinkCtrl(CAdapter *adapter)
{
    initTags(adapter, {"TXLINKCTRL"});
}

TxLinkCtrlWithStatus::TxLinkCtrlWithStatus(CAdapter *adapter)
    : TxLinkCtrl(adapter), adapter_(adapter), port_(adapter->phyPort), statusTag_("TX-STATUS")
{
    adapter_->addJsonObj(new JSONWriter(statusTag_));
}

u32 TxLinkCtrlMeroPhy::setMode(_tdHSSMode mode)
{
    struct Known {
        _tdHSSMode mode;
        const char *text;
        u32 word;
    };
    static const Known kKnown[] = {{HSS_MODE_KX, "MODE:KX", 0x43030230}, {HSS_MODE_KX4, "MODE:KX4", 0x43030330}};
    constexpr u32 kSide = 2;
    constexpr u32 kModeRegister = 0x4C;
    for (const Known &known : kKnown) {
        if (known.mode != mode)
            continue;
        vexasend(known.text, PRI_SILENT);
        vexasend("\r\n", PRI_SILENT);
        return adapter_->WriteTesk(kSide, kModeRegister, 31, 0, known.word);
    }
    vexasend("Error:Mode is not supported", PRI_SILENT);
    vexasend("\r\n", PRI_SILENT);
    return 0;
}
