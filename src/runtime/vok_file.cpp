// File streams, pipes and child programs: see vok_file.h.
#include "vok_file.h"

#include <algorithm>
#include <bzlib.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "vok_log.h"
#include "vok_replace.h"
#include "vok_vm.h"

// Every read stream hands out bytes from its own buffer, filled a chunk at a
// time: straight from the descriptor for plain files and pipes (read returns
// what a pipe or terminal holds, so interactive input is never held back),
// through gzread or BZ2_bzRead for compressed files. The line reader scans
// the buffer with memchr rather than calling a library once per byte.
enum { CHUNK = 1 << 16 };
// zlib's input buffer: larger than its 8 KB default, fewer reads and calls.
enum { GZ_BUFFER = 1 << 17 };
// Longest text vok_fprintf writes, and longest token vok_ftokenise keeps.
enum { PRINT_MAX = 1023, TOKEN_MAX = 1023 };
// Growth step of the vok_ftokenise array.
enum { TOKEN_STEP = 10000 };

struct file_stream {
  unsigned char flags;  // VOK_FS_* bits
  FILE *file;           // plain files, pipes, and the file under bzip2
  gzFile gz;            // gzip streams
  BZFILE *bz;           // bzip2 streams
  int pid;              // child of a pipe
  char *name;           // as given to vok_fopen; "stream"; null for a pipe
  int line;             // newlines consumed by the readers
  // Reading: buf[next..end) are bytes not yet delivered.
  unsigned char *buf;
  int next, end;
  bool at_end;        // bzip2: no more data will come
  bool later_stream;  // bzip2: the handle reads a second or later stream
  bool failed;        // a read failed: reported once, and the input ends there
  bool terminal;      // reading a terminal: every line is typed text
  bool strict;        // any NUL byte is a failed read (vok_fstrict)
  const char *what;   // what the file is, named by a failed read (vok_fwhat)
  bool begun;         // a byte was taken since the open or rewind: no mark to skip
  bool line_nul;      // a NUL byte ended the text of the line last handed out
  int write_error;    // errno of the first failed write, 0 none
  vok_replacement *replace;  // a named write stream: the file it replaces
};

// ---------------------------------------------------------------------------
// Records and modes

static bool is_write(const file_stream *fs) { return fs->flags & VOK_FS_WRITE; }

static int mode_flags(const char *mode) {
  int flags = 0;
  if (mode && strchr(mode, 'w')) flags |= VOK_FS_WRITE;
  if (mode && strchr(mode, 'b')) flags |= VOK_FS_BINARY;
  return flags;
}

static const char *stdio_mode(int flags) {
  static const char *const modes[4] = {"r", "w", "rb", "wb"};
  return modes[(flags & VOK_FS_WRITE ? 1 : 0) + (flags & VOK_FS_BINARY ? 2 : 0)];
}

// The compression bits a name's ending asks for: the text from the last '.'
// of the whole path, compared exactly.
static int name_kind(const char *path) {
  const char *end = vok_endname(path);
  if (strcmp(end, ".gz") == 0) return VOK_FS_GZIP | VOK_FS_BINARY;
  if (strcmp(end, ".bz") == 0 || strcmp(end, ".bz2") == 0) return VOK_FS_BZIP2 | VOK_FS_BINARY;
  return 0;
}

static file_stream *stream_new(int flags) {
  file_stream *fs = (file_stream *)vok_vm_get_0(sizeof(file_stream));
  if (!fs) return nullptr;
  fs->flags = (unsigned char)flags;
  if (!(flags & VOK_FS_WRITE) && !(fs->buf = (unsigned char *)vok_vm_get(CHUNK))) {
    vok_vm_free(fs);
    return nullptr;
  }
  return fs;
}

static void stream_free(file_stream *fs) {
  int saved = errno;  // callers read errno after a failed open
  vok_vm_free(fs->name);
  vok_vm_free(fs->buf);
  vok_vm_free(fs);
  errno = saved;
}

static const char *stream_label(const file_stream *fs) {
  return fs->name ? fs->name : "pipe";
}

