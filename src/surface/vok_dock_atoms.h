// Docking atoms: the atoms of a model that shape it, in its docking frame.
//
// A docking_atoms record lists the atoms of model k that take part in its
// shape (alternate location blank or 'A', access switch on, radius above 0)
// with their positions in the model's docking frame (vok_docking_frame.h),
// their van der Waals radii and those radii grown by the probe of their kind
// (the apolar probe for an apolar atom, the polar one for a polar atom), and
// the radius of the sphere about the frame origin that encloses every grown
// atom with 3 Angstrom to spare. The function surfaces take the model's
// extent from it. The caller owns the record and frees it with
// vok_docking_atoms_free.
//
// The module also writes a model's residues in its docking frame as PDB
// text: heavy atoms only, serials running from 1 over every line, TER lines
// included, a blank chain ('_' in the store) written blank.
#pragma once

#include "vok_geom.h"
#include "vok_molecule.h"

struct file_stream;

struct docking_atoms {
  int count;
  float radius;         // max |P| + max(r, r + probe), plus 3.0 (3.0 with no atoms)
  point3 *positions;    // Angstrom, docking frame
  float *radii;         // van der Waals
  float *probe_radii;   // radius plus the probe of the atom's kind
};

// A new record for model k of the slot (the molecule's transform restored
// before return); null for an unloaded slot or when memory runs out
// (reported).
docking_atoms *vok_docking_atoms_get(molecule_slot *slot, int k, double apolar, double polar);
// Frees the three arrays and the record; null is harmless.
void vok_docking_atoms_free(docking_atoms *atoms);

// Writes model k's residues as PDB lines in its docking frame. Returns the
// number of lines written (0 for an unloaded slot).
int write_docking_atoms(file_stream *fs, molecule_slot *slot, int k);
// The same into a new file at path; 0, or -1 when the file cannot be opened
// ("Failed to write PDB file: %s.\n** [%s]\n", nothing written).
int save_docking_atoms(const char *path, molecule_slot *slot, int k);
