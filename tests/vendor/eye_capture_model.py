#!/usr/bin/python3
"""Width (mUI) and height (mV figure) of the simulated receiver's synthetic eye,
computed independently of the library: a point is open when its expected
errors over the largest dwell stay at or under the threshold.

Arguments: width sigma_phase height sigma_dac threshold max_bits resolution
x_step dac_range. Prints "width_mUI height_mV"."""
import sys

import numpy as np
from math import erfc, sqrt

(width, sp, height, sd, threshold, max_bits, resolution, x_step, dac_range) = map(float, sys.argv[1:10])


def ber(phase, dac):
    tail = lambda d, s: 0.5 * erfc(d / (s * sqrt(2.0)))
    return min(0.5, tail(width / 2 - abs(phase), sp) + tail(height / 2 - abs(dac), sd))


def longest_open(values):
    best = run = 0
    for v in values:
        run = run + 1 if v else 0
        best = max(best, run)
    return best


res, step, r = int(resolution), int(x_step), int(dac_range)
phases = (np.arange(res + 1) - res // 2) * step
row = [round(ber(p, 0) * max_bits) <= threshold for p in phases]
w = longest_open(row) * step
ui = step * res
width_mui = (ui // 2 + 1000 * w) // ui
middle = (r - 1) // 2
column = [round(ber(0, y - middle) * max_bits) <= threshold for y in range(r)]
n = sum(column)
height_mv = (r // 2 + 1000 * n) // r
print(width_mui, height_mv)