// Reports a failed read (a damaged compressed file, a directory, a device
// error, binary data read as text) once; the stream then reads as ended,
// whatever its buffer still holds.
static void report_read_failure(file_stream *fs, const char *why) {
  if (fs->failed) return;
  fs->failed = true;
  fs->next = fs->end = 0;
  if (fs->what)
    vok_err("Failed to read %s: %s.\n** [%s]\n", fs->what, stream_label(fs), why);
  else
    vok_err("Failed to read %s.\n** [%s]\n", stream_label(fs), why);
}

// Reports a NUL byte that makes the stream no text, naming its line.
static void report_nul(file_stream *fs, const char *what) {
  char why[96];
  snprintf(why, sizeof why, "line %d %s: not text", fs->line + 1, what);
  report_read_failure(fs, why);
}

// ---------------------------------------------------------------------------
// bzip2

static const char *bz_reason(int err) {
  static const struct {
    int code;
    const char *text;
  } reasons[] = {
      {BZ_DATA_ERROR, "bzip2 data integrity error"},
      {BZ_DATA_ERROR_MAGIC, "not a bzip2 file"},
      {BZ_UNEXPECTED_EOF, "compressed file ends unexpectedly"},
      {BZ_MEM_ERROR, "out of memory"},
  };
  for (const auto &r : reasons)
    if (r.code == err) return r.text;
  return err == BZ_IO_ERROR ? strerror(errno) : "bzip2 library error";
}

// Wraps fs->file in a bzip2 handle for the stream's direction, starting on
// the given unused input of a previous stream (reading only).
static bool bz_wrap(file_stream *fs, void *unused, int nunused) {
  int err = BZ_OK;
  if (is_write(fs)) {
    fs->bz = BZ2_bzWriteOpen(&err, fs->file, 9, 0, 30);  // 900k blocks
  } else {
    fs->bz = BZ2_bzReadOpen(&err, fs->file, 0, 0, unused, nunused);
  }
  if (fs->bz && err == BZ_OK) return true;
  fs->bz = nullptr;
  errno = err == BZ_MEM_ERROR ? ENOMEM : EIO;
  return false;
}

static int bz_unwrap(file_stream *fs) {
  if (!fs->bz) return 0;
  int err = BZ_OK;
  if (is_write(fs))
    BZ2_bzWriteClose(&err, fs->bz, 0, nullptr, nullptr);
  else
    BZ2_bzReadClose(&err, fs->bz);
  fs->bz = nullptr;
  return err == BZ_OK ? 0 : -1;
}

// After the end of one bzip2 stream: files made by parallel compressors, or
// by joining .bz2 files, hold further streams, which bzcat reads on. The
// input the library read past the end is handed to the next handle.
static void bz_next_stream(file_stream *fs) {
  int err = BZ_OK, nunused = 0;
  void *unused = nullptr;
  char rest[BZ_MAX_UNUSED];
  BZ2_bzReadGetUnused(&err, fs->bz, &unused, &nunused);
  if (err != BZ_OK) nunused = 0;
  memcpy(rest, unused, (size_t)nunused);
  bz_unwrap(fs);
  if (nunused == 0) {
    int c = getc(fs->file);
    if (c == EOF) {
      fs->at_end = true;
      return;
    }
    ungetc(c, fs->file);
  }
  if (!bz_wrap(fs, rest, nunused)) fs->at_end = true;
  fs->later_stream = true;
}

