// Hydrogen templates.
#include "vok_htemplate.h"

#include "vok_chem.h"
#include "vok_file.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_name_index.h"
#include "vok_transform.h"
#include "vok_vm.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct template_row {
  char residue[CHEM_NAME], hydrogen[CHEM_NAME], external[CHEM_NAME];
  char x[CHEM_NAME], x1[CHEM_NAME], x2[CHEM_NAME];
  float dir[3];
  float length;
};

struct {
  template_row *rows;
  int n, cap;
  name_index by_hydrogen;  // (residue, hydrogen) -> first row
  name_index by_residue;   // (residue, "") -> first row
  int tried;  // the default or a named file was opened, or tried
} table;

void hydrogen_key(const void *, int row, const char **a, const char **b) {
  *a = table.rows[row].residue;
  *b = table.rows[row].hydrogen;
}

void residue_key(const void *, int row, const char **a, const char **b) {
  *a = table.rows[row].residue;
  *b = "";
}

int parse_template(char *line, void *) {
  char w[6][81];
  float v[4];
  if (sscanf(line, "%80s%80s%80s%80s%80s%80s%f%f%f%f", w[0], w[1], w[2], w[3], w[4], w[5], &v[0],
             &v[1], &v[2], &v[3]) != 10)
    return 0;
  if (vok_chem_grow((void **)&table.rows, &table.cap, table.n + 1, 50, sizeof(template_row)) < 0)
    return 0;
  template_row *r = &table.rows[table.n];
  // The external name is a PDB name field: "x" stands for its leading blank.
  if (w[2][0] == 'x') w[2][0] = ' ';
  char *fields[6] = {r->residue, r->hydrogen, r->external, r->x, r->x1, r->x2};
  for (int i = 0; i < 6; i++)
    if (!vok_chem_word(fields[i], w[i], CHEM_NAME)) return 0;
  // The file gives the direction to a few decimals; held as a unit vector,
  // it puts the hydrogen at exactly its bond length.
  double m = std::sqrt((double)v[0] * v[0] + (double)v[1] * v[1] + (double)v[2] * v[2]);
  for (int i = 0; i < 3; i++) r->dir[i] = m > 0.0 ? (float)(v[i] / m) : v[i];
  r->length = v[3];
  table.n++;
  return 1;
}

// The default file is looked for once: a missing one is not searched for
// again at every residue (see vok_chem.h).
bool ready() {
  if (table.n == 0 && !table.tried) vok_open_template("");
  return table.n > 0;
}

void copy_name(char *out, const char *name) {
  if (out) strcpy(out, name);
}

// Atoms H, X, X1, X2 of a template row in residue k of a chain (X2 of the
// backbone amide row from the previous residue); false when one is missing.
bool dump_atoms(const template_row &r, int chain, int k, int atom[4]) {
  char name[CHEM_NAME], number[6];
  int first, last, pfirst = -1, plast = -1;
  mol_resnum_info(chain, k, name, number, &first, &last);
  bool amide = strcmp(r.hydrogen, "H") == 0 && strcmp(r.x, "N") == 0;
  if (amide) {
    if (k == 1) return false;
    mol_resnum_info(chain, k - 1, name, number, &pfirst, &plast);
  }
  atom[0] = mol_match_atom(r.hydrogen, first, last);
  atom[1] = mol_match_atom(r.x, first, last);
  atom[2] = mol_match_atom(r.x1, first, last);
  atom[3] = amide ? mol_match_atom(r.x2, pfirst, plast) : mol_match_atom(r.x2, first, last);
  return atom[0] >= 0 && atom[1] >= 0 && atom[2] >= 0 && atom[3] >= 0;
}

}  // namespace

int vok_open_template(const char *path) {
  vok_close_template();
  int n = vok_chem_read(path, "atom_templates.dat", DATA_AND_EXAMPLES,
                        "Failed to open hydrogen template file: %s\n", CHEM_WRN,
                        "Bad atom template: line ignored: %s\n", parse_template, nullptr);
  table.tried = 1;
  if (table.rows && table.n > 0) table.rows = (template_row *)vok_vm_mod(table.rows, sizeof(template_row) * (size_t)table.n);
  table.cap = table.n;
  name_index_build(&table.by_hydrogen, nullptr, table.n, hydrogen_key);
  name_index_build(&table.by_residue, nullptr, table.n, residue_key);
  return n;
}

