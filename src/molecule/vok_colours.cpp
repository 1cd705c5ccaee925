// Named colours and the chain and atom colour tables.
#include "vok_colours.h"

#include "vok_datafile.h"
#include "vok_file.h"
#include "vok_gl.h"
#include "vok_log.h"
#include "vok_text.h"
#include "vok_vm.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// NAME and FIELD include the terminator, so colour names hold up to 23 characters, and residue and
// atom names up to 4.
enum { LINE = 80, NAME = 24, FIELD = 5 };

// Printed only after a failed open of the chain or atom table, whose search includes
// VOK_ROOT/examples.
const char *const missing_hint = "Make sure that VOK_ROOT is set to Vok's home directory.\n";

// Default red for a bad colour number.
const double bad_red[3] = {0.9, 0.0, 0.0};

// One named colour; its index in the table is its colour number.
struct rgb_row {
  char name[NAME];
  unsigned char rgb[3];
};

struct chain_row {
  char chain;
  short colour;
};

// The residue "UNK" marks the rows used as the fallback for any residue.
struct atom_row {
  char residue[FIELD];
  char atom[FIELD];
  short colour;
};

// A growable table of rows of one kind, grown by a fixed step and trimmed to
// its count after a load.
// `tried` is set by the first load, found or not: the default file is looked
// for once, so a missing table costs one search and one report per run, not
// one per atom coloured.
struct row_table {
  // Raw storage of size bytes per row: count rows are filled, capacity rows are allocated, and
  // step rows are added at each growth.
  void *rows;
  int count, capacity;
  int step;
  size_t size;  // bytes per row
  bool tried;
};

// The named-colour table grows 700 rows at a time and the other two grow 50 at a time.
row_table rgb_table = {nullptr, 0, 0, 700, sizeof(rgb_row), false};
row_table chain_table = {nullptr, 0, 0, 50, sizeof(chain_row), false};
row_table atom_table = {nullptr, 0, 0, 50, sizeof(atom_row), false};

const rgb_row *rgb_rows() { return (const rgb_row *)rgb_table.rows; }
const chain_row *chain_rows() { return (const chain_row *)chain_table.rows; }
const atom_row *atom_rows() { return (const atom_row *)atom_table.rows; }

// Frees the rows but keeps tried, so clearing alone does not bring back a load of the default
// file.
void clear_table(row_table *t) {
  vok_vm_free(t->rows);
  t->rows = nullptr;
  t->count = t->capacity = 0;
}

// Room for one more row; null when memory runs out.
void *next_row(row_table *t) {
  if (t->count >= t->capacity) {
    size_t bytes = t->size * (size_t)(t->capacity + t->step);
    void *grown = t->rows ? vok_vm_mod(t->rows, bytes) : vok_vm_get(bytes);
    // A null result, or the old block handed back, means the growth failed. Capacity stays as it
    // was, and load_table stops reading.
    if (!grown || grown == t->rows) return nullptr;
    t->rows = grown;
    t->capacity += t->step;
  }
  // The returned row is not counted. load_table counts it only after a row is read into it, so a
  // blank or bad line reuses the same place.
  return (char *)t->rows + t->size * (size_t)t->count;
}

void trim_table(row_table *t) {
  if (!t->rows || t->count == t->capacity) return;
  if (t->count == 0) {
    clear_table(t);
    return;
  }
  // Shrinks the block to count rows. Capacity follows only when a different block comes back;
  // otherwise the table keeps its spare rows.
  void *q = vok_vm_mod(t->rows, t->size * (size_t)t->count);
  if (q != t->rows) t->rows = q, t->capacity = t->count;
}

// Reads one row from a comment-free line into row; returns 1 for a row, 0 for
// a line without fields, -1 for a bad line.
typedef int (*row_reader)(const char *line, void *row);