// The next decompressed chunk into the buffer: its size, 0 when no byte is
// left. The bytes the library returns together with BZ_STREAM_END are the
// stream's last ones and are delivered like any others.
static int bz_fill(file_stream *fs) {
  while (!fs->at_end && fs->bz) {
    int err = BZ_OK;
    int n = BZ2_bzRead(&err, fs->bz, fs->buf, CHUNK);
    if (err == BZ_OK || err == BZ_STREAM_END) {
      if (err == BZ_STREAM_END) bz_next_stream(fs);
      if (n > 0) return n;
      continue;
    }
    // Bytes after a complete stream that do not start another one are
    // ignored, as bzip2 itself does with trailing garbage.
    if (!(fs->later_stream && err == BZ_DATA_ERROR_MAGIC)) report_read_failure(fs, bz_reason(err));
    fs->at_end = true;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// gzip

// After gzread came to the end: a damaged or cut file is an error. zlib's
// text leads with the file's name (or "<fd:n>"), which the report gives.
static void gz_check(file_stream *fs) {
  int err = Z_OK;
  const char *why = gzerror(fs->gz, &err);
  if (err == Z_OK) return;
  if (err == Z_ERRNO) {
    why = strerror(errno);
  } else {
    size_t n = strlen(fs->name);
    const char *fd_end = strncmp(why, "<fd:", 4) == 0 ? strstr(why, ">: ") : nullptr;
    if (strncmp(why, fs->name, n) == 0 && strncmp(why + n, ": ", 2) == 0)
      why += n + 2;
    else if (fd_end)
      why = fd_end + 3;
  }
  report_read_failure(fs, why);
}

static int gz_fill(file_stream *fs) {
  int n = gzread(fs->gz, fs->buf, CHUNK);
  if (n <= 0) gz_check(fs);
  return n > 0 ? n : 0;
}

// ---------------------------------------------------------------------------
// The read buffer

static int plain_fill(file_stream *fs) {
  ssize_t n;
  do n = read(fileno(fs->file), fs->buf, CHUNK);
  while (n < 0 && errno == EINTR);  // a signal (a child ending) came first
  if (n < 0) report_read_failure(fs, strerror(errno));
  return n > 0 ? (int)n : 0;
}

// Refills the empty buffer; false at the end of input, which a failed read
// has brought forward.
static bool fill(file_stream *fs) {
  int n = fs->failed                 ? 0
          : fs->flags & VOK_FS_GZIP  ? gz_fill(fs)
          : fs->flags & VOK_FS_BZIP2 ? bz_fill(fs)
                                     : plain_fill(fs);
  fs->next = 0;
  fs->end = n;
  return n > 0;
}

static inline int next_byte(file_stream *fs) {
  fs->begun = true;
  if (fs->next < fs->end || fill(fs)) return fs->buf[fs->next++];
  return -1;
}

// ---------------------------------------------------------------------------
// Lines of text

// The UTF-8 byte-order mark that some editors write before a file's text.
// It is no part of the first line: a macro's first keyword, a PDB file's
// first record or an SD file's first name would not be recognised with it.
static const unsigned char BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

// Skips a byte-order mark at the very start of the stream, before its first
// line; nowhere else is one dropped. Its three bytes must come in the first
// read, as they do from every file, compressed or not, and from a pipe
// whose writer wrote them at once.
static void skip_mark(file_stream *fs) {
  if (fs->begun) return;
  fs->begun = true;
  if ((fs->next < fs->end || fill(fs)) && fs->end - fs->next >= 3 &&
      memcmp(fs->buf + fs->next, BYTE_ORDER_MARK, 3) == 0)
    fs->next += 3;
}

// NUL bytes in what should be text. Text holds none, yet a stray one turns
// up in real files: typed into a remark, left past the last column by an
// editor, or as padding after the last line (a file filled with zeros to a
// block's end). So a NUL byte ends the text of its line, the rest of the
// line up to its newline is dropped, and only bytes that cannot be text
// make a failed read:
// - a first line that starts with a NUL byte: the stream holds no text at
//   all (/dev/zero, /dev/full, a file of NUL bytes, a binary file). It is
//   refused at that byte, so an endless device is never read on;
// - a later line that starts with a NUL byte and then holds any other byte,
//   its newline included: NULs where a crash or a binary file left no text,
//   so what is read is not the file. NUL bytes that run from a line's start
//   to the end of the input are padding after the last line, and ignored;
// - more NUL bytes in a row than padding ever holds (NUL_RUN_MAX), wherever
//   they are: an endless device read after some text.
// A terminal's lines are typed: the first two do not apply to it, and a
// line whose text a NUL byte ended is one line for its reader to refuse
// (vok_fnul). A strict stream, a macro file, takes no NUL byte at all.
enum { NUL_RUN_MAX = 1 << 20 };

// A line as it is scanned, one buffer's part at a time.
struct line_scan {
  int kept;   // bytes stored
  bool text;  // a byte came before the line's first NUL
  bool cut;   // a NUL byte has ended the line's text
  int run;    // NUL bytes in a row, after the text
};

// Stores the part's text, the bytes before any NUL, as far as keep allows;
// the number of bytes that were text. A NUL after them ends the text.
static int take_text(line_scan *s, const unsigned char *p, int len, int keep, char *buffer) {
  const unsigned char *nul = (const unsigned char *)memchr(p, '\0', (size_t)len);
  int text = nul ? (int)(nul - p) : len;
  int take = std::min(text, keep - s->kept);
  if (take > 0) {
    memcpy(buffer + s->kept, p, (size_t)take);
    s->kept += take;
  }
  s->text |= text > 0;
  s->cut = nul != nullptr;
  return text;
}

// The NUL that ended the line's text has come: false when it refuses the
// stream at once (reported).
static bool nul_allowed(file_stream *fs, const line_scan &s) {
  if (!s.text && fs->line == 0 && !fs->terminal) {
    report_nul(fs, "starts with a NUL byte");
    return false;
  }
  if (fs->strict) {
    report_nul(fs, "holds a NUL byte");
    return false;
  }
  return true;
}

// A byte other than NUL in a line that started with NULs: false when that
// makes the line a hole (reported).
static bool after_leading_nuls(file_stream *fs, const line_scan &s) {
  if (s.text || fs->terminal) return true;
  report_nul(fs, "starts with a NUL byte");
  return false;
}

// Walks the dropped bytes of the part, from the NUL that ended the text to
// the newline (which follows when newline is true): false when they refuse
// the stream (reported).
static bool drop_after_nul(file_stream *fs, line_scan *s, const unsigned char *p, int len,
                           bool newline) {
  for (int i = 0; i < len; i++) {
    if (p[i] != '\0') {
      if (!after_leading_nuls(fs, *s)) return false;
      s->run = 0;
    } else if (++s->run > NUL_RUN_MAX) {
      report_nul(fs, "runs on in NUL bytes");
      return false;
    }
  }
  return !newline || after_leading_nuls(fs, *s);
}

// One line: the bytes up to the next newline are taken from the buffer a
// part at a time, and of its text (the bytes before any NUL) the first
// size - 1 are kept. A line that a failed read cuts short is not handed out:
// it is not the line the file holds.
static int read_line(file_stream *fs, int size, char *buffer) {
  skip_mark(fs);
  int keep = buffer && size > 0 ? size - 1 : 0;
  line_scan s = {};
  fs->line_nul = false;
  while (fs->next < fs->end || fill(fs)) {
    const unsigned char *p = fs->buf + fs->next;
    int avail = fs->end - fs->next;
    const unsigned char *nl = (const unsigned char *)memchr(p, '\n', (size_t)avail);
    int len = nl ? (int)(nl - p) : avail;
    int text = 0;
    if (!s.cut) {
      text = take_text(&s, p, len, keep, buffer);
      if (s.cut && !nul_allowed(fs, s)) break;
    }
    if (s.cut && !drop_after_nul(fs, &s, p + text, len - text, nl != nullptr)) break;
    fs->next += nl ? len + 1 : len;
    if (nl) {
      if (buffer && size > 0) buffer[s.kept] = '\0';
      fs->line++;
      fs->line_nul = s.cut;
      return s.kept;
    }
  }
  int n = fs->failed ? 0 : s.kept;
  if (buffer && size > 0) buffer[n] = '\0';
  fs->line_nul = n > 0 && s.cut;
  return n > 0 ? n : -1;
}

// ---------------------------------------------------------------------------
// Opening and raw transfer

// Makes the handles of a named file (path) or an open descriptor (fd).
// *fd_closed tells whether a failure has closed the descriptor.
static bool attach(file_stream *fs, const char *path, int fd, bool *fd_closed) {
  const char *mode = stdio_mode(fs->flags);
  *fd_closed = false;
  if (fs->flags & VOK_FS_GZIP) {
    fs->gz = path ? gzopen(path, mode) : gzdopen(fd, mode);
    if (fs->gz) gzbuffer(fs->gz, GZ_BUFFER);
    return fs->gz != nullptr;
  }
  fs->file = path ? fopen(path, mode) : fdopen(fd, mode);
  if (!fs->file) return false;
  if (!(fs->flags & VOK_FS_BZIP2) || bz_wrap(fs, nullptr, 0)) return true;
  int saved = errno;
  fclose(fs->file);
  fs->file = nullptr;
  *fd_closed = true;
  errno = saved;
  return false;
}

// A named stream for writing goes to a temporary that vok_fclose puts in
// place (replace); otherwise the stream is on the file itself.
static file_stream *open_stream(const char *path, int fd, const char *mode, int kind,
                                bool replace) {
  file_stream *fs = stream_new(mode_flags(mode) | kind);
  if (!fs) return nullptr;
  fs->name = vok_vm_strdup(path ? path : "stream");
  if (fs->name && path && replace && is_write(fs)) {
    if (!(fs->replace = vok_replace_open(path, &fd))) {
      stream_free(fs);
      return nullptr;
    }
    path = nullptr;  // the handles sit on the temporary's descriptor
  }
  bool fd_closed = false;
  if (!fs->name || !attach(fs, path, fd, &fd_closed)) {
    if (fs->replace) {
      int saved = errno;
      if (!fd_closed) close(fd);
      vok_replace_abandon(fs->replace);
      errno = saved;
    }
    stream_free(fs);
    return nullptr;
  }
  // A terminal hands over what its user types (read_line).
  fs->terminal =
      !is_write(fs) && fs->file && !(fs->flags & VOK_FS_BZIP2) && isatty(fileno(fs->file));
  return fs;
}

static int write_bytes(file_stream *fs, const void *bytes, int n) {
  if (fs->flags & VOK_FS_GZIP) return gzwrite(fs->gz, bytes, (unsigned)n) == n ? n : -1;
  if (fs->flags & VOK_FS_BZIP2) {
    int err = BZ_OK;
    if (!fs->bz) return -1;
    BZ2_bzWrite(&err, fs->bz, const_cast<void *>(bytes), n);
    return err == BZ_OK ? n : -1;
  }
  return fwrite(bytes, (size_t)n, 1, fs->file) == 1 ? n : -1;
}

// Writes n bytes: n, or -1 on error. The first failure's errno is kept for
// vok_fclose, since callers that write many lines rarely check each one.
static int raw_write(file_stream *fs, const void *bytes, int n) {
  if (!fs || !is_write(fs) || n < 0) return -1;
  if (n == 0) return 0;
  int written = write_bytes(fs, bytes, n);
  if (written < 0 && fs->write_error == 0) fs->write_error = errno ? errno : EIO;
  return written;
}

static bool can_read(const file_stream *fs) { return fs && !is_write(fs); }

// ---------------------------------------------------------------------------
// Child programs

static bool given(const char *s) { return s && s[0]; }

// execlp with the arguments that are present; returns only on failure.
static void run_program(const char *program, const char *arg1, const char *arg2) {
  if (!given(arg1))
    execlp(program, program, (char *)nullptr);
  else if (!given(arg2))
    execlp(program, program, arg1, (char *)nullptr);
  else
    execlp(program, program, arg1, arg2, (char *)nullptr);
}

// Exit status of a child whose program could not be run, as the shells use.
enum { EXEC_FAILED = 127 };

// A pipe to (write) or from (read) a child running program. Both ends are
// close-on-exec, so later children do not hold this pipe open; the child's
// end loses the flag when it becomes its standard input or output.
static file_stream *open_pipe(const char *program, const char *arg1, const char *arg2,
                              bool write) {
  if (!given(program)) {
    vok_err("No program to run through a pipe.\n");
    return nullptr;
  }
  file_stream *fs = stream_new(VOK_FS_PIPE | (write ? VOK_FS_WRITE : 0));
  if (!fs) return nullptr;
  int fd[2];
  if (pipe2(fd, O_CLOEXEC) != 0) {
    vok_err("Failed to open a pipe to %s.\n** [%s]\n", program, strerror(errno));
    stream_free(fs);
    return nullptr;
  }
  int child_end = write ? 0 : 1, parent_end = 1 - child_end;
  // Unwritten output would otherwise be copied into the child and written a
  // second time when it flushes.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The parent's end closes itself at exec. The child's end becomes the
    // standard descriptor; if it already is one (the parent had it closed),
    // it only loses its close-on-exec flag.
    int target = write ? STDIN_FILENO : STDOUT_FILENO;
    if (fd[child_end] == target) {
      fcntl(target, F_SETFD, 0);
    } else {
      dup2(fd[child_end], target);
      close(fd[child_end]);
    }
    run_program(program, arg1, arg2);
    vok_err("Failed to exec %s.\n** [%s]\n", program, strerror(errno));
    _exit(EXEC_FAILED);
  }
  if (pid < 0) {
    vok_err("Failed to fork %s.\n** [%s]\n", program, strerror(errno));
    close(fd[0]);
    close(fd[1]);
    stream_free(fs);
    return nullptr;
  }
  close(fd[child_end]);
  fs->pid = (int)pid;
  fs->file = fdopen(fd[parent_end], write ? "w" : "r");
  if (!fs->file) {
    close(fd[parent_end]);
    stream_free(fs);
    return nullptr;
  }
  return fs;
}

// Forks a detached child that runs the first program of the list that can
// be run; with report, a failure to run it is reported by name.
static int spawn(const char *const *programs, const char *arg1, const char *arg2, bool report) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    for (const char *const *p = programs; *p; p++) run_program(*p, arg1, arg2);
    if (report) vok_err("Failed to exec %s. [%s]\n", programs[0], strerror(errno));
    _exit(EXEC_FAILED);
  }
  if (pid < 0) {
    vok_err("Failed to fork subtask [%s]\n", strerror(errno));
    return 0;
  }
  return (int)pid;
}

