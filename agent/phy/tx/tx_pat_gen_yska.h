// The YSKA copper PHY's pattern generator: IEEE transmitter test modes per
// speed class through the Halvik PHY interface, and the 100BASE-TX test
// waveforms at 100 Mb/s.
#ifndef AGENT_PHY_TX_PAT_GEN_YSKA_H
#define AGENT_PHY_TX_PAT_GEN_YSKA_H

#include "tx_pat_gen.h"

class TxPatGenYSKA : public TxPatGen {
public:
    explicit TxPatGenYSKA(CAdapter *adapter);
    using TxPatGen::setTxPattern;
    // 0 done; 1 for an unknown speed, a test mode or dual tone the speed
    // does not have (before any PHY access), or a failed test-mode call.
    u32 setTxPattern(TEST_MODE_PARAM request) override;

private:
    CAdapter *adapter_;
    u32 port_;
};

#endif
