// A stream of hits from worker tasks to the lead, made the way the search
// stages make theirs: each task fills a private block and hands it over through
// hand-off lock 0 when it is full, or at its end marker (id VOK_TASK_END, aux =
// the number of items the task evaluated); the lead fetches blocks until it
// has seen one end marker per task. Shared by the task tests and the hand-off
// benchmark; the block is a test record, not the docking layer's.
#pragma once

#include "vok_lock.h"
#include "vok_task.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace handoff {

const int kMaxHits = 13104;  // the search block's capacity

struct hit_block {
  int32_t n;
  uint32_t id[kMaxHits];
  int32_t aux[kMaxHits];
  float e1[kMaxHits], e2[kMaxHits], e3[kMaxHits];
};

struct hit {
  uint32_t id;
  int32_t aux;
  float e1, e2, e3;
};

// The stage's items: item i gives a hit unless i mod 3 = 1, with energies that
// repeat often (equal keys) and go negative.
inline bool gives_hit(int i) { return i % 3 != 1; }
inline hit item_hit(int i, int task) {
  float e = (float)((i * 7919) % 101 - 50) * 0.5f;
  return hit{(uint32_t)i, task, e, -e, (float)i};
}

inline void copy_block(hit_block *dst, const hit_block *src) {
  int n = src->n;
  dst->n = n;
  memcpy(dst->id, src->id, n * sizeof src->id[0]);
  memcpy(dst->aux, src->aux, n * sizeof src->aux[0]);
  memcpy(dst->e1, src->e1, n * sizeof src->e1[0]);
  memcpy(dst->e2, src->e2, n * sizeof src->e2[0]);
  memcpy(dst->e3, src->e3, n * sizeof src->e3[0]);
}

// The private side of one process (a task's outgoing block, the lead's copy).
inline hit_block *local_block() {
  static hit_block block;
  return &block;
}

inline void flush(hit_block *shared) {
  hit_block *mine = local_block();
  vok_write_acquire(0);
  copy_block(shared, mine);
  mine->n = 0;
  vok_write_release(0);
}

// Appends one hit; hands the block over when it holds flush_at hits or the
// hit is an end marker.
inline void post(hit_block *shared, int flush_at, const hit &h) {
  hit_block *mine = local_block();
  int n = mine->n++;
  mine->id[n] = h.id;
  mine->aux[n] = h.aux;
  mine->e1[n] = h.e1;
  mine->e2[n] = h.e2;
  mine->e3[n] = h.e3;
  if (mine->n >= flush_at || (int32_t)h.id == VOK_TASK_END) flush(shared);
}

inline void post_end(hit_block *shared, int flush_at, int evaluated) {
  post(shared, flush_at, hit{(uint32_t)VOK_TASK_END, evaluated, 0, 0, 0});
}

// Task t's share of the items, ending with its marker; the caller ends the task.
inline void stream_items(hit_block *shared, int flush_at, int t, int ntask, int nitems) {
  local_block()->n = 0;
  int evaluated = 0;
  for (int i = t; i < nitems; i += ntask, evaluated++)
    if (gives_hit(i)) post(shared, flush_at, item_hit(i, t));
  post_end(shared, flush_at, evaluated);
}

// The serial loop's hits, in item order.
inline std::vector<hit> serial_hits(int nitems, int ntask) {
  std::vector<hit> out;
  for (int i = 0; i < nitems; i++)
    if (gives_hit(i)) out.push_back(item_hit(i, ntask ? i % ntask : 0));
  return out;
}

// The lead's collection loop: hits and end-marker totals until every task has
// ended its stream. 0, or -1 when the stage was lost (a task died).
inline int collect(hit_block *shared, int ntask, std::vector<hit> *hits, std::vector<int> *totals) {
  hit_block *mine = local_block();
  for (int left = ntask; left > 0;) {
    if (vok_read_acquire(0) != 0) return -1;
    copy_block(mine, shared);
    vok_read_release(0);
    for (int k = 0; k < mine->n && left > 0; k++) {
      if ((int32_t)mine->id[k] == VOK_TASK_END) {
        if (totals) totals->push_back(mine->aux[k]);
        left--;
      } else if (hits) {
        hits->push_back(hit{mine->id[k], mine->aux[k], mine->e1[k], mine->e2[k], mine->e3[k]});
      }
    }
  }
  return 0;
}

}  // namespace handoff