// ---------------------------------------------------------------------------
// Public operations

file_stream *vok_fopen(const char *path, const char *mode) {
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  return open_stream(path, -1, mode, name_kind(path), true);
}

file_stream *vok_fopen_inplace(const char *path, const char *mode) {
  if (!path) {
    errno = EINVAL;
    return nullptr;
  }
  return open_stream(path, -1, mode, name_kind(path), false);
}

file_stream *vok_fdopen(int fd, const char *mode, int kind) {
  if (kind == VOK_FS_GZIP || kind == VOK_FS_BZIP2) kind |= VOK_FS_BINARY;
  else kind = 0;
  return open_stream(nullptr, fd, mode, kind, false);
}

file_stream *vok_popen_read(const char *program, const char *arg1, const char *arg2) {
  return open_pipe(program, arg1, arg2, false);
}

file_stream *vok_popen_write(const char *program, const char *arg1, const char *arg2) {
  return open_pipe(program, arg1, arg2, true);
}

// Closes the handles and frees the stream: 0, or -1 when a write, the
// compressor's end or the final flush failed (errno tells why). The
// replacement, if any, is left to the caller.
static int close_handles(file_stream *fs) {
  int result = 0, failed_write = fs->write_error;
  if (fs->flags & VOK_FS_GZIP) {
    result = gzclose(fs->gz) == Z_OK ? 0 : -1;
  } else {
    if (fs->flags & VOK_FS_BZIP2) result = bz_unwrap(fs);
    // A write that failed earlier (a full disk) may have dropped its bytes
    // while the final flush succeeds: the stream's error flag remembers it.
    if (is_write(fs) && ferror(fs->file)) result = -1;
    // A pipe's child is not waited for: the SIGCHLD handler reaps it.
    if (fclose(fs->file) != 0) result = -1;
  }
  stream_free(fs);
  if (failed_write) {
    errno = failed_write;
    result = -1;
  }
  return result;
}

