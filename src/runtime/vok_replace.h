// Files replaced whole.
//
// A file that Vok writes for the user never stands half-written under its
// name: it is written to a temporary file in the same folder (so that the
// final rename stays on one file system and is atomic), closed and checked
// by the writer, forced to disk, and only then renamed over the name. On any
// failure the temporary is removed and the earlier file stays as it was. A
// run that ends before the commit (an exit, ^C^C, SIGTERM, a fatal signal)
// removes its pending temporaries from an exit handler, or, when an ending
// signal's alarm ends the run with _exit, from that alarm's handler
// (vok_replace_cleanup only unlinks, so a handler may call it); a worker task
// removes its own on its way out; only SIGKILL can leave one, named ".<name>.<pid>-<n>.tmp" beside
// the target (the cache removes those of its own files whose process is
// gone: vok_replace_temp_owner).
//
// A save replaces nothing that the shell's ">" would not write, and refuses
// nothing that it would allow. An existing file that the user may not open
// for writing (write-protected, on a read-only file system, a running
// program) is refused with the system's reason and left alone, and so is a
// folder (EISDIR). Where a rename would change what the file is, the file is
// written in place, as ">" writes it: emptied when the save starts, so that
// a failure leaves it cut (the caller says so). That is
//   - a name that stands for an open descriptor (/dev/stdout, /dev/stderr,
//     /dev/fd/N, /proc/self/fd/N): a descriptor of this process that is open
//     for writing is written through a duplicate, so that the text goes
//     where the descriptor stands and a log that standard output is
//     redirected to keeps all it holds;
//   - anything else that is not a regular file (/dev/null, a FIFO, a
//     terminal);
//   - a file with more than one hard link, whose names go on sharing it;
//   - a file whose owner or group the new version cannot keep (another
//     user's file the user may write: only root can give a file away);
//   - a file in a folder where the temporary cannot be made (the user's own
//     file in a folder the user may not write to).
//
// Modes: a new file gets 0666 under the user's umask; a replaced one keeps
// the mode, owner and group of the file it replaces. A name that is a
// symbolic link replaces the file the link leads to, so the link stays; a
// dangling link makes the file it names, by the same temporary and rename,
// so a failed save through it leaves no file there.
//
// The file stream layer (vok_file.h) uses this for every named write stream;
// writers that need a bare descriptor (a picture library's FILE, a binary
// cache file) use it directly: open, write and close the descriptor, then
// commit or abandon.
#pragma once

#include <sys/types.h>

struct vok_replacement;

// Starts replacing path: *fd gets a new descriptor (close-on-exec) for the
// caller to write and to close itself before commit or abandon. Null on
// failure, with errno set and nothing created or changed (no free record:
// EMFILE; a file the user may not write: EACCES).
vok_replacement *vok_replace_open(const char *path, int *fd);
// After the caller wrote everything and closed its descriptor without an
// error: the file takes its name (a file written in place is forced to
// disk). 0, or -1 (errno tells why) with the earlier file kept and no
// temporary left. Releases the record.
int vok_replace_commit(vok_replacement *r);
// Drops what was written, keeping the earlier file (one written in place
// stays as far as it got); saves and restores errno, so a caller can report
// the failure that led here. Null is ignored.
void vok_replace_abandon(vok_replacement *r);
// Removes every temporary this process has pending (records of other
// processes, inherited through fork, are left to their owners). Safe in a
// signal handler; the records stay open, so a later commit or abandon of
// one just finds its temporary gone.
void vok_replace_cleanup(void);
// The process whose temporary a folder entry of that name is (the pid in
// ".<name>.<pid>-<n>.tmp"); 0 for a name of any other form.
pid_t vok_replace_temp_owner(const char *name);
