// The receive-status base's registration; the receive placeholders.
#include "rx_status_phy.h"

RxStatusPhy::RxStatusPhy(CAdapter *adapter)
{
    initTags(adapter, {"RXSTATUS"});
}

RxEqCtrl::RxEqCtrl() = default;
RxEqCtrl::~RxEqCtrl() = default;

RxPatChk::RxPatChk() = default;
RxPatChk::~RxPatChk() = default;

RxStatusMac::RxStatusMac() = default;
RxStatusMac::~RxStatusMac() = default;
