// The solution buffer against a plain reference (rank everything, keep what
// lies strictly below the energy at the requested size), its culls on small
// fixtures, and the hit blocks streamed by forked tasks to the lead.
#include "../runtime/lock_fixture.h"
#include "../runtime/vok_capture.h"
#include "vok_solutions.h"
#include "vok_sort.h"
#include "vok_task.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct cand {
  uint32_t id;
  int aux;
  float t, s, e;
};

// What an engine does with each candidate: only energies below the threshold
// reach the buffer.
void engine_push(const cand &c) {
  if (c.t < soln_buffer.t_crit) push_search(c.id, c.aux, c.t, c.s, c.e);
}

std::vector<cand> fetched(void) {
  pair_id *ids;
  uint16_t *auxs;
  float *t, *s, *e;
  int n = fetch_soln(&ids, &auxs, &t, &s, &e);
  std::vector<cand> out;
  for (int i = 0; i < n; i++) out.push_back(cand{ids[i], auxs[i], t[i], s[i], e[i]});
  for (void *p : {(void *)ids, (void *)auxs, (void *)t, (void *)s, (void *)e}) vok_vm_free(p);
  return out;
}

std::vector<uint32_t> ids_of(const std::vector<cand> &v) {
  std::vector<uint32_t> out;
  for (const cand &c : v) out.push_back(c.id);
  return out;
}

// The ranking rule stated plainly: ascending energy, then id, then aux.
void rank_plainly(std::vector<cand> &v) {
  std::sort(v.begin(), v.end(), [](const cand &a, const cand &b) {
    if (a.t != b.t) return a.t < b.t;
    return a.id != b.id ? a.id < b.id : a.aux < b.aux;
  });
}

// The reference: every candidate below the start threshold; when more than n
// of them, those strictly below the energy at rank n (0-based) and, of each
// id, only the best; ranked. *within gets the count before the ids are
// thinned (the hits within the final threshold).
std::vector<cand> best_of(const std::vector<cand> &all, size_t n, float start, size_t *within = nullptr) {
  std::vector<cand> below;
  for (const cand &c : all)
    if (c.t < start) below.push_back(c);
  std::vector<float> e;
  for (const cand &c : below) e.push_back(c.t);
  std::sort(e.begin(), e.end());
  bool culled = e.size() > n;
  float crit = culled ? e[n] : start;
  std::vector<cand> out;
  for (const cand &c : below)
    if (c.t < crit) out.push_back(c);
  if (within) *within = out.size();
  rank_plainly(out);
  if (culled) {
    std::vector<cand> once;
    for (const cand &c : out) {
      bool seen = false;
      for (const cand &d : once) seen = seen || d.id == c.id;
      if (!seen) once.push_back(c);
    }
    out = once;
  }
  return out;
}

// Energies from a coarse grid of both signs, so ties are common, a few above
// the start threshold; ids are the arrival index.
std::vector<cand> random_candidates(int count, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> level(-40, 130);
  std::vector<cand> v;
  for (int i = 0; i < count; i++) {
    float t = (float)level(g) * 0.5f;
    v.push_back(cand{(uint32_t)i + 1, i % 64, t, t - 1.0f, 1.0f});
  }
  return v;
}

struct quiet {
  message_capture cap;
};

TEST(SolutionBuffer, KeepsWhatAPlainRankingKeeps) {
  quiet q;
  struct row {
    int n, count;
  } rows[] = {{1, 5}, {1, 200}, {7, 0}, {7, 3}, {7, 14}, {7, 15}, {7, 1000}, {100, 20000}, {2000, 20000}};
  unsigned seed = 11;
  for (const row &r : rows) {
    SCOPED_TRACE("n " + std::to_string(r.n) + ", candidates " + std::to_string(r.count));
    std::vector<cand> all = random_candidates(r.count, seed++);
    ASSERT_EQ(alloc_soln(r.n), 0);
    soln_buffer.t_crit = 50.0;
    soln_buffer.vid_zero = 0xABCDu;
    for (const cand &c : all) engine_push(c);
    std::vector<cand> got = fetched();
    std::vector<cand> want = best_of(all, (size_t)r.n, 50.0f);
    if (want.empty()) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].id, 0xABCDu);
      continue;
    }
    EXPECT_EQ(ids_of(got), ids_of(want));
    for (size_t i = 0; i < got.size() && i < want.size(); i++) {
      EXPECT_EQ(got[i].aux, want[i].aux);
      EXPECT_EQ(got[i].s, want[i].s);
    }
  }
}

