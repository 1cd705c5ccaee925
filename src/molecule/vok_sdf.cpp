// SD and ASD records: lines, molfile blocks, data items, harmonic rows and
// centres.
#include "vok_sdf.h"

#include "vok_elements.h"
#include "vok_file.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_molecule.h"
#include "vok_path.h"
#include "vok_text.h"
#include "vok_vm.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Data items the reader knows, in the order they are tested.
enum item_kind { ITEM_CAS, ITEM_NAME, ITEM_MOLNAME, ITEM_CENTRES, ITEM_HARMONIC };

struct item_tag {
  const char *tag;
  item_kind kind;
  int component;  // harmonic component for ITEM_HARMONIC
};

const item_tag item_tags[] = {
    {"<CAS_RN>", ITEM_CAS, 0},
    {"<CAS>", ITEM_CAS, 0},
    {"<NAME>", ITEM_NAME, 0},
    {"<MOLNAME>", ITEM_MOLNAME, 0},
    {"<MOLECULAR_CENTERS>", ITEM_CENTRES, 0},
    {"<SPHERICAL_HARMONIC_SURFACE>", ITEM_HARMONIC, 0},
    {"<SPHERICAL_HARMONIC_MEP>", ITEM_HARMONIC, 1},
    {"<SPHERICAL_HARMONIC_IEL>", ITEM_HARMONIC, 2},
    {"<SPHERICAL_HARMONIC_EAL>", ITEM_HARMONIC, 3},
    {"<SPHERICAL_HARMONIC_EA>", ITEM_HARMONIC, 3},
    {"<SPHERICAL_HARMONIC_ALPHA(L)>", ITEM_HARMONIC, 4},
};

enum { COH_SHIFTS = 50, MULTI_STEP = 10000 };

bool starts(const char *line, const char *prefix) {
  return strncmp(line, prefix, strlen(prefix)) == 0;
}

bool blank(const char *line) { return line[strspn(line, " \t")] == 0; }

// A line that ends a harmonic item's values: another item, the fit report, or
// the blank line that closes every SD data item.
bool ends_values(const char *line) { return line[0] == '>' || starts(line, "RMSD") || blank(line); }

char *copy_trimmed(const char *text) {
  char buf[SDF_LINE + 1];
  snprintf(buf, sizeof buf, "%s", text);
  str_rclip(buf);
  char *p = str_lclip(buf);
  return vok_vm_strdup(p[0] == ' ' ? "" : p);
}

void replace(char **field, char *text) {
  if (!text) return;
  vok_vm_free(*field);
  *field = text;
}

// Three doubles from the text; false unless all three scan as numbers within
// MOL_MAX_COORD (a point far outside any molecule is a broken record).
bool scan_point(const char *text, point3 *p) {
  return sscanf(text, "%lf%lf%lf", &p->x, &p->y, &p->z) == 3 && mol_plausible_point(*p);
}

// ---------------------------------------------------------------------------
// Molfile blocks

// Columns first..last as an integer; false when blank or not a number.
bool count_field(const char *line, int first, int last, int *value) {
  char text[8];
  str_field(line, first, last, 1, text);
  char *end;
  long v = strtol(text, &end, 10);
  if (!text[0] || *end) return false;
  *value = (int)v;
  return true;
}

// The counts line: false (after the warning) unless 1..9999 atoms and 0..9999
// bonds scan.
bool read_counts(const sdf_handle *h, const char *line, int *atoms, int *bonds) {
  if (count_field(line, 1, 3, atoms) && count_field(line, 4, 6, bonds) && *atoms >= 1 &&
      *atoms <= SDF_MAX_ATOMS && *bonds >= 0 && *bonds <= SDF_MAX_BONDS) {
    if (vok_debug_level() > 0) vok_msg("Found %d atoms and %d bonds\n", *atoms, *bonds);
    return true;
  }
  vok_wrn("Bad atom/bond count at line %d in %s ...trying to continue...\n", sdf_lineno(h),
          h->name);
  return false;
}

