// Chemistry tables of the data directory.
#include "vok_chem.h"

#include "vok_datafile.h"
#include "vok_file.h"
#include "vok_log.h"
#include "vok_name_index.h"
#include "vok_path.h"
#include "vok_vm.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// 4.184 kJ per kcal: the files are in kcal/mol, Vok computes in kJ/mol.
const double KCAL_TO_KJ = 4.184;
// Longest table line; the rest of a longer line is dropped by the reader.
const int LINE_MAX = 80;
// A word scanned from a line can never be longer than the line.
#define WORD "%80s"  // LINE_MAX characters

// Load state shared by the tables. A lookup loads the default file only
// when nothing was loaded or tried yet: a table missing from the data
// directory is searched for and reported once, not again for every atom of
// every structure (thousands of failed file searches per structure, which
// made loading twenty times slower). Closing the tables forgets the attempt.
struct load_state {
  int tried;
};

bool want_default(const load_state &st) { return !st.tried; }

// ---------------------------------------------------------------------------
// Atom types

struct type_entry {
  char name[CHEM_RESIDUE];
  int first, count;
};

// The entry a row of residue res joins, for a table whose rows go to
// entries[0..*n-1]: consecutive lines of one residue form an entry, so this
// is the last entry when it names res, else a new one whose rows start at
// first (a residue met again later starts a new entry). The array grows by
// step entries; null when memory is short.
type_entry *entry_for(type_entry **entries, int *n, int *cap, int step, const char *res, int first) {
  type_entry *e = *n ? &(*entries)[*n - 1] : nullptr;
  if (e && strcmp(e->name, res) == 0) return e;
  if (vok_chem_grow((void **)entries, cap, *n + 1, step, sizeof(type_entry)) < 0) return nullptr;
  e = &(*entries)[(*n)++];
  strcpy(e->name, res);
  e->first = first;
  e->count = 0;
  return e;
}

struct type_atom {
  float charge, radius;
  short opls;
  unsigned char donor, acceptor;
  char atom_class;
  char name[CHEM_NAME];
  int entry;
};

struct type_table {
  type_entry *entries;
  int n_entries, cap_entries;
  type_atom *atoms;
  int n_atoms, cap_atoms;
  name_index atom_index, entry_index;
  load_state st;
};

type_table types;

void type_atom_key(const void *, int row, const char **a, const char **b) {
  *a = types.entries[types.atoms[row].entry].name;
  *b = types.atoms[row].name;
}

void type_entry_key(const void *, int row, const char **a, const char **b) {
  *a = types.entries[row].name;
  *b = "";
}

void free_types(type_table &t = types) {
  vok_vm_free(t.entries);
  vok_vm_free(t.atoms);
  name_index_free(&t.atom_index);
  name_index_free(&t.entry_index);
  load_state st = t.st;  // the open that frees the table records its own attempt
  memset(&t, 0, sizeof t);
  t.st = st;
}

// residue atom radius charge class opls [donor [acceptor]]
int parse_type(char *line, void *) {
  char res[LINE_MAX + 1], atom[LINE_MAX + 1], cls[LINE_MAX + 1];
  float radius, charge;
  int opls, flag[2] = {0, 0};
  int n = sscanf(line, WORD WORD "%f%f" WORD "%d%d%d", res, atom, &radius, &charge, cls, &opls,
                 &flag[0], &flag[1]);
  if (n < 6 || strlen(res) >= CHEM_RESIDUE || strlen(atom) >= CHEM_NAME) return 0;
  for (int &f : flag) {
    if (f > 255) return 0;
    if (f < 1) f = 0;
  }
  type_entry *e = entry_for(&types.entries, &types.n_entries, &types.cap_entries, 50, res, types.n_atoms);
  if (!e) return 0;
  if (vok_chem_grow((void **)&types.atoms, &types.cap_atoms, types.n_atoms + 1, 500,
                    sizeof(type_atom)) < 0)
    return 0;
  type_atom *a = &types.atoms[types.n_atoms++];
  a->charge = charge;
  a->radius = radius;
  a->opls = (short)(opls >= 0 && opls <= 32767 ? opls : -1);
  a->donor = (unsigned char)flag[0];
  a->acceptor = (unsigned char)flag[1];
  a->atom_class = cls[0];
  strcpy(a->name, atom);
  a->entry = (int)(e - types.entries);
  e->count++;
  return 1;
}