void vok_close_template(void) {
  vok_vm_free(table.rows);
  name_index_free(&table.by_hydrogen);
  name_index_free(&table.by_residue);
  memset(&table, 0, sizeof table);  // the next lookup loads the default again
}

int vok_template_count(void) { return ready() ? table.n : 0; }

int vok_match_template(int start, const char *residue) {
  if (!ready() || !residue) return -1;
  if (start < 0) start = 0;
  // The first row of the residue answers at once; rows of one residue are
  // normally together, so a later start finds its row within a few steps.
  int first = name_index_find(&table.by_residue, nullptr, residue_key, residue, "");
  if (first < 0) return -1;
  if (first >= start) return first;
  for (int row = start; row < table.n; row++)
    if (strcmp(table.rows[row].residue, residue) == 0) return row;
  return -1;
}

int vok_lookup_template(const char *residue, const char *hydrogen, char *external, char *x,
                        char *x1, char *x2) {
  if (!ready() || !residue || !hydrogen) return -1;
  int row = name_index_find(&table.by_hydrogen, nullptr, hydrogen_key, residue, hydrogen);
  if (row >= 0) vok_get_template(row, nullptr, external, x, x1, x2);
  return row;
}

int vok_get_template(int row, char *hydrogen, char *external, char *x, char *x1, char *x2) {
  if (!ready() || row < 0 || row >= table.n) return 0;
  const template_row &r = table.rows[row];
  copy_name(hydrogen, r.hydrogen);
  copy_name(external, r.external);
  copy_name(x, r.x);
  copy_name(x1, r.x1);
  copy_name(x2, r.x2);
  return 1;
}

int vok_apply_template(point3 *out, int row, point3 px, point3 px1, point3 px2) {
  if (!ready() || row < 0 || row >= table.n) return 0;
  const template_row &r = table.rows[row];
  point3 local = {r.dir[0] * (double)r.length, r.dir[1] * (double)r.length,
                  r.dir[2] * (double)r.length};
  *out = pt_tfpt(tf_inverse(tf_origin_negz_posx(px, px1, px2)), local);
  return 1;
}

int vok_dump_template(void) {
  vok_msg("Writing hydrogen template file: template.dmp\n");
  file_stream *fs = vok_fopen("template.dmp", "w");
  if (!fs) {
    vok_err("Failed to create hydrogen template file: template.dmp\n** [%s]\n", strerror(errno));
    return -1;
  }
  int chains, residues, atoms, nbonds;
  mol_structure(&chains, &residues, &atoms, &nbonds);
  for (int c = 1; c <= chains; c++) {
    char id[2];
    int nres, natoms, nb;
    mol_chain(c, id, &nres, &natoms, &nb);
    for (int k = 1; k <= nres; k++) {
      char name[CHEM_NAME], number[6];
      int first, last;
      mol_resnum_info(c, k, name, number, &first, &last);
      for (int row = vok_match_template(0, name); row >= 0; row = vok_match_template(row + 1, name)) {
        const template_row &r = table.rows[row];
        int a[4];
        if (!dump_atoms(r, c, k, a)) continue;
        rigid_transform frame = tf_origin_negz_posx(mol_atom_basept(a[1]), mol_atom_basept(a[2]),
                                                    mol_atom_basept(a[3]));
        vector3 h = v_pt(pt_tfpt(frame, mol_atom_basept(a[0])));
        double length = mag_vector(h);
        vector3 u = length > 0.0 ? v_lambdav(1.0 / length, h) : h;
        vok_fprintf(fs, "%-5s%-5s%-5s%-5s%-5s %5.3lf %5.3lf %5.3lf %.3lf\n", r.residue, r.hydrogen,
                    r.x, r.x1, r.x2, u.x, u.y, u.z, length);
      }
    }
  }
  // The file takes its name only here (a folder of that name stops it too).
  if (vok_fclose(fs) != 0) {
    vok_err("Failed to create hydrogen template file: template.dmp\n** [%s]\n", strerror(errno));
    return -1;
  }
  return 0;
}