// One atom line into slot i; false at the end of the data or a bad line
// (reported), which ends the atom block. The symbol token is scanned
// width-bounded: one longer than three characters names no element.
bool read_atom(sdf_handle *h, char *line, sdf_atoms *a, int i) {
  if (sdf_readln(h, line) < 0) {
    vok_err("Unexpected end of file at line %d in %s ...\n", sdf_lineno(h), h->name);
    return false;
  }
  char token[16];
  point3 p;
  if (sscanf(line, "%lf%lf%lf%15s", &p.x, &p.y, &p.z, token) != 4 || !mol_plausible_point(p)) {
    vok_wrn("Bad atom/element data at line %d in %s ...trying to continue...\n", sdf_lineno(h),
            h->name);
    return false;
  }
  int e = strlen(token) <= 3 ? sdf_find_element(token) : -1;
  a->points[i] = p;
  a->element[i] = e;
  a->weight[i] = sdf_get_atwt(e);
  a->radius[i] = sdf_get_rvdw(e);
  snprintf(a->symbol[i], sizeof a->symbol[i], "%s", sdf_get_element(e));
  if (vok_debug_level() > 1) vok_msg("%s -> %d, mass = %.2lf\n", token, e, a->weight[i]);
  return true;
}

// One bond line; false at the end of the data. A line of fewer than two
// numbers, or naming an atom outside 1..atoms, gives no bond.
bool read_bond(sdf_handle *h, char *line, sdf_atoms *a) {
  if (sdf_readln(h, line) < 0) {
    vok_err("Unexpected end of file at line %d in %s ...\n", sdf_lineno(h), h->name);
    return false;
  }
  // Fixed columns of three: scanf's "%3d" would skip the blanks of "  1100"
  // and read atoms 110 and 0 for the bond from atom 1 to atom 100.
  int f[4] = {0, 0, 0, 0}, n = 0;
  while (n < 4 && count_field(line, 3 * n + 1, 3 * n + 3, &f[n])) n++;
  int i = f[0], j = f[1], type = f[2], stereo = f[3];
  if (vok_debug_level() > 1) vok_msg("%3d%3d%3d%3d\n", i, j, type, stereo);
  if (n < 2) {
    vok_wrn("Bad bond data at line %d in %s ...trying to continue...\n", sdf_lineno(h), h->name);
    return true;
  }
  if (i >= 1 && i <= a->n_atoms && j >= 1 && j <= a->n_atoms) {
    a->bonds[a->n_bonds][0] = i - 1;
    a->bonds[a->n_bonds][1] = j - 1;
    a->n_bonds++;
  }
  return true;
}

