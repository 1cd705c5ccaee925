// Element table and text-line buffer.
#include "vok_elements.h"

#include "vok_vm.h"

#include <cstdio>
#include <cstring>

namespace {

struct element_row {
  const char *symbol;
  double weight;  // g/mol; 0 where no weight is kept
  double radius;  // van der Waals radius, Angstrom
  int orbitals;   // atomic orbitals with d functions; 0 = none listed
};

// Standard atomic weights of the 1980s IUPAC tables; van der Waals radii after
// Bondi (1964) where he gives one, 2.0 A otherwise; orbital counts of the
// MNDO/d basis (s and p, plus five d functions on the elements where the
// method adds them).
const element_row element_table[SDF_N_ELEMENTS] = {
    {"H", 1.0079, 1.2, 1},       {"He", 4.0026, 1.4, 1},      {"Li", 6.94, 1.82, 4},
    {"Be", 9.01218, 1.78, 4},    {"B", 10.81, 1.74, 4},       {"C", 12.011, 1.7, 4},
    {"N", 14.0067, 1.55, 4},     {"O", 15.9994, 1.52, 4},     {"F", 18.9984, 1.47, 4},
    {"Ne", 20.179, 1.54, 0},     {"Na", 22.98977, 2.5, 4},    {"Mg", 24.305, 2.4, 4},
    {"Al", 26.98154, 2.3, 9},    {"Si", 28.0855, 2.1, 9},     {"P", 30.97376, 1.8, 9},
    {"S", 32.06, 1.8, 9},        {"Cl", 35.453, 1.75, 9},     {"Ar", 39.948, 1.88, 0},
    {"K", 39.0983, 2.0, 0},      {"Ca", 40.08, 2.0, 0},       {"Sc", 44.9559, 2.0, 0},
    {"Ti", 47.9, 2.0, 0},        {"V", 50.9415, 2.0, 0},      {"Cr", 51.996, 2.0, 0},
    {"Mn", 54.938, 1.85, 0},     {"Fe", 55.847, 2.0, 0},      {"Co", 58.9332, 2.0, 0},
    {"Ni", 58.71, 2.0, 0},       {"Cu", 63.546, 2.0, 0},      {"Zn", 65.38, 2.0, 4},
    {"Ga", 69.735, 2.0, 0},      {"Ge", 72.59, 1.98, 0},      {"As", 74.9216, 1.98, 0},
    {"Se", 78.96, 1.9, 0},       {"Br", 79.904, 2.0, 9},      {"Kr", 83.8, 2.02, 0},
    {"Rb", 85.4678, 2.0, 0},     {"Sr", 87.62, 2.0, 0},       {"Y", 88.9059, 2.0, 0},
    {"Zr", 91.22, 2.0, 0},       {"Nb", 92.9064, 2.0, 0},     {"Mo", 95.94, 2.0, 0},
    {"Tc", 98.9062, 2.0, 0},     {"Ru", 101.07, 2.0, 0},      {"Rh", 102.9055, 2.0, 0},
    {"Pd", 106.4, 2.0, 0},       {"Ag", 107.868, 2.0, 0},     {"Cd", 112.41, 2.0, 4},
    {"In", 114.82, 2.0, 0},      {"Sn", 118.69, 2.16, 0},     {"Sb", 121.75, 2.12, 0},
    {"Te", 127.6, 2.06, 0},      {"I", 126.9045, 1.98, 9},    {"Xe", 131.3, 2.16, 0},
    {"Cs", 132.9054, 2.0, 0},    {"Ba", 137.33, 2.0, 0},      {"La", 0.0, 2.0, 0},
    {"Ce", 0.0, 2.0, 0},         {"Pr", 0.0, 2.0, 0},         {"Nd", 0.0, 2.0, 0},
    {"Pm", 0.0, 2.0, 0},         {"Sm", 0.0, 2.0, 0},         {"Eu", 0.0, 2.0, 0},
    {"Gd", 0.0, 2.0, 0},         {"Tb", 0.0, 2.0, 0},         {"Dy", 0.0, 2.0, 0},
    {"Ho", 0.0, 2.0, 0},         {"Er", 0.0, 2.0, 0},         {"Tm", 0.0, 2.0, 0},
    {"Yb", 0.0, 2.0, 0},         {"Lu", 0.0, 2.0, 0},         {"Hf", 178.49, 2.0, 0},
    {"Ta", 180.9479, 2.0, 0},    {"W", 183.85, 2.0, 0},       {"Re", 186.207, 2.0, 0},
    {"Os", 190.2, 2.0, 0},       {"Ir", 192.22, 2.0, 0},      {"Pt", 195.09, 2.0, 0},
    {"Au", 196.9665, 2.0, 0},    {"Hg", 200.59, 2.0, 4},
};

enum { TBF_STEP = 5000, TBF_LINE = 132 };

bool in_table(int n) { return n >= 0 && n < SDF_N_ELEMENTS; }

// Appends the formatted value to line (length len) unless it would pass the
// line's 132 characters; returns the new length, or -1 when it did not fit.
int append_value(char *line, int len, const char *format, double v) {
  char word[TBF_LINE + 1];
  int w = snprintf(word, sizeof word, format, v);
  if (w < 0) w = 0;
  if (w > TBF_LINE) w = TBF_LINE;
  if (len + w > TBF_LINE) return -1;
  memcpy(line + len, word, (size_t)w);
  line[len + w] = 0;
  return len + w;
}

}  // namespace

