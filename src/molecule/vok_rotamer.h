// Side-chain rotamers and the rotamer library.
//
// A side chain can be replaced by one of its rotamers: a conformation that
// the library lists by its torsions chi1..chi4. The library comes from two
// data-directory files, "torsion_types.dat" (per residue type the atoms that
// define each chi) and "torsion_data.dat" (per rotamer its probability and
// chi angles in degrees); it loads itself on first use and holds at most 30
// residue types, 200 rotamers per type and 6000 in all (more are refused
// with a warning).
//
// A rotamer is built on the residue's present coordinates by driving each chi
// to its library value, rotating the atoms beyond the torsion bond. The new
// coordinates are kept in a rotamer_record on a list: a slot's applied list
// (shown when no docking solution is), or a solution's list for the slot's
// role, and installed into the store's base points when that slot or
// solution is shown. Before a residue is first replaced, its coordinates are
// saved on the slot's saved list, so that showing another solution puts them
// back. Each list owns its records and their coordinate arrays.
#pragma once

#include "vok_geom.h"

struct molecule_slot;
struct docking_results;

struct rotamer_record {
  rotamer_record *next;  // null at the end
  int chain;             // chain number in the store
  int residue;           // residue number within the chain (1-based)
  int first_atom;        // store index of the residue's first atom
  int rotamer;           // library rotamer number; -1 for saved coordinates
  int count;             // atoms of the residue
  point3 *coords;        // one per atom, owned
};

enum { ROT_MAX_TYPES = 30, ROT_MAX_PER_TYPE = 200, ROT_MAX_ROTAMERS = 6000 };

// Saves the residue's present coordinates on the slot's saved list (once:
// a residue already saved keeps the coordinates it had before it was first
// replaced) and stores the given coordinates, labelled with the rotamer
// number, on the slot's applied list (solution < 0) or on the solution's list
// for the slot's role. Nothing happens for an unloaded slot or an empty
// residue. coordinates holds one point per atom of the residue.
void vok_create_rotamer(docking_results *results, molecule_slot *slot, int solution, int rotamer,
                        int chain, int residue, const point3 *coordinates);
// Builds rotamer `rotamer` of the residue named by chain character and
// number text (name is for the messages) and stores it as above; says why
// when the residue or its atoms cannot be found.
void vok_insert_rotamer(docking_results *results, molecule_slot *slot, int solution, char chain,
                        const char *number, const char *name, int rotamer);
// Writes the saved list, then the applied list (solution < 0) or the
// solution's list, into the store's base points. 1 when a list was
// installed; 0 for an unloaded slot or when neither list exists.
int vok_install_rotamers(docking_results *results, molecule_slot *slot, int solution);
// Frees *destination and makes it a deep copy of list (in reverse order).
void vok_copy_rotamers(const rotamer_record *list, rotamer_record **destination);
// Frees a list and sets its head to null.
void vok_delete_rotamers(rotamer_record **list);

// Loads the library; empty or null paths mean the default files. When the
// types file fails the previous types stay; when the data file fails the
// library is freed.
void vok_rotlib_open(const char *types_path, const char *data_path);
void vok_rotlib_close(void);
// Rotamer count of the residue type; 0 when the name is not a library type.
int vok_rotlib_count(const char *residue_name);
// Rotamer k of residue `residue` (1-based) of chain `chain` of the current
// store: the residue's atom count, with *coordinates a new array (the caller
// frees it with vok_vm_free) holding the residue's atoms with every chi
// driven to the library value; 0 and null when the residue is empty or not
// a library type, k is out of range, or a torsion atom is missing.
int vok_rotlib_rotamer(int chain, int residue, int k, point3 **coordinates);
// Lists the library through vok_msg.
void vok_rotlib_print(void);
