#include "vok_solutions.h"

#include "vok_coeffs.h"

#include "vok_lock.h"
#include "vok_log.h"
#include "vok_sort.h"
#include "vok_task.h"
#include "vok_vm.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

// The layouts are part of the hand-off between processes: fixed offsets.
static_assert(offsetof(search_block, id) == 4 && offsetof(search_block, aux) == 52420 &&
                  offsetof(search_block, e1) == 104836 && offsetof(search_block, e2) == 157252 &&
                  offsetof(search_block, e3) == 209668 && sizeof(search_block) == 262084,
              "search block layout");
static_assert(offsetof(scan_block, id) == 4 && offsetof(scan_block, aux) == 87364 &&
                  offsetof(scan_block, e) == 174724 && sizeof(scan_block) == 262084,
              "scan block layout");

solution_buffer soln_buffer = {0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 100.0, 0, 0};

// ---------------------------------------------------------------------------
// Solution buffer

static void move_entry(solution_buffer *b, int to, int from) {
  b->i_buffer[to] = b->i_buffer[from];
  b->l_buffer[to] = b->l_buffer[from];
  b->t_buffer[to] = b->t_buffer[from];
  b->s_buffer[to] = b->s_buffer[from];
  b->e_buffer[to] = b->e_buffer[from];
}

// n guarded bytes for each of the five output arrays, or all null.
static bool get_copies(int n, pair_id **ids, uint16_t **auxs, float **t, float **s, float **e) {
  *ids = (pair_id *)vok_vm_get(sizeof(pair_id) * (size_t)n);
  *auxs = (uint16_t *)vok_vm_get(sizeof(uint16_t) * (size_t)n);
  *t = (float *)vok_vm_get(sizeof(float) * (size_t)n);
  *s = (float *)vok_vm_get(sizeof(float) * (size_t)n);
  *e = (float *)vok_vm_get(sizeof(float) * (size_t)n);
  if (*ids && *auxs && *t && *s && *e) return true;
  void **all[] = {(void **)ids, (void **)auxs, (void **)t, (void **)s, (void **)e};
  for (void **p : all) {
    vok_vm_free(*p);
    *p = nullptr;
  }
  return false;
}

int alloc_soln(int n) {
  free_soln();
  if (n < 1) n = 1;
  if (n > INT_MAX / 2) {
    vok_err("Working buffer for %d orientations is too large.\n", n);
    return -1;
  }
  solution_buffer *b = &soln_buffer;
  size_t cap = 2 * (size_t)n;
  b->i_buffer = (pair_id *)vok_vm_get(sizeof(pair_id) * cap);
  b->l_buffer = (uint16_t *)vok_vm_get(sizeof(uint16_t) * cap);
  b->t_buffer = (float *)vok_vm_get(sizeof(float) * cap);
  b->s_buffer = (float *)vok_vm_get(sizeof(float) * cap);
  b->e_buffer = (float *)vok_vm_get(sizeof(float) * cap);
  b->order = (int *)vok_vm_get(sizeof(int) * cap);
  if (!b->i_buffer || !b->l_buffer || !b->t_buffer || !b->s_buffer || !b->e_buffer || !b->order) {
    free_soln();
    return -1;
  }
  b->n_buffer = (int)cap;
  vok_msg("Working buffer for %d orientations: (%dMb)\n", n, (int)((cap * 14 + 1048575) / 1048576));
  return 0;
}

void free_soln(void) {
  solution_buffer *b = &soln_buffer;
  void **all[] = {(void **)&b->i_buffer, (void **)&b->l_buffer, (void **)&b->t_buffer,
                  (void **)&b->s_buffer, (void **)&b->e_buffer, (void **)&b->order};
  for (void **p : all) {
    vok_vm_free(*p);
    *p = nullptr;
  }
  b->vid_count = 0;
  b->n_buffer = 0;
  b->culled = 0;
}

