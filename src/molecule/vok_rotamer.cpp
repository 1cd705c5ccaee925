// Side-chain rotamers and the rotamer library.
#include "vok_rotamer.h"

#include "vok_datafile.h"
#include "vok_file.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_transform.h"
#include "vok_vm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

enum { MAX_CHI = 4, MAX_TORSION_ATOMS = MAX_CHI + 3, NAME = 8, ATOM = 5 };
enum { TYPES_LINE = 80, DATA_LINE = 200 };

struct rotamer_type {
  char name[NAME];                       // residue name, up to 7 characters
  int count;                             // rotamers of the type
  int nchi;                              // 1..4
  char atoms[MAX_TORSION_ATOMS][ATOM];   // chi + 3 atoms defining the torsions
  int first;                             // index of the first rotamer
};

struct rotamer_entry {
  float probability;
  float chi[MAX_CHI];  // degrees
};

// The library: residue types, then the rotamers of every type in one array,
// each type's ordered by decreasing probability.
struct rotamer_library {
  int n_types;
  rotamer_type types[ROT_MAX_TYPES];
  int n_rotamers;
  rotamer_entry rotamers[ROT_MAX_ROTAMERS];
};

rotamer_library lib;

// Per-atom marks while driving one torsion.
enum { UNDECIDED, FIXED, MOVING };

const char *const missing_hint = "Make sure that VOK_ROOT is set to Vok's home directory.\n";

// ---------------------------------------------------------------------------
// Reading the files

// Splits line into at most `max` blank-separated words (in place); the count
// of words found, which may exceed max (the rest are not stored).
int split_words(char *line, char **words, int max) {
  int n = 0;
  char *save = nullptr;
  for (char *w = strtok_r(line, " \t\r\n", &save); w; w = strtok_r(nullptr, " \t\r\n", &save)) {
    if (n < max) words[n] = w;
    n++;
  }
  return n;
}

bool fits(const char *word, int size) { return strlen(word) < (size_t)size; }

file_stream *open_table(const char *path, const char *name) {
  const char *tried;
  file_stream *fs = vok_open_table(path, name, DATA_ONLY, &tried);
  if (!fs) {
    vok_err("Failed to open torsion file: %s\n", tried);
    vok_msg("%s", missing_hint);
  }
  return fs;
}

int find_type(const char *name) {
  for (int t = 0; t < lib.n_types; t++)
    if (strcmp(lib.types[t].name, name) == 0) return t;
  return -1;
}

// One line of "torsion_types.dat": residue name and four to seven atom names.
void read_type(char *line, const char *text) {
  char *w[MAX_TORSION_ATOMS + 1];
  int n = split_words(line, w, MAX_TORSION_ATOMS + 1);
  if (n == 0) return;
  if (n > MAX_TORSION_ATOMS + 1) n = MAX_TORSION_ATOMS + 1;  // words past the eighth are not read
  bool ok = n >= 5 && fits(w[0], NAME);
  for (int i = 1; ok && i < n; i++) ok = fits(w[i], ATOM);
  if (!ok) {
    vok_msg("Bad torsion type: line ignored: %s\n", text);
    return;
  }
  if (lib.n_types >= ROT_MAX_TYPES) {
    vok_wrn("Too many rotamer residue types (at most %d): %s ignored.\n", ROT_MAX_TYPES, w[0]);
    return;
  }
  rotamer_type *t = &lib.types[lib.n_types++];
  memset(t, 0, sizeof *t);
  strcpy(t->name, w[0]);
  t->nchi = n - 4;
  for (int i = 1; i < n; i++) strcpy(t->atoms[i - 1], w[i]);
}

bool read_types(const char *path) {
  file_stream *fs = open_table(path, "torsion_types.dat");
  if (!fs) return false;
  lib.n_types = 0;  // loading replaces the old library
  lib.n_rotamers = 0;
  char line[TYPES_LINE + 1], text[TYPES_LINE + 1];
  while (vok_freadln(fs, sizeof line, line) >= 0) {
    vok_table_line(line, text, sizeof text);
    read_type(line, text);
  }
  vok_fclose(fs);
  return true;
}

