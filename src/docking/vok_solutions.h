// The solution buffer and the hit blocks of worker tasks.
//
// Every search stage finds far more candidate orientations than it keeps.
// Candidates reach the lead process's solution buffer (the global soln_buffer,
// one per process), a bounded set of the best orientations: an entry is a
// pair_id, a 16-bit auxiliary value (the twist sample index) and three
// single-precision energies (Etotal, Eshape, Eforce). The buffer holds twice
// the size asked for; only candidates strictly below the threshold t_crit
// get in, and when it fills it is culled: the Etotal at rank capacity/2
// becomes t_crit and only entries strictly below it stay.
//
// Worker tasks hand their candidates over in whatever order they finish, so
// the buffer is built to give the same answer for any order of the same
// candidates. t_crit only falls, and each cull sets it to the energy at rank
// capacity/2 among every candidate offered so far, so once a stage is over the
// buffer holds exactly its candidates below the final threshold, whenever the
// culls fell. Of a buffer that has been culled, fetch_soln keeps one entry per
// pair_id, the best (another twist minimum of the same orientation adds
// nothing once the list is cut); one that never filled past half keeps all.
// Ranking is by Etotal, then pair_id, then aux (vok_rank_hits): a total order,
// so equal energies come out the same way from any number of tasks.
// The pair driver sets t_crit and vid_zero (the start orientation, handed out
// when a stage found nothing) before the first stage of a pair.
//
// Worker tasks hand their candidates to the lead through hit blocks in System
// V shared memory: each process fills a private block and a task flushes it
// into the shared one under hand-off lock 0 when it is full or when it posts
// its end marker (id VOK_TASK_END, aux = the items it processed). The lead
// copies each handed-over block into its own private block and walks it with
// next_search_hit / next_scan_hit until every task has ended its stream.
// Workers never read the shared blocks; the lead never writes them. The
// private blocks belong to this module (alloc_ before the fork, free_ after
// the collection); the shared blocks are the program's shared work blocks 4
// (search) and 3 (scan), found through the lookup installed with
// vok_hit_block_lookup, and live until exit.
#pragma once

#include "vok_pairid.h"

#include <cstddef>
#include <cstdint>

// --- Solution buffer ------------------------------------------------------------
struct solution_buffer {
  int vid_count;        // entries held
  int n_buffer;         // capacity, twice the requested size
  pair_id *i_buffer;    // id per entry
  uint16_t *l_buffer;   // auxiliary value per entry
  float *t_buffer, *s_buffer, *e_buffer;  // Etotal, Eshape, Eforce
  int *order;           // ranking work array of n_buffer ints
  double t_crit;        // energy threshold; every cull lowers it
  pair_id vid_zero;     // start orientation of the pair
  int culled;           // 1 once culled: fetch_soln keeps one entry per id
};

extern solution_buffer soln_buffer;

// Frees any previous buffer and makes one for 2n entries (n below 1 counts as
// 1), count 0; prints "Working buffer for %d orientations: (%dMb)\n". 0, or
// -1 when memory runs out (the buffer is then empty).
int alloc_soln(int n);
// Frees the arrays; capacity and count 0.
void free_soln(void);
// Appends one candidate (energies stored as floats, aux as 16 bits) when its
// Etotal is strictly below t_crit. A full buffer is culled first, and the
// candidate must then be below the new threshold. 1 when appended, 0 when
// left out, -1 when there is no room (no buffer, or the cull could not rank).
int push_search(pair_id id, int aux, double e_total, double e_shape, double e_force);
// Appends one scan hit (culled first when full): the energy as both Etotal
// and Eshape, 0 as Eforce. As push_search.
int push_scan(pair_id id, int aux, double energy);
// Culls when more than half the capacity is in use. 0, or -1 when the ranking
// could not get its work memory (nothing changed).
int cull_soln(void);
// The end of a stage: culls as cull_soln and returns the entries held, that
// is the stage's candidates within its final threshold (repeated ids
// included); *has_id is 1 when id is among them. -1 when the cull failed.
int tally_soln(pair_id id, int *has_id);
// Culls, keeps one entry per id when the buffer has been culled, hands out
// new guarded copies of the entries ranked by vok_rank_hits (the caller frees
// them with vok_vm_free) and frees the buffer. An empty buffer hands out the
// single start orientation (vid_zero, aux 0, energies 0), so the count is at
// least 1; -1 when the copies or the ranking's work memory could not be had
// (the outputs are then null and the buffer is freed).
int fetch_soln(pair_id **ids, uint16_t **auxs, float **e_total, float **e_shape, float **e_force);
// Ranks n hits into order: ascending energy, then ascending id, then
// ascending aux. Hits equal in all three are the same orientation scored
// alike, so the ranking depends only on the hits, not on their positions.
// 0, or -1 when the sort could not get its work memory.
int vok_rank_hits(int n, const float *energy, const uint32_t *id, const uint16_t *aux, int *order);

