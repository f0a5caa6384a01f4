// The iWARP cluster link: capabilities and media type by PHY type, link
// settings and state, link change, link reset with loopback, statistics.
#include <string.h>

#include "vanq_i.h"

void _ZelVanqSetupDefaultLinkSettings(ADAPTER_HANDLE, LINK_SETTINGS *settings)
{
    memset(settings, 0, sizeof(*settings));
    settings->Size = sizeof(*settings);
    settings->ForcedSpeedDuplex = 0xFFFF;
    settings->AutoNegEnabled = 1;
}