// Every scan below reads words into buffers as long as a whole line, so no
// word can overflow them; a word too long for its field makes the line bad.
int read_rgb(const char *line, void *row) {
  unsigned r, g, b;
  char name[LINE + 1];
  // For example, "255 0 0 red" gives a row and a blank line gives 0. A line starting with a
  // non-number also gives 0 and is skipped silently. "255 0", or a name of 24 characters, gives
  // -1.
  int n = sscanf(line, "%u%u%u%80s", &r, &g, &b, name);
  if (n == EOF || n == 0) return 0;
  if (n != 4 || strlen(name) >= NAME) return -1;
  rgb_row *c = (rgb_row *)row;
  strcpy(c->name, name);
  c->rgb[0] = (unsigned char)r, c->rgb[1] = (unsigned char)g, c->rgb[2] = (unsigned char)b;
  return 1;
}

int read_chain(const char *line, void *row) {
  char chain[LINE + 1], colour[LINE + 1];
  int n = sscanf(line, "%80s%80s", chain, colour);
  if (n == EOF || n == 0) return 0;
  if (n != 2) return -1;
  chain_row *c = (chain_row *)row;
  c->chain = chain[0];  // a longer chain word counts by its first character
  // An unknown colour name becomes colour 1 with vok_rgb_s2n's warning, and the row is still kept.
  c->colour = (short)vok_rgb_s2n(colour);
  return 1;
}

int read_atom(const char *line, void *row) {
  char residue[LINE + 1], atom[LINE + 1], colour[LINE + 1];
  int n = sscanf(line, "%80s%80s%80s", residue, atom, colour);
  if (n == EOF || n == 0) return 0;
  // Residue or atom names of five characters or more make the line bad.
  if (n != 3 || strlen(residue) >= FIELD || strlen(atom) >= FIELD) return -1;
  atom_row *c = (atom_row *)row;
  strcpy(c->residue, residue);
  strcpy(c->atom, atom);
  c->colour = (short)vok_rgb_s2n(colour);
  return 1;
}

// Ties a table to its default file name, search, messages and line reader, so one load_table
// serves all three tables.
struct table_kind {
  row_table *table;
  const char *file;
  data_search search;
  const char *cannot_open;
  bool hint;  // "Make sure that VOK_ROOT..." after a failed open
  const char *bad_line;
  row_reader read;
};

const table_kind rgb_kind = {&rgb_table, "rgb_colours.dat", DATA_ONLY,
                             "Failed to read RGB colour data file: %s\n", false,
                             "Bad RGB colour: line ignored: %s\n", read_rgb};
const table_kind chain_kind = {&chain_table, "chain_colours.dat", DATA_AND_EXAMPLES,
                               "Failed to open chain colour file: %s\n", true,
                               "Bad chain colour: line ignored: %s\n", read_chain};
const table_kind atom_kind = {&atom_table, "atom_colours.dat", DATA_AND_EXAMPLES,
                              "Failed to open atom colour file: %s\n", true,
                              "Bad atom colour: line ignored: %s\n", read_atom};

int load_table(const table_kind &k, const char *path) {
  const char *tried;
  // tried is set before opening, so even a failed open stops ready from searching again.
  k.table->tried = true;
  file_stream *fs = vok_open_table(path, k.file, k.search, &tried);
  if (!fs) {
    vok_err(k.cannot_open, tried);
    if (k.hint) vok_msg("%s", missing_hint);
    return 0;
  }
  // The old rows are freed only once the new file is open, so a failed open leaves the table as it
  // was.
  clear_table(k.table);
  char line[LINE + 1], text[LINE + 1];
  while (vok_freadln(fs, sizeof line, line) >= 0) {
    // text keeps the line before its comment is cut, for the bad-line message.
    vok_table_line(line, text, sizeof text);
    void *row = next_row(k.table);
    // When memory runs out, reading stops and the rows read so far are kept.
    if (!row) break;
    int got = k.read(line, row);
    if (got > 0) k.table->count++;
    if (got < 0) vok_msg(k.bad_line, text);
  }
  vok_fclose(fs);
  trim_table(k.table);
  // Returns 1 even when lines were bad or reading stopped early.
  return 1;
}

// Loads the table's default file on first use; true when it has rows.
bool ready(const table_kind &k) {
  // A table opened by name keeps its rows. An empty table that was already tried is not searched
  // again, so lookups on it fail at once.
  if (k.table->count == 0 && !k.table->tried) load_table(k, "");
  return k.table->count > 0;
}

