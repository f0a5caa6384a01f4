#!/usr/bin/env python3
"""Writes a synthetic eye data file from a Gaussian model and prints the
model's analytic values, one "name value" line each.

usage: eye_model.py nrz|pam4 OUTPUT

Horizontally every eye has two edges at -500 and +500 mUI, each a dual Dirac
(+-DJ/2) or a single one moved DJ/2 inwards, widened by Gaussian random
jitter RJ; vertically every eye lies
between two signal levels, each widened by Gaussian noise. Counts are the
expected error counts, rounded: errors = bits * density * P(error), so that
the library's BER (errors / density / bits) is the model's probability.
"""
import math
import sys

import numpy as np
from scipy.stats import norm

BITS = 200_000_000
X_RES = 64
HALF_COLUMNS = X_RES + 1
ROWS = 129
MID_ROW = (ROWS - 1) // 2
Y_STEP = 2
DAC_SCALE = 2.0  # mV per DAC step
MV_PER_ROW = Y_STEP * DAC_SCALE
Q12 = 7.03  # the library's Q at BER 1e-12

MODELS = {
    # eyes: (rj mUI, dj mUI, lower level mV, upper level mV, noise mV)
    "nrz": dict(count=1, dc=0.5, trans=0.5, diracs=1, eyes=[(14.0, 90.0, -150.0, 150.0, 9.0)]),
    "pam4": dict(count=6, dc=0.0625, trans=0.09375, diracs=2, eyes=[
        (12.0, 70.0, -172.0, -60.0, 7.0),   # lower even
        (13.0, 80.0, -164.0, -52.0, 7.0),   # lower odd
        (15.0, 100.0, -60.0, 60.0, 8.0),    # middle even
        (16.0, 90.0, -52.0, 68.0, 8.0),     # middle odd
        (11.0, 60.0, 60.0, 172.0, 7.0),     # upper even
        (12.0, 75.0, 68.0, 180.0, 7.0),     # upper odd
    ]),
}


def edge_probability(mui, rj, dj, diracs):
    """Error probability of a sample at mui from both edges of the UI: each
    edge a dual Dirac (+-DJ/2) or, with one Dirac, moved DJ/2 into the eye."""
    outer = dj / 2 if diracs == 2 else -dj / 2
    left = 0.5 * (norm.sf((mui + 500 + outer) / rj) + norm.sf((mui + 500 - dj / 2) / rj))
    right = 0.5 * (norm.sf((500 + outer - mui) / rj) + norm.sf((500 - dj / 2 - mui) / rj))
    return np.minimum(left + right, 1.0)


def level_probability(mv, low, high, noise):
    """Error probability of a slicer at mv between two levels."""
    return np.minimum(norm.sf((high - mv) / noise) + norm.sf((mv - low) / noise), 1.0)


def eye_row(eye):
    low, high = eye[2], eye[3]
    return MID_ROW + int(round((low + high) / 2 / MV_PER_ROW))


def main():
    kind, path = sys.argv[1], sys.argv[2]
    model = MODELS[kind]
    eyes = model["eyes"]
    count = model["count"]
    halves = 2 if count == 6 else 1
    x_points = HALF_COLUMNS * halves
    rows = np.arange(ROWS)
    mv = (rows - MID_ROW) * MV_PER_ROW
    mui = (np.arange(HALF_COLUMNS) - X_RES // 2) * 1000.0 / X_RES
    center_rows = [eye_row(e) for e in eyes]

    errors = np.zeros((x_points, ROWS), dtype=np.int64)
    for half in range(halves):
        half_eyes = [j for j in range(len(eyes)) if count != 6 or j % 2 == half]
        # Each row belongs to the eye of the half whose centre is nearest.
        owner = [min(half_eyes, key=lambda j: abs(center_rows[j] - r)) for r in rows]
        for r in rows:
            j = owner[r]
            rj, dj, low, high, noise = eyes[j]
            middle = count == 6 and j in (2, 3)
            trans = model["trans"] * (4.0 / 3.0 if middle else 1.0)
            p = trans * edge_probability(mui, rj, dj, model["diracs"]) + model["dc"] * level_probability(mv[r], low, high, noise)
            errors[half * HALF_COLUMNS:(half + 1) * HALF_COLUMNS, r] = np.rint(BITS * np.minimum(p, 1.0))
    mission = np.zeros((len(eyes), ROWS), dtype=np.int64)
    for j, (_, _, low, high, noise) in enumerate(eyes):
        mission[j] = np.rint(BITS * model["dc"] * level_probability(mv, low, high, noise))

    with open(path, "w") as out:
        out.write("# EYE DIAGRAM DATA\n\nfile_format:    7\n")
        out.write("user_comment:   synthetic %s eye\n\n" % kind)
        out.write("SBus_address:   0x0102\nSerDes:         synthetic\n")
        out.write("eye_type:       EYE_FULL\ncompare_mode:   XOR\n\n")
        out.write("eye_count:        %3d\n" % count)
        out.write("x.UI:               1\nx.resolution:      %d\nx.points:         %d\n" % (X_RES, x_points))
        out.write("x.min:            -32\nx.max:             32\nx.step:             1\n")
        out.write("x.center:         %s\n" % ", ".join("0" for _ in eyes))
        out.write("y.resolution:     256\ny.points:         %d\ny.step:           %d\ny.min:              0\n"
                  % (ROWS, Y_STEP))
        out.write("y.mission_points: %d\ny.mission_step:   %d\ny.mission_min:      0\n" % (ROWS, Y_STEP))
        out.write("y.center_row:     %s\n" % ", ".join(str(r) for r in center_rows))
        out.write("dc_balance:         %g\ntrans_density:      %g\n" % (model["dc"], model["trans"]))
        out.write("avdd:               0.90     # V\ndac_scale:          %g  # mV/step\n" % DAC_SCALE)
        out.write("error_threshold:       30\nmin_dwell_bits:  %g\nmax_dwell_bits:  %g\n" % (BITS, BITS))
        out.write("fast_dynamic:           2\n\n# Phase index, DAC index, Errors, Bits\n")
        for j in range(len(eyes)):
            for r in rows:
                out.write("%3d, %3d, %d, %d\n" % (-1 - j, r, mission[j][r], BITS))
        for x in range(x_points):
            for r in rows:
                out.write("%3d, %3d, %d, %d\n" % (x, r, errors[x][r], BITS))

    for j, (rj, dj, low, high, noise) in enumerate(eyes):
        print("eye%d.row %d" % (j, center_rows[j]))
        print("eye%d.rj %.6f" % (j, rj))
        print("eye%d.dj %.6f" % (j, dj))
        print("eye%d.width12 %.6f" % (j, 1000.0 - dj - 2 * Q12 * rj))
        print("eye%d.noise %.6f" % (j, noise))
        print("eye%d.low %.6f" % (j, low))
        print("eye%d.high %.6f" % (j, high))
        print("eye%d.height12 %.6f" % (j, high - low - 2 * Q12 * noise))
    print("end 0")


if __name__ == "__main__":
    main()