int push_search(pair_id id, int aux, double e_total, double e_shape, double e_force) {
  solution_buffer *b = &soln_buffer;
  float t = (float)e_total;
  if (b->n_buffer < 2) return -1;
  // The buffer tests the threshold itself, so that what it holds never
  // depends on how current a caller's copy of t_crit was.
  if (!(t < b->t_crit)) return 0;
  if (b->vid_count >= b->n_buffer) {
    if (cull_soln() != 0) return -1;
    // The entry that forced the cull must meet the threshold the cull just
    // set, or the buffer would hold a candidate worse than those it dropped.
    if (!(t < b->t_crit)) return 0;
  }
  int n = b->vid_count++;
  b->i_buffer[n] = id;
  b->l_buffer[n] = (uint16_t)aux;
  b->t_buffer[n] = t;
  b->s_buffer[n] = (float)e_shape;
  b->e_buffer[n] = (float)e_force;
  return 1;
}

int push_scan(pair_id id, int aux, double energy) { return push_search(id, aux, energy, energy, 0.0); }

// Every entry held is below t_crit and every candidate turned away was at or
// above it, so the energy at rank half of the buffer is the one at rank half
// of all candidates so far: the threshold does not depend on their order.
// Repeated ids stay until fetch_soln, for the same reason (which repeats
// meet at a cull depends on when it falls).
int cull_soln(void) {
  solution_buffer *b = &soln_buffer;
  int half = b->n_buffer / 2;
  if (b->vid_count <= half) return 0;
  if (vok_sortf(b->t_buffer, b->vid_count, b->order) != 0) return -1;
  float crit = b->t_buffer[b->order[half]];
  b->t_crit = crit;
  b->culled = 1;
  int kept = 0;
  for (int i = 0; i < b->vid_count; i++)
    if (b->t_buffer[i] < crit) move_entry(b, kept++, i);
  b->vid_count = kept;
  return 0;
}

int tally_soln(pair_id id, int *has_id) {
  solution_buffer *b = &soln_buffer;
  *has_id = 0;
  if (cull_soln() != 0) return -1;
  for (int i = 0; i < b->vid_count && !*has_id; i++) *has_id = b->i_buffer[i] == id;
  return b->vid_count;
}

// The ranked positions in order[0..n-1] thinned to the first (best) entry of
// each id, in rank order; the count kept. -1 without work memory.
static int best_of_each_id(const solution_buffer *b, int *order, int n) {
  uint32_t *ranked = (uint32_t *)vok_vm_get(sizeof(uint32_t) * (size_t)n);
  int *by_id = (int *)vok_vm_get(sizeof(int) * (size_t)n);
  unsigned char *keep = (unsigned char *)vok_vm_get_0((size_t)n);
  int kept = -1;
  if (ranked && by_id && keep) {
    for (int i = 0; i < n; i++) ranked[i] = b->i_buffer[order[i]];
    // A stable sort by id: within each id the ranks stay ascending, so the
    // first of every run is that id's best entry.
    if (vok_sortu(ranked, n, by_id) == 0) {
      for (int i = 0; i < n; i++)
        if (i == 0 || ranked[by_id[i]] != ranked[by_id[i - 1]]) keep[by_id[i]] = 1;
      kept = 0;
      for (int i = 0; i < n; i++)
        if (keep[i]) order[kept++] = order[i];
    }
  }
  vok_vm_free(ranked);
  vok_vm_free(by_id);
  vok_vm_free(keep);
  return kept;
}

// The entries to hand out, ranked, in b->order; their count, or -1.
static int ranked_entries(solution_buffer *b) {
  if (cull_soln() != 0 || vok_rank_hits(b->vid_count, b->t_buffer, b->i_buffer, b->l_buffer, b->order) != 0)
    return -1;
  int n = b->vid_count;
  return b->culled && n > 1 ? best_of_each_id(b, b->order, n) : n;
}