// Colour numbers are row indices. Any number outside 0 to count - 1, including any number on an
// empty table, is bad.
bool colour_ok(int n) { return n >= 0 && n < rgb_table.count; }

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Truncates, then keeps the low byte: 0.9 gives 229.5 and so 229, and 1.0 gives 255.
int byte_of(double v) { return (int)(v * 255.0) & 0xFF; }

// Rows of the atom table matching step by step; -1 when none.
int atom_row_where(bool (*match)(const atom_row &, const char *, const char *), const char *residue,
                   const char *atom) {
  // Rows are scanned in file order, and the first match wins.
  for (int i = 0; i < atom_table.count; i++)
    if (match(atom_rows()[i], residue, atom)) return atom_rows()[i].colour;
  return -1;
}

bool same_residue_atom(const atom_row &r, const char *res, const char *atom) {
  return strcmp(r.residue, res) == 0 && strcmp(r.atom, atom) == 0;
}

bool same_residue_first(const atom_row &r, const char *res, const char *atom) {
  return strcmp(r.residue, res) == 0 && r.atom[0] == atom[0];
}

bool any_residue_atom(const atom_row &r, const char *, const char *atom) {
  return strcmp(r.residue, "UNK") == 0 && strcmp(r.atom, atom) == 0;
}

bool any_residue_first(const atom_row &r, const char *, const char *atom) {
  return strcmp(r.residue, "UNK") == 0 && r.atom[0] == atom[0];
}

