// Named colours, colour tables and molecule colouring.
//
// Colours are named in "rgb_colours.dat" and referred to everywhere else by
// colour number: the row of the name in that table (counted from 0). This
// module keeps that table with the conversions between numbers, names, bytes,
// floats and packed integers; the chain colour table ("chain_colours.dat")
// and atom colour table ("atom_colours.dat") that the readers colour atoms
// with; the per-molecule colour files ("*.col"); and the operations that
// colour a slot's atoms by its colour mode.
//
// Each table loads its default file on first use, searched in VOK_DATA, then
// (chain and atom colours only) VOK_ROOT/examples, then VOK_ROOT/data; the
// file is looked for once, and a table that fails to load stays empty (and is
// reported once) until it is opened by name or the tables are closed. Lines
// hold at most 80 characters and "#" starts a comment.
//
// Packed colours are A<<24 | B<<16 | G<<8 | R (red in the lowest byte); the
// byte form is R, G, B, A. A bad colour number reads as the default red
// (0.9, 0, 0). The tables' memory is the module's own.
#pragma once

#include "vok_transform.h"

struct molecule_slot;

// Loads the named-colour table (empty or null path: the default file);
// replaces what was loaded. 1 loaded, 0 when the file cannot be opened.
int vok_rgb_open(const char *path);
// Number of named colours.
int vok_rgb_dim(void);
// Number of the first colour with exactly that name; colour 1 after the
// warning "Failed to find colour number for: %s\n" when there is none.
int vok_rgb_s2n(const char *name);
// Name of colour n; null when out of range.
const char *vok_rgb_n2s(int n);
// Bytes, floats (byte / 255), doubles with alpha 0.0, and the packed integer
// with alpha 0, of colour n.
void vok_rgb_n2b(int n, unsigned char rgb[3]);
void vok_rgb_n2f(int n, float rgb[3]);
void vok_rgba_n2d(int n, double rgba[4]);
int vok_rgba_n2i(int n);
// Number of the nearest named colour (least sum of squared byte differences,
// the first on a tie); 1 for an empty table.
int vok_rgb_b2n(const unsigned char rgb[3]);
// Sets the current GL colour to colour n (through vok_gl_colour3fv).
void vok_rgb_setn(int n);
// Packed integer of four doubles: each times 255, truncated toward zero,
// masked to a byte.
int vok_rgba_d2i(const double rgba[4]);
void vok_rgba_i2b(int packed, unsigned char bytes[4]);
int vok_rgba_b2i(const unsigned char bytes[4]);
// out = t a + (1 - t) b per component, clamped to 0..1.
void vok_rgb_blend_f(const float a[3], const float b[3], float out[3], float t);
void vok_rgb_blend_d(const double a[3], const double b[3], double out[3], double t);
// Packed (angle/(2 pi) + 0.2, 0.4, 0.9 - angle/(2 pi), alpha), each clamped.
int vok_rgb_classic2i(double angle, double alpha);

// Chain colour table: loads it (1, or 0 when the file cannot be opened), and
// the colour of a chain character ('_' and blank are looked up as '0'), -1
// when none.
int vok_open_chain_colours(const char *path);
int vok_chain_colour(char chain);
// Atom colour table: loads it, and the default colour of an atom: a row of
// the residue and atom name, else a row of the residue whose atom name starts
// with the same character, else an "UNK" row of the atom name, of its letters,
// or starting with its first letter; -1 when none.
int vok_open_atom_colours(const char *path);
int vok_atom_colour(const char *residue, const char *atom);
// Frees the three tables; the next lookup of each loads its default again.
void vok_close_colour_tables(void);

// Colouring a slot's atoms; each does nothing on an unloaded slot.
// Every atom takes colour n.
void set_molecule_colour(molecule_slot *slot, int n);
// Every atom "grey43"; the slot's colour mode becomes -1 (default colours).
void assign_complex_colours(molecule_slot *slot);
// By the slot's colour mode: a colour number for all atoms, -1 defaults, -2 by
// chain, -3 from the colour file, -5 by deviation from `other` under the
// transform with the cutoff, -6 (by model) only warns.
void assign_molecule_colours(molecule_slot *slot, molecule_slot *other, rigid_transform transform,
                             double cutoff);
// Colours from the slot's colour file, when it names one: lines of selector
// (a chain character, or "atom"), from, to and colour name.
void load_molecule_colours(molecule_slot *slot);

// Hook: per-residue deviations of the slot against `other`, colouring its
// atoms "white" and "pink1" by the threshold; installed by the docking layer.
// The default does nothing.
typedef void (*deviations_hook)(molecule_slot *other, molecule_slot *slot, rigid_transform transform,
                                double cutoff);
void vok_set_deviations_hook(deviations_hook hook);

// Installs what the molecule layer gives the runtime: the GL colour-number
// setter (vok_rgb_setn) used by the ellipsoid drawing. Called at start-up.
void vok_molecule_install_hooks(void);