// --- Hit blocks -------------------------------------------------------------------
enum { SEARCH_BLOCK_HITS = 13104, SCAN_BLOCK_HITS = 21840 };

// Byte layouts shared between processes, host byte order; both 262,084 bytes.
struct search_block {
  int32_t n;                       // valid entries
  uint32_t id[SEARCH_BLOCK_HITS];  // pair id or list index; VOK_TASK_END ends a stream
  int32_t aux[SEARCH_BLOCK_HITS];
  float e1[SEARCH_BLOCK_HITS], e2[SEARCH_BLOCK_HITS], e3[SEARCH_BLOCK_HITS];
};
struct scan_block {
  int32_t n;
  uint32_t id[SCAN_BLOCK_HITS];
  int32_t aux[SCAN_BLOCK_HITS];
  float e[SCAN_BLOCK_HITS];
};

struct search_hit {
  uint32_t id;
  int32_t aux;
  float e1, e2, e3;
};
struct scan_hit {
  uint32_t id;
  int32_t aux;
  float e;
};

// The lead's place in the stream of one forked stage.
struct hit_stream {
  int tasks_left;  // tasks still streaming
  int next, count; // position in the current private block
  int blocks;      // blocks fetched so far (a stage reports progress per block)
};

// Returns the address of shared work block i, or null when there is none.
typedef void *(*shared_block_fn)(int i);
// Installs the lookup of the shared work blocks; null restores the default,
// the blocks made at start-up (vok_shared_mem). Tests install their own.
void vok_hit_block_lookup(shared_block_fn fn);
// Shared work block i through the installed lookup; null when there is none.
void *vok_work_block(int i);

// Make the private block (zero count) and look up the shared one; 0, or -1
// when the private block could not be had (reported).
int alloc_search_block(void);
int alloc_scan_block(void);
// 1 when the shared search block was found (after alloc_search_block), else 0:
// a stage that forks needs it.
int search_block_shared(void);
// Free the private block; the shared one stays.
void free_search_block(void);
void free_scan_block(void);
// Append one entry to the private block and hand the block over when it is
// full or the id is VOK_TASK_END. 0, or -1 (reported) without the blocks or
// when the hand-off failed.
int post_search_block(uint32_t id, int aux, double e1, double e2, double e3);
int post_scan_block(uint32_t id, int aux, double e);
// Lead: waits for a handed-over block and copies it into the private one,
// which it returns; null without the blocks or when the stage was lost
// (its tasks died).
const search_block *fetch_search_block(void);
const scan_block *fetch_scan_block(void);

// Lead: starts collecting the streams of ntask tasks.
void hit_stream_start(hit_stream *s, int ntask);
// Lead: the next entry of the stage in *h, fetching blocks as needed. An end
// marker (id VOK_TASK_END; its aux is that task's total) is returned too and
// ends one task's stream; whatever follows it in its block is ignored.
// Returns 1 with an entry, 0 once every task has ended, -1 when the stage was
// lost (the entries received so far stand).
int next_search_hit(hit_stream *s, search_hit *h);
int next_scan_hit(hit_stream *s, scan_hit *h);