void set_gl_colour(int n) { vok_rgb_setn(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Named colours

int vok_rgb_open(const char *path) { return load_table(rgb_kind, path); }

int vok_rgb_dim(void) {
  ready(rgb_kind);
  return rgb_table.count;
}

int vok_rgb_s2n(const char *name) {
  if (ready(rgb_kind) && name)
    for (int i = 0; i < rgb_table.count; i++)
      if (strcmp(rgb_rows()[i].name, name) == 0) return i;
  // A missing name, a null name and an empty table all end here with colour 1.
  vok_wrn("Failed to find colour number for: %s\n", name ? name : "");
  return 1;
}

const char *vok_rgb_n2s(int n) {
  ready(rgb_kind);
  return colour_ok(n) ? rgb_rows()[n].name : nullptr;
}

void vok_rgb_n2b(int n, unsigned char rgb[3]) {
  ready(rgb_kind);
  for (int k = 0; k < 3; k++)
    rgb[k] = colour_ok(n) ? rgb_rows()[n].rgb[k] : (unsigned char)byte_of(bad_red[k]);
}

void vok_rgb_n2f(int n, float rgb[3]) {
  ready(rgb_kind);
  // Floats divide the byte by 255; a bad number gives the default red as it is, 0.9, 0, 0.
  for (int k = 0; k < 3; k++)
    rgb[k] = colour_ok(n) ? (float)(rgb_rows()[n].rgb[k] / 255.0) : (float)bad_red[k];
}

void vok_rgba_n2d(int n, double rgba[4]) {
  ready(rgb_kind);
  for (int k = 0; k < 3; k++) rgba[k] = colour_ok(n) ? rgb_rows()[n].rgb[k] / 255.0 : bad_red[k];
  rgba[3] = 0.0;
}

int vok_rgba_n2i(int n) {
  // vok_rgb_n2b fills only the first three bytes, so the zeroed fourth byte makes alpha 0.
  unsigned char b[4] = {0, 0, 0, 0};
  vok_rgb_n2b(n, b);
  return vok_rgba_b2i(b);
}

int vok_rgb_b2n(const unsigned char rgb[3]) {
  // An empty table returns 1, as vok_rgb_s2n does for a missing name.
  if (!ready(rgb_kind)) return 1;
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < rgb_table.count; i++) {
    long d = 0;
    for (int k = 0; k < 3; k++) {
      long e = (long)rgb_rows()[i].rgb[k] - (long)rgb[k];
      d += e * e;
    }
    // best_d starts at -1 to accept the first row, and the strict less-than keeps the first of
    // equal distances. For (250, 0, 0), a row (255, 0, 0) lies at distance 25.
    if (best_d < 0 || d < best_d) best = i, best_d = d;
  }
  return best;
}

void vok_rgb_setn(int n) {
  float rgb[3];
  vok_rgb_n2f(n, rgb);
  vok_gl_colour3fv(rgb);
}

int vok_rgba_d2i(const double rgba[4]) {
  unsigned char b[4];
  for (int k = 0; k < 4; k++) b[k] = (unsigned char)byte_of(rgba[k]);
  return vok_rgba_b2i(b);
}

void vok_rgba_i2b(int packed, unsigned char bytes[4]) {
  unsigned u = (unsigned)packed;
  // Byte k is bits 8k to 8k+7, so bytes[0] is red; packing 255, 0, 0, 0 gives 255.
  for (int k = 0; k < 4; k++) bytes[k] = (unsigned char)(u >> (8 * k));
}

int vok_rgba_b2i(const unsigned char bytes[4]) {
  unsigned u = 0;
  for (int k = 0; k < 4; k++) u |= (unsigned)bytes[k] << (8 * k);
  return (int)u;
}

void vok_rgb_blend_f(const float a[3], const float b[3], float out[3], float t) {
  // t = 1 gives a and t = 0 gives b. With a = 1, b = 0 and t = 0.25, the component becomes 0.25.
  for (int k = 0; k < 3; k++) out[k] = (float)clamp01(t * a[k] + (1.0f - t) * b[k]);
}

void vok_rgb_blend_d(const double a[3], const double b[3], double out[3], double t) {
  for (int k = 0; k < 3; k++) out[k] = clamp01(t * a[k] + (1.0 - t) * b[k]);
}

int vok_rgb_classic2i(double angle, double alpha) {
  // The angle as a fraction of a turn. Angle 0 gives (0.2, 0.4, 0.9) before packing, and pi gives
  // (0.7, 0.4, 0.4). At 2 pi, red clamps to 1 and blue to 0.
  double x = angle / (2.0 * M_PI);
  double rgba[4] = {clamp01(x + 0.2), 0.4, clamp01(0.9 - x), clamp01(alpha)};
  return vok_rgba_d2i(rgba);
}

// ---------------------------------------------------------------------------
// Chain and atom colours

int vok_open_chain_colours(const char *path) { return load_table(chain_kind, path); }

int vok_chain_colour(char chain) {
  if (!ready(chain_kind)) return -1;
  if (chain == '_' || chain == ' ') chain = '0';
  // The first row with the chain character wins.
  for (int i = 0; i < chain_table.count; i++)
    if (chain_rows()[i].chain == chain) return chain_rows()[i].colour;
  return -1;
}

int vok_open_atom_colours(const char *path) { return load_table(atom_kind, path); }

int vok_atom_colour(const char *residue, const char *atom) {
  if (!residue || !atom || !ready(atom_kind)) return -1;
  char letters[FIELD * 4];
  char name[FIELD * 4];
  // The atom name is copied into a 20-byte buffer, from which str_alpha fills letters for the last
  // two lookups.
  snprintf(name, sizeof name, "%s", atom);
  str_alpha(name, letters);
  // For residue "ALA" and atom "CB", with no "ALA CB" row, an "ALA CA" row matches at the second
  // step because both names start with 'C'.
  int c = atom_row_where(same_residue_atom, residue, atom);
  if (c < 0 && atom[0]) c = atom_row_where(same_residue_first, residue, atom);
  if (c < 0) c = atom_row_where(any_residue_atom, residue, atom);
  if (c < 0 && letters[0]) c = atom_row_where(any_residue_atom, residue, letters);
  if (c < 0 && letters[0]) c = atom_row_where(any_residue_first, residue, letters);
  return c;
}

void vok_close_colour_tables(void) {
  row_table *tables[] = {&rgb_table, &chain_table, &atom_table};
  for (row_table *t : tables) {
    clear_table(t);
    // Resetting tried lets the next lookup load the default file again.
    t->tried = false;
  }
}

// Lets the GL layer set colours by number through vok_rgb_setn.
void vok_molecule_install_hooks(void) { vok_gl_set_colour_hook(set_gl_colour); }