int fetch_soln(pair_id **ids, uint16_t **auxs, float **e_total, float **e_shape, float **e_force) {
  solution_buffer *b = &soln_buffer;
  int held = b->n_buffer > 0 ? ranked_entries(b) : 0;
  int n = held > 0 ? held : 1;
  if (held < 0) *ids = nullptr, *auxs = nullptr, *e_total = *e_shape = *e_force = nullptr;
  if (held < 0 || !get_copies(n, ids, auxs, e_total, e_shape, e_force)) {
    free_soln();
    return -1;
  }
  for (int i = 0; i < held; i++) {
    int k = b->order[i];
    (*ids)[i] = b->i_buffer[k];
    (*auxs)[i] = b->l_buffer[k];
    (*e_total)[i] = b->t_buffer[k];
    (*e_shape)[i] = b->s_buffer[k];
    (*e_force)[i] = b->e_buffer[k];
  }
  if (held == 0) {
    // Nothing found: the stage goes on from the start orientation.
    (*ids)[0] = b->vid_zero;
    (*auxs)[0] = 0;
    (*e_total)[0] = (*e_shape)[0] = (*e_force)[0] = 0.0f;
  }
  free_soln();
  return n;
}

int vok_rank_hits(int n, const float *energy, const uint32_t *id, const uint16_t *aux, int *order) {
  if (n <= 0) return 0;
  if (vok_sortf(energy, n, order) != 0) return -1;
  // The radix sort leaves equal energies in (or, when negative, against)
  // their order in the arrays; each run of them is put in id, aux order.
  auto before = [&](int a, int c) { return id[a] != id[c] ? id[a] < id[c] : aux[a] < aux[c]; };
  for (int i = 0; i < n;) {
    int j = i + 1;
    while (j < n && energy[order[j]] == energy[order[i]]) j++;
    if (j - i > 1) std::sort(order + i, order + j, before);
    i = j;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Hit blocks
//
// Both block kinds are a count followed by arrays of capacity 32-bit words, so
// one set of functions moves either; the typed functions below fill and read
// the entries.

struct block_kind {
  const char *name;
  int capacity;     // entries per array
  int arrays;       // 32-bit arrays after the count
  int shared_index; // shared work block
  void *local;      // this process's block, guarded
  void *shared;
};

enum { SEARCH_KIND, SCAN_KIND };

static block_kind kinds[] = {
    {"search", SEARCH_BLOCK_HITS, 5, 4, nullptr, nullptr},
    {"scan", SCAN_BLOCK_HITS, 3, 3, nullptr, nullptr},
};

static shared_block_fn shared_lookup = vok_shared_mem;

static int32_t *count_of(void *block) { return (int32_t *)block; }

// The count and the first n words of every array, n kept within the
// capacity so that a damaged count can never carry a copy past the block.
static void copy_block(const block_kind *k, void *dst, const void *src) {
  int n = *(const int32_t *)src;
  if (n < 0) n = 0;
  if (n > k->capacity) n = k->capacity;
  *count_of(dst) = n;
  for (int j = 0; j < k->arrays; j++) {
    size_t at = 4 + (size_t)j * (size_t)k->capacity * 4;
    memcpy((char *)dst + at, (const char *)src + at, (size_t)n * 4);
  }
}

static int alloc_block(block_kind *k) {
  if (!k->local) k->local = vok_vm_get_0(sizeof(search_block));
  if (!k->local) return -1;
  // A block kept from an earlier stage may still hold that stage's count.
  *count_of(k->local) = 0;
  // Looked up for every stage: the shared blocks may have been freed and made
  // again since the last one, at another address.
  k->shared = shared_lookup(k->shared_index);
  return 0;
}

static void free_block(block_kind *k) {
  vok_vm_free(k->local);
  k->local = nullptr;
}

static bool ready(const block_kind *k) {
  if (k->local && k->shared) return true;
  vok_err("No %s hit blocks for the worker tasks.\n", k->name);
  return false;
}

static int flush_block(block_kind *k) {
  if (vok_write_acquire(0) != 0) return -1;
  copy_block(k, k->shared, k->local);
  *count_of(k->local) = 0;
  return vok_write_release(0);
}

// After an entry was appended: the block goes when full or at an end marker.
static int posted(block_kind *k, uint32_t id) {
  if (*count_of(k->local) >= k->capacity || id == (uint32_t)VOK_TASK_END) return flush_block(k);
  return 0;
}

static const void *fetch_block(block_kind *k) {
  if (!ready(k) || vok_read_acquire(0) != 0) return nullptr;
  copy_block(k, k->local, k->shared);
  vok_read_release(0);
  return k->local;
}

// The index of the next entry in the private block, fetching blocks (empty
// ones are passed over) until there is one: 1, 0 when every task has ended,
// -1 when the stage was lost.
static int next_index(block_kind *k, hit_stream *s, int *i) {
  if (s->tasks_left <= 0) return 0;
  while (s->next >= s->count) {
    if (!fetch_block(k)) return -1;
    s->blocks++;
    s->next = 0;
    s->count = *count_of(k->local);
  }
  *i = s->next++;
  return 1;
}

static void end_of_stream(hit_stream *s, uint32_t id) {
  if (id != (uint32_t)VOK_TASK_END) return;
  s->tasks_left--;
  s->next = s->count;
}

void vok_hit_block_lookup(shared_block_fn fn) {
  shared_lookup = fn ? fn : vok_shared_mem;
  for (block_kind &k : kinds) k.shared = nullptr;
}

int alloc_search_block(void) { return alloc_block(&kinds[SEARCH_KIND]); }
int alloc_scan_block(void) { return alloc_block(&kinds[SCAN_KIND]); }
void *vok_work_block(int i) { return shared_lookup(i); }

int search_block_shared(void) { return kinds[SEARCH_KIND].shared != nullptr; }
void free_search_block(void) { free_block(&kinds[SEARCH_KIND]); }
void free_scan_block(void) { free_block(&kinds[SCAN_KIND]); }

int post_search_block(uint32_t id, int aux, double e1, double e2, double e3) {
  block_kind *k = &kinds[SEARCH_KIND];
  if (!ready(k)) return -1;
  search_block *b = (search_block *)k->local;
  int n = b->n++;
  b->id[n] = id;
  b->aux[n] = aux;
  b->e1[n] = (float)e1;
  b->e2[n] = (float)e2;
  b->e3[n] = (float)e3;
  return posted(k, id);
}

int post_scan_block(uint32_t id, int aux, double e) {
  block_kind *k = &kinds[SCAN_KIND];
  if (!ready(k)) return -1;
  scan_block *b = (scan_block *)k->local;
  int n = b->n++;
  b->id[n] = id;
  b->aux[n] = aux;
  b->e[n] = (float)e;
  return posted(k, id);
}

const search_block *fetch_search_block(void) {
  return (const search_block *)fetch_block(&kinds[SEARCH_KIND]);
}

const scan_block *fetch_scan_block(void) { return (const scan_block *)fetch_block(&kinds[SCAN_KIND]); }

void hit_stream_start(hit_stream *s, int ntask) { *s = hit_stream{ntask, 0, 0, 0}; }

int next_search_hit(hit_stream *s, search_hit *h) {
  int i, r = next_index(&kinds[SEARCH_KIND], s, &i);
  if (r != 1) return r;
  const search_block *b = (const search_block *)kinds[SEARCH_KIND].local;
  *h = search_hit{b->id[i], b->aux[i], b->e1[i], b->e2[i], b->e3[i]};
  end_of_stream(s, h->id);
  return 1;
}

int next_scan_hit(hit_stream *s, scan_hit *h) {
  int i, r = next_index(&kinds[SCAN_KIND], s, &i);
  if (r != 1) return r;
  const scan_block *b = (const scan_block *)kinds[SCAN_KIND].local;
  *h = scan_hit{b->id[i], b->aux[i], b->e[i]};
  end_of_stream(s, h->id);
  return 1;
}
