// File streams over plain, gzip and bzip2 files, pipes and child programs.
//
// Compressed fixtures are made, and the stream layer's compressed output is
// checked, with zlib and libbz2 called directly, so the streams are measured
// against the libraries rather than against themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <bzlib.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "vok_capture.h"
#include "vok_child.h"
#include "vok_file.h"
#include "vok_test_util.h"
#include "vok_vm.h"

namespace {

// ---------------------------------------------------------------------------
// Independent writers and readers

enum class kind { plain, gzip, bzip2 };

void write_raw(const std::string &path, const std::string &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
}

std::string gzip_bytes(const std::string &text) {
  // A gzip member (window bits 15 + 16) through zlib's deflate.
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = (Bytef *)text.data();
  z.avail_in = (uInt)text.size();
  z.next_out = (Bytef *)&out[0];
  z.avail_out = (uInt)out.size();
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string bzip2_bytes(const std::string &text) {
  unsigned int n = (unsigned int)(text.size() + text.size() / 100 + 600);
  std::string out(n, '\0');
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(&out[0], &n, const_cast<char *>(text.data()),
                                     (unsigned int)text.size(), 9, 0, 30),
            BZ_OK);
  out.resize(n);
  return out;
}

std::string gunzip_file(const std::string &path) {
  std::string out;
  gzFile g = gzopen(path.c_str(), "rb");
  if (!g) return out;
  char buf[65536];
  int n;
  while ((n = gzread(g, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  gzclose(g);
  return out;
}

std::string bunzip2_file(const std::string &path) {
  std::string packed = slurp(path);
  for (unsigned int cap = 1 << 16;; cap *= 4) {
    std::string out(cap, '\0');
    unsigned int n = cap;
    int rc = BZ2_bzBuffToBuffDecompress(&out[0], &n, &packed[0], (unsigned)packed.size(), 0, 0);
    if (rc == BZ_OK) return out.substr(0, n);
    if (rc != BZ_OUTBUFF_FULL) return "<bad bzip2 data>";
  }
}

void write_as(kind k, const std::string &path, const std::string &text) {
  write_raw(path, k == kind::gzip ? gzip_bytes(text) : k == kind::bzip2 ? bzip2_bytes(text) : text);
}

// Lines of a text as a line reader should give them: split at newlines, no
// piece after a final newline.
std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// A large text with lines of many lengths, spanning several 64 KB chunks and
// two bzip2 blocks.
std::string many_lines() {
  std::string text;
  for (int i = 0; text.size() < 1200000; i++)
    text += "ATOM  " + std::to_string(i) + std::string((size_t)(i * 7 % 61), 'x') + "\n";
  return text;
}

// ---------------------------------------------------------------------------

class FileStreams : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path.empty()); }
  void TearDown() override { EXPECT_TRUE(dir_.remove()); }
  std::string path(const std::string &name) const { return dir_.file(name); }

  // Reads the stream line by line against the reference split of text, with
  // a buffer of size bytes, then checks the end and the line count.
  void expect_lines(file_stream *fs, const std::string &text, int size, const std::string &what) {
    std::vector<std::string> lines = split_lines(text);
    int newlines = (int)std::count(text.begin(), text.end(), '\n');
    std::vector<char> buf((size_t)size);
    for (size_t i = 0; i < lines.size(); i++) {
      std::string want = lines[i].substr(0, (size_t)size - 1);
      int n = vok_freadln(fs, size, buf.data());
      ASSERT_EQ(n, (int)want.size()) << what << ", line " << i + 1;
      ASSERT_EQ(std::string(buf.data()), want) << what << ", line " << i + 1;
      ASSERT_EQ(vok_fline(fs), std::min((int)i + 1, newlines)) << what << ", line " << i + 1;
    }
    EXPECT_EQ(vok_freadln(fs, size, buf.data()), -1) << what;
    EXPECT_EQ(vok_freadln(fs, size, buf.data()), -1) << what;
    EXPECT_EQ(vok_fline(fs), newlines) << what;
  }

  scratch_dir dir_{"vok_file"};
};

struct kind_case {
  const char *suffix;
  kind k;
};
const kind_case kKinds[] = {
    {".pdb", kind::plain}, {".pdb.gz", kind::gzip}, {".pdb.bz2", kind::bzip2}, {".bz", kind::bzip2}};

struct text_case {
  const char *what;
  std::string text;
};

TEST_F(FileStreams, SameTextReadsIdenticallyFromEveryKind) {
  const text_case texts[] = {
      {"last line without newline", "HEADER    PROTEASE\nATOM      1  N\n\nEND"},
      {"ends with newline", "a\nb\n"},
      {"empty file", ""},
      {"only a newline", "\n"},
      {"carriage returns kept", "a\r\nb\r\n\r\n"},
      {"long lines cut to the buffer", std::string(300, 'L') + "\nshort\n" + std::string(100, 'M')},
      {"one byte", "x"},
      {"many chunks", many_lines()},
  };
  for (const auto &t : texts) {
    for (const auto &k : kKinds) {
      std::string what = std::string(t.what) + " in " + k.suffix;
      std::string name = path(std::string("t") + k.suffix);
      write_as(k.k, name, t.text);
      file_stream *fs = vok_fopen(name.c_str(), "r");
      ASSERT_NE(fs, nullptr) << what;
      expect_lines(fs, t.text, 81, what);

      // Rewound, the same bytes come back one by one.
      vok_rewind(fs);
      EXPECT_EQ(vok_fline(fs), 0) << what;
      std::string bytes;
      for (int c; (c = vok_fgetc(fs)) != -1;) bytes += (char)c;
      EXPECT_TRUE(bytes == t.text) << what;
      EXPECT_EQ(vok_fclose(fs), 0) << what;
    }
  }
}

// bzip2 hands back the last bytes of a stream together with its end status;
// they are data like any other, so a file without a final newline keeps its
// last character.
TEST_F(FileStreams, Bzip2FinalByteWithEndOfStreamIsDelivered) {
  std::string name = path("last.bz2");
  write_as(kind::bzip2, name, "ab\ncd");
  file_stream *fs = vok_fopen(name.c_str(), "r");
  ASSERT_NE(fs, nullptr);
  std::string bytes;
  for (int c; (c = vok_fgetc(fs)) != -1;) bytes += (char)c;
  EXPECT_EQ(bytes, "ab\ncd");
  vok_rewind(fs);
  char buf[16];
  EXPECT_EQ(vok_freadln(fs, sizeof buf, buf), 2);
  EXPECT_EQ(vok_freadln(fs, sizeof buf, buf), 2);
  EXPECT_STREQ(buf, "cd");
  EXPECT_EQ(vok_freadln(fs, sizeof buf, buf), -1);
  vok_fclose(fs);
}

TEST_F(FileStreams, ConcatenatedBzip2StreamsReadOn) {
  // As written by parallel compressors or by joining two .bz2 files.
  std::string name = path("joined.bz2");
  write_raw(name, bzip2_bytes("first\nhalf") + bzip2_bytes(" second\n"));
  file_stream *fs = vok_fopen(name.c_str(), "r");
  ASSERT_NE(fs, nullptr);
  expect_lines(fs, "first\nhalf second\n", 64, "joined streams");
  vok_fclose(fs);
}

TEST_F(FileStreams, DamagedCompressedFilesAreReportedOnce) {
  const std::string text = many_lines();
  const std::string gz = gzip_bytes(text), bz = bzip2_bytes(text);
  const struct {
    const char *name;
    std::string bytes;
    const char *reason;
  } cases[] = {
      {"cut.gz", gz.substr(0, gz.size() / 2), "unexpected end of file"},
      {"cut.bz2", bz.substr(0, bz.size() / 2), "compressed file ends unexpectedly"},
      {"text.bz2", "plain text\n", "not a bzip2 file"},
  };
  const std::vector<std::string> whole = split_lines(text);
  for (const auto &c : cases) {
    write_raw(path(c.name), c.bytes);
    message_capture heard;
    file_stream *fs = vok_fopen(path(c.name).c_str(), "r");
    ASSERT_NE(fs, nullptr) << c.name;
    char buf[128];
    int lines = 0;
    // Every line handed out is a line of the file: the one the cut ends in
    // is not (once it came out cut short, as if it were the last line).
    while (vok_freadln(fs, sizeof buf, buf) >= 0) {
      ASSERT_LT(lines, (int)whole.size()) << c.name;
      EXPECT_EQ(buf, whole[(size_t)lines]) << c.name << ", line " << lines + 1;
      lines++;
    }
    EXPECT_EQ(vok_fgetc(fs), -1) << c.name;
    EXPECT_EQ(vok_ferror(fs), 1) << c.name;
    vok_fclose(fs);
    EXPECT_LT(lines, (int)whole.size()) << c.name;
    std::string want = "*Error* Failed to read " + path(c.name) + ".\n** [" + c.reason + "]\n";
    EXPECT_EQ(heard.text(), want) << c.name;
  }
}

// What the readers make of NUL bytes. Text holds none, yet a stray one in a
// real file (typed into a line, padding after the last line) once refused
// the whole file; bytes that are no text at all (/dev/zero and /dev/full,
// one endless line of NULs, a file of NULs, a hole of NULs in place of a
// line, an endless device read after some text) must still be refused, and
// at once: they were once read for ever. The token reader and a strict
// stream take no NUL at all. A byte-order mark is dropped at the start of
// the stream only. Each read runs in a child, so a reader that never
// returns fails the test.
TEST_F(FileStreams, ANulByteEndsItsLineAndBytesThatAreNoTextAreRefused) {
  const std::string nul(1, '\0'), pad(512, '\0'), mark = "\xEF\xBB\xBF";
  const std::string nul_in_line3 = "one\ntwo\nthr" + nul + "ee\nfour\n";
  write_raw(path("nul.txt"), nul_in_line3);
  write_as(kind::gzip, path("nul.txt.gz"), nul_in_line3);
  write_raw(path("clean.txt"), "one two\nthree\n");
  write_raw(path("padded.txt"), "one\ntwo\n" + pad);
  write_raw(path("padded_line.txt"), "one\ntwo" + pad);
  write_as(kind::bzip2, path("padded.txt.bz2"), "one\ntwo\n" + pad);
  write_raw(path("zeros.txt"), std::string(4096, '\0'));
  write_raw(path("holed.txt"), "one\n" + std::string(8, '\0') + "\ntwo\n");
  write_raw(path("nul_led.txt"), "one\n" + nul + "two\n");
  write_raw(path("long_run.txt"), "one\n" + std::string((1 << 20) + 1, '\0'));
  write_raw(path("marked.txt"), mark + "one\n" + mark + "two\n");
  write_as(kind::gzip, path("marked.txt.gz"), mark + "one\n");
  enum reader { lines, tokens, strict_lines };
  const struct {
    std::string file;  // a shell command to read from when command is set
    reader by;
    const char *read;  // each line or token followed by '|', '~' first when a NUL cut it
    int failed_line;   // the line named, 0 for a clean read
    const char *why;
    bool command;
  } cases[] = {
      {"/dev/zero", lines, "", 1, "starts with a NUL byte"},
      {"/dev/full", tokens, "", 1, "holds a NUL byte"},
      {path("zeros.txt"), lines, "", 1, "starts with a NUL byte"},
      {path("nul.txt"), lines, "one|two|thr~|four|", 0, ""},
      {path("nul.txt.gz"), lines, "one|two|thr~|four|", 0, ""},
      {path("nul.txt"), tokens, "one|two|", 3, "holds a NUL byte"},
      {path("nul.txt"), strict_lines, "one|two|", 3, "holds a NUL byte"},
      {path("clean.txt"), tokens, "one|two|three|", 0, ""},
      {path("padded.txt"), lines, "one|two|", 0, ""},
      {path("padded_line.txt"), lines, "one|two~|", 0, ""},
      {path("padded.txt.bz2"), lines, "one|two|", 0, ""},
      {path("padded.txt"), strict_lines, "one|two|", 3, "holds a NUL byte"},
      {path("holed.txt"), lines, "one|", 2, "starts with a NUL byte"},
      {path("nul_led.txt"), lines, "one|", 2, "starts with a NUL byte"},
      {path("long_run.txt"), lines, "one|", 2, "runs on in NUL bytes"},
      {"echo one; exec cat /dev/zero", lines, "one|", 2, "runs on in NUL bytes", true},
      {path("marked.txt"), lines, "one|\xEF\xBB\xBFtwo|", 0, ""},
      {path("marked.txt.gz"), lines, "one|", 0, ""},
  };
  for (const auto &c : cases) {
    const char *how[] = {" by lines", " by tokens", " strictly"};
    SCOPED_TRACE(c.file + how[c.by]);
    child_run run = child_start([&](child_ends) {
      message_capture heard;
      file_stream *fs = c.command ? vok_popen_read("sh", "-c", c.file.c_str())
                                  : vok_fopen(c.file.c_str(), "r");
      if (!fs) _exit(3);
      if (c.by == strict_lines) vok_fstrict(fs);
      std::string read;
      char buf[64];
      auto next = [&] {
        return c.by == tokens ? vok_freadtok(fs, " ", sizeof buf, buf)
                              : vok_freadln(fs, sizeof buf, buf);
      };
      while (next() >= 0) read += std::string(buf) + (vok_fnul(fs) ? "~" : "") + "|";
      // Nothing more comes, byte by byte either.
      bool ended = vok_freadln(fs, sizeof buf, buf) == -1 && vok_fgetc(fs) == -1;
      printf("%s\n%d %d\n%s", read.c_str(), vok_ferror(fs), ended, heard.text().c_str());
      vok_fclose(fs);
    });
    int status = child_finish(run, 60.0);
    EXPECT_EQ(exit_code(status), 0) << "the read did not end:\n" << run.out;
    if (status == -1) continue;
    std::string said;
    if (c.failed_line)
      said = "*Error* Failed to read " + (c.command ? std::string("pipe") : c.file) +
             ".\n** [line " + std::to_string(c.failed_line) + " " + c.why + ": not text]\n";
    EXPECT_EQ(run.out, std::string(c.read) + "\n" + (c.failed_line ? "1" : "0") + " 1\n" + said);
  }
}

TEST_F(FileStreams, PlainTextNamedGzReadsThroughZlib) {
  // zlib passes data that is not gzip through unchanged.
  std::string name = path("plain.gz");
  write_raw(name, "one\ntwo\n");
  file_stream *fs = vok_fopen(name.c_str(), "r");
  ASSERT_NE(fs, nullptr);
  expect_lines(fs, "one\ntwo\n", 16, "plain.gz");
  vok_fclose(fs);
}

TEST_F(FileStreams, KindFollowsTheLastDotOfTheWholePath) {
  ASSERT_EQ(mkdir(path("dir.gz").c_str(), 0755), 0);
  const int W = VOK_FS_WRITE, B = VOK_FS_BINARY;
  const struct {
    const char *name, *mode;
    int flags;
  } cases[] = {
      {"m.pdb", "w", W},
      {"m.pdb.gz", "w", W | B | VOK_FS_GZIP},
      {"m.PDB.GZ", "w", W},
      {"m.bz", "w", W | B | VOK_FS_BZIP2},
      {"m.bz2", "w", W | B | VOK_FS_BZIP2},
      {"m.bzip2", "w", W},
      {"dir.gz/m.pdb", "w", W},
      {"m.dat", "wb", W | B},
      {"m.txt", "a+w", W},  // only 'w' and 'b' count
  };
  const std::string text = "REMARK one\nREMARK two\n" + std::string(3000, 'z') + "\n";
  for (const auto &c : cases) {
    std::string name = path(c.name);
    file_stream *fs = vok_fopen(name.c_str(), c.mode);
    ASSERT_NE(fs, nullptr) << c.name;
    EXPECT_EQ(vok_fflags(fs), c.flags) << c.name;
    EXPECT_STREQ(vok_fname(fs), name.c_str());
    EXPECT_EQ(vok_fprintf(fs, "REMARK %s\n", "one"), 11);
    EXPECT_EQ(vok_fwriteln(fs, "REMARK two"), 0);
    EXPECT_EQ(vok_fline(fs), 1);
    EXPECT_EQ(vok_fwrite(fs, std::string(3000, 'z').data(), 3000), 3000);
    EXPECT_EQ(vok_fputc(fs, '\n'), '\n');
    EXPECT_EQ(vok_fflush(fs), 0) << c.name;
    EXPECT_EQ(vok_fclose(fs), 0) << c.name;
    std::string back = c.flags & VOK_FS_GZIP    ? gunzip_file(name)
                       : c.flags & VOK_FS_BZIP2 ? bunzip2_file(name)
                                                : slurp(name);
    EXPECT_TRUE(back == text) << c.name;
  }
}

TEST_F(FileStreams, OpenFailuresAndNullStreams) {
  for (const char *suffix : {"", ".gz", ".bz2"}) {
    errno = 0;
    EXPECT_EQ(vok_fopen(path(std::string("none") + suffix).c_str(), "r"), nullptr) << suffix;
    EXPECT_EQ(errno, ENOENT) << suffix;
    EXPECT_EQ(vok_fopen(path(std::string("no/dir") + suffix).c_str(), "w"), nullptr) << suffix;
  }
  // "a" is not a write mode: appending to a missing file is reading it.
  EXPECT_EQ(vok_fopen(path("none").c_str(), "a"), nullptr);

  // A directory opens for reading on Linux; reading it is reported.
  {
    message_capture heard;
    file_stream *fs = vok_fopen(dir_.path.c_str(), "r");
    ASSERT_NE(fs, nullptr);
    char line[8];
    EXPECT_EQ(vok_freadln(fs, sizeof line, line), -1);
    EXPECT_EQ(vok_freadln(fs, sizeof line, line), -1);
    vok_fclose(fs);
    EXPECT_EQ(heard.text(), "*Error* Failed to read " + dir_.path + ".\n** [Is a directory]\n");
  }

  char buf[8] = "x";
  EXPECT_EQ(vok_fclose(nullptr), -1);
  EXPECT_EQ(vok_freadln(nullptr, sizeof buf, buf), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(vok_fgetc(nullptr), -1);
  EXPECT_EQ(vok_fprintf(nullptr, "x"), -1);
  EXPECT_EQ(vok_fline(nullptr), 0);
  EXPECT_EQ(vok_fflush(nullptr), 0);
}

TEST_F(FileStreams, FormattedWriteIsCutAt1023Characters) {
  std::string name = path("long.txt");
  file_stream *fs = vok_fopen(name.c_str(), "w");
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(vok_fprintf(fs, "%s", std::string(2000, 'q').c_str()), 1023);
  vok_fclose(fs);
  EXPECT_EQ(slurp(name), std::string(1023, 'q'));
}

// A write that fails (a full device) shows when the stream is closed, even
// when it failed long before and the final flush goes through: a file much
// larger than the stream's buffer drops its early bytes while later writes
// still report success to the caller that ignores them.
TEST_F(FileStreams, FailedWritesShowWhenClosing) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const struct {
    const char *name;
    int lines;
  } cases[] = {{"within the buffer", 10}, {"many buffers", 5000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    file_stream *fs = vok_fopen("/dev/full", "w");
    ASSERT_NE(fs, nullptr);
    for (int i = 0; i < c.lines; i++) vok_fprintf(fs, "%s\n", "0123456789012345678901234567890123456789");
    errno = 0;
    EXPECT_EQ(vok_fclose(fs), -1);
    EXPECT_EQ(errno, ENOSPC);
  }
}

TEST_F(FileStreams, DescriptorStreams) {
  const std::string text = "alpha\nbeta\n";
  for (const auto &k : kKinds) {
    std::string name = path(std::string("fd") + k.suffix);
    write_as(k.k, name, text);
    int kind_bits = k.k == kind::gzip ? VOK_FS_GZIP : k.k == kind::bzip2 ? VOK_FS_BZIP2 : 0;
    file_stream *fs = vok_fdopen(open(name.c_str(), O_RDONLY), "r", kind_bits);
    ASSERT_NE(fs, nullptr) << k.suffix;
    EXPECT_STREQ(vok_fname(fs), "stream");
    expect_lines(fs, text, 32, name);
    EXPECT_EQ(vok_fclose(fs), 0);
  }
  EXPECT_EQ(vok_fdopen(-1, "r", 0), nullptr);
}

TEST_F(FileStreams, TokensBlocksAndPrefixSearch) {
  std::string name = path("tokens.txt.gz");
  const std::string text = "a,,b c\n\n  d,e\nHETATM 1\nATOM 2\nATOM 3";
  write_as(kind::gzip, name, text);
  file_stream *fs = vok_fopen(name.c_str(), "r");
  ASSERT_NE(fs, nullptr);

  char buf[4];
  const char *want[] = {"a", "b", "c", "d", "e", "HET"};
  for (const char *w : want) {
    EXPECT_EQ(vok_freadtok(fs, ", ", sizeof buf, buf), (int)strlen(w));
    EXPECT_STREQ(buf, w);
  }
  EXPECT_EQ(vok_fline(fs), 3);

  vok_rewind(fs);
  char line[32];
  EXPECT_EQ(vok_ffindln(fs, "ATOM", sizeof line, line), 1);
  EXPECT_STREQ(line, "ATOM 2");
  EXPECT_EQ(vok_ffindln(fs, "ATOM", sizeof line, line), 1);
  EXPECT_STREQ(line, "ATOM 3");
  EXPECT_EQ(vok_ffindln(fs, "ATOM", sizeof line, line), -1);

  vok_rewind(fs);
  char block[8];
  EXPECT_EQ(vok_fread(fs, block, 8), 8);
  EXPECT_EQ(std::string(block, 8), text.substr(0, 8));

  vok_rewind(fs);
  int count = -1;
  char **tokens = vok_ftokenise(fs, ", ", &count);
  ASSERT_NE(tokens, nullptr);
  const char *all[] = {"a", "b", "c", "d", "e", "HETATM", "1", "ATOM", "2", "ATOM", "3"};
  ASSERT_EQ(count, 11);
  for (int i = 0; i < count; i++) {
    EXPECT_STREQ(tokens[i], all[i]);
    vok_vm_free(tokens[i]);
  }
  EXPECT_EQ(tokens[count], nullptr);
  vok_vm_free(tokens);
  vok_fclose(fs);
}

TEST_F(FileStreams, ReadsOfManyBlocksAcrossChunks) {
  const std::string text = many_lines();
  for (const auto &k : kKinds) {
    std::string name = path(std::string("blocks") + k.suffix);
    write_as(k.k, name, text);
    file_stream *fs = vok_fopen(name.c_str(), "rb");
    ASSERT_NE(fs, nullptr);
    std::string back;
    char block[40000];
    for (int n; (n = vok_fread(fs, block, sizeof block)) > 0;) back.append(block, (size_t)n);
    EXPECT_TRUE(back == text) << k.suffix;
    vok_fclose(fs);
  }
}

// ---------------------------------------------------------------------------
// Pipes and child programs

int exit_status(int pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1 - WTERMSIG(status);
}

TEST_F(FileStreams, PipeFromChild) {
  file_stream *fs = vok_popen_read("sh", "-c", "printf 'one\\n\\ntwo'");
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(vok_fflags(fs), VOK_FS_PIPE);
  EXPECT_EQ(vok_fname(fs), nullptr);
  int pid = vok_fpid(fs);
  expect_lines(fs, "one\n\ntwo", 32, "pipe");
  vok_rewind(fs);  // a pipe stays where it is
  EXPECT_EQ(vok_fline(fs), 0);
  vok_fclose(fs);
  EXPECT_EQ(exit_status(pid), 0);

  // An absent arg1 drops arg2: echo gets no argument and prints an empty line.
  for (const char *absent : {(const char *)nullptr, ""}) {
    fs = vok_popen_read("echo", absent, "dropped");
    ASSERT_NE(fs, nullptr);
    pid = vok_fpid(fs);
    expect_lines(fs, "\n", 32, "echo");
    vok_fclose(fs);
    EXPECT_EQ(exit_status(pid), 0);
  }
}

TEST_F(FileStreams, PipeToChild) {
  std::string out = path("from_pipe.txt");
  std::string cmd = "cat > '" + out + "'";
  file_stream *fs = vok_popen_write("sh", "-c", cmd.c_str());
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(vok_fflags(fs), VOK_FS_PIPE | VOK_FS_WRITE);
  int pid = vok_fpid(fs);
  vok_fprintf(fs, "ATOM %d\n", 1);
  vok_fwriteln(fs, "END");
  EXPECT_EQ(vok_fclose(fs), 0);
  EXPECT_EQ(exit_status(pid), 0);
  EXPECT_EQ(slurp(out), "ATOM 1\nEND\n");
}

// A child whose program cannot be run tells the reader why, through its own
// standard output (the pipe), and fails with 127 rather than 0.
TEST_F(FileStreams, MissingProgramExitsWith127) {
  file_stream *fs = vok_popen_read("vok-no-such-program", "x", nullptr);
  ASSERT_NE(fs, nullptr);
  int pid = vok_fpid(fs);
  expect_lines(fs,
               "*Error* Failed to exec vok-no-such-program.\n"
               "** [No such file or directory]\n",
               128, "missing program");
  vok_fclose(fs);
  EXPECT_EQ(exit_status(pid), 127);

  fs = vok_popen_write("vok-no-such-program", nullptr, nullptr);
  ASSERT_NE(fs, nullptr);
  pid = vok_fpid(fs);
  vok_fclose(fs);
  EXPECT_EQ(exit_status(pid), 127);

  EXPECT_EQ(vok_popen_read(nullptr, nullptr, nullptr), nullptr);
}

// Whether a program can be run, found as the pipes' exec finds it: a path
// names the file itself, a bare name is looked for along PATH (here a
// scratch directory between two that lack it), and a file that cannot be
// executed, a directory or nothing at all is refused with the reason.
TEST(ProgramFound, PathsAndNamesAlongThePath) {
  scratch_dir dir, other;
  write_raw(dir.file("tool"), "#!/bin/sh\nexit 0\n");
  chmod(dir.file("tool").c_str(), 0755);
  write_raw(dir.file("plain"), "not a program\n");
  chmod(dir.file("plain").c_str(), 0644);
  std::string saved = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", ("/nonexistent:" + other.path + ":" + dir.path).c_str(), 1);
  const struct {
    const char *name;
    std::string program;
    int found, error;
  } cases[] = {
      {"executable path", dir.file("tool"), 1, 0},
      {"name along PATH", "tool", 1, 0},
      {"missing path", dir.file("none"), 0, ENOENT},
      {"missing name", "vok-no-such-program", 0, ENOENT},
      {"file without execute permission", dir.file("plain"), 0, EACCES},
      {"name of such a file", "plain", 0, EACCES},
      {"directory", dir.path, 0, EACCES},
      {"empty name", "", 0, ENOENT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    errno = 0;
    EXPECT_EQ(vok_program_found(c.program.c_str()), c.found);
    if (!c.found) {
      EXPECT_EQ(errno, c.error);
    }
  }
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(vok_program_found("sh"), 1);
}

TEST_F(FileStreams, SpawnedChildren) {
  const char *true_list[] = {"vok-no-such-a", "true", nullptr};
  const char *none_list[] = {"vok-no-such-a", "vok-no-such-b", nullptr};
  struct {
    const char *what;
    int pid, status;
  } cases[] = {
      {"file runs", vok_spawn_file("true", nullptr, nullptr), 0},
      {"arguments passed", vok_spawn_file("sh", "-c", "exit 3"), 3},
      {"file missing", vok_spawn_file("vok-no-such-program", nullptr, nullptr), 127},
      {"list takes the first that runs", vok_spawn_list(true_list, nullptr, nullptr), 0},
      {"list with none that runs", vok_spawn_list(none_list, nullptr, nullptr), 127},
  };
  for (const auto &c : cases) {
    ASSERT_GT(c.pid, 0) << c.what;
    EXPECT_EQ(exit_status(c.pid), c.status) << c.what;
  }
}

// A line a child has written is read at once, not held back until more
// output or the child's end fills a buffer (the macro runner reads a
// terminal this way too).
TEST_F(FileStreams, PipeLineArrivesWhileChildRuns) {
  file_stream *fs = vok_popen_read("sh", "-c", "echo first; exec sleep 10");
  ASSERT_NE(fs, nullptr);
  int pid = vok_fpid(fs);
  char buf[16];
  EXPECT_EQ(vok_freadln(fs, sizeof buf, buf), 5);
  EXPECT_STREQ(buf, "first");
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still running
  kill(pid, SIGKILL);
  EXPECT_EQ(exit_status(pid), -1 - SIGKILL);
  vok_fclose(fs);
}

// A pipe end held by a later child would keep the first child from seeing
// the end of its input until that later child ends.
TEST_F(FileStreams, PipeIsNotInheritedByLaterChildren) {
  file_stream *fs = vok_popen_write("cat", nullptr, nullptr);
  ASSERT_NE(fs, nullptr);
  int cat_pid = vok_fpid(fs);
  int sleeper = vok_spawn_file("sleep", "10", nullptr);
  ASSERT_GT(sleeper, 0);
  vok_fclose(fs);
  EXPECT_EQ(exit_status(cat_pid), 0);
  // cat ended while the later child still runs.
  EXPECT_EQ(waitpid(sleeper, nullptr, WNOHANG), 0);
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
}

}  // namespace
