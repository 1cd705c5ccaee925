// Compressed fixtures made at test time with zlib and libbz2 called
// directly, so that files cut short can be built from the bundled examples
// instead of being committed as binaries, and so that what a cut file still
// holds is known from the libraries themselves, not from Vok's streams.
//
//   std::string gz = gzip_bytes(text);              // a whole .gz file
//   std::string cut = gz.substr(0, 20000);          // the same, cut short
//   int whole = packed_lines_left(cut, packed_gzip); // complete lines in it
#pragma once

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <string>

enum packed_kind { packed_gzip, packed_bzip2 };

// One gzip member (window bits 15 + 16) of text.
inline std::string gzip_bytes(const std::string &text) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  std::string out(deflateBound(&z, (uLong)text.size()) + 64, '\0');
  z.next_in = (Bytef *)text.data();
  z.avail_in = (uInt)text.size();
  z.next_out = (Bytef *)&out[0];
  z.avail_out = (uInt)out.size();
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : "";
}

// One bzip2 stream of text in blocks of block_100k x 100,000 bytes: a small
// block size makes a modest file hold several blocks, so a cut in a later
// block leaves the earlier ones readable, as in any large .bz2 file.
inline std::string bzip2_bytes(const std::string &text, int block_100k = 9) {
  unsigned int n = (unsigned int)(text.size() + text.size() / 100 + 600);
  std::string out(n, '\0');
  if (BZ2_bzBuffToBuffCompress(&out[0], &n, const_cast<char *>(text.data()),
                               (unsigned int)text.size(), block_100k, 0, 30) != BZ_OK)
    return "";
  out.resize(n);
  return out;
}

// What the decompressor makes of packed bytes, as far as they go: the whole
// text of a sound file, the readable start of one cut short.
inline std::string unpacked_prefix(const std::string &packed, packed_kind kind) {
  std::string out;
  char buf[1 << 16];
  if (kind == packed_gzip) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return out;
    z.next_in = (Bytef *)packed.data();
    z.avail_in = (uInt)packed.size();
    int rc;
    do {
      z.next_out = (Bytef *)buf;
      z.avail_out = sizeof buf;
      rc = inflate(&z, Z_NO_FLUSH);
      out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    inflateEnd(&z);
    return out;
  }
  bz_stream b{};
  if (BZ2_bzDecompressInit(&b, 0, 0) != BZ_OK) return out;
  b.next_in = const_cast<char *>(packed.data());
  b.avail_in = (unsigned int)packed.size();
  int rc;
  do {
    b.next_out = buf;
    b.avail_out = sizeof buf;
    rc = BZ2_bzDecompress(&b);
    out.append(buf, sizeof buf - b.avail_out);
  } while (rc == BZ_OK && (b.avail_in > 0 || b.avail_out == 0));
  BZ2_bzDecompressEnd(&b);
  return out;
}

// The number of whole lines (ended by a newline) the packed bytes still hold.
inline int packed_lines_left(const std::string &packed, packed_kind kind) {
  std::string text = unpacked_prefix(packed, kind);
  return (int)std::count(text.begin(), text.end(), '\n');
}
