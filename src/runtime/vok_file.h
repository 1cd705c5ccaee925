// File streams, pipes and child programs.
//
// Every text and data file of Vok is read and written through one handle,
// file_stream, which hides whether the file is plain, gzip-compressed,
// bzip2-compressed or a pipe to a child program. The kind follows from the
// name when the stream is opened (".gz" gzip, ".bz" and ".bz2" bzip2, taken
// from the last '.' of the whole path, exact case), so every reader accepts
// compressed files without knowing it. A stream comes from the guarded
// allocator and belongs to whoever opened it until vok_fclose.
//
// Of a requested mode only 'w' (write, else read) and 'b' (binary) count,
// anywhere in the text; compressed streams are always binary. The line count
// of a stream is the number of newlines its line and token readers consumed
// since it was opened or rewound.
//
// The same module starts outside programs: with a pipe from their standard
// output, a pipe into their standard input, or detached. The program is found
// along PATH, gets its own name as argument zero and up to two arguments: a
// null or empty arg1 or arg2 is absent, and an absent arg1 drops arg2. A
// child whose program cannot be run reports "Failed to exec ..." through the
// message functions and exits with status 127. Nobody here waits for a child:
// the SIGCHLD handler of the signal module reaps them.
//
// Opening failures return null without a message (errno tells why); the
// caller words its own. A read that fails (a device error, compressed data
// that turn out corrupt or cut short, bytes that are no text where the line
// or token readers expect text) is reported once, naming the file, and the
// stream reads as ended there, a line cut by the failure included;
// vok_ferror then tells the reader that what it has is not the whole file.
//
// The line reader skips a UTF-8 byte-order mark at the very start of the
// stream. A NUL byte ends the text of its line (the rest of the line is
// dropped), and NUL bytes that run from a line's start to the end of the
// input are padding, ignored. Bytes that cannot be text are a failed read:
// a first line that starts with a NUL byte (/dev/zero, /dev/full, a file of
// NUL bytes: refused at that byte, never read on), a later line that starts
// with one and holds anything after its NULs (a hole in the file), and a
// run of more than a megabyte of NUL bytes. At a terminal only the last
// applies: a typed line holding a NUL is handed out, and vok_fnul tells its
// reader. A strict stream (vok_fstrict) and the token reader take no NUL
// byte at all. A pipe or FIFO delivering text reads like a file.
#pragma once

#include <cstddef>

#include "vok_path.h"

struct file_stream;

// Kind bits of a stream (vok_fflags); the gzip and bzip2 bits also select the
// kind for vok_fdopen.
enum {
  VOK_FS_WRITE = 1,
  VOK_FS_BINARY = 2,
  VOK_FS_PIPE = 4,
  VOK_FS_GZIP = 8,
  VOK_FS_BZIP2 = 16
};

