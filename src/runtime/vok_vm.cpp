// Guarded heap memory: see vok_vm.h.
//
// Layout of a block (addresses grow to the right):
//
//   raw ... [raw pointer, 8 bytes][size in words, 4][guard, 4] user[0 .. words) [guard]
//                                                           ^ 16-byte aligned
//
// The header keeps the whole raw pointer (8 bytes on a 64-bit machine) so the
// block can always be released, with the guard word still right below the
// user pointer. A freed block gets the "freed" mark in both guard positions.
//
// The memory of a released block may go back to the system (large blocks are
// unmapped), so a second free cannot safely read the block's own header. The
// module therefore also keeps the set of live user pointers, an open-addressed
// table of its own outside the guarded heap; a pointer that is not in it is
// reported and never reaches the system allocator.
#include "vok_vm.h"

#include "vok_log.h"
#include "vok_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const uint32_t kGuard = 0xDEAFACEDu;
const uint32_t kFreed = 0xF4EEB10Cu;   // both guards of a released block
const int64_t kMB = 1048576;
const int64_t kWarnStep = 50 * kMB;

struct vm_state {
  int64_t allocated;   // bytes held, as the raw sizes asked of the system
  int64_t tops;        // peak of allocated
  int flag;            // report level
  int64_t report;      // total at the last level-1 report (whole MB)
  int64_t warn;        // total at the last level-0 report (multiple of 50 MB)
  int swap_warn;       // physical-memory warning given
};

vm_state vm = {0, 0, 0, 0, 0, 0};

// Calls of vok_vm_get left before the injected failure; 0 when none is set.
int fail_countdown = 0;

struct vm_header {
  void *raw;
  uint32_t words;
  uint32_t guard;
};
static_assert(sizeof(vm_header) == 16, "header must fill one aligned slot");

// Live-block set: open addressing with linear probing, tombstones for
// removed entries, grown to keep the load under one half.
void **live = nullptr;
size_t live_cap = 0, live_used = 0;  // used counts live entries and tombstones
void *const kTomb = (void *)1;

}  // namespace

static size_t live_slot(const void *p) {
  uintptr_t h = (uintptr_t)p >> 4;
  h ^= h >> 17;
  h *= 0x9E3779B97F4A7C15ull;
  return (size_t)(h >> 20) & (live_cap - 1);
}

static int live_grow(void) {
  size_t old_cap = live_cap;
  void **old = live;
  size_t cap = old_cap ? old_cap * 2 : 1024;
  void **t = (void **)calloc(cap, sizeof(void *));
  if (!t) return 0;
  live = t;
  live_cap = cap;
  live_used = 0;
  for (size_t i = 0; i < old_cap; i++) {
    void *p = old[i];
    if (!p || p == kTomb) continue;
    size_t k = live_slot(p);
    while (live[k]) k = (k + 1) & (live_cap - 1);
    live[k] = p;
    live_used++;
  }
  free(old);
  return 1;
}

static int live_add(void *p) {
  if ((live_used + 1) * 2 > live_cap && !live_grow()) return 0;
  size_t k = live_slot(p);
  while (live[k] && live[k] != kTomb) k = (k + 1) & (live_cap - 1);
  if (!live[k]) live_used++;
  live[k] = p;
  return 1;
}

// Removes p from the set; 0 when it was not there.
static int live_remove(const void *p) {
  if (!live_cap) return 0;
  size_t k = live_slot(p);
  while (live[k]) {
    if (live[k] == p) {
      live[k] = kTomb;
      return 1;
    }
    k = (k + 1) & (live_cap - 1);
  }
  return 0;
}

// Addresses print in full hex (the reports were designed for 32-bit words).
static unsigned long addr(const void *p) { return (unsigned long)(uintptr_t)p; }

static vm_header *header_of(const void *p) {
  return (vm_header *)((char *)p - sizeof(vm_header));
}

static uint32_t *top_guard(const void *p, uint32_t words) {
  return (uint32_t *)p + words;
}

static void vm_stat(void) {
  if (vm.flag >= 1) {
    int64_t d = vm.allocated - vm.report;
    if (d > kMB || d < -kMB) {
      vm.report = vm.allocated / kMB * kMB;
      vok_msg("vm: %.2lf MB.\n", (double)vm.report / kMB);
    }
  } else if (vm.allocated - vm.warn > kWarnStep) {
    vm.warn = vm.allocated / kWarnStep * kWarnStep;
    vok_msg("vm: %.2lf MB.\n", (double)vm.warn / kMB);
  }
  if (!vm.swap_warn && vm.tops / kMB > vok_mb_memory()) {
    vm.swap_warn = 1;
    vok_wrn("EXCEEDING PHYSICAL MEMORY. System will thrash and might hang.\n");
    sync();
  }
}