int vok_fclose(file_stream *fs) {
  if (!fs) return -1;
  vok_replacement *r = fs->replace;
  int result = close_handles(fs);
  if (!r) return result;
  if (result == 0) return vok_replace_commit(r);
  vok_replace_abandon(r);  // keeps the errno of the failure
  return -1;
}

void vok_fabandon(file_stream *fs) {
  if (!fs) return;
  vok_replacement *r = fs->replace;
  int saved = errno;
  close_handles(fs);
  vok_replace_abandon(r);
  errno = saved;
}

int vok_fflush(file_stream *fs) {
  if (!fs) return fflush(nullptr);
  if (!is_write(fs)) return 0;
  if (fs->flags & VOK_FS_GZIP) return gzflush(fs->gz, Z_SYNC_FLUSH) == Z_OK ? 0 : -1;
  // bzip2 cannot end a block early; its flush keeps the call's shape only.
  if (fs->flags & VOK_FS_BZIP2) return fs->bz ? BZ2_bzflush(fs->bz) : -1;
  return fflush(fs->file);
}

int vok_rewind(file_stream *fs) {
  if (!fs) {
    errno = EINVAL;
    return -1;
  }
  fs->line = 0;
  fs->begun = false;  // the start again, where a mark is skipped
  if (fs->flags & VOK_FS_PIPE) {
    errno = ESPIPE;
    return -1;
  }
  // A stream that cannot seek must keep what it has buffered: dropping it
  // would lose input that can never be read again.
  int fd = fs->flags & VOK_FS_GZIP ? -1 : fileno(fs->file);
  if (fd >= 0 && lseek(fd, 0, SEEK_CUR) < 0) return -1;
  fs->next = fs->end = 0;
  if (fs->flags & VOK_FS_GZIP) {
    return gzseek(fs->gz, 0, SEEK_SET) < 0 ? -1 : 0;
  } else if (fs->flags & VOK_FS_BZIP2) {
    bz_unwrap(fs);
    fs->at_end = fs->later_stream = false;
    rewind(fs->file);
    return bz_wrap(fs, nullptr, 0) ? 0 : -1;
  } else if (is_write(fs)) {
    rewind(fs->file);
    return 0;
  }
  // Reading bypasses stdio, so the descriptor is what moves.
  return lseek(fd, 0, SEEK_SET) < 0 ? -1 : 0;
}

