// RxStatusPhyLDRV: the receive-status component of the LDRV copper PHY. The
// line side asks the current PHY's copper receive status for one cable
// pair; the eye score is read from the register the PHY's model picks.
#ifndef AGENT_PHY_RX_STATUS_PHY_LDRV_H
#define AGENT_PHY_RX_STATUS_PHY_LDRV_H

#include <string>

#include "rx_status_phy.h"

class RxStatusPhyLDRV : public RxStatusPhy {
public:
    // Registers "RX-STATUS", then "EYE-SCORE".
    explicit RxStatusPhyLDRV(CAdapter *adapter);
    // Pairs "0" to "3"; 1 for another text.
    u32 RxGetStatusLineSide(std::string lane) override;
    u32 RxGetStatusHostSide(std::string) override { return ZEL_NOT_IMPLEMENTED; }
    // Lane "0" only; "NA" for a model the PHY does not report; a failing
    // register read is its status, with nothing written.
    u32 GetEyeScore(std::string lane) override;

private:
    CAdapter *adapter_;
    u32 port_;
    std::string tag_;
};

// The LDRV receive status as the PHY's internal registers present it: the
// same operations, with one more "RX-STATUS" writer of its own. No PHY type
// creates it.
class RxStatusPhyLDRVInt : public RxStatusPhyLDRV {
public:
    explicit RxStatusPhyLDRVInt(CAdapter *adapter);

private:
    CAdapter *intAdapter_;
    u32 intPort_;
    std::string intTag_;
};

#endif
