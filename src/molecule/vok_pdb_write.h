// PDB writer and the other molecule outputs.
//
// Every structure Vok writes goes through mol_write_pdb, which prints one
// slot's atoms as PDB text in a chosen output frame: the receptor, the ligand
// placed by a docking solution, or the receptor copy of a three-fold
// arrangement (roles 0, 1 and 3). The same routine prints only a molecule's
// placement, as a 4 x 4 matrix or as one line of translation and z-y-z Euler
// angles (radians), for the docking results file. Callers run it twice per
// molecule: a measure pass that prints nothing and gathers the bounding box
// of the output coordinates, then the write pass that prints that box in
// REMARK lines ahead of the atoms.
//
// Output map of an atom: the store's own transform, then the model's
// transform to the docking origin (vok_model.h), then the slot's Euler
// angles, then the solution's placement, then the output frame (mode 0: the
// receptor file's frame, from the receptor's PDB frame; mode 1: the caller's).
//
// Conventions of the text: a residue number ending in a letter is written
// as number and insertion code; a "ter" residue of the store is written as a
// TER record; disabled alternate locations are written with their location
// letter; a blank chain ('_' in the store) is written blank; serials past
// 99999 are written "ATOM%7d" whatever the record kind. MODEL records are
// written for NMR models and committed clones (and spawned orientations when
// no model is chosen), never with a solution.
//
// Files are written through the stream layer (".gz" and ".bz2" names are
// compressed); pipe_molecules writes into the standard input of a program.
// A file that cannot be opened is reported and nothing is written; unloaded
// slots write nothing.
#pragma once

#include "vok_molecule.h"
#include "vok_transform.h"

struct file_stream;

enum pdb_write_mode {
  PDB_WRITE_FILE_FRAME = 0,   // PDB text in the frame of the receptor file
  PDB_WRITE_GIVEN_FRAME = 1,  // PDB text in the caller's frame
  PDB_WRITE_MATRIX = 2,       // the placement as a 4 x 4 matrix
  PDB_WRITE_LINE = 3          // the placement as " x y z alpha beta gamma"
};

// Record lines shared by the writers of structures. A residue number text
// ending in a letter is split into the number and that insertion code ("52A"
// -> "52", 'A'; otherwise the whole text and a blank); number holds 6 bytes.
void pdb_split_number(const char *text, char *number, char *insertion);
// Atom i of the current store record as an ATOM or HETATM line at position
// p with the given serial and residue fields ("ATOM%7d" past 99999).
void pdb_atom_line(file_stream *fs, int serial, int i, const char *resname, const char *chain,
                   const char *number, char insertion, point3 p);
// A TER line carrying the residue name and number of the chain it ends.
void pdb_ter_line(file_stream *fs, int serial, const char *resname, const char *chain, const char *number,
                  char insertion);

enum pdb_write_role { PDB_ROLE_RECEPTOR = 0, PDB_ROLE_LIGAND = 1, PDB_ROLE_THREEFOLD = 3 };

// Writes (measure 0) or measures (measure non-zero) the slot of `role`:
// serials start at first_serial; solution indexes results (negative, past
// the count or a null results: no solution); symmetry_kind 0 default, 1
// crystal, 2 biological applies without a solution; offset is added to the
// solution's separation. box (6 doubles: minimum x, y, z, maximum x, y, z)
// is filled by the measure pass and printed by the write pass. Returns the
// serial of the last ATOM, HETATM or TER record (0 when the slot is not
// loaded or nothing was written) in modes 0 and 1, 0 in modes 2 and 3.
int mol_write_pdb(file_stream *fs, int measure, const docking_results *results, int role,
                  int first_serial, molecule_slot *receptor, molecule_slot *ligand, int solution,
                  int symmetry_kind, int mode, rigid_transform frame, double box[6], double offset);

// One molecule (the ligand for a non-zero role, else the receptor) in one
// file, in the receptor file's frame. 1 when the file was written whole; 0
// when the slot is not loaded or the file failed (reported as below).
int vok_save_pdb(const char *path, const docking_results *results, int role,
                 molecule_slot *receptor, molecule_slot *ligand, int solution, int symmetry_kind,
                 double offset);
// Receptor, then ligand, in one file with one box and running serials. 1
// when the file was written whole; 0 when neither slot is loaded, or the
// file could not be opened or written to the end (reported, with the system
// error: "Failed to write PDB file: %s.\n** [%s]\n").
int vok_save_pdbs(const char *path, const docking_results *results, molecule_slot *receptor,
                  molecule_slot *ligand, int solution, double offset);
// As vok_save_pdbs, with the three-fold receptor copy as a third molecule.
int vok_save_pdbs_hack(const char *path, const docking_results *results, molecule_slot *receptor,
                       molecule_slot *ligand, int solution, double offset);

// A PDB file of several solutions, one MODEL each: open (writes the header
// line; null after reporting a failure), write one, close (1 when the file
// is whole; 0 after reporting a failed write, or for a null stream).
file_stream *save_model_open(const char *path);
void save_model_write(file_stream *fs, const docking_results *results, molecule_slot *receptor,
                      molecule_slot *ligand, int solution, int model_number, double offset);
int save_model_close(file_stream *fs);

// Receptor and ligand as PDB text in `frame` into the standard input of
// `program`; a program that cannot be started writes nothing.
void pipe_molecules(const docking_results *results, molecule_slot *receptor, molecule_slot *ligand,
                    const char *program, int solution, int symmetry_kind, rigid_transform frame,
                    double offset);

// The slot's shape (and, when built, electrostatic) expansion coefficients of
// record 0 as text: the order N, then one value a line. Warns when there are
// none.
void dump_molecule(molecule_slot *slot, const char *path);
