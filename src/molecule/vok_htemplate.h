// Hydrogen templates.
//
// When a structure file lacks hydrogens the PDB reader places them from
// templates ("atom_templates.dat"): for a residue and one of its hydrogens,
// the heavy atom X it is bonded to, two reference atoms X1 and X2, and the
// hydrogen's unit direction and bond length in the local frame of the three
// atoms. That frame (tf_origin_negz_posx) puts X at the origin, X1 on the -z
// axis and X2 in the half plane y = 0, x > 0; so (0, 0, 1) points straight
// away from X1. The table is module state, loaded on first use from
// VOK_DATA, VOK_ROOT/examples or VOK_ROOT/data, rows kept in file order; the
// default file is looked for once, so a missing one is reported once.
//
// Line format: residue hydrogen external X X1 X2 dx dy dz length, names of
// at most 4 characters; a leading "x" in the external name stands for the
// blank of a PDB name field ("xHB2" is " HB2"). Rows are numbered from 0.
#pragma once

#include "vok_geom.h"

// Loads the table (empty path: the default file); the number of rows, or -1
// when the file cannot be opened.
int vok_open_template(const char *path);
// Frees the table; the next lookup loads the default file again.
void vok_close_template(void);
// Number of rows (after loading the default file when empty).
int vok_template_count(void);
// The first row at or after start whose residue is `residue`, or -1.
int vok_match_template(int start, const char *residue);
// The row of that residue and hydrogen, with its external name and X, X1,
// X2 copied out (5 bytes each; null outputs skipped), or -1.
int vok_lookup_template(const char *residue, const char *hydrogen, char *external, char *x,
                        char *x1, char *x2);
// Copies the five names of a row (5 bytes each; null outputs skipped); 0 for
// a row outside the table.
int vok_get_template(int row, char *hydrogen, char *external, char *x, char *x1, char *x2);
// The hydrogen of a row placed for reference points px, px1, px2 into *out;
// 0, leaving *out unchanged, for a row outside the table.
int vok_apply_template(point3 *out, int row, point3 px, point3 px1, point3 px2);
// Derives template rows from the current store and writes them to
// "template.dmp" in the current directory; 0, or -1 when the file cannot be
// created (reported).
int vok_dump_template(void);
