// The receive eye-margining role's constructor: its one tagged result object.
#include "rx_eye_ctrl.h"

RxEyeCtrl::RxEyeCtrl(CAdapter *adapter)
{
    initTags(adapter, {"RXEYECTRL"});
}
