#!/usr/bin/python3
"""The "rotate" line that a three-event rotation drag leaves in a lesson,
for tests/app/test_round_trip.cpp.

Each event (button, dx, dy) of the window turns by the angle 2 pi |(dx, dy)|
about the axis u x e, taken with the opposite sign (a right-handed turn by
minus the angle): for button 3, u = (dy, 0, dx) and e = (0, 1, 0); for
the other buttons, u = (0, -dy, -dx) and e = (1, 0, 0). The drag composes
its events in order, the first applied first, so the whole turn is
R3 R2 R1 as matrices. The line holds the z-y-z Euler angles (alpha, beta,
gamma) of that turn, M = Rz(alpha) Ry(beta) Rz(gamma), with alpha and gamma
in [0, 2 pi) and beta in [0, pi], printed "%.4f". Computed with mpmath at
50 digits, without Vok's code:

    /usr/bin/python3 tools/make_drag_oracle.py
"""

from mpmath import mp, mpf, matrix, sqrt, cos, sin, acos, atan2, pi

mp.dps = 50

EVENTS = [(1, mpf("0.1"), mpf("0.05")), (1, mpf("-0.03"), mpf("0.12")),
          (3, mpf("0.07"), mpf("-0.02"))]


def turn(axis, angle):
    """Rodrigues: the right-handed turn by angle about axis."""
    n = sqrt(sum(a * a for a in axis))
    x, y, z = (a / n for a in axis)
    c, s = cos(angle), sin(angle)
    C = 1 - c
    return matrix([[x * x * C + c, x * y * C - z * s, x * z * C + y * s],
                   [x * y * C + z * s, y * y * C + c, y * z * C - x * s],
                   [x * z * C - y * s, y * z * C + x * s, z * z * C + c]])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
            a[0] * b[1] - a[1] * b[0])


def event(button, dx, dy):
    if button == 3:
        u, e = (dy, 0, dx), (0, 1, 0)
    else:
        u, e = (0, -dy, -dx), (1, 0, 0)
    return turn(cross(u, e), -2 * pi * sqrt(dx * dx + dy * dy))


def fold(a):
    return a + 2 * pi if a < 0 else a


M = matrix([[1, 0, 0], [0, 1, 0], [0, 0, 1]])
for ev in EVENTS:
    M = event(*ev) * M
beta = acos(M[2, 2])
alpha = fold(atan2(M[1, 2], M[0, 2]))
gamma = fold(atan2(M[2, 1], -M[2, 0]))
print("rotate %.4f %.4f %.4f" % (float(alpha), float(beta), float(gamma)))