// Bytes asked of the system for a block of so many words: the 16-byte
// header, up to 15 bytes of alignment slack and the trailing guard. The
// totals count this figure rather than the allocator's usable size, which
// varies with how a free chunk happened to be split, so the same blocks
// always give the same total.
static size_t raw_size(size_t words) { return words * 4 + sizeof(vm_header) + 16 + 4; }

void *vok_vm_get(size_t n) {
  size_t words = (n + 3) / 4;
  size_t raw_bytes = raw_size(words);
  bool refuse = words > 0xFFFFFFF0u || (fail_countdown > 0 && --fail_countdown == 0);
  if (refuse) errno = ENOMEM;
  void *raw = refuse ? nullptr : malloc(raw_bytes);
  if (raw && !live_add((char *)(((uintptr_t)raw + sizeof(vm_header) + 15) & ~(uintptr_t)15))) {
    free(raw);
    raw = nullptr;
    errno = ENOMEM;
  }
  if (!raw) {
    vok_err("Failed to allocate memory (%dMb) [%s]\n", (int)(n / kMB), strerror(errno));
    return nullptr;
  }
  uintptr_t user = ((uintptr_t)raw + sizeof(vm_header) + 15) & ~(uintptr_t)15;
  void *p = (void *)user;
  vm_header *h = header_of(p);
  h->raw = raw;
  h->words = (uint32_t)words;
  h->guard = kGuard;
  *top_guard(p, (uint32_t)words) = kGuard;

  vm.allocated += (int64_t)raw_bytes;
  if (vm.allocated > vm.tops) vm.tops = vm.allocated;
  if (vm.flag > 1) vok_msg("vok_vm_get:  %lx(%d)\n", addr(p), (int)n);
  vm_stat();
  return p;
}

void *vok_vm_get_0(size_t n) {
  void *p = vok_vm_get(n);
  if (p) memset(p, 0, n);
  return p;
}

void *vok_vm_mod(void *p, size_t n) {
  size_t old = vok_vm_size(p);
  void *q = vok_vm_get(n);
  if (!q) {
    vok_err("Failed to allocate memory: [%s]\n", strerror(errno));
    return p;
  }
  if (vm.flag > 1) vok_msg("vok_vm_mod: %lX(%d) -> %lX(%d)\n", addr(p), (int)old, addr(q), (int)n);
  memcpy(q, p, old < n ? old : n);
  vok_vm_free(p);
  return q;
}

char *vok_vm_strdup(const char *s) {
  size_t n = strlen(s) + 1;
  char *p = (char *)vok_vm_get(n);
  if (p) memcpy(p, s, n);
  return p;
}

int vok_vm_check(const void *p, const char *label) {
  vm_header *h = header_of(p);
  int ok = 1;
  if (h->guard != kGuard) {
    vok_err("Low memory guard word clobbered: %lx = %d %s\n", addr(&h->guard), (int)h->guard, label);
    ok = 0;
  }
  uint32_t *top = top_guard(p, h->words);
  if (*top != kGuard) {
    vok_err("Top memory guard word clobbered: %lx = %d %s\n", addr(top), (int)*top, label);
    return 0;
  }
  return ok;
}

void vok_vm_free(void *p) {
  if (!p) return;
  if (!live_remove(p)) {
    // Handing the raw pointer to the system twice would corrupt its heap.
    vok_err("Memory block %lx freed twice (or not from vok_vm_get); ignored.\n", addr(p));
    return;
  }
  vm_header *h = header_of(p);
  vok_vm_check(p, "");
  void *raw = h->raw;
  if (vm.flag > 1) vok_msg("vok_vm_free: %lx(%d)\n", addr(p), (int)(h->words * 4));
  vm.allocated -= (int64_t)raw_size(h->words);
  *top_guard(p, h->words) = kFreed;
  h->words = 0;
  h->guard = kFreed;
  vm_stat();
  free(raw);
}

size_t vok_vm_size(const void *p) { return (size_t)header_of(p)->words * 4; }

void vok_vm_debug(int level) { vm.flag = level; }

void vok_vm_fail_after(int n) { fail_countdown = n > 0 ? n : 0; }

int64_t vok_vm_total(void) { return vm.allocated / 1024; }

int64_t vok_vm_max(void) { return vm.tops / 1024; }