// Counts, atom and bond blocks. A bad atom line ends the molfile part: the
// lines after it are not bonds, and the data items are found past them.
// False when the blocks stopped before the lines the counts line promised.
bool read_molfile(sdf_handle *h, char *line, sdf_record *r) {
  int atoms = 0, bonds = 0;
  if (!read_counts(h, line, &atoms, &bonds)) return true;
  sdf_atoms *a = sdf_atm_alloc(atoms, bonds);
  if (!a) return true;
  r->atoms = a;
  for (; a->n_atoms < atoms; a->n_atoms++)
    if (!read_atom(h, line, a, a->n_atoms)) return false;
  double mass = 0.0;
  for (int i = 0; i < a->n_atoms; i++) mass += a->weight[i];
  r->mass = (int)std::floor(mass + 0.5);
  for (int k = 0; k < bonds; k++)
    if (!read_bond(h, line, a)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Data items

// The value line of an item; false, with a warning, when the item has none
// (the record ends, or the next item's header follows at once, which is left
// in line for the item loop).
bool read_value(sdf_handle *h, char *line, const char *tag) {
  if (sdf_readln(h, line) >= 0 && line[0] != '>') return true;
  vok_wrn("Data item %s without a value at line %d in %s ...trying to continue...\n", tag,
          sdf_lineno(h), h->name);
  return false;
}

bool read_centre(sdf_handle *h, char *line, const char *tag, point3 *p) {
  if (!read_value(h, line, tag)) return false;
  if (strlen(line) > 28 && scan_point(line + 28, p)) return true;
  vok_wrn("Bad centre data at line %d in %s ...trying to continue...\n", sdf_lineno(h), h->name);
  return false;
}

// "<MOLECULAR_CENTERS>": harmonic centre, then centre of gravity. True when
// both were read.
bool read_centres(sdf_handle *h, char *line, const char *tag, sdf_record *r) {
  point3 coh, cog;
  if (!read_centre(h, line, tag, &coh) || !read_centre(h, line, tag, &cog)) return false;
  if (vok_debug_level() > 0) {
    vok_msg("Spherical harmonic center = %12.6lf%12.6lf%12.6lf\n", coh.x, coh.y, coh.z);
    vok_msg("Center of gravity         = %12.6lf%12.6lf%12.6lf\n", cog.x, cog.y, cog.z);
  }
  double c[6] = {cog.x, cog.y, cog.z, coh.x, coh.y, coh.z};
  memcpy(r->centres, c, sizeof c);
  return true;
}

void read_harmonic(sdf_handle *h, char *line, int component, sdf_record *r) {
  double *values = (double *)vok_vm_get_0(sizeof(double) * SDF_MAX_COEFFS);
  if (!values) return;
  int L = sdf_read_shd(h, line, values);
  vok_shd_set(r->shd, component, L, values);
  vok_vm_free(values);
  r->n_harmonic++;
}

// Acts on one item header; true when a "<MOLECULAR_CENTERS>" item gave both
// centres. The line holding what follows the item is left in line.
bool read_item(sdf_handle *h, char *line, sdf_record *r) {
  for (const item_tag &t : item_tags) {
    if (!sdf_testln(line, t.tag)) continue;
    if (vok_debug_level() > 0) vok_msg("%s\n", t.tag);
    switch (t.kind) {
    case ITEM_CAS:
      if (read_value(h, line, t.tag)) replace(&r->cas, vok_vm_strdup(line));
      break;
    case ITEM_NAME:
      if (read_value(h, line, t.tag)) replace(&r->name, vok_vm_strdup(line));
      break;
    case ITEM_MOLNAME:
      if (read_value(h, line, t.tag)) {
        char *name = copy_trimmed(line);
        if (name && name[0])
          replace(&r->name, name);
        else
          vok_vm_free(name);
      }
      break;
    case ITEM_CENTRES:
      return read_centres(h, line, t.tag, r);
    case ITEM_HARMONIC:
      read_harmonic(h, line, t.component, r);
      return false;  // the harmonic reader leaves the next line in hand
    }
    if (vok_debug_level() > 0 && line[0] != '>') vok_msg("%s\n", line);
    return false;
  }
  sdf_readln(h, line);  // an item of no interest: step past its header
  return false;
}

// ---------------------------------------------------------------------------
// Harmonic rows

// Values of one row into out (count of them); reads on over following lines,
// stopping early at the end of the record, an "RMSD" or a ">" line. False
// when the row stopped short.
bool read_row_values(sdf_handle *h, char *line, const char *p, int count, double *out) {
  for (int k = 0; k < count;) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) {
      if (sdf_readln(h, line) < 0 || ends_values(line)) return false;
      p = line;
      continue;
    }
    char *end;
    double v = strtod(p, &end);
    if (end == p) {
      vok_wrn("Bad SH coefficient at line %d in %s ...trying to continue...\n", sdf_lineno(h),
              h->name);
      return false;
    }
    out[k++] = v;
    p = end;
  }
  return true;
}

// Skips the rest of a harmonic item, leaving its closing line in hand.
void skip_rows(sdf_handle *h, char *line) {
  while (sdf_readln(h, line) >= 0 && !ends_values(line)) {
  }
}

// ---------------------------------------------------------------------------
// Whole files