// The rotamers of one type gathered from consecutive data lines.
struct rotamer_group {
  int type;
  int n;
  bool warned;
  rotamer_entry entries[ROT_MAX_PER_TYPE];
};

void store_group(rotamer_group *g) {
  if (g->type < 0) return;
  std::stable_sort(g->entries, g->entries + g->n, [](const rotamer_entry &a, const rotamer_entry &b) {
    return a.probability > b.probability;
  });
  int room = ROT_MAX_ROTAMERS - lib.n_rotamers;
  int n = g->n;
  if (n > room) {
    vok_wrn("Rotamer library full (%d rotamers): %d rotamers of %s ignored.\n", ROT_MAX_ROTAMERS,
            n - room, lib.types[g->type].name);
    n = room;
  }
  rotamer_type *t = &lib.types[g->type];
  t->first = lib.n_rotamers;
  t->count = n;
  memcpy(lib.rotamers + lib.n_rotamers, g->entries, sizeof(rotamer_entry) * (size_t)n);
  lib.n_rotamers += n;
  g->type = -1;
  g->n = 0;
  g->warned = false;
}

// One line of "torsion_data.dat": name, six integers, the probability, three
// numbers, then chi1..chi4 each followed by a number.
void read_rotamer(char *line, const char *text, rotamer_group *g) {
  char name[DATA_LINE + 1];
  if (sscanf(line, "%200s", name) != 1) return;
  int type = fits(name, NAME) ? find_type(name) : -1;
  rotamer_entry e{};
  int got = type < 0 ? 0
                     : sscanf(line, "%*s%*d%*d%*d%*d%*d%*d%f%*f%*f%*f%f%*f%f%*f%f%*f%f%*f",
                              &e.probability, &e.chi[0], &e.chi[1], &e.chi[2], &e.chi[3]);
  // A line that does not give every chi of its type is a bad line too: its
  // missing angles would be garbage.
  if (type < 0 || got < 1 + lib.types[type].nchi) {
    vok_msg("Bad residue torsion: line ignored: %s\n", text);
    return;
  }
  if (type != g->type) store_group(g);
  g->type = type;
  if (g->n >= ROT_MAX_PER_TYPE) {
    if (!g->warned)
      vok_wrn("Too many rotamers for %s (at most %d): the rest are ignored.\n", name,
              ROT_MAX_PER_TYPE);
    g->warned = true;
    return;
  }
  g->entries[g->n++] = e;
}

bool read_data(const char *path) {
  file_stream *fs = open_table(path, "torsion_data.dat");
  if (!fs) return false;
  for (int t = 0; t < lib.n_types; t++) lib.types[t].count = 0;
  lib.n_rotamers = 0;
  rotamer_group *g = (rotamer_group *)vok_vm_get_0(sizeof(rotamer_group));
  if (!g) {
    vok_fclose(fs);
    return false;
  }
  g->type = -1;
  char line[DATA_LINE + 1], text[DATA_LINE + 1];
  while (vok_freadln(fs, sizeof line, line) >= 0) {
    vok_table_line(line, text, sizeof text);
    read_rotamer(line, text, g);
  }
  store_group(g);
  vok_vm_free(g);
  vok_fclose(fs);
  return true;
}

// ---------------------------------------------------------------------------
// Building a rotamer

struct residue_atoms {
  int first, count;
};

