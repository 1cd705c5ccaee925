// Colouring a slot's atoms: by colour number, chain, colour file or deviation.
#include "vok_colours.h"

#include "vok_file.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_path.h"
#include "vok_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

namespace {

// LINE bounds a colour-file line and each word scanned from it; every word buffer has one more
// byte for the terminator.
enum { LINE = 80 };

// Default deviations hook: it does nothing, so colour mode -5 leaves the colours as they are until
// a hook is installed.
void no_deviations(molecule_slot *, molecule_slot *, rigid_transform, double) {}

deviations_hook deviations = no_deviations;

// Selects the slot's store; false for an unloaded slot.
bool select_slot(const molecule_slot *slot) {
  if (!slot || !slot->loaded) return false;
  // Every mol_ call below acts on the selected store, so each public entry point selects its slot
  // before touching atoms.
  mol_select(slot->store);
  return true;
}

int atom_count() {
  int atoms = 0;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  return atoms;
}

// Atom indices here count from 0 and the range includes both ends; an empty store gives last = -1,
// and nothing is coloured.
void colour_atoms(int first, int last, int colour) {
  for (int i = first; i <= last; i++) mol_atom_set_colour(i, colour);
}

void colour_all(int colour) { colour_atoms(0, atom_count() - 1, colour); }

// Atoms of residues a..b (positions within the chain, a <= b).
void colour_residues(int chain, int a, int b, int colour) {
  char name[5], number[6];
  int first, last, unused;
  // The first atom comes from residue a and the last atom from residue b, so every atom between
  // them takes the colour.
  mol_resnum_info(chain, a, name, number, &first, &unused);
  mol_resnum_info(chain, b, name, number, &unused, &last);
  if (first >= 0 && last >= first) colour_atoms(first, last, colour);
}

void colour_by_chain() {
  char id[2];
  int residues = 0;
  // Chains are numbered from 1, and the loop stops at the first chain that reports no residues.
  // Residues 1 to the count of each chain take that chain's colour.
  for (int c = 1; mol_chain(c, id, &residues, nullptr, nullptr), residues > 0; c++)
    colour_residues(c, 1, residues, mol_chain_colour(c));
}

// A residue position of the chain for a colour-file word: the residue with
// that number string, else the number in the word, kept within 1..count.
int residue_position(int chain, const char *word, int count) {
  // A word that names a residue number string wins. Otherwise, in a 150-residue chain, an
  // unmatched "12A" reads as 12, "abc" reads as 0 and becomes 1, and 999 becomes 150.
  int k = mol_lookup_resnum(chain, word);
  if (k > 0) return k;
  k = atoi(word);
  return k < 1 ? 1 : (k > count ? count : k);
}

void colour_chain_residues(char id, const char *from, const char *to, int colour) {
  char name[2];
  int residues = 0;
  for (int c = 1; mol_chain(c, name, &residues, nullptr, nullptr), residues > 0; c++) {
    // Every chain with the selector's character is coloured, so a character that several chains
    // share colours each of them.
    if (name[0] != id) continue;
    int a = residue_position(c, from, residues), b = residue_position(c, to, residues);
    if (a > b) std::swap(a, b);
    colour_residues(c, a, b, colour);
  }
}

// Atom positions counted from 1, each at least 1 and at most the atom count.
void colour_atom_range(const char *from, const char *to, int colour) {
  int n = atom_count();
  // With 120 atoms, "atom 0 500" clamps to 1 and 120 and colours indices 0 to 119. The n > 0 check
  // keeps an empty store, whose clamped ends are 0 or 1, from being coloured.
  int a = atoi(from), b = atoi(to);
  a = a < 1 ? 1 : (a > n ? n : a);
  b = b < 1 ? 1 : (b > n ? n : b);
  if (a > b) std::swap(a, b);
  if (n > 0) colour_atoms(a - 1, b - 1, colour);
}

void colour_file_line(const char *line) {
  char selector[LINE + 1], from[LINE + 1], to[LINE + 1], name[LINE + 1];
  // Lines with fewer than four words are skipped.
  if (sscanf(line, "%80s %80s %80s %80s", selector, from, to, name) < 4) return;
  int colour = vok_rgb_s2n(name);
  // A one-character selector is a chain character, and "atom" in any letter case picks atom
  // positions; any other selector is ignored. An unknown colour name gives colour 1 through
  // vok_rgb_s2n.
  if (strlen(selector) == 1)
    colour_chain_residues(selector[0], from, to, colour);
  else if (strcasecmp(selector, "atom") == 0)
    colour_atom_range(from, to, colour);
}

}  // namespace

// A null hook restores the no-op, so assign_molecule_colours never calls through a null pointer.
void vok_set_deviations_hook(deviations_hook hook) { deviations = hook ? hook : no_deviations; }

void set_molecule_colour(molecule_slot *slot, int n) {
  if (select_slot(slot)) colour_all(n);
}

void assign_complex_colours(molecule_slot *slot) {
  if (!select_slot(slot)) return;
  colour_all(vok_rgb_s2n("grey43"));
  // Mode -1 makes a later assign_molecule_colours hand -1 to every atom.
  slot->style.molecule_colour_id = -1;
}

void assign_molecule_colours(molecule_slot *slot, molecule_slot *other, rigid_transform transform,
                             double cutoff) {
  if (!select_slot(slot)) return;
  int mode = slot->style.molecule_colour_id;
  // A colour number and -1 both go to every atom unchanged; -4, or any mode below -6, leaves the
  // atoms as they are.
  if (mode >= 0 || mode == -1)
    colour_all(mode);
  else if (mode == -2)
    colour_by_chain();
  else if (mode == -3)
    load_molecule_colours(slot);
  else if (mode == -5)
    deviations(other, slot, transform, cutoff);
  else if (mode == -6)
    vok_wrn("Colouring by model is not implemented yet.\n");
}

void load_molecule_colours(molecule_slot *slot) {
  if (!select_slot(slot) || !slot->style.colour_file[0]) return;
  char examples[VOK_PATH_MAX + 1] = "";
  // The colour file is searched in VOK_COLOURS, then in VOK_ROOT/examples.
  vok_path_format(examples, sizeof examples, "%s/examples", vok_getenv("VOK_ROOT"));
  // The file found is held whole, or refused by name.
  const char *hit = vok_findfile(slot->style.colour_file, 2, vok_getenv("VOK_COLOURS"), examples);
  if (!hit) return;
  char path[VOK_PATH_MAX + 1];
  memcpy(path, hit, strlen(hit) + 1);
  file_stream *fs = vok_fopen(path, "r");
  if (!fs) {
    vok_err("Failed to open Colour File: %s\n", path);
    return;
  }
  char line[LINE + 1];
  // Each line is cut at its first '#' before parsing, so a comment never becomes a selector or a
  // colour name. Reading stops when vok_freadln returns a negative value.
  while (vok_freadln(fs, sizeof line, line) >= 0) {
    char *hash = strchr(line, '#');
    if (hash) *hash = 0;
    colour_file_line(line);
  }
  vok_fclose(fs);
}
