// The eye-height monitor's quadratic fit and its 10^-12 crossing.
#include "ehm_fit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "io_controller.h"

namespace {

// Turns one side's monitor samples into the level where the fitted error curve falls to 10^-12.
// FitEhmSamples filters the samples, builds power sums, solves for the three coefficients and
// takes the smaller root of the shifted quadratic. Problems are sent as warning text, and 0 stands
// for no result. A root that looks doubtful is still returned after its warning, so a warning does
// not imply 0.
void Send(const char *text) { vexasend(text, 1); }

template <typename... Args> void SendFormat(const char *format, Args... args)
{
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    Send(line);
}

// A root truncated for the warning. A nearly flat curve puts its far root
// beyond any int, so the truncation saturates there (and a NaN is 0).
int TruncatedRoot(double root)
{
    if (std::isnan(root))
        return 0;
    // Converting a double outside int's range is undefined in C++, so the bounds are tested before
    // the cast.
    if (root >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (root <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(root);
}

void FitFailed(double x1, double x2, const EhmFitOptions &options)
{
    if (options.realRoots)
        SendFormat("Warning: Fit failed: %0.2f %0.2f\r\n", x1, x2);
    else
        SendFormat("Warning: Fit failed: %d %d\r\n", TruncatedRoot(x1), TruncatedRoot(x2));
}

} // namespace

double FitEhmSamples(const std::list<RxFifoStatus> &samples, const EhmFitOptions &options)
{
    if (options.verbose)
        SendFormat("Incoming size = %d\r\n", static_cast<int>(samples.size()));
    // These pointers refer into the caller's list, which stays unchanged for the whole fit.
    std::vector<const RxFifoStatus *> kept;
    for (const RxFifoStatus &sample : samples) {
        if (sample.log_ncb == 0) {
            if (options.verbose)
                Send("log_ncb = 0\r\n");
            continue;
        }
        // No error seen: log10(0) would poison every sum.
        if (sample.nse == 0)
            continue;
        kept.push_back(&sample);
    }
    const double n = static_cast<double>(kept.size());
    if (kept.size() <= 7) {
        Send("Warning: Not enough data for fit\r\n");
        return 0;
    }
    // s1 to s4 are the sums of x to that power; t0 to t2 are the sums of y times x to that power.
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, t0 = 0, t1 = 0, t2 = 0;
    u32 lowest = kept.front()->level;
    for (const RxFifoStatus *sample : kept) {
        const double x = sample->level, y = sample->log_error;
        s1 += x;
        s2 += x * x;
        s3 += x * x * x;
        s4 += x * x * x * x;
        t0 += y;
        t1 += x * y;
        t2 += x * x * y;
        lowest = std::min(lowest, sample->level);
    }
    // Determinant of the normal equations' matrix with rows (s4 s3 s2), (s3 s2 s1), (s2 s1 n).
    // Fewer than three distinct levels make it singular, however many samples there are.
    const double d = s4 * s2 * n + 2 * s1 * s2 * s3 - s2 * s2 * s2 - n * s3 * s3 - s1 * s1 * s4;
    if (d == 0) {
        // A singular system has no solution to report.
        Send("Warning: Divided by 0\r\n");
        FitFailed(0, 0, options);
        return 0;
    }
    const double a = (t2 * (s2 * n - s1 * s1) - s3 * (t1 * n - s1 * t0) + s2 * (t1 * s1 - s2 * t0)) / d;
    const double b = (s4 * (t1 * n - t0 * s1) - t2 * (s3 * n - s1 * s2) + s2 * (s3 * t0 - t1 * s2)) / d;
    const double c = (s4 * (s2 * t0 - s1 * t1) - s3 * (s3 * t0 - t1 * s2) + t2 * (s3 * s1 - s2 * s2)) / d;
    // Solving for y = -12 means finding the zeros of the curve raised by 12. With a = 1, b = -30,
    // c = 188 this gives 200, a discriminant of 100 and roots 20 and 10, so the result is 10.
    const double c12 = c + 12;
    const double discriminant = b * b - 4 * a * c12;
    const double r = discriminant >= 0 ? std::sqrt(discriminant) : 0;
    const double x1 = (r - b) / (2 * a), x2 = (-b - r) / (2 * a);
    // The sign of a decides which root is smaller, hence the comparison. If a is 0 the divisions
    // leave an infinity or NaN, which the isfinite test below turns into a failed fit.
    const double result = x2 <= x1 ? x2 : x1;
    if (options.verbose) {
        SendFormat("New size = %d\r\n", static_cast<int>(kept.size()));
        SendFormat("A = %f \r\n", a);
        SendFormat("B = %f \r\n", b);
        SendFormat("C = %f \r\n", c12);
        SendFormat("Fit x1 = %f x2 = %f\r\n", x1, x2);
    }
    // No real crossing: nothing to report.
    if (discriminant < 0 || !std::isfinite(result)) {
        FitFailed(0, 0, options);
        return 0;
    }
    // The crossing is expected above 0 and no higher than the lowest level sampled: a result of 10
    // with a lowest sample of 8 warns, yet 10 is returned.
    if (result <= 0 || lowest < result)
        FitFailed(x1, x2, options);
    return result;
}
