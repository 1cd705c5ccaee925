// Shared-memory segments and one-slot hand-off locks for worker tasks.
//
// Worker tasks are forked processes; they share nothing with the lead but what
// lies in System V shared memory made before the fork. This module owns the
// process's table of at most 12 private segments (with totals and a peak, like
// the heap's) and one private semaphore set of 24 semaphores: four hand-off
// locks (lock n is the pair 2n, 2n + 1, both starting at 1) and sixteen flags
// (semaphores 8..23, starting at 0). Semaphore operations carry no undo.
//
// A hand-off lock carries one buffer at a time from any number of writers (the
// tasks) to one reader (the lead): write acquire, fill, write release; the
// reader's read acquire waits for a released buffer and its read release lets
// the next writer in. So each written buffer is read exactly once.
//
// Removal, however a run ends: a segment is marked for removal as soon as it
// is attached, so the kernel frees it when the last process holding it (the
// lead or a task) detaches or ends, even after a SIGKILL; vok_sm_free and
// vok_sm_exit only detach. The semaphore set is removed only by the process
// that created it (vok_free_locks does nothing in a task); the lead registers
// vok_sm_exit and vok_free_locks with atexit, tasks never run them (they leave
// by _exit). A set cannot outlive its users on its own, so its key carries
// the creating process's id (vok_lock_key): vok_alloc_locks first removes,
// with a warning, every set of this user under such a key whose process no
// longer exists, i.e. the set of a run that was killed outright. Sets of
// other users, and of processes still alive, are never touched.
//
// Waits: a semaphore operation is all or nothing, so an interrupt cannot
// break a hand-off half-way, and a wait does not hold SIGINT off: its handler
// runs during the wait (^C^C ends a run whose lead waits on its tasks), and
// the wait goes on when the handler returns. A blocked wait polls the watch
// hook (installed by the task module) several times a second and after every
// interrupted call: when the partners that could end the wait are gone, the
// lead takes any buffer already handed over, and otherwise gives the wait up,
// calls the abandon hook (which ends what is left of the stage), resets every
// lock to its start state and returns -1; a task whose lead is gone leaves
// through the fatal exit. Any other semaphore failure is fatal: the process
// reports, says "Lead process exiting." or "Child process exiting." and ends
// with status 1 (a task by _exit, so the lead's exit handlers never run there).
#pragma once

#include <cstddef>
#include <cstdint>

// --- Shared-memory segments --------------------------------------------------
// vok_sm_free's argument meaning every segment of the table.
#define VOK_SM_ALL ((void *)-1)

// Creates (private, mode 0600) and attaches a zero-filled segment of size
// bytes in the first free row; null after "Too many shared memory segments.\n"
// or the system's failure, reported.
void *vok_sm_get(size_t size);
// Detaches the segment attached at addr (every one for VOK_SM_ALL), which
// goes once no other process holds it; its row becomes free.
void vok_sm_free(void *addr);
// Detaches every segment still held; registered with atexit.
void vok_sm_exit(void);
// The System V id of the held segment at addr, or -1.
int vok_sm_id(const void *addr);
// Attaches an existing segment by id (not entered in the table); null on failure.
void *vok_sm_attach(int id);
// Detaches a segment attached by vok_sm_attach; shmdt's result.
int vok_sm_detach(void *addr);
// Bytes held now and at the peak, in KB.
int64_t vok_sm_total(void);
int64_t vok_sm_max(void);
// Report level, as the heap's: 1 reports every MB of change, 2 traces calls.
void vok_sm_debug(int level);

// --- Hand-off locks and flags ------------------------------------------------
// Creates the semaphore set (once, after removing the sets of dead runs) and
// records this process as its owner; a failure is fatal.
void vok_alloc_locks(void);
// Removes the set, only in the process that created it; registered with atexit.
void vok_free_locks(void);
// The semaphore set's id, -1 when there is none.
int vok_lock_id(void);
// Puts every lock and flag back to its start state (owner only).
void vok_reset_locks(void);
// Makes this process the owner of the semaphore set (made anew under this
// process's key): for a run that moves itself into a forked background process
// after making it, before any task is forked (the parent must then leave by
// _exit, or its exit handlers would remove what the child uses).
void vok_lock_adopt(void);
// The System V key of the semaphore set made by process pid.
int vok_lock_key(int pid);

// Lock n = 0..3. Each returns 0 when done, -1 after "Bad lock number (%d) in
// <name>.\n" or when the lead gave the wait up because its tasks are gone.
int vok_write_acquire(int n);
int vok_write_release(int n);
int vok_read_acquire(int n);
int vok_read_release(int n);
// Flag f = 0..15: decrement (waits while 0) and increment; 0 or -1 as above.
int vok_flag_wait(int f);
int vok_flag_set(int f);

// --- Hooks of the task module -------------------------------------------------
// Polled while a wait is blocked: non-zero when the processes that could end
// the wait are gone. The default never gives up.
typedef int (*lock_watch_fn)(void);
// Called once in the lead after it gave a wait up, before the locks are reset:
// reports and ends what is left of the stage. The default does nothing.
typedef void (*lock_abandon_fn)(void);
// Installs both hooks; null restores a default.
void vok_lock_hooks(lock_watch_fn watch, lock_abandon_fn abandon);