// Opens by the name's ending: ".gz" gzip, ".bz"/".bz2" bzip2, else plain.
// Only 'w' and 'b' are looked for in the mode. Null on failure, no message.
// A write stream replaces the file whole (vok_replace.h): it writes a
// temporary beside it, which vok_fclose puts in place only when every write,
// the compressor's end and the close went well; until then, and after any
// failure, the earlier file is untouched. A file the user may not write is
// refused here; /dev/stdout and the few others vok_replace.h lists are
// written in place.
file_stream *vok_fopen(const char *path, const char *mode);
// The same, but a write stream writes into the named file as it goes: for
// the session log, which must be readable while the run lasts and keep what
// it holds however the run ends.
file_stream *vok_fopen_inplace(const char *path, const char *mode);
// The same over an open descriptor (kind VOK_FS_GZIP, VOK_FS_BZIP2, anything
// else plain); the stream is named "stream" and closing it closes the
// descriptor. Null on failure; the descriptor is then left open, except
// after a failed bzip2 set-up, which closes it.
file_stream *vok_fdopen(int fd, const char *mode, int kind);
// A stream reading the standard output of program arg1 arg2. A program that
// cannot be run still gives a stream: its child's error text and then the
// end of input. Null when the pipe or fork fails ("Failed to fork ...").
file_stream *vok_popen_read(const char *program, const char *arg1, const char *arg2);
// A stream writing the standard input of program arg1 arg2; null as above.
file_stream *vok_popen_write(const char *program, const char *arg1, const char *arg2);
// Closes and releases: 0, or -1 when a write or the final flush failed
// (errno tells why) and for null. A file being replaced takes its name here,
// and keeps the earlier one when anything failed (the rename included). A
// pipe is closed without waiting for its child.
int vok_fclose(file_stream *fs);
// Closes and releases a write stream whose content is not wanted (a writer
// that failed half-way): a file being replaced keeps its earlier version.
// errno is kept, for the caller's report; null is ignored.
void vok_fabandon(file_stream *fs);
// Null flushes every standard output stream.
int vok_fflush(file_stream *fs);
// Back to the start; the line count becomes 0. 0, or -1 when the stream
// cannot go back (a pipe, or a descriptor that does not seek: it stays
// where it is; errno tells why) and for null.
int vok_rewind(file_stream *fs);
// The next byte, or -1 at the end of input.
int vok_fgetc(file_stream *fs);
// One line without its newline into buffer: its text, the bytes before any
// NUL byte, of which at most size - 1 are kept; its length, or -1 at the end
// of input or after a failed read ("line N starts with a NUL byte: not
// text", and the others above).
int vok_freadln(file_stream *fs, int size, char *buffer);
// 1 when a read of the stream has failed (already reported): the input ended
// early, and a reader must not take what it got for the whole file. 0
// otherwise and for null. A rewind does not clear it.
int vok_ferror(const file_stream *fs);
// 1 when a NUL byte ended the text of the line vok_freadln handed out last,
// so that a reader of typed commands can refuse the line; 0 otherwise and
// for null.
int vok_fnul(const file_stream *fs);
// Makes every NUL byte the line reader meets a failed read ("line N holds a
// NUL byte: not text"), padding included: for a file that must be taken
// whole or not at all, such as a macro. Null is ignored.
void vok_fstrict(file_stream *fs);
// Names what the stream's file is for the reader ("macro file"), so that a
// failed read says it: "Failed to read macro file: NAME." in place of
// "Failed to read NAME.". what must outlive the stream (a literal). Null
// stream ignored.
void vok_fwhat(file_stream *fs, const char *what);
// Formatted write of at most 1023 characters.
int vok_fprintf(file_stream *fs, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The number of newlines read so far; the name given at opening ("stream"
// for a descriptor, null for a pipe); the kind bits; the child of a pipe.
int vok_fline(const file_stream *fs);
const char *vok_fname(const file_stream *fs);
int vok_fflags(const file_stream *fs);
int vok_fpid(const file_stream *fs);

// 1 when program can be run: a name with a '/' names an executable file
// itself, any other is looked for along PATH as the pipes and spawns look
// for it (the system's default path when PATH is unset). 0 otherwise, errno
// telling why (ENOENT, EACCES), so a caller can say what to do before a
// child fails to run it.
int vok_program_found(const char *program);
// Starts program arg1 arg2 without waiting; its pid, or 0 when the fork
// fails ("Failed to fork subtask ...").
int vok_spawn_file(const char *program, const char *arg1, const char *arg2);
// Starts the first program of the null-terminated list that runs, with the
// same arguments; the child's pid, or 0 when the fork fails.
int vok_spawn_list(const char *const *programs, const char *arg1, const char *arg2);

// Less used operations.
// Writes n bytes; the number written, or -1 on error.
int vok_fwrite(file_stream *fs, const void *bytes, int n);
// Writes the text and a newline and counts a line; 0, or -1 on error.
int vok_fwriteln(file_stream *fs, const char *text);
// Reads up to n bytes (fewer only at the end of input); the number read, or
// -1 for a write stream.
int vok_fread(file_stream *fs, void *buffer, int n);
// Writes one byte; the byte, or -1 on error.
int vok_fputc(file_stream *fs, int c);
// Writes the text byte by byte, stopping at the first failure; 0 or -1.
int vok_fputs(file_stream *fs, const char *text);
// One token into buffer (at most size - 1 bytes kept): the bytes between any
// two of the delimiter characters or newlines, empty tokens skipped; its
// length, or -1 at the end of input or after a failed read (any NUL byte:
// the tables read by tokens hold numbers and names, where one is damage).
int vok_freadtok(file_stream *fs, const char *delimiters, int size, char *buffer);
// Every remaining token of the stream (as vok_freadtok, tokens of at most
// 1023 bytes) in a guarded, null-terminated array of guarded strings, grown
// by 10,000 entries; *count gets the number. The caller frees each string and
// the array with vok_vm_free. Null when memory runs out.
char **vok_ftokenise(file_stream *fs, const char *delimiters, int *count);
// Reads lines into buffer until one begins with prefix: 1, or -1 when the
// input ends first.
int vok_ffindln(file_stream *fs, const char *prefix, int size, char *buffer);
