#!/usr/bin/env python3
"""Rows and vertical scale of a Q-value eye report, computed with NumPy from
the column-major grid q[x * rows + y] = x * 100 + y.
Arguments: output file, columns, rows, eye count, y.min, y.step, centre,
then six data rows of the horizontal bathtub records."""
import sys

import numpy as np

out, columns, rows, eyes, ymin, ystep, centre = sys.argv[1], *map(int, sys.argv[2:8])
data_rows = list(map(int, sys.argv[8:14]))

grid = np.array([x * 100 + y for x in range(columns) for y in range(rows)], dtype=np.float32)
q = grid.reshape(columns, rows).T  # q[row, column]

j = np.arange(rows)
if eyes == 6:
    r = data_rows
    upper = min(rows, (r[2] + r[4]) // 2)
    lower = min(rows, (r[0] + r[2]) // 2)
    partner = np.where(j >= upper, j + r[5] - r[4], np.where(j >= lower, j + r[3] - r[2], j + r[1] - r[0]))
    partner = np.clip(partner, 0, rows - 1)
    half = columns // 2
else:
    partner = j
    half = columns

with open(out, "w") as f:
    for n, row in enumerate(range(rows - 1, -1, -1)):
        values = [q[row, k] if k < half else q[partner[row], k] for k in range(columns)]
        f.write("row %d %s\n" % (n, " ".join("%g" % v for v in values)))
    scale = [ymin + partner[row] * ystep - centre for row in range(rows - 1, -1, -1)]
    f.write("yscale %s\n" % " ".join(str(int(v)) for v in scale))