bool types_ready() {
  if (types.n_atoms == 0 && want_default(types.st)) vok_open_atom_data("");
  return types.n_atoms > 0;
}

int first_type_entry(const char *residue) {
  return name_index_find(&types.entry_index, nullptr, type_entry_key, residue, "");
}

// ---------------------------------------------------------------------------
// Atom names

struct name_row {
  char residue[CHEM_NAME], external[CHEM_NAME], internal[CHEM_NAME];
};

struct {
  name_row *rows;
  int n, cap;
  name_index index;
  load_state st;
} names;

void name_key(const void *, int row, const char **a, const char **b) {
  *a = names.rows[row].residue;
  *b = names.rows[row].external;
}

int parse_name(char *line, void *) {
  char w[3][LINE_MAX + 1];
  if (sscanf(line, WORD WORD WORD, w[0], w[1], w[2]) != 3) return 0;
  if (vok_chem_grow((void **)&names.rows, &names.cap, names.n + 1, 50, sizeof(name_row)) < 0)
    return 0;
  name_row *r = &names.rows[names.n];
  if (!vok_chem_word(r->residue, w[0], CHEM_NAME) || !vok_chem_word(r->external, w[1], CHEM_NAME) ||
      !vok_chem_word(r->internal, w[2], CHEM_NAME))
    return 0;
  names.n++;
  return 1;
}

void free_names() {
  vok_vm_free(names.rows);
  name_index_free(&names.index);
  load_state st = names.st;  // the open that frees the table records its own attempt
  memset(&names, 0, sizeof names);
  names.st = st;
}

int find_name(const char *residue, const char *external) {
  return name_index_find(&names.index, nullptr, name_key, residue, external);
}

// ---------------------------------------------------------------------------
// Residue types

struct residue_row {
  char name[CHEM_NAME];
  char code;
};

struct residue_list {
  residue_row *rows;
  int n, cap;  // n is -1 until the first load
};

struct {
  residue_list aa = {nullptr, -1, 0}, nucleic = {nullptr, -1, 0};
} residues;

// kind name code; kinds AA, DNA, RNA (UNK lines are skipped)
int parse_residue(char *line, void *) {
  char kind[LINE_MAX + 1], name[LINE_MAX + 1], code[LINE_MAX + 1];
  if (sscanf(line, WORD WORD WORD, kind, name, code) != 3) return 0;
  if (strcmp(kind, "UNK") == 0) return 1;
  residue_list *list = strcmp(kind, "AA") == 0                              ? &residues.aa
                       : strcmp(kind, "DNA") == 0 || strcmp(kind, "RNA") == 0 ? &residues.nucleic
                                                                            : nullptr;
  if (!list) return 0;
  if (vok_chem_grow((void **)&list->rows, &list->cap, list->n + 1, 50, sizeof(residue_row)) < 0)
    return 0;
  residue_row *r = &list->rows[list->n];
  if (!vok_chem_word(r->name, name, CHEM_NAME)) return 0;
  r->code = code[0];
  list->n++;
  return 1;
}

void free_residue_list(residue_list &l) {
  vok_vm_free(l.rows);
  l.rows = nullptr;
  l.cap = 0;
}

char residue_code(residue_list &list, const char *name) {
  if (residues.aa.n < 0) vok_open_residue_data("");
  if (!name) return 0;
  for (int i = 0; i < list.n; i++)
    if (strcmp(list.rows[i].name, name) == 0) return list.rows[i].code;
  return 0;
}

int is_code(char c) { return c != 0 && c != 'X' && c != '-'; }

// ---------------------------------------------------------------------------
// Bond templates

struct bond_row {
  char atom1[CHEM_NAME], atom2[CHEM_NAME];
  unsigned char order;
  char kind;
};

struct {
  type_entry *entries;
  int n_entries, cap_entries;
  bond_row *rows;
  int n_rows, cap_rows;
  name_index entry_index;
  load_state st;
} bonds;

void bond_entry_key(const void *, int row, const char **a, const char **b) {
  *a = bonds.entries[row].name;
  *b = "";
}

