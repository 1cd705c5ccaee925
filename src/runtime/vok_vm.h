// Guarded heap memory.
//
// Every heap block of Vok's own code comes from vok_vm_get. A block is 16-byte
// aligned; just below the user pointer lie the raw system pointer (a full
// pointer-sized word), the size in 32-bit words and the guard word 0xDEAFACED,
// and the word right after the last user word holds the guard again, so a free
// can tell a write past either end. A freed block has its size word set to 0
// and its guards replaced by a "freed" mark, so a second free is reported and
// never reaches the system allocator.
//
// The module keeps the bytes held (the raw size asked of the system for each
// block, so the same blocks always give the same total) and their peak, as 64-bit counts, and reports the total as it
// grows: every 50 MB at the default level 0, every 1 MB either way at level 1,
// with trace lines of every call at level 2. The caller of vok_vm_get owns the
// block until vok_vm_free.
#pragma once

#include <cstddef>
#include <cstdint>

// A new block of n bytes, or null after "Failed to allocate memory (%dMb) [%s]".
void *vok_vm_get(size_t n);
// vok_vm_get, then the n bytes zero-filled; null on failure.
void *vok_vm_get_0(size_t n);
// Resize: a new block of n bytes holding the first min(old, n) bytes; the old
// block is freed. On failure the old block is returned unchanged.
void *vok_vm_mod(void *p, size_t n);
// A copy of a NUL-terminated string in a new block; null on failure.
char *vok_vm_strdup(const char *s);
// Checks both guards, releases the block. Null is ignored; a block already
// freed is reported and left alone.
void vok_vm_free(void *p);
// 1 when both guard words of the block hold; otherwise reports with the label.
int vok_vm_check(const void *p, const char *label);
// The block's size in bytes, rounded up to whole 32-bit words.
size_t vok_vm_size(const void *p);
// Report level: 0 default, 1 every MB, 2 trace every call.
void vok_vm_debug(int level);
// Test hook: the n-th call of vok_vm_get from now (n >= 1) fails as when
// the system has no memory left, reported as usual; later calls succeed
// again. 0 turns a pending failure off, which is the default.
void vok_vm_fail_after(int n);
// Bytes held now and at the peak, in KB.
int64_t vok_vm_total(void);
int64_t vok_vm_max(void);
