// Environment, system queries, interval timers and the version.
//
// Configuration comes from environment variables read through functions with
// defaults; a null or empty name counts as an unset variable. vok_check_root
// makes sure VOK_ROOT is set (guessing it from the program's own path) and puts
// the installation's exe and bin directories at the front of PATH.
//
// Texts returned by the date, host and path queries live in static buffers,
// valid until the same function is called again. The twenty interval timers
// are per process; a forked worker task gets its own copy.
#pragma once

#include <cstddef>

// --- Environment -----------------------------------------------------------
// The value, or "" when unset.
const char *vok_getenv(const char *name);
// The value, or "NULL" when unset.
const char *vok_null_env(const char *name);
// The value, or def when unset or equal to "NULL".
const char *vok_char_env(const char *name, const char *def);
// The decimal value when the text is non-empty and all digits, else def.
int vok_int_env(const char *name, int def);
// yes/y/true/t -> 1, no/n/false/f -> 0 (any case), unset or "null" -> def,
// anything else -> 1 when its leading integer is non-zero.
int vok_bool_env(const char *name, int def);
// Sets name=value for this process and its children.
void vok_putenv(const char *name, const char *value);
// Once per run: guess VOK_ROOT from the program path when unset, prefix PATH.
void vok_check_root(const char *program);

// --- Machine and process ---------------------------------------------------
int vok_cpus_configured(void);
int vok_cpus_online(void);
// Physical memory in MB, computed once (or the figure set below).
int vok_mb_memory(void);
// Makes vok_mb_memory report mb in place of the machine's memory, so that
// the paths for small machines can be run on a large one; 0 (or less)
// restores the real figure.
void vok_set_mb_memory(int mb);
// 1 big-endian, 0 little-endian, -1 anything else (reported).
int vok_endian(void);
const char *vok_hostname(void);
const char *vok_username(void);
// Local date and time, "Sat Dec 12 12:00:00 2026".
const char *vok_datetime(void);
// The current directory.
const char *vok_defpath(void);
void vok_nice(int increment);
const char *vok_version(void);
const char *vok_version_only(void);

// --- Memory and characters -------------------------------------------------
// Note the source comes first.
void vok_copy(const void *src, void *dst, size_t n);
void vok_zero(void *dst, size_t n);
// First occurrence of c in s (c = 0 finds the terminator), or null.
const char *vok_index(const char *s, int c);

// --- Time -------------------------------------------------------------------
// Starts one of 20 interval timers and returns its slot; -1 when all are busy.
int note_time(void);
// Seconds since the slot's start; slot >= 0 frees it, -slot only reads it.
double delta_time(int slot);
// Seconds since the previous call (0.0 the first time).
double vok_elapsed_time(void);
// Seconds on the monotonic clock from an arbitrary origin: differences time
// a stage and never jump with the wall clock.
double vok_monotonic_seconds(void);
// "%d hr, %d min, %d sec" or "%d min, %d sec".
const char *elapsed_time_string(double seconds);
// A pseudo-random number in [lo, hi]; the generator is seeded once with 1971.
double ran_range(double lo, double hi);
