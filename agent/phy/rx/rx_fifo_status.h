// RxFifoStatus: one result word of the Ravesk eye-height monitor, decoded
// into its level, error count and compared-bit count, with the log10 error
// ratio and the verbose sample line.
#ifndef AGENT_PHY_RX_FIFO_STATUS_H
#define AGENT_PHY_RX_FIFO_STATUS_H

#include <string>

#include "zel_types.h"

struct RxFifoStatus {
    u32 mantissa = 0;  // bits 1:0
    u32 log_ncb = 0;   // bits 6:2
    u32 nse = 0;       // bits 22:7: errors seen
    u32 level = 0;     // bits 31:23: monitor level
    float ncb = 0;     // compared bits, 2^k (1 + mantissa / 4) with k = exponent + log_ncb
    u32 exponent = 0;  // 13 plus the monitor's exponent offset
    float log_error = 0;
    std::string text;  // the verbose sample line
    u8 verbose = 0;

    // Decodes word; offset is the monitor control register's bits 11:10.
    // Sends the sample line when verbose.
    void addResult(u32 word, u32 offset, u8 verbose);
};

#endif
