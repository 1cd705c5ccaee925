// Model expansion coefficients: shared work blocks, shape vector allocation
// and copying.
#include "vok_coeffs.h"

#include "vok_anlm.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <cstdio>
#include <cstring>

static void *shared_blocks[VOK_SHARED_BLOCKS];

// Which blocks the start-up code makes, and their sizes in bytes: the message
// box, then the scan and search hit blocks (a count word and the parallel
// hit arrays).
static const struct {
  int block;
  size_t bytes;
} shared_block_table[] = {
    {2, 12},
    {3, 4 + 3 * 21840 * 4},
    {4, 4 + 5 * 13104 * 4},
};

enum { SKIN_MAX_ORDER = 33 };

static model_record *slot_model(molecule_slot *slot, int k) {
  if (!slot || !slot->loaded || !slot->models || k < 0 || k > slot->n_models) return nullptr;
  return &slot->models[k];
}

static void free_shape(model_record *m) {
  for (double *&v : m->coeffs.shape) {
    vok_vm_free(v);
    v = nullptr;
  }
  m->function_built = 0;
}

// ---------------------------------------------------------------------------
// Shared work blocks

void vok_alloc_shared_mem(void) {
  for (const auto &row : shared_block_table)
    if (!shared_blocks[row.block]) shared_blocks[row.block] = vok_sm_get(row.bytes);
}

void *vok_shared_mem(int i) { return i < 0 || i >= VOK_SHARED_BLOCKS ? nullptr : shared_blocks[i]; }

void vok_free_shared_mem(void) {
  for (void *&block : shared_blocks) {
    if (block) vok_sm_free(block);
    block = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Shape vectors

int vok_skin_alloc(molecule_slot *slot, int k, int N, int /*ignored*/) {
  model_record *m = slot_model(slot, k);
  if (!m) {
    if (slot && slot->loaded) vok_err("vok_skin_alloc: no model %d in this molecule.\n", k);
    return -1;
  }
  if (N < 1 || N > SKIN_MAX_ORDER) {
    vok_err("vok_skin_alloc: expansion order %d is outside 1..%d.\n", N, SKIN_MAX_ORDER);
    return -1;
  }
  free_shape(m);
  size_t bytes = (size_t)anlm_size(N) * sizeof(double);
  for (double *&v : m->coeffs.shape) {
    v = (double *)vok_vm_get_0(bytes);
    if (!v) {
      vok_err("Cannot hold the skin coefficients of model %d to N = %d.\n", k, N);
      free_shape(m);
      return -1;
    }
  }
  return 0;
}

int vok_skin_copy(molecule_slot *slot, int a, int b, int N, int ignored) {
  model_record *from = slot_model(slot, a);
  if (!from || !from->coeffs.shape[0] || !slot_model(slot, b) || a == b) return 0;
  char name_a[MOL_TEXT];  // the model names share one buffer
  snprintf(name_a, sizeof name_a, "%s", vok_model_name(slot, a));
  vok_msg("Copying skin density coefficients from %s to %s.\n", name_a, vok_model_name(slot, b));
  if (vok_skin_alloc(slot, b, N, ignored) != 0) return -1;
  model_record *to = &slot->models[b];  // slot->models is not moved by the allocation
  size_t bytes = (size_t)anlm_size(N) * sizeof(double);
  for (int s = 0; s < 2; s++) {
    const double *src = from->coeffs.shape[s];
    if (!src) continue;
    size_t have = vok_vm_size(src);
    vok_copy(src, to->coeffs.shape[s], have < bytes ? have : bytes);
  }
  to->function_built = from->function_built;  // a copy is no better than its source
  return 0;
}
