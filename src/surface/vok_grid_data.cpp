// GRID probes and the probe table.
#include "vok_grid_data.h"

#include "vok_datafile.h"
#include "vok_file.h"
#include "vok_log.h"
#include "vok_vm.h"

#include <cstdio>
#include <cstring>

static_assert(sizeof(grid_data_row) == 28, "a table row is four 6-byte names and a float");

namespace {

struct probe_row {
  int code;
  const char *name;
  int opposite;  // row of the probe that binds where this one does
};

// The names are stored here once; the table's probes name them.
const probe_row probes[] = {{990, "DRY", 0}, {993, "N3+", 2}, {996, "O::", 1}};

enum { kGrowRows = 500, kLineMax = 80, kNameMax = 5 };

struct probe_table {
  grid_data_row *rows;
  int count;
};
probe_table table;

// Cuts the line at its first '#' and its first '!'.
void cut_comments(char *line) {
  for (const char *mark = "#!"; *mark; mark++) {
    char *at = strchr(line, *mark);
    if (at) *at = 0;
  }
}

// Scans one cut line into row: 1 taken, 0 blank, -1 bad (fewer than five
// fields, a value that is no number, or a name too long for its field).
int scan_row(const char *line, grid_data_row *row) {
  char f[4][kLineMax + 1];
  int n = sscanf(line, "%80s%80s%80s%80s%f", f[0], f[1], f[2], f[3], &row->value);
  if (n <= 0) return 0;
  if (n < 5) return -1;
  for (const auto &name : f)
    if (strlen(name) > kNameMax) return -1;
  char *fields[] = {row->atom, row->name2, row->residue, row->probe};
  for (int i = 0; i < 4; i++) memcpy(fields[i], f[i], strlen(f[i]) + 1);  // fits: checked above
  return 1;
}

// A row slot for the next line, growing the block by 500 rows when full;
// null after a message when memory is short.
grid_data_row *next_row(int *capacity, const char *path) {
  if (table.count < *capacity) return &table.rows[table.count];
  size_t bytes = sizeof(grid_data_row) * (size_t)(*capacity + kGrowRows);
  grid_data_row *grown =
      table.rows ? (grid_data_row *)vok_vm_mod(table.rows, bytes) : (grid_data_row *)vok_vm_get(bytes);
  if (!grown || grown == table.rows) {
    vok_err("No memory for the grid data table of %s after %d rows.\n", path, table.count);
    return nullptr;
  }
  table.rows = grown;
  *capacity += kGrowRows;
  return &table.rows[table.count];
}

void read_rows(file_stream *fs, const char *path) {
  int capacity = 0;
  char line[kLineMax + 1];
  while (vok_freadln(fs, sizeof line, line) >= 0) {
    cut_comments(line);
    grid_data_row *row = next_row(&capacity, path);
    if (!row) break;
    int got = scan_row(line, row);
    if (got < 0) {
      vok_wrn("Bad grid line ignored: %s\n", line);
      vok_wrn("(%s, line %d: expected atom, name, residue and probe names of at most 5 characters "
              "and a value)\n",
              path, vok_fline(fs));
    }
    if (got > 0) table.count++;
  }
}

}  // namespace

const char *probe_num_to_name(int code) {
  for (const probe_row &p : probes)
    if (p.code == code) return p.name;
  return "";
}

const char *probe_name_to_opposite(const char *name) {
  for (const probe_row &p : probes)
    if (p.name == name) return probes[p.opposite].name;
  return "";
}

int vok_open_grid_data(void) {
  vok_vm_free(table.rows);
  table = probe_table{nullptr, 0};
  const char *path;
  file_stream *fs = vok_open_table(nullptr, "grid_data.dat", DATA_ONLY, &path);
  if (!fs) {
    vok_err("Failed to open grid data file: %s\n", path);
    vok_err("Make sure that VOK_ROOT is set to Vok's home directory.\n");
    return 0;
  }
  read_rows(fs, path);
  vok_fclose(fs);
  if (table.count == 0) {
    vok_vm_free(table.rows);
    table.rows = nullptr;
  } else {
    // Trim to the rows read; a failed trim keeps the larger block.
    table.rows = (grid_data_row *)vok_vm_mod(table.rows, sizeof(grid_data_row) * (size_t)table.count);
  }
  return table.count;
}

int vok_grid_data(const char *residue, const char *atom, const char *probe) {
  if (table.count == 0) vok_open_grid_data();
  for (int i = 0; i < table.count; i++) {
    const grid_data_row &r = table.rows[i];
    if (!strcmp(r.residue, residue) && !strcmp(r.atom, atom) && !strcmp(r.probe, probe)) return 1;
  }
  return 0;
}

void vok_grid_test(void) {
  if (table.count == 0) vok_open_grid_data();
  for (int i = 0; i < table.count; i++) {
    const grid_data_row &r = table.rows[i];
    vok_msg("%6d %s %s %s %s %.3f\n", i, r.atom, r.name2, r.residue, r.probe, r.value);
  }
}
