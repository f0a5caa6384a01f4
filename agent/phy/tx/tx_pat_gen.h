// TxPatGen: the transmit test-pattern generator role of a PHY, its six
// operations in slot order with their defaults (the four request forms say
// they are not implemented), the pattern numbers and the IEEE test-mode
// record it takes, and the Ondel generator, which keeps every default.
#ifndef AGENT_PHY_TX_PAT_GEN_H
#define AGENT_PHY_TX_PAT_GEN_H

#include <string>

#include "adapter_types.h"
#include "phy_component.h"

// Fixed test patterns of the SerDes pattern setting.
enum _tdHSS_Patterns : u32 {
    HSS_PATTERN_CJPAT = 2,
    HSS_PATTERN_CRPAT = 5,
    HSS_PATTERN_HF = 7,
    HSS_PATTERN_LF = 8,
    HSS_PATTERN_ZEROES = 9,
    HSS_PATTERN_ONES = 10,
    HSS_PATTERN_PRBS11 = 13,
    HSS_PATTERN_RESET = 22,
};

// An IEEE transmitter test-mode request of a copper PHY.
struct TEST_MODE_PARAM {
    float speedGbps;  // 0.1, 1, 2.5, 5 or 10
    u8 testMode;      // 0 to 6; 0 ends the test mode
    u8 dualTone;      // test mode 4 above 1 Gb/s: 1 to 5; else 0
};
static_assert(sizeof(TEST_MODE_PARAM) == 8, "a float and two bytes");

// Sends "Pattern not supported\r\n"; 0.
u32 TxPatSaysNotSupported();

// Sends "setTxPattern(<form>) is not implemented\r\n"; 0xC86A0003.
u32 TxPatSaysNotImplemented(int form);

#define TX_PAT_GEN_SLOTS(X)                                                                                            \
    X(u32, setTxPattern, (_tdHSS_Patterns), TxPatSaysNotImplemented(1))                                                \
    X(u32, setTxPattern, (_DORV_IEEE_CONFORMANCE_TEST_SETTING), TxPatSaysNotImplemented(2))                            \
    X(u32, setTxPattern, (PHY_PARAM), TxPatSaysNotImplemented(3))                                                      \
    X(u32, setTxPattern, (TEST_MODE_PARAM), TxPatSaysNotImplemented(4))                                                \
    X(u32, selectTxPattern, (std::string /*lane*/, std::string /*pattern*/), ZEL_NOT_IMPLEMENTED)                      \
    X(void, print, (), void())

class TxPatGen : public PhyComponentObject {
public:
    // Registers "TXPATGEN" with the adapter.
    explicit TxPatGen(CAdapter *adapter);
    TX_PAT_GEN_SLOTS(PHY_DECLARE_SLOT)
};
static_assert(0 TX_PAT_GEN_SLOTS(PHY_COUNT_SLOT) == 6, "the pattern generator has six operations");

// The Ondel generator: the base's behaviour, with the adapter and its port.
class TxPatGenOndel : public TxPatGen {
public:
    explicit TxPatGenOndel(CAdapter *adapter);

private:
    CAdapter *adapter_;
    u32 port_;
};

#endif