// Marks the residue's atoms for torsion b-c: b and the backbone atoms fixed,
// c moving; everything reached from a fixed atom through bonds without
// crossing c fixed; the rest moving. The walk starts from the backbone atoms
// as well as from b, so atoms bonded only to them (the N-terminal H1-H3, the
// C-terminal OXT) stay with the backbone rather than turn with the side
// chain. Each atom enters the stack at most once, when it becomes fixed.
void mark_moving(residue_atoms r, int b, int c, unsigned char *mark, int *stack) {
  static const char *const backbone[] = {"H", "N", "C", "O"};
  for (int i = 0; i < r.count; i++) {
    mark[i] = UNDECIDED;
    for (const char *name : backbone)
      if (strcmp(mol_atom_iname(r.first + i), name) == 0) mark[i] = FIXED;
  }
  mark[b - r.first] = FIXED;
  mark[c - r.first] = MOVING;
  int top = 0;
  for (int i = 0; i < r.count; i++)
    if (mark[i] == FIXED) stack[top++] = r.first + i;
  while (top > 0) {
    const int *nbr;
    int n = mol_atom_atoms(stack[--top], &nbr);
    for (int j = 0; j < n; j++) {
      int a = nbr[j], i = a - r.first;
      if (i < 0 || i >= r.count || a == c || mark[i] != UNDECIDED) continue;
      mark[i] = FIXED;
      stack[top++] = a;
    }
  }
  for (int i = 0; i < r.count; i++)
    if (mark[i] == UNDECIDED) mark[i] = MOVING;
}

// Drives the torsion a-b-c-d of xyz (residue-local offsets) to chi radians.
void drive_torsion(point3 *xyz, const int at[4], double chi, const unsigned char *mark, int n) {
  double now = a_ptptptpt(xyz[at[0]], xyz[at[1]], xyz[at[2]], xyz[at[3]]);
  rigid_transform turn = tf_ptpta(xyz[at[2]], xyz[at[1]], chi - now);
  for (int i = 0; i < n; i++)
    if (mark[i] == MOVING) xyz[i] = pt_tfpt(turn, xyz[i]);
}

// The angle difference folded into [-pi, pi].
double angle_gap(double a, double b) {
  double d = std::fmod(a - b, 2.0 * M_PI);
  if (d > M_PI) d -= 2.0 * M_PI;
  if (d < -M_PI) d += 2.0 * M_PI;
  return d;
}

// Store indices of the type's torsion atoms in the residue; false (after the
// warning) when one is missing.
bool torsion_atoms(const rotamer_type *t, residue_atoms r, int k, int chain, const char *rname,
                   const char *rnum, int *index) {
  for (int j = 0; j < t->nchi + 3; j++) {
    index[j] = mol_match_atom(t->atoms[j], r.first, r.first + r.count - 1);
    if (index[j] < 0) {
      vok_wrn("Can't make rotamer %d for %4s:%-4s (chain %d): atom %s not found in PDB "
              "database.\n",
              k, rname, rnum, chain, t->atoms[j]);
      return false;
    }
  }
  return true;
}

// Drives every chi of rotamer k on xyz; marks and stack are scratch arrays of
// the residue's size.
void build_rotamer(const rotamer_type *t, int k, residue_atoms r, const int *index, point3 *xyz,
                   unsigned char *mark, int *stack, int chain, const char *rname, const char *rnum) {
  const rotamer_entry *e = &lib.rotamers[t->first + k];
  for (int j = 0; j < t->nchi; j++) {
    int at[4];
    for (int q = 0; q < 4; q++) at[q] = index[j + q] - r.first;
    double chi = e->chi[j] * M_PI / 180.0;
    mark_moving(r, index[j + 1], index[j + 2], mark, stack);
    drive_torsion(xyz, at, chi, mark, r.count);
    double now = a_ptptptpt(xyz[at[0]], xyz[at[1]], xyz[at[2]], xyz[at[3]]);
    double gap = angle_gap(now, chi);
    if (std::fabs(gap) > 0.001)
      vok_wrn("Torsion consistency check failed for rotamer %d of %4s:%-4s (chain %d) devation = "
              "%6.2f deg.\n",
              k, rname, rnum, chain, gap * 180.0 / M_PI);
  }
}

// ---------------------------------------------------------------------------
// Rotamer lists

