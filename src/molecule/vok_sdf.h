// MDL SD and ASD files.
//
// An SD file is a run of records, each an MDL molfile (three header lines, a
// counts line, the atom block, the bond block) followed by data items
// ("> <TAG>" and its value lines) and ended by a line "$$$$". An ASD file
// (extension ".asd", case ignored) holds the same data items with the header
// lines but no counts line, atom block or bond block. Besides a name a record
// may carry its two centres ("<MOLECULAR_CENTERS>") and real spherical-
// harmonic expansions of its surface and of properties on it, stored in the
// record's shd_set by component: 0 SURFACE, 1 MEP, 2 IEL, 3 EAL (or EA),
// 4 ALPHA(L). A harmonic row L holds 2L+1 values, blank-separated and free to
// run over several lines, stored from index L*L on; rows stop at L = 32.
//
// The name is the molfile's third header line, trimmed, "UNKNOWN" when
// blank, replaced by a "<NAME>" or non-empty "<MOLNAME>" item. Coordinates
// are in Angstrom; atom and bond numbers in the file count from 1 and are
// held from 0.
//
// A sdf_handle wraps one read stream (sdf_open, or sdf_attach over a stream
// the caller opened, so tests can feed text). A bad record never stops the
// read: wrong counts, short or non-numeric lines, coordinates beyond
// MOL_MAX_COORD (vok_mol.h) and items without values are
// reported with the line number and file name, the rest of the record is
// read, and the record is still returned. Records own their atoms, strings
// and harmonic set until sdf_free. A record whose atom or bond block the end
// of the file stops (a file cut short) is marked cut.
//
// vok_load_sdf (declared with the store in vok_mol.h) puts every record of a
// file into one store as one model, one chain ('A' + k mod 26) and one
// residue "SDF" numbered k+1, so model numbers and chain letters stay in step
// with the file even for records without atoms.
#pragma once

#include "vok_geom.h"
#include "vok_shd.h"

struct file_stream;
struct line_buffer;
struct mol_store;

// Longest line read (the rest of a longer one is skipped), the record
// limits, and the largest harmonic row.
enum {
  SDF_LINE = 132,
  SDF_MAX_ATOMS = 9999,
  SDF_MAX_BONDS = 9999,
  SDF_MAX_L = 32,
  SDF_MAX_COEFFS = (SDF_MAX_L + 1) * (SDF_MAX_L + 1)
};

// Line state of a handle.
enum { SDF_LINE_READ = 1, SDF_END_OF_FILE = -1, SDF_END_OF_RECORD = -9 };

struct sdf_handle {
  file_stream *fs;
  int state;  // SDF_LINE_READ, SDF_END_OF_FILE or SDF_END_OF_RECORD
  int is_asd;
  int owns_stream;  // closed by sdf_close
  int text_lines;   // lines read that hold more than blanks
  char *name;       // file name for messages, owned
};

struct sdf_atoms {
  int n_atoms, n_bonds;
  point3 *points;
  int *element;       // row of the element table, -1 unknown
  double *weight;     // atomic weight
  double *radius;     // van der Waals radius, Angstrom
  char (*symbol)[4];  // table symbol, "XX" when unknown
  int (*bonds)[2];    // 0-based atom pairs
};

struct sdf_record {
  int n_harmonic;  // harmonic data items read
  int n_lines;     // lines the record took
  int serial;      // 1-based position in the file (sdf_read_multi)
  int mass;        // rounded sum of atomic weights
  int cut;         // the file ends inside the atom or bond block: it was cut short
  char *cas;       // "<CAS_RN>"/"<CAS>" text, null when none
  char *name;
  double centres[6];  // centre of gravity x, y, z, then harmonic centre
  sdf_atoms *atoms;
  shd_set *shd;
};