int vok_fgetc(file_stream *fs) {
  return can_read(fs) ? next_byte(fs) : -1;
}

int vok_freadln(file_stream *fs, int size, char *buffer) {
  if (!can_read(fs)) {
    if (buffer && size > 0) buffer[0] = '\0';
    return -1;
  }
  return read_line(fs, size, buffer);
}

int vok_ferror(const file_stream *fs) { return fs && fs->failed ? 1 : 0; }

int vok_fnul(const file_stream *fs) { return fs && fs->line_nul ? 1 : 0; }

void vok_fstrict(file_stream *fs) {
  if (fs) fs->strict = true;
}

void vok_fwhat(file_stream *fs, const char *what) {
  if (fs) fs->what = what;
}

int vok_fprintf(file_stream *fs, const char *format, ...) {
  char text[PRINT_MAX + 1];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(text, sizeof text, format ? format : "", ap);
  va_end(ap);
  if (n < 0) return -1;
  return raw_write(fs, text, n < PRINT_MAX ? n : PRINT_MAX);
}

int vok_fline(const file_stream *fs) { return fs ? fs->line : 0; }

const char *vok_fname(const file_stream *fs) { return fs ? fs->name : nullptr; }

int vok_fflags(const file_stream *fs) { return fs ? fs->flags : 0; }

