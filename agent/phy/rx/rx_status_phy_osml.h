// RxStatusPhyOSML: the receive status of the Quillon external PHYs (OSML,
// and QLLN through RxStatusPhyQLLN, which reaches it as a virtual base):
// a lane's signal detect, the eye report (no eye measurement: "NA") and no
// training log. The internal variants, which no PHY creates, add the DSP
// and CDR locks, the receive equaliser state and the PMD training log.
#ifndef AGENT_PHY_RX_STATUS_PHY_OSML_H
#define AGENT_PHY_RX_STATUS_PHY_OSML_H

#include <string>

#include "qxd.h"
#include "rx_status_phy.h"

class RxStatusPhyOSML : public RxStatusPhy {
public:
    // No writer, no adapter: the form a derived class builds as the shared
    // virtual base before it fills it in.
    RxStatusPhyOSML() = default;
    // Registers "RX-STATUS", "TRAINING-COEFF-LOG" and "VOM".
    explicit RxStatusPhyOSML(CAdapter *adapter);
    virtual ~RxStatusPhyOSML() = default;

    // "SIGNAL-DETECT" of the lane into "RX-STATUS".
    u32 GetAllRx(std::string lane) override;
    u32 GetTrainingCoeffLogs(std::string) override { return ZEL_NOT_IMPLEMENTED; }
    // "EYE-WIDTH" and "EYE-HEIGHT", both "NA", into "VOM"; any lane text.
    u32 GetVOM(std::string lane) override;

protected:
    // The record of the PHY the external type names, the lane checked and
    // the side's Quillon interface (3 line, 4 host).
    u32 Prepare(const std::string &laneText, u16 &lane, u16 &side);
    // The lane's SerDes address on the adapter's side: host 1-4, line 5-8.
    static u16 SerdesOf(u16 lane, u16 side) { return (u16)(lane + (side == 4 ? 1 : 5)); }

    CAdapter *adapter_ = nullptr;
    u32 port_ = 0;
    std::string tag_;
    QXD_DEV *qxdDev_ = nullptr;
};

// The QLLN PHY's: the OSML component through a virtual base.
class RxStatusPhyQLLN : public virtual RxStatusPhyOSML {
public:
    explicit RxStatusPhyQLLN(CAdapter *adapter) : RxStatusPhyOSML(adapter) {}
};

// Internal variant: the full receive state of a lane and its training log.
class RxStatusPhyOSMLInt : public virtual RxStatusPhyOSML {
public:
    // Registers "RX-STATUS" and "VOM" beside the OSML part's writers.
    explicit RxStatusPhyOSMLInt(CAdapter *adapter);

    // Nine values into "RX-STATUS": the two locks of the lane, the CDR lock
    // and the six receive equaliser values of its SerDes.
    u32 GetAllRx(std::string lane) override;
    // The PMD training log of the lane's SerDes into "TRAINING-COEFF-LOG".
    u32 GetTrainingCoeffLogs(std::string lane) override;
};

class RxStatusPhyQLLNInt : public RxStatusPhyOSMLInt, public RxStatusPhyQLLN {
public:
    // The shared base is built empty, then given the adapter; one more
    // "RX-STATUS" writer.
    explicit RxStatusPhyQLLNInt(CAdapter *adapter);
};

#endif
