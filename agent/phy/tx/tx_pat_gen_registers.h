// The pattern generators that write registers: the Ravesk73 line (PRBS and
// square patterns in the port's TESK space, after forcing the link up), the
// MeroPhy generator (fixed patterns on TESK side 2), and the generators
// that only answer: Ravesk, RaveskMwl (messages only) and Ravesk73Int.
#ifndef AGENT_PHY_TX_PAT_GEN_REGISTERS_H
#define AGENT_PHY_TX_PAT_GEN_REGISTERS_H

#include <initializer_list>

#include "tx_pat_gen.h"

class TxPatGenRavesk73 : public TxPatGen {
public:
    explicit TxPatGenRavesk73(CAdapter *adapter);
    using TxPatGen::setTxPattern;
    // The link forced up for every code; then codes 56 (HIGHFREQ), 57
    // (SQUARE8), 59 (PRBS9), 62 (PRBS31): the message, the pattern; the
    // first failing write's status, else 0. Any other code: "Pattern not
    // supported\r\n", 0, no pattern register written.
    u32 setTxPattern(PHY_PARAM param) override;
    virtual u32 setPrbsPattern(u32 selector);
    virtual u32 setSquarePattern(u32 value);

protected:
    // One field write of the port's pattern registers.
    struct PatternField {
        u32 reg, msb, lsb, value;
    };
    // Every write goes out; the first failing status, else 0.
    u32 WriteFields(std::initializer_list<PatternField> fields);

    CAdapter *adapter_;
    u32 port_;
};

class TxPatGenRavesk73MLW : public TxPatGenRavesk73 {
public:
    using TxPatGenRavesk73::TxPatGenRavesk73;
};

// Created by no PHY: the Ravesk73 generator as it is.
class TxPatGenRavesk73Int : public TxPatGenRavesk73 {
public:
    using TxPatGenRavesk73::TxPatGenRavesk73;
};

class TxPatGenMeroPhy : public TxPatGen {
public:
    explicit TxPatGenMeroPhy(CAdapter *adapter) : TxPatGen(adapter), adapter_(adapter) {}
    using TxPatGen::setTxPattern;
    // A known pattern: its message and register sequence, answering the
    // first failing write's status, else 0. Any other: "Pattern not
    // supported\r\n", nothing written, 0.
    u32 setTxPattern(_tdHSS_Patterns pattern) override;

private:
    CAdapter *adapter_;
};

// The Ravesk generator takes any pattern and does nothing.
class TxPatGenRavesk : public TxPatGen {
public:
    using TxPatGen::TxPatGen;
    using TxPatGen::setTxPattern;
    u32 setTxPattern(_tdHSS_Patterns) override { return 0; }
};

// Created by no PHY: the pattern's message only.
class TxPatGenRaveskMwl : public TxPatGen {
public:
    explicit TxPatGenRaveskMwl(CAdapter *adapter) : TxPatGen(adapter), adapter_(adapter) {}
    using TxPatGen::setTxPattern;
    u32 setTxPattern(_tdHSS_Patterns pattern) override;

private:
    CAdapter *adapter_;
};

#endif
