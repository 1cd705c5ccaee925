// Model expansion coefficients: the shared work blocks and the per-model
// shape vectors.
//
// Shared work blocks: a process-wide table of six addresses, all null until
// vok_alloc_shared_mem fills three of them with System V segments made before
// any worker task is forked (so every task inherits the attachments):
//   block 2, 12 bytes: the one-message box of the worker protocol, into which
//            a task puts a few 32-bit words under hand-off lock 0; a non-null
//            block 2 is also the sign that a stage may run its forked variant;
//   blocks 3 and 4, 262,084 bytes each: the scan and search hit blocks
//            (4 + 3 x 21,840 x 4 and 4 + 5 x 13,104 x 4 bytes).
// Blocks 0, 1 and 5 stay null. The segments live until exit, when the
// runtime's vok_sm_exit removes them (or vok_free_shared_mem, earlier).
//
// Shape vectors: each model_record holds two, coeffs.shape[0] the exterior
// skin and coeffs.shape[1] the interior skin, each a guarded block of
// anlm_size(M) doubles for the order M it was allocated at. The layout is
// ordered by n, so the first anlm_size(N) values of a block of order M >= N
// are the expansion of order N. The slot owns the blocks (freed by
// delete_molecule_gto and the slot code); the two are allocated and freed
// together.
#pragma once

#include "vok_molecule.h"

enum { VOK_SHARED_BLOCKS = 6 };

// Fills blocks 2, 3 and 4 (vok_sm_get of 12, 262084 and 262084 bytes, in that
// order); a failed request is reported by vok_sm_get and leaves its entry
// null. Entries already held are kept, so a second call makes nothing new.
void vok_alloc_shared_mem(void);
// The address of shared work block i; null when it was not allocated or i is
// outside 0..5.
void *vok_shared_mem(int i);
// Frees the blocks held and nulls the table (for a run that must give its
// segments back before exit, and for tests).
void vok_free_shared_mem(void);

// Frees model k's two shape vectors when present and allocates both
// zero-filled for order N (fourth argument ignored). 0 on success; -1 for an
// unloaded slot, a model outside 0..n_models or an order outside 1..33
// (reported), or when memory runs out (reported; both vectors then null).
int vok_skin_alloc(molecule_slot *slot, int k, int N, int ignored);
// When the slot is loaded and model a holds an exterior skin: prints
// "Copying skin density coefficients from %s to %s.\n" (the two model
// names), replaces model b's shape vectors by fresh blocks of order N and
// copies the first anlm_size(N) values of each of a's vectors into them (a
// shorter source block is copied as far as it goes, the rest left zero).
// Otherwise nothing. 0 when copied or nothing was to be done; -1 on a failure
// of vok_skin_alloc (reported).
int vok_skin_copy(molecule_slot *slot, int a, int b, int N, int ignored);
