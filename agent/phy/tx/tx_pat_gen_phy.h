// The pattern generators of PHY chips beside the SerDes: the M46K copper
// PHY (IEEE test modes in its MDIO registers, with settling waits) and the
// OR4223 (IEEE test modes through the diagnostics library's set-up).
#ifndef AGENT_PHY_TX_PAT_GEN_PHY_H
#define AGENT_PHY_TX_PAT_GEN_PHY_H

#include "tx_pat_gen.h"

// The M46K generator: IEEE test modes in the copper PHY's 1000BASE-T control
// register (codes 15 to 19) or its multi-gigabit test-mode register (32,
// 34 to 40), after resetting both, with 100 ms waits.
class TxPatGenM46K : public TxPatGen {
public:
    explicit TxPatGenM46K(CAdapter *adapter);
    using TxPatGen::setTxPattern;
    // Both test-mode registers reset, then a supported code's test mode:
    // the first failing access's status, else the last write's. Any other
    // code, after the reset: "Pattern not supported\r\n", 0.
    u32 setTxPattern(PHY_PARAM param) override;

private:
    // Clears the test mode of register 9, restarts through register 0 and
    // writes register 9 back with extra bits.
    u32 RewriteGigabitControl(u16 extra, bool waitAfter);

    CAdapter *adapter_;
    u32 port_;
};

// The OR4223 generator: the pattern code goes to the diagnostics library's
// IEEE test set-up, whose status it answers.
class TxPatGenOR4223 : public TxPatGen {
public:
    explicit TxPatGenOR4223(CAdapter *adapter);
    using TxPatGen::setTxPattern;
    u32 setTxPattern(PHY_PARAM param) override;

private:
    CAdapter *adapter_;
    u32 port_;
};

#endif
