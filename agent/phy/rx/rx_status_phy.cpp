// The receive-status base's registration.
#include "rx_status_phy.h"

RxStatusPhy::RxStatusPhy(CAdapter *adapter)
{
    initTags(adapter, {"RXSTATUS"});
}
