// Clebsch-Gordan coupling coefficients C(j1 m1, j2 m2; j m).
//
// The translation series couples the angular parts of two expansions through
// C(L m, J -m; k 0). mp_wcc computes any coefficient exactly from factorial
// ratios in GMP floats (Racah's sum, with a closed form when m1 = m2 = m = 0)
// and is what the coupling table uses; wcc is the same sum in double-double
// through the ledger of vok_fac.h, w3j the Wigner 3j symbol from it. All
// momenta are integers, in the Condon-Shortley phase convention: for example
// C(1 0, 1 0; 0 0) = -1/sqrt(3). A coefficient whose arguments break a
// selection rule (|m_i| > j_i, m != m1 + m2, j outside |j1 - j2|..j1 + j2)
// is exactly 0, never an error. Temporaries use the default GMP precision;
// results keep the precision of the float the caller passes.
#pragma once

#include <gmp.h>

#include "vok_dd.h"

// result = C(j1 m1, j2 m2; j m); result must be initialised.
void mp_wcc(int j1, int j2, int j, int m1, int m2, int m, mpf_ptr result);
// out[m] = C(j1 m, j2 -m; j 0) for m = 0..min(j1, j2); nothing when the
// minimum is negative.
void mp_wcc_all(int j1, int j2, int j, mpf_ptr out);
// mp_wcc rounded to double.
double wcc_mp(int j1, int j2, int j, int m1, int m2, int m);
// The same coefficient in double-double.
ddouble wcc(int j1, int j2, int j, int m1, int m2, int m);
// Wigner 3j symbol (j1 j2 j3; m1 m2 m3) = (-1)^(j1-j2-m3) / sqrt(2 j3 + 1)
// C(j1 m1, j2 m2; j3 -m3), in double-double.
ddouble w3j(int j1, int j2, int j3, int m1, int m2, int m3);
