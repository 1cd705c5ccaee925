// Operations that state changes of the dispatcher run.
//
// Each one acts on the global molecule slots (vok_molecule.h) and reports
// through the message functions; none takes arguments, so the dispatcher can
// bind them by state id.
#pragma once

// HARMONIC_INTEGRAL: prints the receptor atoms that the probe table matches
// with the ligand's probes; needs both molecules open. 1 when it ran, else
// 0 after a warning.
int vok_harmonic_integral(void);