// --- Handles and lines -------------------------------------------------------
// Opens path ("r" to read); null after "Failed to open SDF file %s [%s]\n".
sdf_handle *sdf_open(const char *path, const char *mode);
// A handle reading an open stream that stays the caller's; name is used for
// messages and decides the ASD flag. Null when memory runs out.
sdf_handle *sdf_attach(file_stream *fs, const char *name);
// Closes the stream when the handle opened it, and frees the handle.
void sdf_close(sdf_handle *handle);
// Reads the next line into line (SDF_LINE + 1 bytes): its length, or -1 at
// the end of the file (state -1) or at a "$$$$" line (state -9).
int sdf_readln_anyway(sdf_handle *handle, char *line);
// As sdf_readln_anyway, but -1 without reading once the record or file ended.
int sdf_readln(sdf_handle *handle, char *line);
// 1 when the current line or a later one of the record begins with prefix
// (left in line); -1 at the end of the record or file.
int sdf_findln(sdf_handle *handle, char *line, const char *prefix);
// sdf_findln that appends every line it passes over to buffer.
int sdf_findln_copy(sdf_handle *handle, char *line, const char *prefix, line_buffer *buffer);
// True when the text from the first occurrence of tag[0] in line begins with
// tag.
bool sdf_testln(const char *line, const char *tag);
int sdf_asd(const sdf_handle *handle);
const char *sdf_filename(const sdf_handle *handle);
int sdf_lineno(const sdf_handle *handle);
// Skips the rest of the record.
void sdf_find_eod(sdf_handle *handle, char *line);
// Writes text (and a newline) through the handle's stream; 0 or -1.
int sdf_write(sdf_handle *handle, const char *text);
int sdf_writeln(sdf_handle *handle, const char *text);

// --- Records -----------------------------------------------------------------
// Reads one record whose first line is already in line; its harmonic set is
// made at order `order`. Null only when memory runs out.
sdf_record *sdf_read_mol(sdf_handle *handle, char *line, int order);
// Reads the first line of the next record and the record: null at the end
// of the file (blank lines after the last "$$$$" are no record) or when
// memory runs out. A "$$$$" line where a record should start is an empty
// record, so that record k of the file stays record k.
sdf_record *sdf_next_record(sdf_handle *handle, char *line, int order);
// Reads one harmonic item into out (SDF_MAX_COEFFS doubles): the highest
// complete row L, or -1 when none. Rows past L = 32 are skipped with a
// warning.
int sdf_read_shd(sdf_handle *handle, char *line, double *out);
// Finds the item tag in the record and reads its harmonic rows: L or -1.
int sdf_find_shd(sdf_handle *handle, char *line, const char *tag, double *out);
// Reads n doubles in fields of width columns, per_line fields to a line,
// stopping at a ">" line; the number read.
int sdf_read_vec(sdf_handle *handle, char *line, int per_line, int width, int n, double *out);
// The same with blank-separated values.
int sdf_read_vec_old(sdf_handle *handle, char *line, int n, double *out);
// Weighted centre sum(w p) / sum(w); the plain mean when the weights sum to
// 0, the origin when n < 1.
point3 sdf_cog(int n, const point3 *points, const double *radii, const double *weights);
// From start, shifts a centre until it lies inside some atom sphere (at most
// 50 shifts, then a warning and start); start itself when n < 1.
point3 sdf_coh(int n, const point3 *points, const double *radii, point3 start,
               const sdf_handle *handle);

// --- Construction and release -------------------------------------------------
// Room for the given numbers of atoms and bonds (counts 0); null when memory
// runs out.
sdf_atoms *sdf_atm_alloc(int atoms, int bonds);
void sdf_atm_free(sdf_atoms *atoms);
void sdf_free(sdf_record *record);
void sdf_free_all(sdf_record **records, int n);

// --- Whole files (tools; the program opens SD files through vok_load_sdf) ----
// Reads up to max records into out; the number read, -1 when the file
// cannot be opened.
int sdf_read_all(const char *path, int max, int order, sdf_record **out);
// Reads every record into *out (a guarded array the caller frees with
// sdf_free_all and vok_vm_free); the count, or -1.
int sdf_read_multi(const char *path, int order, sdf_record ***out);
// Counts the records, printing each one's mass; the count, or -1.
int sdf_read_report(const char *path);

// Reads an open SD or ASD stream (name gives the file name and the ASD flag)
// into store, which must be empty and current. 1 when read; 0 after "No
// molecule found in SDF file: NAME" when no record brought atoms or a
// harmonic item (an empty file, or one of other bytes), and 0 when the file
// was cut short (a record marked cut) or its stream failed before the end
// (vok_file.h): nothing of such a file is loaded. The store is then emptied.
int vok_read_sdf(file_stream *fs, const char *name, mol_store *store);