// Candidates as worker tasks find them: several twist minima per id, energies
// on a coarse grid of both signs so that ties are common. Whatever order they
// arrive in (shuffled, or task by task in blocks), the buffer hands out the
// same ranked list and counts the same hits within its final threshold.
TEST(SolutionBuffer, TheSameCandidatesInAnyOrderGiveTheSameAnswer) {
  quiet q;
  struct row {
    const char *name;
    int n, count, ids;  // buffer size, candidates, distinct ids among them
  } rows[] = {
      {"never past half: repeats stay", 40, 30, 10},
      {"culled once at the fetch", 40, 70, 25},
      {"culled many times, many repeats", 50, 5000, 400},
      {"culled many times, few repeats", 300, 20000, 15000},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    std::mt19937 g(1234u + (unsigned)r.count);
    std::uniform_int_distribution<int> level(-30, 60), id(1, r.ids);
    std::vector<cand> all;
    for (int i = 0; i < r.count; i++) {
      float t = (float)level(g) * 0.25f;
      all.push_back(cand{(uint32_t)id(g), i % 64, t, t + 0.5f, -0.5f});
    }
    all.push_back(cand{7u, 3, -99.0f, 0.0f, 0.0f});  // a start orientation (id 7) that makes every cut
    size_t within = 0;
    std::vector<cand> want = best_of(all, (size_t)r.n, 40.0f, &within);
    std::vector<std::vector<cand>> orders = {all};
    for (int k = 0; k < 3; k++) {
      std::shuffle(all.begin(), all.end(), g);
      orders.push_back(all);
    }
    // Four tasks taking every fourth candidate, handing over blocks of 17 in
    // turn: the interleaving a forked stage makes.
    std::vector<cand> tasks;
    for (size_t b = 0; b * 17 < all.size(); b++)
      for (size_t t = 0; t < 4; t++)
        for (size_t i = b * 17 * 4 + t; i < all.size() && i < (b + 1) * 17 * 4; i += 4) tasks.push_back(all[i]);
    orders.push_back(tasks);
    for (size_t o = 0; o < orders.size(); o++) {
      SCOPED_TRACE("order " + std::to_string(o));
      ASSERT_EQ(orders[o].size(), all.size());
      ASSERT_EQ(alloc_soln(r.n), 0);
      soln_buffer.t_crit = 40.0;
      soln_buffer.vid_zero = 7u;
      for (const cand &c : orders[o]) engine_push(c);
      int has_zero = 0;
      EXPECT_EQ(tally_soln(7u, &has_zero), (int)within);
      EXPECT_EQ(has_zero, 1);
      std::vector<cand> got = fetched();
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].id, want[i].id) << i;
        EXPECT_EQ(got[i].aux, want[i].aux) << i;
        EXPECT_EQ(got[i].t, want[i].t) << i;
        EXPECT_EQ(got[i].s, want[i].s) << i;
      }
    }
  }
}

