// The eye-height monitor's curve fit: a least-squares quadratic through the
// (level, log10 error ratio) samples, solved by Cramer's rule, and the level
// at which it reaches 10^-12.
#ifndef AGENT_PHY_EHM_FIT_H
#define AGENT_PHY_EHM_FIT_H

#include <list>

#include "rx_fifo_status.h"

struct EhmFitOptions {
    bool verbose = false;
    // The fit-failed warning with the roots as reals (else truncated).
    bool realRoots = false;
};

// Samples with log_ncb 0 (no count) or nse 0 (no error seen: log10 of 0)
// stay out of the fit. Fewer than eight usable samples, a singular system or
// a negative discriminant give 0 with a warning.
double FitEhmSamples(const std::list<RxFifoStatus> &samples, const EhmFitOptions &options);

#endif
