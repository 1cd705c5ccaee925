// PDB reader.
//
// vok_load_pdb (declared with the store in vok_mol.h) finds a PDB file along
// VOK_PDB and VOK_ROOT/examples, opens it through the stream layer (so .gz
// and .bz2 files read as plain ones) and hands the stream to vok_read_pdb,
// which builds models, chains, residues and atoms in file order into an empty
// store that must also be the current one. Residues are completed with their
// missing hydrogens as they close; GRID energy points (kJ/mol) and crystal
// (SMTRY) and biological (BIOMT) operators are kept; after the last record
// the atoms are typed and bonded (vok_pdbchem.h).
//
// Conventions the counts follow: a TER record adds a residue "ter" holding
// one disabled pseudo-atom (kind 'T', at the origin, left out of centres and
// radius); an alternate location other than blank or 'A' whose name repeats
// the previous atom's is stored disabled (class 'x', empty internal name), and
// so is every alternate-location atom whose residue name differs from the
// residue's own (the second variant of a residue modelled twice); a
// HETATM group whose chain differs from the current chain becomes a residue
// of that chain; a file without MODEL records has one model "0".
//
// Bad records never stop the read: an ATOM or HETATM line whose coordinates
// are missing, not numbers or beyond MOL_MAX_COORD (vok_mol.h) is reported
// with the file name and line number and skipped; short or blank optional columns take their defaults
// (occupancy 1.0, temperature 99.99); serial numbers that are not decimal
// ("*****", hexadecimal or hybrid-36 serials past 99,999 atoms) continue the
// sequence. Only a file that cannot be opened, one without atoms, or one
// whose stream fails before its end (a cut .gz or .bz2 file, a device or
// binary file whose bytes are not text: vok_file.h) fails; a read that fails
// loads nothing, so a caller keeps what it had.
#pragma once

#include "vok_geom.h"
#include "vok_mol.h"

struct file_stream;

// Reads an open PDB stream into store (empty and current); `name` is the
// file name stored and reported. 1 loaded, 0 when the stream holds no atoms
// or cannot be read to its end ("PDB file NAME not loaded: reading failed at
// line N"). The stream stays open.
int vok_read_pdb(file_stream *fs, const char *name, mol_store *store);

// Room for one more entry of a family holding count of capacity entries,
// growing it geometrically; false when memory runs out (nothing is lost).
bool mol_reserve_more(mol_store *s, mol_family family, int count, int capacity);

// Building blocks of the reader, acting on the current store while a read is
// in progress; each grows its tables as needed and returns the new index, or
// -1 when memory runs out.
// A model starting at the current atom count; id as a 16-bit value, label
// cut to 15 characters.
int mol_insert_model(int id, const char *label);
// A chain with the id ('_' for blank) and its colour, starting at the
// current residue count.
int mol_insert_chain(char id);
// A residue of the current chain (name up to 4, number up to 5 characters),
// starting at the current atom count; counts formal charges.
int mol_insert_residue(const char *name, const char *number);
// An atom of the last residue; seq >= 0 maps a sequence number (CONECT) to
// it, -1 for added hydrogens. Kind 'T' makes a disabled TER pseudo-atom.
int pdb_insert_atom(const char *resname, const char *iname, const char *ename, int seq, point3 p,
                    char altloc, char kind, float occupancy, float temperature);