// Small buffers pushed by hand: the state right after the last push, then
// what the fetch hands out (culled again when more than half full).
TEST(SolutionBuffer, CullsOnSmallFixtures) {
  quiet q;
  struct row {
    const char *name;
    int n;
    std::vector<std::pair<uint32_t, float>> pushes;  // id, Etotal
    std::vector<uint32_t> kept;
    std::vector<int> auxs;  // aux = push index
    double t_crit;
    std::vector<uint32_t> fetched_ids;
    std::vector<int> fetched_auxs;
  } rows[] = {
      {"2n + 1 pushes keep those below rank n (an id of 0 included)", 3,
       {{0, 1}, {1, 5}, {2, 4}, {3, 2}, {4, 6}, {5, 3}, {6, 0}},
       {0, 3, 5, 6}, {0, 3, 5, 6}, 4.0, {6, 0, 3}, {6, 0, 3}},
      {"entries equal to the threshold go", 3,
       {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 0}},
       {4, 5, 6}, {4, 5, 6}, 2.0, {6, 4, 5}, {6, 4, 5}},
      {"the entry that forced the cull must be below the new threshold", 3,
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 5}},
       {0, 1, 2}, {0, 1, 2}, 4.0, {0, 1, 2}, {0, 1, 2}},
      {"after a cull an id keeps only its best entry, at the fetch", 3,
       {{7, 3}, {7, 1}, {8, 2}, {9, -1}, {9, -2}, {10, 9}, {11, 0}},
       {7, 9, 9, 11}, {1, 3, 4, 6}, 2.0, {9, 11}, {4, 6}},
      {"equal negative energies at the threshold go too", 2,
       {{0, -3}, {1, -3}, {2, -3}, {3, -4}, {4, -5}},
       {3, 4}, {3, 4}, -3.0, {4, 3}, {4, 3}},
      {"equal negative energies are ranked by id", 3,
       {{5, -1}, {2, -1}, {9, -1}},
       {5, 2, 9}, {0, 1, 2}, 100.0, {2, 5, 9}, {1, 0, 2}},
      {"never past half: every twist minimum of an id stays", 3,
       {{4, -2}, {4, -1}, {4, -3}},
       {4, 4, 4}, {0, 1, 2}, 100.0, {4, 4, 4}, {2, 0, 1}},
      {"not full: no cull", 3, {{0, 9}, {1, 8}}, {0, 1}, {0, 1}, 100.0, {1, 0}, {1, 0}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(alloc_soln(r.n), 0);
    soln_buffer.t_crit = 100.0;
    for (size_t i = 0; i < r.pushes.size(); i++) push_search(r.pushes[i].first, (int)i, r.pushes[i].second, 0, 0);
    std::vector<uint32_t> ids(soln_buffer.i_buffer, soln_buffer.i_buffer + soln_buffer.vid_count);
    std::vector<int> auxs(soln_buffer.l_buffer, soln_buffer.l_buffer + soln_buffer.vid_count);
    EXPECT_EQ(ids, r.kept);
    EXPECT_EQ(auxs, r.auxs);
    EXPECT_EQ(soln_buffer.t_crit, r.t_crit);
    EXPECT_LE(soln_buffer.vid_count, soln_buffer.n_buffer);
    std::vector<cand> got = fetched();
    std::vector<int> got_auxs;
    for (const cand &c : got) got_auxs.push_back(c.aux);
    EXPECT_EQ(ids_of(got), r.fetched_ids);
    EXPECT_EQ(got_auxs, r.fetched_auxs);
  }
}

// A candidate at or above the threshold never gets in, whoever offers it and
// however stale the threshold it was tested against.
TEST(SolutionBuffer, TheBufferTestsTheThresholdItself) {
  quiet q;
  ASSERT_EQ(alloc_soln(4), 0);
  soln_buffer.t_crit = -1.0;
  struct row {
    float e;
    int result;
  } rows[] = {{-1.5f, 1}, {-1.0f, 0}, {0.0f, 0}, {50.0f, 0}, {-2.0f, 1}};
  for (const row &r : rows) EXPECT_EQ(push_search(1, 0, r.e, 0, 0), r.result) << r.e;
  EXPECT_EQ(soln_buffer.vid_count, 2);
  free_soln();
}

