// Multi-dimensional power-of-two complex transforms: see vok_fft.h.
//
// Each dimension is transformed line by line: a line of dimension d holds
// n_d elements a stride apart, the stride being the product of the sizes
// after d (row-major, last dimension fastest). vok_fft_nd gathers a line
// into two work arrays in bit-reversed order, runs the radix-2 butterflies
// of vok_fft.cpp on its own twiddle table and scatters it back; vok_fft_ref
// works on the line in place and starts a twiddle recurrence at every stage,
// so the two share no code beyond the size checks.
#include "vok_fft.h"

#include "vok_log.h"
#include "vok_vm.h"

#include <cmath>
#include <cstddef>
#include <utility>

static const double two_pi = 6.28318530717958647692;
static const int log2_total_max = 30;

// Checks the sizes; the total element count, or 0 after a report.
static size_t nd_total(const char *who, int ndims, const int *log2dims) {
  int sum = 0;
  if (ndims < 1) {
    vok_err("%s: %d dimensions.\n", who, ndims);
    return 0;
  }
  for (int d = 0; d < ndims; d++) {
    if (log2dims[d] < 0 || log2dims[d] > log2_total_max) {
      vok_err("%s: dimension %d of size 2^%d.\n", who, d + 1, log2dims[d]);
      return 0;
    }
    sum += log2dims[d];
  }
  if (sum > log2_total_max) {
    vok_err("%s: 2^%d elements are too many.\n", who, sum);
    return 0;
  }
  return (size_t)1 << sum;
}

int vok_fft_nd(int ndims, const int *log2dims, int dir, double *data) {
  size_t total = nd_total("vok_fft_nd", ndims, log2dims);
  if (!total) return -1;
  const double s = dir == 1 ? 1.0 : -1.0;
  int nmax = 1;
  for (int d = 0; d < ndims; d++)
    if ((1 << log2dims[d]) > nmax) nmax = 1 << log2dims[d];

  // Work block: re, im, twiddle cos, twiddle sin (nmax doubles each), then
  // the bit-reversal table (nmax ints).
  double *re = (double *)vok_vm_get(sizeof(double) * 4 * (size_t)nmax + sizeof(int) * nmax);
  if (!re) return -1;
  double *im = re + nmax, *wr = im + nmax, *wi = wr + nmax;
  int *rev = (int *)(wi + nmax);

  size_t stride = 1;
  for (int d = ndims - 1; d >= 0; d--) {
    const int nb = log2dims[d], n = 1 << nb;
    if (n > 1) {
      vok_fft_bit_reversal(nb, rev);
      // The twiddles w_j = exp(s 2 pi i j / n), j < n/2: the angle pi j / (n/2).
      for (int j = 0; j < n / 2; j++) {
        wr[j] = std::cos(two_pi * j / n);
        wi[j] = s * std::sin(two_pi * j / n);
      }
      const size_t block = n * stride;
      for (size_t b0 = 0; b0 < total; b0 += block)
        for (size_t t = 0; t < stride; t++) {
          double *line = data + 2 * (b0 + t);
          for (int k = 0; k < n; k++) {
            re[rev[k]] = line[2 * k * stride];
            im[rev[k]] = line[2 * k * stride + 1];
          }
          vok_fft_butterflies(n, n / 2, wr, wi, re, im);
          for (int k = 0; k < n; k++) {
            line[2 * k * stride] = re[k];
            line[2 * k * stride + 1] = im[k];
          }
        }
    }
    stride *= n;
  }
  vok_vm_free(re);
  return 0;
}

int vok_fft_1d(int np, int dir, double *data) { return vok_fft_nd(1, &np, dir, data); }

int vok_fft_2d(int np1, int np2, int dir, double *data) {
  int dims[2] = {np1, np2};
  return vok_fft_nd(2, dims, dir, data);
}

int vok_fft_3d(int np1, int np2, int np3, int dir, double *data) {
  int dims[3] = {np1, np2, np3};
  return vok_fft_nd(3, dims, dir, data);
}

// One line of n points at x (interleaved, el doubles apart), in place: swap
// into bit-reversed order by a reversed-binary counter, then radix-2 stages
// whose twiddle w = exp(s i pi j / h) is advanced by one rotation per j.
static void ref_line(int n, size_t el, double s, double *x) {
  for (int i = 0, j = 0; i < n; i++) {
    if (i < j) {
      std::swap(x[i * el], x[j * el]);
      std::swap(x[i * el + 1], x[j * el + 1]);
    }
    int m = n >> 1;  // add 1 to j from the top bit down
    while (m >= 1 && (j & m)) {
      j ^= m;
      m >>= 1;
    }
    j |= m;
  }
  for (int h = 1; h < n; h *= 2) {
    const double th = s * two_pi / (2 * h);
    const double dr = std::cos(th), di = std::sin(th);
    double cr = 1.0, ci = 0.0;
    for (int j = 0; j < h; j++) {
      for (int p = j; p < n; p += 2 * h) {
        double *a = x + p * el, *b = x + (p + h) * el;
        double tr = cr * b[0] - ci * b[1];
        double ti = cr * b[1] + ci * b[0];
        b[0] = a[0] - tr;
        b[1] = a[1] - ti;
        a[0] += tr;
        a[1] += ti;
      }
      double t = cr * dr - ci * di;
      ci = cr * di + ci * dr;
      cr = t;
    }
  }
}

int vok_fft_ref(int ndims, const int *log2dims, int dir, double *data) {
  size_t total = nd_total("vok_fft_ref", ndims, log2dims);
  if (!total) return -1;
  const double s = dir == 1 ? 1.0 : -1.0;
  size_t stride = 1;
  for (int d = ndims - 1; d >= 0; d--) {
    const int n = 1 << log2dims[d];
    const size_t block = n * stride;
    for (size_t b0 = 0; b0 < total; b0 += block)
      for (size_t t = 0; t < stride; t++) ref_line(n, 2 * stride, s, data + 2 * (b0 + t));
    stride *= n;
  }
  return 0;
}
