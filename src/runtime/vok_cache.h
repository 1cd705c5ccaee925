// The matrix disk cache.
//
// Translation matrices are expensive, so they are kept in a directory of
// cache files between runs. The directory is decided once per process, by
// the start-up's probe (or at the first use, for a program that makes
// none): VOK_CACHE when set (it must be a directory whose name fits 256
// characters, else an error fails the run and the cache is disabled for
// it); otherwise VOK_ROOT's "cache" directory when it exists; otherwise
// "vok_cache" in the current directory, created when missing (under the user's umask, like every file the cache makes: a cache
// shared between users is one made so by hand) and used as it is when an
// earlier run left it. When the directory Vok chose itself cannot be had,
// a warning says so and the run goes on without the cache. The chosen
// directory is exported as VOK_CACHE.
//
// A cache file is a bare array of 32-bit IEEE floats in the machine's byte
// order, in the caller's order, named "vok_" + kind letter + "_" + key +
// ".dat" (kind 0 'e', 1 'h', 3 'l', other 's'; a negative key is written
// "p" and its magnitude: vok_e_150.dat, vok_h_p25.dat). Files of 64-bit
// values under the upper-case letter are still read, never written. A file is
// written under a temporary name and renamed into place, so a reader (or a
// second process filling the same cache) never sees a half-written file; a
// file that is shorter than asked for, or not a whole number of values, is
// ignored like a missing one, and a longer one is read for its first values.
// When the directory is decided, the temporaries of cache files that a
// process killed outright left there (".vok_<name>.<pid>-<n>.tmp", its pid
// no longer running) are removed; nothing else is.
//
// Mode: 1 on, 0 off, -1 a variant that puts the order into the names and
// reads VOK_CACHE_DIR, -2 disabled by a failed probe (permanent). Callers
// read and write only when vok_cache_type() is 1.
#pragma once

#include "vok_file.h"

// Decides the cache directory now, once per process, saying what it made or
// why the cache is disabled: start-up calls it, so that the word comes at
// the start of the run rather than inside the first job. -1 when the cache
// that VOK_CACHE names cannot be used (the error is said; the run is to
// count it as a failure), else 0.
int vok_cache_probe(void);
// Unless disabled: m > 0 on, m = 0 off, m < 0 the variant -1.
void vok_cache_mode(int m);
// The mode after probing; 0 when disabled.
int vok_cache_type(void);
// The directory after probing; "" when disabled.
const char *vok_cache_path(void);
// The cache file name (static text): single = 1 for the 32-bit letter, 0 for
// the 64-bit one; the order enters only in mode -1.
const char *vok_cache_file(int order, int key, int kind, int single);
// Fills count doubles from the cache file; 1 only when all were read, 0 for a
// missing, short or ragged file (the array is then untouched).
int vok_read_cache(int order, int key, int kind, int count, double *values);
// Writes the 32-bit file of count values in chunks of 8192; a failure is
// reported and leaves no file under the cache name. 1 written, 0 not.
int vok_write_cache(int order, int key, int kind, int count, const double *values);
// Rounds count values to what a cache file stores (single precision), so a
// matrix used as soon as it is computed equals the one later runs read back.
void vok_cache_round(int count, double *values);
// A named text file in the cache directory, opened for reading; null when
// missing or the cache is disabled.
file_stream *vok_cache_fopen(const char *name);
// A new file of that name for writing (mode 0666 under the user's umask);
// it takes its name
// only when vok_cache_fclose closes it. Null on failure (errno tells why).
file_stream *vok_cache_fcreate(const char *name);
// Flushes and closes (and puts a created file in place); null is ignored.
// 0, or -1 when a write, the flush or putting the file in place failed
// (errno tells why; a created file is then discarded).
int vok_cache_fclose(file_stream *fs);
// Closes a created file and removes it, leaving any earlier file in place.
void vok_cache_fdiscard(file_stream *fs);
// A read-only descriptor of a named file in the cache directory, positioned
// at 0; -1 when missing or the cache is disabled (errno tells why).
int vok_cache_open(const char *name);
// A new, empty file of that name (any earlier one removed first) open for
// reading and writing, mode 0666 under the user's umask. Unlike
// vok_cache_fcreate it takes its name at once. -1 on failure (errno).
int vok_cache_create(const char *name);
// Forces the file to disk and closes it; -1 is ignored. 0, or -1 when either
// step failed.
int vok_cache_close(int fd);
// Forgets the probe and the mode, so the next use decides the directory
// again (for a process that changes VOK_CACHE, and for tests).
void vok_cache_reset(void);