rotamer_record *find_record(rotamer_record **list, int chain, int residue, bool *found) {
  for (rotamer_record *r = *list; r; r = r->next)
    if (r->chain == chain && r->residue == residue) {
      *found = true;
      return r;
    }
  *found = false;
  rotamer_record *r = (rotamer_record *)vok_vm_get_0(sizeof(rotamer_record));
  if (!r) return nullptr;
  r->next = *list;
  *list = r;
  return r;
}

// Gives the record a copy of the n points (replacing what it held).
void set_coords(rotamer_record *r, int chain, int residue, int first, int rotamer, int n,
                const point3 *xyz) {
  vok_vm_free(r->coords);
  r->count = 0;
  r->coords = (point3 *)vok_vm_get(sizeof(point3) * (size_t)n);
  if (!r->coords) return;
  // An empty record may come with no points at all: memcpy must not be
  // handed a null source even for zero bytes.
  if (n > 0) memcpy(r->coords, xyz, sizeof(point3) * (size_t)n);
  r->chain = chain, r->residue = residue, r->first_atom = first, r->rotamer = rotamer, r->count = n;
}

void install_list(const rotamer_record *list) {
  for (const rotamer_record *r = list; r; r = r->next)
    for (int i = 0; i < r->count; i++) mol_atom_set_basept(r->first_atom + i, r->coords[i]);
}

