"""Rotation matrices about the z and y axes and the z-y-z Euler turn built
from them (angles in radians), shared by the oracle scripts."""
import math

import numpy as np


def rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])


def ry(b):
    c, s = math.cos(b), math.sin(b)
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def euler(a, b, g):
    return rz(a) @ ry(b) @ rz(g)