// Reads records until the file ends, handing each to keep; stops early when
// keep returns false (the record is then the caller's no more).
template <typename Keep> int each_record(const char *path, int order, Keep keep) {
  sdf_handle *h = sdf_open(path, "r");
  if (!h) return -1;
  char line[SDF_LINE + 1];
  int n = 0;
  for (sdf_record *r; (r = sdf_next_record(h, line, order)) != nullptr;)
    if (!keep(r, ++n)) break;
  sdf_close(h);
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles and lines

sdf_handle *sdf_open(const char *path, const char *mode) {
  file_stream *fs = vok_fopen(path, mode ? mode : "r");
  if (!fs) {
    vok_err("Failed to open SDF file %s [%s]\n", path, strerror(errno));
    return nullptr;
  }
  sdf_handle *h = sdf_attach(fs, path);
  if (!h) {
    vok_fclose(fs);
    return nullptr;
  }
  h->owns_stream = 1;
  return h;
}

sdf_handle *sdf_attach(file_stream *fs, const char *name) {
  sdf_handle *h = (sdf_handle *)vok_vm_get_0(sizeof(sdf_handle));
  if (!h) return nullptr;
  h->fs = fs;
  h->name = vok_vm_strdup(name ? name : "");
  h->is_asd = strncasecmp(vok_extname(name ? name : ""), ".ASD", 4) == 0;
  return h;
}

void sdf_close(sdf_handle *handle) {
  if (!handle) return;
  if (handle->owns_stream) vok_fclose(handle->fs);
  vok_vm_free(handle->name);
  vok_vm_free(handle);
}

int sdf_readln_anyway(sdf_handle *handle, char *line) {
  int n = vok_freadln(handle->fs, SDF_LINE + 1, line);
  if (n < 0) {
    line[0] = 0;
    handle->state = SDF_END_OF_FILE;
    return -1;
  }
  if (n > 0 && line[n - 1] == '\r') line[--n] = 0;  // files written on DOS
  if (!blank(line)) handle->text_lines++;
  if (starts(line, "$$$$")) {
    handle->state = SDF_END_OF_RECORD;
    return -1;
  }
  handle->state = SDF_LINE_READ;
  return n;
}

int sdf_readln(sdf_handle *handle, char *line) {
  if (handle->state == SDF_END_OF_FILE || handle->state == SDF_END_OF_RECORD) {
    line[0] = 0;
    return -1;
  }
  return sdf_readln_anyway(handle, line);
}

int sdf_findln(sdf_handle *handle, char *line, const char *prefix) {
  return sdf_findln_copy(handle, line, prefix, nullptr);
}

int sdf_findln_copy(sdf_handle *handle, char *line, const char *prefix, line_buffer *buffer) {
  if (handle->state == SDF_LINE_READ && starts(line, prefix)) return 1;
  while (sdf_readln(handle, line) >= 0) {
    if (starts(line, prefix)) return 1;
    tbf_writeln(buffer, line);
  }
  return -1;
}

bool sdf_testln(const char *line, const char *tag) {
  const char *p = strchr(line, tag[0]);
  return p && starts(p, tag);
}

int sdf_asd(const sdf_handle *handle) { return handle->is_asd; }

const char *sdf_filename(const sdf_handle *handle) { return handle->name; }

int sdf_lineno(const sdf_handle *handle) { return vok_fline(handle->fs); }

void sdf_find_eod(sdf_handle *handle, char *line) {
  while (sdf_readln(handle, line) >= 0) {
  }
}

int sdf_write(sdf_handle *handle, const char *text) { return vok_fputs(handle->fs, text); }

int sdf_writeln(sdf_handle *handle, const char *text) { return vok_fwriteln(handle->fs, text); }

// ---------------------------------------------------------------------------
// Records

sdf_record *sdf_read_mol(sdf_handle *h, char *line, int order) {
  sdf_record *r = (sdf_record *)vok_vm_get_0(sizeof(sdf_record));
  if (!r) return nullptr;
  int first_line = sdf_lineno(h) - 1;  // the record's first line is already read
  r->shd = vok_shd_make(order > 0 ? order : 0);
  sdf_readln(h, line);
  sdf_readln(h, line);
  r->name = copy_trimmed(line);
  if (r->name && !r->name[0]) replace(&r->name, vok_vm_strdup("UNKNOWN"));
  sdf_readln(h, line);
  bool whole = true;
  if (!h->is_asd)
    whole = read_molfile(h, line, r);
  else if (vok_debug_level() > 0)
    vok_msg("Setting default CoH, CoG = [%.5f,%.5f,%.5f]\n", 0.0, 0.0, 0.0);

  bool centres = false;
  sdf_readln(h, line);
  while (sdf_findln(h, line, ">") > 0)
    if (read_item(h, line, r)) centres = true;

  if (!centres && !h->is_asd) {
    const sdf_atoms *a = r->atoms;
    int n = a ? a->n_atoms : 0;
    point3 cog =
        sdf_cog(n, a ? a->points : nullptr, a ? a->radius : nullptr, a ? a->weight : nullptr);
    point3 coh = sdf_coh(n, a ? a->points : nullptr, a ? a->radius : nullptr, cog, h);
    if (vok_debug_level() > 0) {
      vok_msg("Setting CoG = [%.5f,%.5f,%.5f]\n", cog.x, cog.y, cog.z);
      vok_msg("Setting CoH = [%.5f,%.5f,%.5f]\n", coh.x, coh.y, coh.z);
    }
    double c[6] = {cog.x, cog.y, cog.z, coh.x, coh.y, coh.z};
    memcpy(r->centres, c, sizeof c);
  }
  r->n_lines = sdf_lineno(h) - first_line;
  // Blocks that stop short inside the file are a bad record, read on as far
  // as it goes; when the file's end stops them, with no "$$$$" after, the
  // file itself was cut there.
  r->cut = !whole && h->state == SDF_END_OF_FILE;
  return r;
}

sdf_record *sdf_next_record(sdf_handle *h, char *line, int order) {
  int before = h->text_lines;
  if (sdf_readln_anyway(h, line) < 0 && h->state == SDF_END_OF_FILE) return nullptr;
  sdf_record *r = sdf_read_mol(h, line, order);
  // Blank lines after the last "$$$$" are no record.
  if (r && h->text_lines == before && h->state == SDF_END_OF_FILE) {
    sdf_free(r);
    return nullptr;
  }
  return r;
}

int sdf_read_shd(sdf_handle *h, char *line, double *out) {
  if (sdf_readln(h, line) < 0) return -1;
  if (starts(line, "Order =") && sdf_readln(h, line) < 0) return -1;
  if (starts(line, "Center =") && sdf_readln(h, line) < 0) return -1;
  int done = -1;  // last complete row
  for (;;) {
    if (ends_values(line)) return done;
    int L = done + 1;
    char *end;
    long first = strtol(line, &end, 10);
    if (end == line || first != L) {
      vok_wrn(
          "Unexpected L value found when reading SH coefficients at line %d in %s ...trying to "
          "continue...\n",
          sdf_lineno(h), h->name);
      return done;
    }
    if (L > SDF_MAX_L) {
      vok_wrn("SH coefficients beyond L = %d ignored at line %d in %s ...trying to continue...\n",
              SDF_MAX_L, sdf_lineno(h), h->name);
      skip_rows(h, line);
      return done;
    }
    if (!read_row_values(h, line, end, 2 * L + 1, out + L * L)) return done;
    done = L;
    if (sdf_readln(h, line) < 0) return done;
  }
}

int sdf_find_shd(sdf_handle *handle, char *line, const char *tag, double *out) {
  while (sdf_findln(handle, line, ">") > 0) {
    if (sdf_testln(line, tag)) return sdf_read_shd(handle, line, out);
    sdf_readln(handle, line);
  }
  return -1;
}

int sdf_read_vec(sdf_handle *handle, char *line, int per_line, int width, int n, double *out) {
  if (per_line < 1 || width < 1) return 0;
  int k = 0;
  while (k < n && sdf_readln(handle, line) >= 0 && line[0] != '>') {
    int len = (int)strlen(line);
    for (int f = 0; f < per_line && k < n && f * width < len; f++) {
      char field[SDF_LINE + 1];
      snprintf(field, sizeof field, "%.*s", width, line + f * width);
      out[k++] = atof(field);
    }
  }
  return k;
}

int sdf_read_vec_old(sdf_handle *handle, char *line, int n, double *out) {
  int k = 0;
  while (k < n && sdf_readln(handle, line) >= 0 && line[0] != '>') {
    const char *p = line;
    char *end;
    for (double v; k < n && (v = strtod(p, &end), end != p); p = end) out[k++] = v;
  }
  return k;
}

point3 sdf_cog(int n, const point3 *points, const double *radii, const double *weights) {
  (void)radii;
  if (n < 1) return pt_zero();
  double w = 0.0, x = 0.0, y = 0.0, z = 0.0;
  for (int i = 0; i < n; i++) {
    if (vok_debug_level() > 0)
      vok_msg("Coord = [%.6lf,%.6lf,%.6lf] * %.2lf\n", points[i].x, points[i].y, points[i].z,
              weights[i]);
    x += weights[i] * points[i].x, y += weights[i] * points[i].y, z += weights[i] * points[i].z;
    w += weights[i];
  }
  // Atoms of unknown elements weigh nothing; with no weight at all the plain
  // mean stands in.
  if (w == 0.0) return pt_average(n, points);
  return pt_make(x / w, y / w, z / w);
}

point3 sdf_coh(int n, const point3 *points, const double *radii, point3 start,
               const sdf_handle *handle) {
  if (n < 1) return start;  // nothing to be inside of
  point3 c = start;
  for (int shift = 0;; shift++) {
    for (int i = 0; i < n; i++)
      if (d_ptpt(points[i], c) <= radii[i]) return c;
    if (shift == COH_SHIFTS) break;
    if (vok_debug_level() > 0) vok_msg("Old CoH = [%.6lf,%.6lf,%.6lf]\n", c.x, c.y, c.z);
    // Along each axis, a mean of the atoms' offsets weighted by how close
    // each lies to the line through c parallel to that axis.
    double d[3], w[3];
    for (int a = 0; a < 3; a++) d[a] = w[a] = 0.0;
    for (int i = 0; i < n; i++) {
      double dx = points[i].x - c.x, dy = points[i].y - c.y, dz = points[i].z - c.z;
      double e[3] = {std::exp(-std::sqrt(dy * dy + dz * dz)),
                     std::exp(-std::sqrt(dx * dx + dz * dz)),
                     std::exp(-std::sqrt(dx * dx + dy * dy))};
      double o[3] = {dx, dy, dz};
      for (int a = 0; a < 3; a++) d[a] += o[a] * e[a], w[a] += e[a];
    }
    // Atoms hundreds of Angstrom from every line weigh 0: that axis stays.
    c.x += w[0] > 0.0 ? d[0] / w[0] : 0.0;
    c.y += w[1] > 0.0 ? d[1] / w[1] : 0.0;
    c.z += w[2] > 0.0 ? d[2] / w[2] : 0.0;
    if (vok_debug_level() > 0) vok_msg("New CoH = [%.6lf,%.6lf,%.6lf]\n", c.x, c.y, c.z);
  }
  vok_wrn("Failed to shift CoH inside molecule for file %s\n", handle ? handle->name : "");
  return start;
}

// ---------------------------------------------------------------------------
// Construction and release

sdf_atoms *sdf_atm_alloc(int atoms, int bonds) {
  sdf_atoms *a = (sdf_atoms *)vok_vm_get_0(sizeof(sdf_atoms));
  if (!a) return nullptr;
  size_t n = (size_t)(atoms > 0 ? atoms : 1), m = (size_t)(bonds > 0 ? bonds : 1);
  a->points = (point3 *)vok_vm_get_0(sizeof(point3) * n);
  a->element = (int *)vok_vm_get_0(sizeof(int) * n);
  a->weight = (double *)vok_vm_get_0(sizeof(double) * n);
  a->radius = (double *)vok_vm_get_0(sizeof(double) * n);
  a->symbol = (char(*)[4])vok_vm_get_0(sizeof(char[4]) * n);
  a->bonds = (int(*)[2])vok_vm_get_0(sizeof(int[2]) * m);
  if (!a->points || !a->element || !a->weight || !a->radius || !a->symbol || !a->bonds) {
    sdf_atm_free(a);
    return nullptr;
  }
  return a;
}

void sdf_atm_free(sdf_atoms *atoms) {
  if (!atoms) return;
  void *arrays[] = {atoms->points, atoms->element, atoms->weight,
                    atoms->radius, atoms->symbol,  atoms->bonds};
  for (void *p : arrays) vok_vm_free(p);
  vok_vm_free(atoms);
}

void sdf_free(sdf_record *record) {
  if (!record) return;
  sdf_atm_free(record->atoms);
  vok_shd_free(record->shd);
  vok_vm_free(record->cas);
  vok_vm_free(record->name);
  vok_vm_free(record);
}

void sdf_free_all(sdf_record **records, int n) {
  for (int i = 0; records && i < n; i++) {
    sdf_free(records[i]);
    records[i] = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Whole files

int sdf_read_all(const char *path, int max, int order, sdf_record **out) {
  vok_msg("Reading %s\n", path);
  if (max < 1) return 0;
  int n = each_record(path, order, [&](sdf_record *r, int k) {
    out[k - 1] = r;
    return k < max;
  });
  if (n < 0) vok_msg("Failed to open %s\n", path);
  return n;
}

int sdf_read_multi(const char *path, int order, sdf_record ***out) {
  *out = nullptr;
  int capacity = 0;
  bool full = false;
  int n = each_record(path, order, [&](sdf_record *r, int k) {
    if (k > capacity) {
      void *grown = *out ? vok_vm_mod(*out, sizeof(sdf_record *) * (size_t)(capacity + MULTI_STEP))
                         : vok_vm_get(sizeof(sdf_record *) * MULTI_STEP);
      if (!grown || grown == *out) {
        sdf_free(r);
        full = true;
        return false;
      }
      *out = (sdf_record **)grown;
      capacity += MULTI_STEP;
    }
    r->serial = k;
    (*out)[k - 1] = r;
    vok_msg("%s(%d)[%s]\n", path, k, r->name ? r->name : "");
    return true;
  });
  return full ? n - 1 : n;
}

int sdf_read_report(const char *path) {
  return each_record(path, 0, [](sdf_record *r, int) {
    vok_msg("%d\n", r->mass);
    sdf_free(r);
    return true;
  });
}