// residue atom atom order kind
int parse_bond(char *line, void *) {
  char res[LINE_MAX + 1], a1[LINE_MAX + 1], a2[LINE_MAX + 1], kind[LINE_MAX + 1];
  int order;
  if (sscanf(line, WORD WORD WORD "%d" WORD, res, a1, a2, &order, kind) != 5) return 0;
  if (strlen(res) >= CHEM_RESIDUE || strlen(a1) >= CHEM_NAME || strlen(a2) >= CHEM_NAME ||
      order < 0 || order > 255)
    return 0;
  type_entry *e = entry_for(&bonds.entries, &bonds.n_entries, &bonds.cap_entries, 40, res, bonds.n_rows);
  if (!e) return 0;
  if (vok_chem_grow((void **)&bonds.rows, &bonds.cap_rows, bonds.n_rows + 1, 3000,
                    sizeof(bond_row)) < 0)
    return 0;
  bond_row *r = &bonds.rows[bonds.n_rows++];
  strcpy(r->atom1, a1);
  strcpy(r->atom2, a2);
  r->order = (unsigned char)order;
  r->kind = kind[0];
  e->count++;
  return 1;
}

void free_bonds() {
  vok_vm_free(bonds.entries);
  vok_vm_free(bonds.rows);
  name_index_free(&bonds.entry_index);
  load_state st = bonds.st;  // the open that frees the table records its own attempt
  memset(&bonds, 0, sizeof bonds);
  bonds.st = st;
}

// ---------------------------------------------------------------------------
// OPLS and hydrogen-bond parameters

enum { N_CODES = 100, N_HBOND_TYPES = 10 };

struct lj_pair {
  double sigma, epsilon;
};

struct {
  int index[N_CODES];  // pair of each code, -1 when the code was not read
  lj_pair *pairs;
  int n_pairs, cap_pairs;
  int max_code;        // -1 while empty
  load_state st;
} opls = {{0}, nullptr, 0, 0, -1, {0}};

int parse_opls(char *line, void *) {
  int code;
  float sigma, epsilon;
  if (sscanf(line, "%d%f%f", &code, &sigma, &epsilon) != 3) return 0;
  if (code < 0 || code >= N_CODES) {
    vok_wrn("Bad OPLS code number, line ignored: %s\n", line);
    return 1;
  }
  lj_pair p = {sigma, epsilon * KCAL_TO_KJ};
  // Runs of codes with the same parameters share one pair.
  lj_pair *last = opls.n_pairs ? &opls.pairs[opls.n_pairs - 1] : nullptr;
  if (!last || last->sigma != p.sigma || last->epsilon != p.epsilon) {
    if (vok_chem_grow((void **)&opls.pairs, &opls.cap_pairs, opls.n_pairs + 1, 50,
                      sizeof(lj_pair)) < 0)
      return 0;
    opls.pairs[opls.n_pairs++] = p;
  }
  opls.index[code] = opls.n_pairs - 1;
  if (code > opls.max_code) opls.max_code = code;
  return 1;
}

void reset_opls() {
  vok_vm_free(opls.pairs);
  opls.pairs = nullptr;
  opls.n_pairs = opls.cap_pairs = 0;
  opls.max_code = -1;
  for (int &i : opls.index) i = -1;
}

struct {
  double c[N_HBOND_TYPES * N_HBOND_TYPES], d[N_HBOND_TYPES * N_HBOND_TYPES];
  int loaded;
  load_state st;
} hbond;

// Pair index of donor and acceptor types 1..10, or -1: other types would
// alias other pairs (donor 0, acceptor 11 gives index 0) or fall outside.
int hbond_index(int donor, int acceptor) {
  if (donor < 1 || donor > N_HBOND_TYPES || acceptor < 1 || acceptor > N_HBOND_TYPES) return -1;
  return donor * N_HBOND_TYPES + acceptor - (N_HBOND_TYPES + 1);
}

int parse_hbond(char *line, void *) {
  int donor, acceptor;
  float c, d;
  if (sscanf(line, "%d%d%f%f", &donor, &acceptor, &c, &d) != 4) return 0;
  int k = hbond_index(donor, acceptor);
  if (k < 0) {
    vok_msg("Bad hbond code number, line ignored: %s\n", line);
    return 1;
  }
  hbond.c[k] = c * KCAL_TO_KJ;
  hbond.d[k] = d * KCAL_TO_KJ;
  return 1;
}

