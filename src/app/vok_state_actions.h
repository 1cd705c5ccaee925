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

// Drops the cached hydrogen bonds across the interface and brings all three
// hydrogen-bond slots up to date for the receptor, the ligand, the complex
// slot's display switch and the solution on show (app.current_solution).
void refresh_hbonds(void);

// Turns the receptor (slot 0) or ligand (1) to its canonical orientation:
// prints "Normalising receptor to principle axes.\n" (or ligand), projects
// the dot surface of the displayed model onto the sphere mesh and computes the
// orientation with the harmonic settings (ys); the turn into that frame is
// committed to the molecule's coordinates. A molecule already in its frame
// (normalised, and not moved since) is left as it is. An empty slot warns
// "No open receptor to be normalised.\n" (or ligand). Returns 1 when the
// molecule was turned, else 0.
int canonicalise_molecule(int slot);
