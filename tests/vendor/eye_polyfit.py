#!/usr/bin/env python3
"""Fits a straight line with numpy to the points given as "x,y" arguments and
prints "SLOPE INTERCEPT RSQ"."""
import sys

import numpy as np

points = np.array([[float(v) for v in arg.split(",")] for arg in sys.argv[1:]])
x, y = points[:, 0], points[:, 1]
slope, intercept = np.polyfit(x, y, 1)
rsq = np.corrcoef(x, y)[0, 1] ** 2
print("%.17g %.17g %.17g" % (slope, intercept, rsq))