// Shrinks a grown array to its count (at least one element, so it exists).
void shrink(void **array, int *capacity, int count, int element_size) {
  if (!*array) return;
  int keep = count > 0 ? count : 1;
  *array = vok_vm_mod(*array, (size_t)keep * (size_t)element_size);
  *capacity = keep;
}

// Opens a table: frees the old contents, reads the file, records the outcome.
int open_table(load_state &st, const char *path, const char *default_name, data_search search,
               const char *fail_format, chem_report kind, const char *bad_format,
               int (*parse)(char *, void *)) {
  int n = vok_chem_read(path, default_name, search, fail_format, kind, bad_format, parse, nullptr);
  st.tried = 1;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared reading

static void report(chem_report kind, const char *format, const char *text) {
  char message[VOK_PATH_MAX + LINE_MAX + 64];
  snprintf(message, sizeof message, format, text);
  if (kind == CHEM_ERR)
    vok_err("%s", message);
  else if (kind == CHEM_WRN)
    vok_wrn("%s", message);
  else
    vok_msg("%s", message);
}

int vok_chem_read(const char *path, const char *default_name, data_search search,
                  const char *fail_format, chem_report fail_kind, const char *bad_format,
                  int (*parse)(char *line, void *context), void *context) {
  const char *tried;
  file_stream *fs = vok_open_table(path, default_name, search, &tried);
  char name[VOK_PATH_MAX + 1];
  snprintf(name, sizeof name, "%s", tried);
  if (!fs) {
    report(fail_kind, fail_format, name);
    vok_msg("Make sure that VOK_ROOT is set to Vok's home directory.\n");
    return -1;
  }
  char line[LINE_MAX + 2], text[LINE_MAX + 2];
  int good = 0, number = 0;
  // A line that cannot be read (bytes that are no text, a cut compressed file)
  // ends the loop with the stream's report.
  while (vok_freadln(fs, LINE_MAX + 1, line) >= 0) {
    number++;
    vok_table_line(line, text, sizeof text);  // text keeps the comment for reports
    char *p = line;
    while (*p && isspace((unsigned char)*p)) p++;
    if (!*p) continue;
    if (parse(line, context)) {
      good++;
      continue;
    }
    report(CHEM_MSG, bad_format, text);
    vok_msg("** %s, line %d\n", name, number);
  }
  bool failed = vok_ferror(fs);
  vok_fclose(fs);
  if (failed) {
    vok_err("Data file %s not loaded: reading failed at line %d.\n", name, number + 1);
    return CHEM_UNREAD;
  }
  return good;
}

int vok_chem_grow(void **array, int *capacity, int needed, int step, int element_size) {
  if (needed <= *capacity && *array) return 0;
  int room = *capacity;
  while (room < needed) room += step;
  void *p = *array ? vok_vm_mod(*array, (size_t)room * (size_t)element_size)
                   : vok_vm_get_0((size_t)room * (size_t)element_size);
  if (!p || (*array && p == *array && room > *capacity)) return -1;
  *array = p;
  *capacity = room;
  return 0;
}

int vok_chem_word(char *field, const char *word, int size) {
  if ((int)strlen(word) >= size) return 0;
  strcpy(field, word);
  return 1;
}

// ---------------------------------------------------------------------------
// Atom types

int vok_open_atom_data(const char *path) {
  // The table in use waits aside while the file is read: a file that cannot
  // be read to its end (OPEN_DATA of a device or a cut file) leaves it as it
  // was, since half a table would type half the atoms. That includes a
  // table not loaded yet, which the next lookup still loads by default.
  type_table kept = types;
  memset(&types, 0, sizeof types);
  types.st = kept.st;
  int n = open_table(types.st, path, "atom_types.dat", DATA_ONLY, "Failed to open atom data file: %s\n",
                     CHEM_MSG, "Bad atom type: line ignored: %s\n", parse_type);
  if (n == CHEM_UNREAD) {
    free_types();
    types = kept;
    return n;
  }
  free_types(kept);
  shrink((void **)&types.entries, &types.cap_entries, types.n_entries, sizeof(type_entry));
  shrink((void **)&types.atoms, &types.cap_atoms, types.n_atoms, sizeof(type_atom));
  name_index_build(&types.atom_index, nullptr, types.n_atoms, type_atom_key);
  name_index_build(&types.entry_index, nullptr, types.n_entries, type_entry_key);
  return n;
}

int vok_atom_data(const char *residue, const char *atom, float *radius, float *charge,
                  char *atom_class, int *opls_type, int *donor, int *acceptor) {
  if (!types_ready()) return 0;
  int k = name_index_find(&types.atom_index, nullptr, type_atom_key, residue, atom);
  if (k < 0) return 0;
  const type_atom &a = types.atoms[k];
  if (radius) *radius = a.radius;
  if (charge) *charge = a.charge;
  if (atom_class) *atom_class = a.atom_class;
  if (opls_type) *opls_type = a.opls;
  if (donor) *donor = a.donor;
  if (acceptor) *acceptor = a.acceptor;
  return 1;
}

int vok_atom_polar_hydrogens(const char *residue, char (*out)[CHEM_NAME], int max) {
  if (!types_ready() || !residue) return 0;
  int e = first_type_entry(residue);
  if (e < 0) return 0;
  int n = 0;
  const type_entry &entry = types.entries[e];
  for (int i = entry.first; i < entry.first + entry.count && n < max; i++) {
    const type_atom &a = types.atoms[i];
    if (a.name[0] == 'H' && a.charge != 0.0f && a.atom_class != 'w') strcpy(out[n++], a.name);
  }
  return n;
}

// ---------------------------------------------------------------------------
// Atom names

int vok_open_names(const char *path) {
  free_names();
  int n = open_table(names.st, path, "atom_names.dat", DATA_AND_EXAMPLES,
                     "Failed to open atom names file: %s\n",
                     CHEM_ERR, "Bad atom name: line ignored: %s\n", parse_name);
  shrink((void **)&names.rows, &names.cap, names.n, sizeof(name_row));
  name_index_build(&names.index, nullptr, names.n, name_key);
  return n;
}

const char *vok_internal_name(const char *residue, const char *external) {
  static char work[CHEM_NAME];
  if (names.n == 0 && want_default(names.st)) vok_open_names("");
  if (!residue) residue = "";
  snprintf(work, sizeof work, "%s", external ? external : "");
  int row = -1;
  if (isdigit((unsigned char)work[0])) {
    // 1HB -> HB1: the older PDB names put a hydrogen's number first.
    size_t n = strlen(work);
    char digit = work[0];
    memmove(work, work + 1, n - 1);
    work[n - 1] = digit;
  } else if (work[0] == ' ') {
    memmove(work, work + 1, strlen(work));
    char squeezed[CHEM_NAME];
    int k = 0;
    for (const char *p = residue; *p && k < CHEM_NAME - 1; p++)
      if (*p != ' ') squeezed[k++] = *p;
    squeezed[k] = '\0';
    // A lone ion (ZN in residue ZN) is an element.
    if (strcmp(work, squeezed) == 0) row = find_name("elm", work);
  } else {
    row = find_name("elm", work);
  }
  if (row < 0) row = find_name(residue, work);
  if (row >= 0) snprintf(work, sizeof work, "%s", names.rows[row].internal);
  return work;
}

// ---------------------------------------------------------------------------
// Residue types

int vok_open_residue_data(const char *path) {
  free_residue_list(residues.aa);
  free_residue_list(residues.nucleic);
  residues.aa.n = residues.nucleic.n = 0;
  int n = vok_chem_read(path, "residue_types.dat", DATA_ONLY,
                        "Failed to open residue type file: %s\n", CHEM_WRN,
                        "Bad residue type: line ignored: %s\n", parse_residue, nullptr);
  residue_list *lists[2] = {&residues.aa, &residues.nucleic};
  for (residue_list *l : lists) {
    if (l->n == 0)
      free_residue_list(*l);
    else
      shrink((void **)&l->rows, &l->cap, l->n, sizeof(residue_row));
  }
  return n;
}

char vok_aa_code(const char *name) { return residue_code(residues.aa, name); }

char vok_dna_code(const char *name) { return residue_code(residues.nucleic, name); }

char vok_short_code(const char *name) {
  char c = vok_aa_code(name);
  if (!c) c = vok_dna_code(name);
  return c ? c : 'X';
}

int vok_is_aa(const char *name) { return is_code(vok_aa_code(name)); }

int vok_is_dna(const char *name) { return is_code(vok_dna_code(name)); }

// ---------------------------------------------------------------------------
// Bond templates

int vok_open_bond_template(const char *path) {
  free_bonds();
  int n = open_table(bonds.st, path, "atom_bonds.dat", DATA_AND_EXAMPLES,
                     "Failed to open atom bonds file: %s\n",
                     CHEM_MSG, "Bad atom bond: line ignored: %s\n", parse_bond);
  shrink((void **)&bonds.entries, &bonds.cap_entries, bonds.n_entries, sizeof(type_entry));
  shrink((void **)&bonds.rows, &bonds.cap_rows, bonds.n_rows, sizeof(bond_row));
  name_index_build(&bonds.entry_index, nullptr, bonds.n_entries, bond_entry_key);
  return n;
}

int vok_match_bond_template(const char *residue, int *first, int *last) {
  if (bonds.n_rows == 0 && want_default(bonds.st)) vok_open_bond_template("");
  int e = name_index_find(&bonds.entry_index, nullptr, bond_entry_key, residue ? residue : "", "");
  if (e < 0) return 0;
  *first = bonds.entries[e].first;
  *last = bonds.entries[e].first + bonds.entries[e].count - 1;
  return 1;
}

int vok_get_bond_template(int row, char *atom1, char *atom2, int *order) {
  if (row < 0 || row >= bonds.n_rows) return 0;
  strcpy(atom1, bonds.rows[row].atom1);
  strcpy(atom2, bonds.rows[row].atom2);
  if (order) *order = bonds.rows[row].order;
  return 1;
}

// ---------------------------------------------------------------------------
// OPLS and hydrogen-bond parameters

int vok_open_opls_data(const char *path) {
  reset_opls();
  int n = open_table(opls.st, path, "opls_data.dat", DATA_ONLY, "Failed to open OPLS data file: %s\n",
                     CHEM_ERR, "Bad opls type: line ignored: %s\n", parse_opls);
  shrink((void **)&opls.pairs, &opls.cap_pairs, opls.n_pairs, sizeof(lj_pair));
  return n;
}

void vok_close_opls_data(void) {
  reset_opls();
  opls.st.tried = 0;
}

int vok_opls_data(int code, double *sigma, double *epsilon) {
  if (opls.max_code < 0 && want_default(opls.st)) vok_open_opls_data("");
  *sigma = *epsilon = 0.0;
  if (code < 0 || code > opls.max_code || opls.index[code] < 0) return 0;
  *sigma = opls.pairs[opls.index[code]].sigma;
  *epsilon = opls.pairs[opls.index[code]].epsilon;
  return 1;
}

int vok_open_hbond_data(const char *path) {
  vok_close_hbond_data();
  int n = open_table(hbond.st, path, "hbond_data.dat", DATA_ONLY, "Failed to open hbond data file: %s\n",
                     CHEM_ERR, "Bad hbond type: line ignored: %s\n", parse_hbond);
  hbond.loaded = n >= 0;
  return n;
}

void vok_close_hbond_data(void) {
  memset(hbond.c, 0, sizeof hbond.c);
  memset(hbond.d, 0, sizeof hbond.d);
  hbond.loaded = 0;
}

int vok_hbond_data(int donor, int acceptor, double *c, double *d) {
  if (!hbond.loaded && want_default(hbond.st)) vok_open_hbond_data("");
  *c = *d = 0.0;
  int k = hbond_index(donor, acceptor);
  if (k < 0 || hbond.c[k] == 0.0 || hbond.d[k] == 0.0) return 0;
  *c = hbond.c[k];
  *d = hbond.d[k];
  return 1;
}

void vok_close_chem_tables(void) {
  free_types();
  free_names();
  free_bonds();
  free_residue_list(residues.aa);
  free_residue_list(residues.nucleic);
  residues.aa.n = residues.nucleic.n = -1;
  vok_close_opls_data();
  vok_close_hbond_data();
  types.st.tried = names.st.tried = bonds.st.tried = hbond.st.tried = 0;
}
