// The PalmGateNS eye run: start the margining program, wait for it with
// falling waits, report pass and margin.
#include "rx_eye_ctrl_jastro.h"

#include "adapter.h"
#include "jastro_bit_prog.h"
#include "json_writer.h"
#include "phy.h"
#include "zel_os.h"

namespace {

constexpr char kTag[] = "RX-EYE-CTRL-EHM";
// Waits after each negative completion check.
constexpr u32 kWaitsMs[] = {250, 200, 150, 100, 50};

} // namespace

RxEyeCtrlJastro::RxEyeCtrlJastro(CAdapter *adapter) : RxEyeCtrl(adapter), adapter_(adapter), writer_(new JSONWriter)
{
    writer_->setTag(kTag);
    adapter_->addJsonObj(writer_);
}

RxEyeCtrlJastro::~RxEyeCtrlJastro()
{
    adapter_->deleteByObjectReference(writer_);
}

u32 RxEyeCtrlJastro::runEhm(void *)
{
    writer_->clear();
    Phy *phy = adapter_->getCurrentPhy();
    bitProg_ = phy ? phy->getBitProgInterface() : nullptr;
    if (!bitProg_)
        return kNoInterface;
    if (const u32 status = bitProg_->EHM12())
        return status;
    bool complete = false;
    for (u32 waitMs : kWaitsMs) {
        if ((complete = bitProg_->isBitProgComplete()))
            break;
        ZelDelayMilliseconds(waitMs);
    }
    if (!complete)
        return JastroBitProg::kRefused;
    // A summary word that cannot be read is no failed eye of margin 0.
    bool pass = false;
    s32 margin = 0;
    if (const u32 status = bitProg_->GetEHMResult(&pass, &margin))
        return status;
    writer_->AddKeyValue("PHY-DFX-EHM-TEST-PASS", pass);
    writer_->AddKeyValue("PHY-DFX-EHM", margin);
    return 0;
}
