// Decoding of one eye-height monitor result word.
#include "rx_fifo_status.h"

#include <cmath>
#include <cstdio>

#include "io_controller.h"

void RxFifoStatus::addResult(u32 word, u32 offset, u8 verboseFlag)
{
    mantissa = word & 0x3;
    log_ncb = word >> 2 & 0x1F;
    nse = word >> 7 & 0xFFFF;
    level = word >> 23 & 0x1FF;
    exponent = offset + 13;
    verbose = verboseFlag;
    const double k = static_cast<double>(exponent + log_ncb);
    ncb = static_cast<float>(std::pow(2.0, k) + mantissa * std::pow(2.0, k - 2));
    log_error = std::log10(static_cast<float>(nse) / ncb);
    if (!verbose)
        return;
    char line[256];
    std::snprintf(line, sizeof line, "level=%u nse=%u log_ncb=%u ncb=%.4f mantissa=%u log_error=%.4f\r\n", level, nse,
                  log_ncb, static_cast<double>(ncb), mantissa, static_cast<double>(log_error));
    text = line;
    vexasend(text.c_str(), 1);
}
