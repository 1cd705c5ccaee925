// Path names and file search.
//
// Small operations on path names shared by the stream layer, the data-table
// readers, the macro runner and the file browsers. Taking a path apart, both
// '/' and '\\' count as separators; joining always uses '/'.
//
// Results are of two kinds. Those that point into the argument (vok_endname,
// vok_basename, vok_extname) live as long as the caller's string. Those that
// are new texts live in a static buffer of 257 bytes owned by the operation,
// valid until the same operation is called again. Such a result never holds
// more than 256 characters, so callers may copy it into 257-byte buffers of
// their own. A path is never cut to fit: a cut one names some other file. A
// result that would be longer is refused with an error that names it whole,
// and the operation returns null; vok_path_fits and vok_path_format apply
// the same rule to the paths a caller holds or composes.
#pragma once

#include <cstdint>

// Longest text a static path result holds (its buffer has one byte more).
enum { VOK_PATH_MAX = 256 };

// The separator used when joining: "/".
const char *vok_fileslash(void);
// The name ending that selects a compressed stream: from the last '.' anywhere
// in the path (also inside a directory part), or the terminating NUL.
const char *vok_endname(const char *path);
// The text after the last separator that is not the path's final character;
// the whole path when there is none or the path has at most one character.
const char *vok_basename(const char *path);
// The extension of the last component: the whole component when it begins
// with '.', else from its first '.', else the (empty) end of the path.
const char *vok_extname(const char *path);
// The last component up to its first '.' after position 0; empty when the
// component begins with '.' (static buffer).
const char *vok_rootname(const char *path);
// The directory part (static buffer; null when too long, as for every
// static result below): the current directory for "" and ".",
// "/" for a path whose only separator leads it, the path itself when it has
// no separator; a trailing separator is simply cut off.
const char *vok_dirname(const char *path);
// dir and name joined with one '/' (static buffer). name "." gives dir; "..",
// "../" and "..\\" give the parent (vok_dirname of dir); an empty dir gives
// "/name".
const char *vok_catpath(const char *dir, const char *name);
// The current working directory (static buffer); "." after a warning when it
// cannot be had (gone, or longer than 256 characters).
const char *vok_cwdname(void);
// mkdir: 0, or -1 with errno set.
int vok_make_dir(const char *path, int mode);
// The value of the environment variable when set and non-empty, else the
// value of VOK_ROOT followed directly by suffix (pass suffixes that begin
// with "/"); static buffer.
const char *vok_make_path(const char *variable, const char *suffix);
// Size of the file in bytes, -1 when it cannot be examined.
int64_t vok_filesize(const char *path);
// Finds a data file: the name itself when it is "-" (standard input), has a
// directory part or names an existing file; else the first dir + "/" + name,
// over the n directory texts that follow in order of precedence (null or
// empty ones skipped), that is a file of more than 0 bytes; else the name
// unchanged, so the caller's open fails with the name the user gave.
// Candidates are looked for whole, however long; one that exists and does
// not fit is refused (null), never cut. Static buffer.
const char *vok_findfile(const char *name, int n, ...);

// 1 when path (null reads as "") holds at most VOK_PATH_MAX characters; else
// 0 after the error "Path name longer than 256 characters refused: " and the
// whole path.
int vok_path_fits(const char *path);
// A path formatted printf-style into destination (size bytes): 0 when the
// whole text fits; else -1 after the same error naming the whole text, and
// the destination is left empty, so that nothing can open it by mistake.
int vok_path_format(char *destination, int size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
