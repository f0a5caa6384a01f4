// The LDRV receive status: the six copper pair read-outs of the line side
// and the eye score by model identifier.
#include "rx_status_phy_ldrv.h"

#include "adapter.h"
#include "base_t_rx_status.h"
#include "json_writer.h"
#include "ldrv_config.h"
#include "number_word.h"
#include "phy.h"

namespace {

constexpr u32 kVendor = 30, kModelRegister = 0x0003, kFirstModelScore = 0x2D55, kOtherModelScore = 0x2D65;

// A lane text of decimal digits whose value is below the limit. Texts that
// only reach the range by wrapping (259 for 3) are refused.
bool LaneBelow(const std::string &text, unsigned limit)
{
    return limit > 0 && ReadDecimal(text, limit - 1);
}

} // namespace

RxStatusPhyLDRV::RxStatusPhyLDRV(CAdapter *adapter)
    : RxStatusPhy(adapter), adapter_(adapter), port_(adapter->phyPort), tag_("RX-STATUS")
{
    adapter_->addJsonObj(new JSONWriter(tag_));
    tag_ = "EYE-SCORE";
    adapter_->addJsonObj(new JSONWriter(tag_));
}

RxStatusPhyLDRVInt::RxStatusPhyLDRVInt(CAdapter *adapter)
    : RxStatusPhyLDRV(adapter), intAdapter_(adapter), intPort_(adapter->phyPort), intTag_("RX-STATUS")
{
    intAdapter_->addJsonObj(new JSONWriter(intTag_));
}

u32 RxStatusPhyLDRV::RxGetStatusLineSide(std::string lane)
{
    if (!LaneBelow(lane, 4))
        return 1;
    using Getter = u32 (BaseTRxStatusPhy::*)(std::string);
    static const Getter kSteps[] = {&BaseTRxStatusPhy::GetSNROperatingMargin,
                                    &BaseTRxStatusPhy::GetSNRMinimumOperatingMargin,
                                    &BaseTRxStatusPhy::GetMDIPairPolarity, &BaseTRxStatusPhy::GetPMDSignal,
                                    &BaseTRxStatusPhy::GetRxSignalPower, &BaseTRxStatusPhy::GetSkewDelay};
    for (Getter step : kSteps) {
        Phy *phy = adapter_->getCurrentPhy();
        CallPhyRole(phy ? phy->getBaseTRxStatusPhyObj() : nullptr,
                    [&](BaseTRxStatusPhy &c) { return (c.*step)(lane); });
    }
    return 0;
}

u32 RxStatusPhyLDRV::GetEyeScore(std::string lane)
{
    if (!LaneBelow(lane, 1))
        return 1;
    // A read that fails is the answer, with nothing written: its value
    // would stand as a score the PHY never gave, or turn a known model into
    // "NA".
    u16 model = 0;
    if (const u32 status = adapter_->AQ_API_MDIO_ReadStatus(port_, kVendor, kModelRegister, &model))
        return status;
    u32 scoreRegister = 0;
    if (model == kLdrvModelIds[0])
        scoreRegister = kFirstModelScore;
    else if (model == kLdrvModelIds[1] || model == kLdrvModelIds[2])
        scoreRegister = kOtherModelScore;
    u16 score = 0;
    if (scoreRegister != 0) {
        if (const u32 status = adapter_->AQ_API_MDIO_ReadStatus(port_, kVendor, scoreRegister, &score))
            return status;
    }
    FillPhyResult(adapter_, "EYE-SCORE", [&](JSONWriter &w) {
        if (scoreRegister != 0)
            w.AddKeyValue("EYE-SCORE", static_cast<u32>(score));
        else
            w.AddKeyValue("EYE-SCORE", "NA");
    });
    return 0;
}