TEST(SolutionBuffer, EmptyFetchGivesTheStartOrientationAndFreesEverything) {
  quiet q;
  int64_t held = vok_vm_total();
  for (bool allocated : {true, false}) {
    if (allocated) {
      ASSERT_EQ(alloc_soln(10), 0);
    }
    soln_buffer.vid_zero = 0x00C00000u;
    std::vector<cand> got = fetched();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 0x00C00000u);
    EXPECT_EQ(got[0].aux, 0);
    EXPECT_EQ(got[0].t, 0.0f);
    EXPECT_EQ(soln_buffer.n_buffer, 0);
    EXPECT_EQ(soln_buffer.i_buffer, nullptr);
    EXPECT_EQ(vok_vm_total(), held);
  }
}

TEST(SolutionBuffer, ASizeBelowOneNeverOverruns) {
  quiet q;
  ASSERT_EQ(alloc_soln(0), 0);
  EXPECT_EQ(soln_buffer.n_buffer, 2);
  for (int i = 0; i < 50; i++) push_search((uint32_t)i, 0, 10.0 - i, 0, 0);
  EXPECT_LE(soln_buffer.vid_count, 2);
  EXPECT_TRUE(vok_vm_check(soln_buffer.t_buffer, "t_buffer") && vok_vm_check(soln_buffer.i_buffer, "i_buffer"));
  std::vector<cand> got = fetched();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].t, 10.0f - 49);
}

TEST(SolutionBuffer, PushWithoutABufferIsRefused) {
  free_soln();
  EXPECT_EQ(push_search(1, 0, -5, 0, 0), -1);
}

TEST(SolutionBuffer, AllocReportsItsSize) {
  struct row {
    int n;
    const char *said;
  } rows[] = {{1000, "Working buffer for 1000 orientations: (1Mb)\n"},
              {40000, "Working buffer for 40000 orientations: (2Mb)\n"},
              {1000000, "Working buffer for 1000000 orientations: (27Mb)\n"}};
  for (const row &r : rows) {
    message_capture cap;
    ASSERT_EQ(alloc_soln(r.n), 0);
    EXPECT_EQ(cap.text(), r.said);
    EXPECT_EQ(soln_buffer.n_buffer, 2 * r.n);
    EXPECT_EQ(soln_buffer.vid_count, 0);
  }
  free_soln();
}

// ---------------------------------------------------------------------------
// Hit blocks streamed by forked tasks

// The blocks are a byte layout shared between processes: the lead and its
// tasks must agree on every array's offset, and the total, not only on the
// struct's name.
TEST(HitBlockLayout, ArraysSitAtTheirByteOffsets) {
  struct row {
    const char *field;
    size_t got, want;
  } rows[] = {
      {"search n", offsetof(search_block, n), 0},         {"search id", offsetof(search_block, id), 4},
      {"search aux", offsetof(search_block, aux), 52420}, {"search e1", offsetof(search_block, e1), 104836},
      {"search e2", offsetof(search_block, e2), 157252},  {"search e3", offsetof(search_block, e3), 209668},
      {"search total", sizeof(search_block), 262084},     {"scan n", offsetof(scan_block, n), 0},
      {"scan id", offsetof(scan_block, id), 4},           {"scan aux", offsetof(scan_block, aux), 87364},
      {"scan e", offsetof(scan_block, e), 174724},        {"scan total", sizeof(scan_block), 262084},
  };
  for (const row &r : rows) EXPECT_EQ(r.got, r.want) << r.field;
}

struct shared_blocks {
  search_block search;
  scan_block scan;
};

shared_blocks *the_shared = nullptr;
void *lookup(int i) {
  if (!the_shared) return nullptr;
  return i == 4 ? (void *)&the_shared->search : i == 3 ? (void *)&the_shared->scan : nullptr;
}

struct HitBlocks : lock_fixture<shared_blocks> {
  void SetUp() override {
    lock_fixture::SetUp();
    the_shared = shared;
    vok_hit_block_lookup(lookup);
    ASSERT_EQ(alloc_search_block(), 0);
    ASSERT_EQ(alloc_scan_block(), 0);
  }
  void TearDown() override {
    free_search_block();
    free_scan_block();
    vok_hit_block_lookup(nullptr);
    the_shared = nullptr;
    lock_fixture::TearDown();
  }
};

