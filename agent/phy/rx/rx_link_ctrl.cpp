// The receive link-control base's registration.
#include "rx_link_ctrl.h"

RxLinkCtrl::RxLinkCtrl(CAdapter *adapter)
{
    initTags(adapter, {"RXLINKCTRL"});
}
