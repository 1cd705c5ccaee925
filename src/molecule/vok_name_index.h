// Hash index over the rows of a name table.
//
// The chemistry tables are searched once per atom while a structure loads, by
// a pair of short names (residue and atom, residue and hydrogen). A linear
// scan of a thousand rows per atom would make loading quadratic in practice,
// so each table keeps an open-addressing index from the name pair to the
// first row (in file order) that carries it: the answer a scan from the top
// would give. The index owns one guarded array; rows are read back through a
// caller's key function, so the index stores only row numbers.
#pragma once

// Writes the two names of row `row` of the caller's table.
typedef void (*name_key_fn)(const void *table, int row, const char **a, const char **b);

struct name_index {
  int *slot;  // row + 1 per slot, 0 for an empty slot
  int size;   // a power of two, at least twice the row count
};

// Indexes rows 0..n-1 of table, keeping the first row of each name pair.
// 0, or -1 when memory runs out (the index is then empty and every find
// misses, which callers treat as "not listed").
int name_index_build(name_index *index, const void *table, int n, name_key_fn key);
// The first row holding (a, b), or -1.
int name_index_find(const name_index *index, const void *table, name_key_fn key, const char *a,
                    const char *b);
void name_index_free(name_index *index);
