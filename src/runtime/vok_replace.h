// Files replaced whole.
//
// A file that Vok writes for the user never stands half-written under its
// name: it is written to a temporary file in the same folder (so that the
// final rename stays on one file system and is atomic), closed and checked
// by the writer, forced to disk, and only then renamed over the name. On any failure the temporary is removed and
// the earlier file stays as it was. A run that ends before the commit (an
// exit, ^C^C, SIGTERM, a fatal signal: every way out of the lead passes
// through exit) removes its pending temporaries from an exit handler, and a
// worker task removes its own on its way out; only SIGKILL can leave one,
// named ".<name>.<pid>-<n>.tmp" beside the target.
//
// Modes: a new file gets 0666 under the user's umask; a replaced one keeps
// the permission bits of the file it replaces (and its owner and group where
// the process may set them). A name that is a symbolic link replaces the file
// the link leads to, so the link stays. A name that exists and is a device, a
// FIFO or a socket (/dev/null, /dev/stdout) cannot be replaced: it is opened
// and written in place, and commit only closes the record.
//
// The file stream layer (vok_file.h) uses this for every named write stream;
// writers that need a bare descriptor (a picture library's FILE, a binary
// cache file) use it directly: open, write and close the descriptor, then
// commit or abandon.
#pragma once

struct vok_replacement;

// Starts replacing path: *fd gets a new descriptor (close-on-exec) for the
// caller to write and to close itself before commit or abandon. Null on
// failure, with errno set and nothing created (no free record: EMFILE).
vok_replacement *vok_replace_open(const char *path, int *fd);
// After the caller wrote everything and closed its descriptor without an
// error: the file takes its name. 0, or -1 (errno tells why) with the earlier
// file kept and no temporary left. Releases the record.
int vok_replace_commit(vok_replacement *r);
// Drops what was written, keeping the earlier file; saves and restores errno,
// so a caller can report the failure that led here. Null is ignored.
void vok_replace_abandon(vok_replacement *r);
// Removes every temporary this process has pending (records of other
// processes, inherited through fork, are left to their owners). Safe in a
// signal handler; the records stay open, so a later commit or abandon of
// one just finds its temporary gone.
void vok_replace_cleanup(void);