int vok_fpid(const file_stream *fs) { return fs ? fs->pid : 0; }

// An executable regular file (a directory may carry execute permission).
static int executable(const char *path) {
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  if (!S_ISREG(st.st_mode)) {
    errno = EACCES;
    return 0;
  }
  return access(path, X_OK) == 0;
}

int vok_program_found(const char *program) {
  if (!given(program)) {
    errno = ENOENT;
    return 0;
  }
  if (strchr(program, '/')) return executable(program);
  const char *path = getenv("PATH");
  if (!path) path = "/bin:/usr/bin";
  int denied = 0;
  for (const char *dir = path;; dir++) {
    const char *end = strchr(dir, ':');
    size_t n = end ? (size_t)(end - dir) : strlen(dir);
    // An empty entry stands for the working directory.
    std::string file = n ? std::string(dir, n) + "/" + program : std::string(program);
    if (executable(file.c_str())) return 1;
    denied |= errno == EACCES;
    if (!end) break;
    dir = end;
  }
  errno = denied ? EACCES : ENOENT;
  return 0;
}

int vok_spawn_file(const char *program, const char *arg1, const char *arg2) {
  if (!given(program)) return 0;
  const char *list[2] = {program, nullptr};
  return spawn(list, arg1, arg2, true);
}

int vok_spawn_list(const char *const *programs, const char *arg1, const char *arg2) {
  if (!programs || !programs[0]) return 0;
  return spawn(programs, arg1, arg2, false);
}

