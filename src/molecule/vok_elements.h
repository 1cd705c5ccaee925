// Element table and text-line buffer.
//
// Two small building blocks of the SD reader. The element table is built in:
// 80 rows, hydrogen to mercury in order of atomic number, so a row number is
// the atomic number minus one. Each row gives the element's symbol (case as
// chemists write it, "Cl" not "CL"), atomic weight, van der Waals radius in
// Angstrom and its count of atomic orbitals in the semi-empirical d-orbital
// methods. Rows that have no weight (the lanthanides) read 0, so an atom of
// them does not move a centre of gravity.
//
// The line buffer is a growable list of copied, NUL-terminated text lines.
// The caller owns a buffer from tbf_open until tbf_close, which frees every
// line; all memory comes from the guarded allocator.
#pragma once

enum { SDF_N_ELEMENTS = 80 };

// Row of the first element whose symbol equals the text exactly
// (case-sensitive); -1 when none.
int sdf_find_element(const char *symbol);
// Symbol of row n; "XX" outside 0..79.
const char *sdf_get_element(int n);
// Atomic weight / van der Waals radius (Angstrom) of row n; 0.0 outside 0..79.
double sdf_get_atwt(int n);
double sdf_get_rvdw(int n);
// Atomic orbitals of row n for a semi-empirical method: 4 outside 0..79, 1
// for H and He, 4 unless the method is "MNDOD" or "AM1*" (sp basis only),
// else the row's count, 4 when the row has none listed.
int sdf_get_naos(int n, const char *method);

struct line_buffer {
  int count;
  int capacity;
  char **lines;
};

// A new empty buffer with room for capacity lines (5000 when capacity < 1);
// null when memory runs out.
line_buffer *tbf_open(int capacity);
// Appends a copy of text, growing by 5000 lines when full. A null buffer or
// text is ignored.
void tbf_writeln(line_buffer *buffer, const char *text);
// Formats n doubles with the printf-style format (one conversion), joins
// per_line of them into each line and appends the lines; the last may be
// shorter. A line holds at most 132 characters: what would run past is cut.
// per_line < 1 puts on each line as many values as fit in 132 characters.
void tbf_writev(line_buffer *buffer, int per_line, const char *format, int n, const double *values);
// Line count (0 for a null buffer); line i, null outside 0..count-1.
int tbf_size(const line_buffer *buffer);
const char *tbf_line(const line_buffer *buffer, int i);
// Frees the lines and the buffer; null is allowed.
void tbf_close(line_buffer *buffer);