// Task t's share of the candidates, every one posted (workers post without
// the threshold), then its end marker carrying how many it evaluated.
[[noreturn]] void stream_task(const std::vector<cand> &all, int t, int ntask) {
  int evaluated = 0;
  for (size_t i = (size_t)t; i < all.size(); i += (size_t)ntask, evaluated++)
    post_search_block(all[i].id, all[i].aux, all[i].t, all[i].s, all[i].e);
  post_search_block((uint32_t)VOK_TASK_END, evaluated, 0, 0, 0);
  vok_end_task(t);
}

TEST_F(HitBlocks, ForkedStageKeepsWhatTheSerialLoopKeeps) {
  quiet q;
  struct row {
    int ntask, count, n;
  } rows[] = {{1, 40000, 500}, {2, 30000, 1000}, {4, 5000, 100}, {3, 2, 5}};  // the last: a task finds nothing
  for (const row &r : rows) {
    SCOPED_TRACE("tasks " + std::to_string(r.ntask) + ", candidates " + std::to_string(r.count));
    std::vector<cand> all = random_candidates(r.count, 77u + (unsigned)r.ntask);
    ASSERT_EQ(alloc_search_block(), 0);
    int t = vok_start_tasks(r.ntask);
    if (t >= 0) stream_task(all, t, r.ntask);

    ASSERT_EQ(alloc_soln(r.n), 0);
    soln_buffer.t_crit = 50.0;
    hit_stream s;
    hit_stream_start(&s, r.ntask);
    search_hit h;
    std::vector<int> totals;
    size_t received = 0;
    int got;
    while ((got = next_search_hit(&s, &h)) == 1) {
      if (h.id == (uint32_t)VOK_TASK_END) {
        totals.push_back(h.aux);
        continue;
      }
      received++;
      engine_push(cand{h.id, h.aux, h.e1, h.e2, h.e3});
    }
    EXPECT_EQ(got, 0);
    EXPECT_EQ(vok_wait_tasks(), 0);
    EXPECT_EQ(received, all.size());
    std::vector<int> expected;
    for (int k = 0; k < r.ntask; k++) expected.push_back((r.count - k + r.ntask - 1) / r.ntask);
    std::sort(totals.begin(), totals.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(totals, expected);

    // Arrival order differs from the serial loop's; what is kept, and its
    // ranking, does not.
    std::vector<uint32_t> kept = ids_of(fetched()), want = ids_of(best_of(all, (size_t)r.n, 50.0f));
    if (!want.empty()) {
      EXPECT_EQ(kept, want);
    }
  }
}

// A task that fills its block exactly flushes twice: the full block, then one
// holding only its end marker.
TEST_F(HitBlocks, AFullBlockThenTheEndMarkerMakesTwoHandOffs) {
  struct kind {
    const char *name;
    int capacity;
    void (*post)(uint32_t id, int aux);
    // The count, the first id and the last id of the next handed-over block.
    bool (*fetch)(int *n, uint32_t *first, uint32_t *last);
  } kinds[] = {
      {"search", SEARCH_BLOCK_HITS, [](uint32_t id, int aux) { post_search_block(id, aux, -1.0 * id, 0, 0); },
       [](int *n, uint32_t *first, uint32_t *last) {
         const search_block *b = fetch_search_block();
         if (!b) return false;
         *n = b->n, *first = b->id[0], *last = b->id[b->n - 1];
         return true;
       }},
      {"scan", SCAN_BLOCK_HITS, [](uint32_t id, int aux) { post_scan_block(id, aux, -1.0 * id); },
       [](int *n, uint32_t *first, uint32_t *last) {
         const scan_block *b = fetch_scan_block();
         if (!b) return false;
         *n = b->n, *first = b->id[0], *last = b->id[b->n - 1];
         return true;
       }},
  };
  for (const kind &k : kinds) {
    SCOPED_TRACE(k.name);
    if (vok_start_tasks(1) == 0) {
      for (int i = 0; i < k.capacity; i++) k.post((uint32_t)i, 0);
      k.post((uint32_t)VOK_TASK_END, k.capacity);
      vok_end_task(0);
    }
    int n;
    uint32_t first, last;
    ASSERT_TRUE(k.fetch(&n, &first, &last));
    EXPECT_EQ(n, k.capacity);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, (uint32_t)k.capacity - 1);
    ASSERT_TRUE(k.fetch(&n, &first, &last));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(first, (uint32_t)VOK_TASK_END);
    EXPECT_EQ(vok_wait_tasks(), 0);
  }
}

