// Files replaced whole.
//
// A file that Vok writes for the user never stands half-written under its
// name: it is written to a temporary file in the same folder (so that the
// final rename stays on one file system and is atomic), closed and checked
// by the writer, forced to disk, renamed over the name, and the folder is
// forced to disk after the rename. On any failure the temporary is removed
// and the earlier file stays as it was: a temporary that cannot be made (no
// room or inode, a quota, no descriptor) fails the save with the system's
// reason before anything is written. A run that ends before the commit (an
// exit, ^C^C, SIGTERM, a fatal signal) removes its pending temporaries from
// an exit handler, or, when an ending signal's alarm ends the run with
// _exit, from that alarm's handler (vok_replace_cleanup only unlinks, so a
// handler may call it); a worker task removes its own on its way out. Only a
// signal that ends the process without its handlers (SIGKILL, SIGQUIT) can
// leave one, named ".<name>.<pid>-<n>.tmp" beside the target (and, in a save
// through a dangling link, the empty file the link now leads to); the next
// save of that name removes the temporaries whose process is gone (a
// process reads a folder for them once, and again once another process
// changed it), and the cache removes those of its own files the same way
// (vok_replace_stale).
//
// A save replaces nothing that the shell's ">" would not write, and refuses
// nothing that it would allow. The name is looked up by the kernel, so that
// a link is followed only where ">" would follow it (fs.protected_symlinks,
// a nosymfollow mount). An existing file that the user may not write
// (write-protected, on a read-only file system, a running program) is
// refused with the system's reason and left alone, and so is a folder
// (EISDIR); the right to write is asked without opening the file for
// writing, so that a watcher hears of no write of the old contents (but for
// a file with an execute bit, which only such an open tells is running).
// Where a rename would change what the file is, the file is written in
// place, as ">" writes it: emptied when the save starts, so that a failure
// leaves it cut (the caller says so). That is
//   - a name that stands for an open descriptor (/dev/stdout, /dev/stderr,
//     /dev/fd/N, /proc/self/fd/N): a descriptor of this process that is open
//     for writing is written through a duplicate, so that the text goes
//     where the descriptor stands and a log that standard output is
//     redirected to keeps all it holds;
//   - anything else that is not a regular file (/dev/null, a FIFO, a
//     terminal);
//   - a file with more than one hard link, whose names go on sharing it;
//   - a file mounted on its name (a bind mount), which no rename replaces;
//   - a file whose owner, group or extended attributes (an ACL among them)
//     the new version cannot have: another user's file the user may write
//     (only root can give a file away), an attribute the user may not read
//     or set;
//   - a file in a folder that refuses the temporary for want of permission
//     (the user's own file in a folder the user may not write to);
//   - a file in an append-only folder (chattr +a), where files may be made
//     and written but none renamed or removed: a temporary there could
//     neither take the name nor go. A new file there is made in place too,
//     as ">" makes it, and a failed save leaves it as far as it got.
//
// The new file is the old one's equal to everyone who uses it: the
// temporary is made open to its owner alone, given the old file's owner,
// group and extended attributes (its ACL, and none that it took from its
// folder's default ACL), and only then the old file's mode. A new file gets
// what ">" gives one: 0666 under the user's umask, or the folder's default
// ACL. A name that is a symbolic link replaces the file the link leads to,
// so the link stays; a dangling link has the kernel make the file it names,
// empty, which the save then replaces by the same temporary and rename and
// a failed save removes.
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
// EMFILE; a file the user may not write: EACCES; a name the kernel's lookup
// refuses: its reason; the name kept leading to another file than the
// kernel's lookup reached, or to no regular file: EAGAIN).
vok_replacement *vok_replace_open(const char *path, int *fd);
// After the caller wrote everything and closed its descriptor without an
// error: the file takes its name (a file written in place is forced to
// disk). 0, or -1 (errno tells why) with the earlier file kept and no
// temporary left; a folder that fails to sync after the rename is -1 too,
// with the new file in place. Releases the record.
int vok_replace_commit(vok_replacement *r);
// Drops what was written, keeping the earlier file (one written in place
// stays as far as it got); saves and restores errno, so a caller can report
// the failure that led here. Null is ignored.
void vok_replace_abandon(vok_replacement *r);
// Removes every temporary this process has pending, and the empty file that
// a pending save through a dangling link made (records of other processes,
// inherited through fork, are left to their owners). Safe in a
// signal handler; the records stay open, so a later commit or abandon of
// one just finds its temporary gone.
void vok_replace_cleanup(void);
// The process whose temporary a folder entry of that name is (the pid in
// ".<name>.<pid>-<n>.tmp"); 0 for a name of any other form.
pid_t vok_replace_temp_owner(const char *name);
// Whether the entry of that name in the folder open as dir_fd is a
// temporary left by a process that is gone: a regular file whose name gives
// a pid that no process has.
bool vok_replace_stale(int dir_fd, const char *name);