int vok_fwrite(file_stream *fs, const void *bytes, int n) { return raw_write(fs, bytes, n); }

int vok_fwriteln(file_stream *fs, const char *text) {
  if (!text) text = "";
  int n = (int)strlen(text);
  if (raw_write(fs, text, n) != n || raw_write(fs, "\n", 1) != 1) return -1;
  fs->line++;
  return 0;
}

int vok_fread(file_stream *fs, void *buffer, int n) {
  if (!can_read(fs) || !buffer || n < 0) return -1;
  fs->begun = true;
  int got = 0;
  while (got < n && (fs->next < fs->end || fill(fs))) {
    int take = std::min(fs->end - fs->next, n - got);
    memcpy((char *)buffer + got, fs->buf + fs->next, (size_t)take);
    fs->next += take;
    got += take;
  }
  return got;
}

int vok_fputc(file_stream *fs, int c) {
  unsigned char byte = (unsigned char)c;
  return raw_write(fs, &byte, 1) == 1 ? byte : -1;
}

int vok_fputs(file_stream *fs, const char *text) {
  for (const char *p = text ? text : ""; *p; p++)
    if (vok_fputc(fs, *p) < 0) return -1;
  return 0;
}

int vok_freadtok(file_stream *fs, const char *delimiters, int size, char *buffer) {
  if (!delimiters) delimiters = "";
  int keep = buffer && size > 0 ? size - 1 : 0;
  int n = 0, c;
  bool in_token = false;
  while ((c = vok_fgetc(fs)) != -1) {
    if (c == '\0') {  // numbers and names: a NUL among them is damage
      report_nul(fs, "holds a NUL byte");
      break;
    }
    if (c == '\n') fs->line++;
    if (c == '\n' || strchr(delimiters, c)) {
      if (in_token) break;
      continue;
    }
    in_token = true;
    if (n < keep) buffer[n++] = (char)c;
  }
  if (vok_ferror(fs)) {  // a token cut by the failure is not the file's
    in_token = false;
    n = 0;
  }
  if (buffer && size > 0) buffer[n] = '\0';
  return in_token ? n : -1;
}

char **vok_ftokenise(file_stream *fs, const char *delimiters, int *count) {
  char token[TOKEN_MAX + 1];
  char **list = nullptr;
  int n = 0, capacity = 0;
  if (count) *count = 0;
  for (;;) {
    if (n + 1 >= capacity) {  // one spare entry keeps the null terminator
      char **grown = (char **)vok_vm_get((size_t)(capacity + TOKEN_STEP) * sizeof(char *));
      if (!grown) break;
      if (list) memcpy(grown, list, (size_t)n * sizeof(char *));
      vok_vm_free(list);
      list = grown;
      capacity += TOKEN_STEP;
    }
    list[n] = nullptr;
    if (vok_freadtok(fs, delimiters, sizeof token, token) < 0) {
      if (count) *count = n;
      return list;
    }
    if (!(list[n] = vok_vm_strdup(token))) break;
    n++;
  }
  // Memory ran out: nothing half-built is handed back.
  for (int i = 0; i < n; i++) vok_vm_free(list[i]);
  vok_vm_free(list);
  return nullptr;
}

int vok_ffindln(file_stream *fs, const char *prefix, int size, char *buffer) {
  if (!buffer || size < 1) return -1;
  size_t n = prefix ? strlen(prefix) : 0;
  while (vok_freadln(fs, size, buffer) >= 0)
    if (strncmp(buffer, prefix ? prefix : "", n) == 0) return 1;
  return -1;
}
