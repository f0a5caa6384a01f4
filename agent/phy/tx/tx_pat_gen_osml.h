// TxPatGenOSML: the pattern generator of the Quillon external PHYs (OSML,
// and QLLN under its own class name): a pattern name becomes the PRBS
// fields of a request, which enables PRBS on the PHY and selects the
// pattern on the request's lane and the side the adapter names. The
// internal variant knows more pattern names.
#ifndef AGENT_PHY_TX_PAT_GEN_OSML_H
#define AGENT_PHY_TX_PAT_GEN_OSML_H

#include <string>

#include "qxd.h"
#include "tx_pat_gen.h"

class TxPatGenOSML : public TxPatGen {
public:
    // Registers "TX-STATUS".
    explicit TxPatGenOSML(CAdapter *adapter);

    using TxPatGen::setTxPattern;
    // "PRBS9", "PRBS31", "SQUARE8" or "PRBS7", with its "PATTERN:" line.
    u32 selectTxPattern(std::string lane, std::string pattern) override;
    // PRBS on (lane 0, or the PCI function on an internal PHY of type 15),
    // then the pattern on the request's lane.
    u32 setTxPattern(PHY_PARAM request) override;

    // A pattern name with its PRBS fields and the line sent for it.
    struct Pattern {
        const char *name;
        u32 select, subSelect, squareWave;
        const char *message;
    };

protected:
    u32 SelectFrom(const Pattern *table, size_t count, const std::string &lane, const std::string &name);

    CAdapter *adapter_;
    u32 port_;
    QXD_DEV *qxdDev_ = nullptr;
};

class TxPatGenQLLN : public TxPatGenOSML {
public:
    using TxPatGenOSML::TxPatGenOSML;
};

// No PHY creates it: the longer pattern table; a second "TX-STATUS" writer.
class TxPatGenOSMLInt : public TxPatGenOSML {
public:
    explicit TxPatGenOSMLInt(CAdapter *adapter);
    u32 selectTxPattern(std::string lane, std::string pattern) override;
};

#endif
