// Every reading of the link-status role, in the order the link reports
// print them: what a caller runs when it wants the whole status of a link.
#ifndef AGENT_PHY_LINK_STATUS_READINGS_H
#define AGENT_PHY_LINK_STATUS_READINGS_H

#include "link_status.h"

using LinkStatusReading = u32 (LinkStatus::*)();

inline constexpr LinkStatusReading kLinkStatusReadings[] = {
    &LinkStatus::GetLinkState,       &LinkStatus::GetRemoteFault,          &LinkStatus::GetLocalFault,
    &LinkStatus::GetMacReadyState,   &LinkStatus::GetPcsReadyState,        &LinkStatus::GetMacLinkSpeed,
    &LinkStatus::GetPcsLinkState,    &LinkStatus::GetPCSHighBER,           &LinkStatus::GetPCSEnabled,
    &LinkStatus::GetANCapabilities,  &LinkStatus::GetANEnable,             &LinkStatus::GetClause37AN,
    &LinkStatus::GetFECRequested,    &LinkStatus::GetFECAbility,           &LinkStatus::GetForceLinkUp,
    &LinkStatus::GetLinkSpeed,       &LinkStatus::GetLinkMode,             &LinkStatus::GetPMDSpeed,
    &LinkStatus::GetPMDMode,         &LinkStatus::GetLinkPartnerAbilities, &LinkStatus::GetFECMode,
    &LinkStatus::GetPCSMode,         &LinkStatus::GetPCSBlockLock,
};
static_assert(sizeof(kLinkStatusReadings) / sizeof(kLinkStatusReadings[0]) == 23, "the link status's 23 readings");

#endif