// The solution's list for the slot's role, or null.
rotamer_record **solution_list(docking_results *results, const molecule_slot *slot, int solution) {
  if (!results || !results->solutions || solution < 0 || solution >= results->capacity) return nullptr;
  if (slot->role < 0 || slot->role > 1) return nullptr;
  return &results->solutions[solution].rotamers[slot->role];
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

void vok_create_rotamer(docking_results *results, molecule_slot *slot, int solution, int rotamer,
                        int chain, int residue, const point3 *coordinates) {
  if (!slot || !slot->loaded || !coordinates) return;
  mol_select(slot->store);
  char name[5], number[6];
  int first, last;
  mol_resnum_info(chain, residue, name, number, &first, &last);
  int n = last - first + 1;
  if (first < 0 || n < 1) return;
  rotamer_record **target = solution < 0 ? &slot->rotamers : solution_list(results, slot, solution);
  if (!target) return;
  // The saved record keeps the coordinates from before the residue was first
  // replaced: saving again would take the rotamer now installed.
  bool found;
  rotamer_record *saved = find_record(&slot->saved, chain, residue, &found);
  if (saved && !found) {
    point3 *xyz = (point3 *)vok_vm_get(sizeof(point3) * (size_t)n);
    if (xyz) {
      for (int i = 0; i < n; i++) xyz[i] = mol_atom_basept(first + i);
      set_coords(saved, chain, residue, first, -1, n, xyz);
    }
    vok_vm_free(xyz);
  }
  rotamer_record *r = find_record(target, chain, residue, &found);
  if (r) set_coords(r, chain, residue, first, rotamer, n, coordinates);
}

void vok_insert_rotamer(docking_results *results, molecule_slot *slot, int solution, char chain,
                        const char *number, const char *name, int rotamer) {
  if (!slot || !slot->loaded) return;
  mol_select(slot->store);
  int c = mol_lookup_chain(chain);
  int k = mol_lookup_resnum(c, number);
  char rname[5], rnum[6];
  int first, last;
  mol_resnum_info(c, k, rname, rnum, &first, &last);
  if (first < 0) {
    vok_msg("Couldn't find residue: %c:%s(%s). Can't create rotamer.\n", chain, number, name);
    return;
  }
  point3 *xyz = nullptr;
  int n = vok_rotlib_rotamer(c, k, rotamer, &xyz);
  if (n != last - first + 1)
    vok_msg("Couldn't create all rotamer atoms for : %c:%s(%s).\n", chain, number, name);
  else
    vok_create_rotamer(results, slot, solution, rotamer, c, k, xyz);
  vok_vm_free(xyz);
}

int vok_install_rotamers(docking_results *results, molecule_slot *slot, int solution) {
  if (!slot || !slot->loaded) return 0;
  rotamer_record **shown = solution < 0 ? &slot->rotamers : solution_list(results, slot, solution);
  rotamer_record *list = shown ? *shown : nullptr;
  if (!slot->saved && !list) return 0;
  mol_select(slot->store);
  install_list(slot->saved);
  install_list(list);
  return 1;
}

void vok_copy_rotamers(const rotamer_record *list, rotamer_record **destination) {
  vok_delete_rotamers(destination);
  for (const rotamer_record *r = list; r; r = r->next) {
    rotamer_record *copy = (rotamer_record *)vok_vm_get_0(sizeof(rotamer_record));
    if (!copy) return;
    set_coords(copy, r->chain, r->residue, r->first_atom, r->rotamer, r->count, r->coords);
    copy->next = *destination;
    *destination = copy;
  }
}

void vok_delete_rotamers(rotamer_record **list) {
  if (!list) return;
  for (rotamer_record *r = *list, *next; r; r = next) {
    next = r->next;
    vok_vm_free(r->coords);
    vok_vm_free(r);
  }
  *list = nullptr;
}

// ---------------------------------------------------------------------------
// Library

void vok_rotlib_open(const char *types_path, const char *data_path) {
  read_types(types_path);
  if (!read_data(data_path)) vok_rotlib_close();
}

void vok_rotlib_close(void) { memset(&lib, 0, sizeof lib); }

int vok_rotlib_count(const char *residue_name) {
  int t = residue_name ? find_type(residue_name) : -1;
  return t < 0 ? 0 : lib.types[t].count;
}

int vok_rotlib_rotamer(int chain, int residue, int k, point3 **coordinates) {
  if (coordinates) *coordinates = nullptr;
  if (lib.n_types == 0) vok_rotlib_open("", "");
  char rname[5], rnum[6];
  residue_atoms r;
  int last;
  mol_resnum_info(chain, residue, rname, rnum, &r.first, &last);
  r.count = last - r.first + 1;
  int t = find_type(rname);
  if (r.first < 0 || r.count < 1 || t < 0 || k < 0 || k >= lib.types[t].count || !coordinates)
    return 0;
  int index[MAX_TORSION_ATOMS];
  if (!torsion_atoms(&lib.types[t], r, k, chain, rname, rnum, index)) return 0;
  point3 *xyz = (point3 *)vok_vm_get(sizeof(point3) * (size_t)r.count);
  unsigned char *mark = (unsigned char *)vok_vm_get((size_t)r.count);
  int *stack = (int *)vok_vm_get(sizeof(int) * (size_t)r.count);
  if (xyz && mark && stack) {
    for (int i = 0; i < r.count; i++) xyz[i] = mol_atom_basept(r.first + i);
    build_rotamer(&lib.types[t], k, r, index, xyz, mark, stack, chain, rname, rnum);
  }
  vok_vm_free(mark);
  vok_vm_free(stack);
  if (!mark || !stack) {
    vok_vm_free(xyz);
    return 0;
  }
  *coordinates = xyz;
  return xyz ? r.count : 0;
}

void vok_rotlib_print(void) {
  for (int t = 0; t < lib.n_types; t++) {
    const rotamer_type *ty = &lib.types[t];
    vok_msg("%-4s %4d %4d ", ty->name, ty->nchi, ty->count);
    for (int j = 0; j < ty->nchi + 3; j++) vok_msg(" %-4s", ty->atoms[j]);
    vok_msg("\n");
    for (int k = 0; k < ty->count; k++) {
      const rotamer_entry *e = &lib.rotamers[ty->first + k];
      vok_msg("%6.2f  %6.2f  %6.2f  %6.2f  %6.2f\n", e->probability, e->chi[0], e->chi[1], e->chi[2],
              e->chi[3]);
    }
    vok_msg("\n");
  }
}
