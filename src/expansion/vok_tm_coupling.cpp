// The coupling-coefficient table and its file "vok_wigner.asc".
#include "vok_tm_coupling.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vok_cache.h"
#include "vok_cg.h"
#include "vok_file.h"
#include "vok_log.h"
#include "vok_mp.h"
#include "vok_system.h"
#include "vok_vm.h"

static const char *const wigner_file = "vok_wigner.asc";

static int bits_gto = 160, bits_eto = 192, bits_coupling = 256;

static mpf_ptr aljkm = nullptr;  // the table
static int *ilkjm = nullptr;     // index: L(L+1)/2 + J -> position of A(L, J, kmin, 0)
static int n_jlkm = 0;           // order covered

// ---------------------------------------------------------------------------
// Helpers

// Walks L = 0..N-1, J = 0..L and records where each pair's run begins:
// (J+1) values for each of the J+1 allowed k.
static void fill_index(int N) {
  int pos = 0;
  for (int L = 0; L < N; L++)
    for (int J = 0; J <= L; J++) {
      ilkjm[L * (L + 1) / 2 + J] = pos;
      pos += (J + 1) * (J + 1);
    }
}

// Reads the table from the file: 1 when all ljk_dim(N) numbers were read.
static int read_table(int N) {
  file_stream *fs = vok_cache_fopen(wigner_file);
  if (!fs) return 0;
  int need = ljk_dim(N), ok = 1;
  char tok[1024], *end;
  long count = vok_freadtok(fs, " \t\r", sizeof tok, tok) > 0 ? strtol(tok, &end, 10) : -1;
  if (count < need || *end) ok = 0;
  for (int i = 0; ok && i < need; i++) {
    errno = 0;
    if (vok_freadtok(fs, " \t\r", sizeof tok, tok) <= 0 || mpf_set_str(aljkm + i, tok, 10) != 0) {
      vok_err("Error reading %s at line %d.\n** [%s]\n", wigner_file, i + 1, strerror(errno));
      ok = 0;
    }
  }
  vok_cache_fclose(fs);
  return ok;
}

// Computes the table: for each (L, J) and allowed k, the run of
// C(L m, J -m; k 0) for m = 0..J, scaled by sqrt((2L+1)(2J+1)) C(L 0, J 0; k 0).
static void compute_table(int N) {
  vok_msg("Calculating Wigner coefficients to N=%d ...\n", N);
  int timer = note_time();
  mpf_ptr c = vok_mp_get(N);
  mpf_t a;
  mpf_init(a);
  int pos = 0;
  for (int L = 0; L < N; L++)
    for (int J = 0; J <= L; J++)
      for (int k = L - J; k <= L + J; k += 2) {
        mp_wcc_all(L, J, k, c);
        mpf_sqrt_ui(a, (unsigned long)((2 * L + 1) * (2 * J + 1)));
        mpf_mul(a, a, c);
        for (int m = 0; m <= J; m++) mpf_mul(aljkm + pos++, a, c + m);
      }
  mpf_clear(a);
  vok_mp_free(c, N);
  vok_msg("Done %d coupling coefficients to N=%d in %.2lf seconds.\n", pos, N, delta_time(timer));
}

// One number as GMP writes it in base 10: "0.DIGITSeEXP", "-0.DIGITSeEXP",
// or "0"; digits is a buffer large enough for the precision.
static void number_text(char *out, size_t size, char *digits, mpf_srcptr x) {
  mp_exp_t e;
  mpf_get_str(digits, &e, 10, 0, x);
  if (!digits[0])
    snprintf(out, size, "0");
  else if (digits[0] == '-')
    snprintf(out, size, "-0.%se%ld", digits + 1, (long)e);
  else
    snprintf(out, size, "0.%se%ld", digits, (long)e);
}

// ---------------------------------------------------------------------------

int tm_bits_gto(void) { return bits_gto; }
int tm_bits_eto(void) { return bits_eto; }
int tm_bits_coupling(void) { return bits_coupling; }

void tm_set_bits(int gto, int eto, int coupling) {
  bits_gto = gto;
  bits_eto = eto;
  bits_coupling = coupling;
}

int ljk_dim(int N) {
  static int last_n = -1, last_dim = 0;
  if (N == last_n) return last_dim;
  int dim = 0;
  for (int L = 0; L < N; L++)
    for (int J = 0; J <= L; J++) dim += (J + 1) * (J + 1);
  last_n = N;
  last_dim = dim;
  return dim;
}

int ljkm_init(int N) {
  if (n_jlkm >= N) return 1;
  ljkm_free();
  ilkjm = (int *)vok_vm_get(sizeof(int) * (size_t)(N * (N + 1) / 2));
  int old = mp_bits(bits_eto);
  aljkm = vok_mp_get(ljk_dim(N));
  if (!ilkjm || !aljkm) {
    ljkm_free();
    mp_bits(old);
    return 0;
  }
  n_jlkm = N;
  fill_index(N);
  mp_bits(bits_coupling);
  if (!(vok_cache_type() == 1 && read_table(N))) {
    compute_table(N);
    if (vok_cache_type() == 1) wcc_write(N);
  }
  mp_bits(old);
  return 1;
}

void ljkm_free(void) {
  vok_mp_free(aljkm, ljk_dim(n_jlkm));
  vok_vm_free(ilkjm);
  aljkm = nullptr;
  ilkjm = nullptr;
  n_jlkm = 0;
}

int ljkm_order(void) { return n_jlkm; }

mpf_srcptr ljkm_first(int L, int J) {
  if (L >= n_jlkm || J > L || J < 0) return nullptr;
  return aljkm + ilkjm[L * (L + 1) / 2 + J];
}

int wcc_write(int N) {
  file_stream *fs = vok_cache_fcreate(wigner_file);
  if (!fs) {
    vok_err("Failed to create file: %s/%s.\n [%s]\n", vok_cache_path(), wigner_file, strerror(errno));
    return 0;
  }
  if (!ljkm_init(N)) {
    vok_cache_fdiscard(fs);
    return 0;
  }
  int count = ljk_dim(N), ok = vok_fprintf(fs, "%d\n", count) > 0;
  // GMP may give a few limbs more digits than the precision asked for.
  size_t room = ((size_t)mpf_get_prec(aljkm) + 256) * 31 / 100 + 16;
  char *digits = (char *)vok_vm_get(room), *text = (char *)vok_vm_get(room + 32);
  bool memory = digits && text;
  for (int i = 0; ok && memory && i < count; i++) {
    number_text(text, room + 32, digits, aljkm + i);
    ok = vok_fprintf(fs, "%s\n", text) > 0;
  }
  vok_vm_free(digits);
  vok_vm_free(text);
  if (!memory) {
    vok_cache_fdiscard(fs);
    return 0;
  }
  // Most write failures show only at the close, when the buffered rest goes
  // out; the message names the file with its folder.
  char path[VOK_PATH_MAX * 2];
  snprintf(path, sizeof path, "%s", vok_fname(fs));
  if (ok && vok_cache_fclose(fs) == 0) return 1;
  if (!ok) vok_cache_fdiscard(fs);  // keeps the failed write's errno
  vok_err("Error writing to file: %s.\n [%s]\n", path, strerror(errno));
  return 0;
}