TEST_F(HitBlocks, ScanStreamsEveryHitOnceAcrossManyBlocks) {
  const int ntask = 3, count = 3 * SCAN_BLOCK_HITS + 17;
  if (int t = vok_start_tasks(ntask); t >= 0) {
    for (int i = t; i < count; i += ntask) post_scan_block((uint32_t)i, t, 0.5 * i);
    post_scan_block((uint32_t)VOK_TASK_END, 0, 0);
    vok_end_task(t);
  }
  hit_stream s;
  hit_stream_start(&s, ntask);
  scan_hit h;
  std::vector<int> seen(count, 0);
  int ends = 0, got;
  while ((got = next_scan_hit(&s, &h)) == 1) {
    if (h.id == (uint32_t)VOK_TASK_END) {
      ends++;
      continue;
    }
    ASSERT_LT(h.id, (uint32_t)count);
    seen[h.id]++;
    EXPECT_EQ(h.aux, (int)(h.id % ntask));
    EXPECT_EQ(h.e, 0.5f * h.id);
  }
  EXPECT_EQ(got, 0);
  EXPECT_EQ(ends, ntask);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), count);
  EXPECT_GE(s.blocks, 4);
  EXPECT_EQ(vok_wait_tasks(), 0);
}

// Shared blocks freed and made again sit at another address: the next
// stage hands its hits over through the new blocks, never through the old,
// unmapped ones (where a task's first flush would be a segmentation fault).
TEST_F(HitBlocks, BlocksMadeAgainAreTheOnesTheNextStageUses) {
  quiet q;
  shared_blocks *old = (shared_blocks *)vok_sm_get(sizeof(shared_blocks));
  ASSERT_NE(old, nullptr);
  the_shared = old;
  vok_hit_block_lookup(lookup);
  ASSERT_EQ(alloc_search_block(), 0);
  vok_sm_free(old);
  the_shared = shared;
  ASSERT_EQ(alloc_search_block(), 0);
  const int ntask = 2, count = 10;
  if (int t = vok_start_tasks(ntask); t >= 0) {
    for (int i = t; i < count; i += ntask) post_search_block((uint32_t)i, t, 1.0, 0, 0);
    post_search_block((uint32_t)VOK_TASK_END, 0, 0, 0, 0);
    vok_end_task(t);
  }
  hit_stream s;
  hit_stream_start(&s, ntask);
  search_hit h;
  int received = 0, got;
  while ((got = next_search_hit(&s, &h)) == 1) received += h.id != (uint32_t)VOK_TASK_END;
  EXPECT_EQ(got, 0) << "the stage was lost";
  EXPECT_EQ(received, count);
  EXPECT_EQ(vok_wait_tasks(), 0) << "a task died";
}

TEST(HitBlocksMissing, PostingWithoutSharedBlocksIsAnError) {
  message_capture cap;
  vok_hit_block_lookup(nullptr);
  ASSERT_EQ(alloc_search_block(), 0);
  EXPECT_EQ(post_search_block(1, 0, 0, 0, 0), -1);
  EXPECT_EQ(fetch_search_block(), nullptr);
  EXPECT_NE(cap.text().find("*Error* No search hit blocks"), std::string::npos);
  free_search_block();
}

}  // namespace
