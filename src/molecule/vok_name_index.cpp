// Hash index over the rows of a name table.
#include "vok_name_index.h"

#include "vok_vm.h"

#include <cstdint>
#include <cstring>

// FNV-1a over both names, with a separator byte so that ("AB", "C") and
// ("A", "BC") differ.
static uint32_t pair_hash(const char *a, const char *b) {
  uint32_t h = 2166136261u;
  for (; *a; a++) h = (h ^ (unsigned char)*a) * 16777619u;
  h = (h ^ 0xffu) * 16777619u;
  for (; *b; b++) h = (h ^ (unsigned char)*b) * 16777619u;
  return h;
}

static bool same_pair(const void *table, name_key_fn key, int row, const char *a, const char *b) {
  const char *ra, *rb;
  key(table, row, &ra, &rb);
  return strcmp(ra, a) == 0 && strcmp(rb, b) == 0;
}

int name_index_build(name_index *index, const void *table, int n, name_key_fn key) {
  name_index_free(index);
  if (n < 1) return 0;
  int size = 16;
  while (size < 2 * n) size *= 2;
  index->slot = (int *)vok_vm_get_0(sizeof(int) * (size_t)size);
  if (!index->slot) return -1;
  index->size = size;
  for (int row = 0; row < n; row++) {
    const char *a, *b;
    key(table, row, &a, &b);
    unsigned k = pair_hash(a, b) & (unsigned)(size - 1);
    // Linear probing; a pair already present keeps its first row.
    while (index->slot[k] && !same_pair(table, key, index->slot[k] - 1, a, b))
      k = (k + 1) & (unsigned)(size - 1);
    if (!index->slot[k]) index->slot[k] = row + 1;
  }
  return 0;
}

int name_index_find(const name_index *index, const void *table, name_key_fn key, const char *a,
                    const char *b) {
  if (!index->slot || !a || !b) return -1;
  unsigned mask = (unsigned)(index->size - 1);
  for (unsigned k = pair_hash(a, b) & mask; index->slot[k]; k = (k + 1) & mask)
    if (same_pair(table, key, index->slot[k] - 1, a, b)) return index->slot[k] - 1;
  return -1;
}

void name_index_free(name_index *index) {
  vok_vm_free(index->slot);
  index->slot = nullptr;
  index->size = 0;
}