// ---------------------------------------------------------------------------
// Elements

int sdf_find_element(const char *symbol) {
  if (!symbol) return -1;
  for (int n = 0; n < SDF_N_ELEMENTS; n++)
    if (strcmp(element_table[n].symbol, symbol) == 0) return n;
  return -1;
}

const char *sdf_get_element(int n) { return in_table(n) ? element_table[n].symbol : "XX"; }

double sdf_get_atwt(int n) { return in_table(n) ? element_table[n].weight : 0.0; }

double sdf_get_rvdw(int n) { return in_table(n) ? element_table[n].radius : 0.0; }

int sdf_get_naos(int n, const char *method) {
  if (!in_table(n)) return 4;
  if (n <= 1) return 1;
  bool d_basis = method && (strcmp(method, "MNDOD") == 0 || strcmp(method, "AM1*") == 0);
  if (!d_basis) return 4;
  return element_table[n].orbitals > 0 ? element_table[n].orbitals : 4;
}

// ---------------------------------------------------------------------------
// Line buffer

line_buffer *tbf_open(int capacity) {
  if (capacity < 1) capacity = TBF_STEP;
  line_buffer *b = (line_buffer *)vok_vm_get_0(sizeof(line_buffer));
  if (!b) return nullptr;
  b->lines = (char **)vok_vm_get_0(sizeof(char *) * (size_t)capacity);
  if (!b->lines) {
    vok_vm_free(b);
    return nullptr;
  }
  b->capacity = capacity;
  return b;
}

void tbf_writeln(line_buffer *buffer, const char *text) {
  if (!buffer || !text) return;
  if (buffer->count >= buffer->capacity) {
    int grown = buffer->capacity + TBF_STEP;
    char **lines = (char **)vok_vm_mod(buffer->lines, sizeof(char *) * (size_t)grown);
    // vok_vm_mod hands back the old block only when it failed (and said so).
    if (lines == buffer->lines) return;
    buffer->lines = lines;
    buffer->capacity = grown;
  }
  char *copy = vok_vm_strdup(text);
  if (!copy) return;
  buffer->lines[buffer->count++] = copy;
}

void tbf_writev(line_buffer *buffer, int per_line, const char *format, int n, const double *values) {
  if (!buffer || !format || !values) return;
  char line[TBF_LINE + 1] = "";
  int len = 0, on_line = 0;
  for (int i = 0; i < n; i++) {
    int next = append_value(line, len, format, values[i]);
    if (next < 0 && per_line < 1 && on_line > 0) {
      // Free layout: the value that no longer fits opens the next line.
      tbf_writeln(buffer, line);
      line[0] = 0;
      len = on_line = 0;
      next = append_value(line, len, format, values[i]);
    }
    if (next >= 0) len = next;
    on_line++;
    if (per_line >= 1 && on_line == per_line) {
      tbf_writeln(buffer, line);
      line[0] = 0;
      len = on_line = 0;
    }
  }
  if (on_line > 0) tbf_writeln(buffer, line);
}

int tbf_size(const line_buffer *buffer) { return buffer ? buffer->count : 0; }

const char *tbf_line(const line_buffer *buffer, int i) {
  if (!buffer || i < 0 || i >= buffer->count) return nullptr;
  return buffer->lines[i];
}

void tbf_close(line_buffer *buffer) {
  if (!buffer) return;
  for (int i = 0; i < buffer->count; i++) vok_vm_free(buffer->lines[i]);
  vok_vm_free(buffer->lines);
  vok_vm_free(buffer);
}
