// Multi-dimensional DFT plans over KISS FFT: see vok_dft.h.
//
// Dimension d has dims[d] elements a stride apart, the stride being the
// product of the sizes after d. Its lines start at every position of the
// first stride elements of each block of dims[d] x stride elements, so
// neighbouring lines lie side by side in memory. They are moved in batches
// of up to eight: row k of a batch is one run of adjacent elements (a cache
// line of complex floats), gathered into contiguous work lines (doubles
// narrowed to floats on the way), transformed by KISS FFT into a second set
// of work lines and scattered back. Reading a line at its own stride instead
// would touch a new cache line for every element, and for power-of-two
// strides the same few cache sets over and over. No call allocates.
//
// With a declared support, the pass along dimension d skips every line with
// an index outside the support of a dimension whose pass is still to come:
// that line holds only zeros, and the DFT of zeros is zeros. If f_e is the
// fraction of dimension e in the support, the pass at position k reads the
// fraction prod f_e (e after it) of the points, so the passes go in order of
// decreasing f: the most pruned dimension is transformed last, when it no
// longer prunes anything, and prunes every pass before it.
#include "vok_dft.h"

#include "vok_log.h"
#include "vok_vm.h"

#include <kiss_fft.h>

#include <climits>
#include <cstddef>
#include <cstring>

static const int dir_forward = 5;
static const int kind_float = 1;
static const int line_batch = 8;  // adjacent lines moved together

static int once = 1;  // the notice is still to be printed

// A KISS FFT configuration of n points in a guarded block; null when short
// of memory.
static kiss_fft_cfg kft_config(int n, int inverse) {
  size_t len = 0;
  kiss_fft_alloc(n, inverse, nullptr, &len);  // asks for the size only
  void *mem = vok_vm_get(len);
  if (!mem) return nullptr;
  return kiss_fft_alloc(n, inverse, mem, &len);
}

static size_t element_count(const dft_plan *p) {
  size_t total = 1;
  for (int d = 0; d < p->ndims; d++) total *= (size_t)p->dims[d];
  return total;
}

// Batches of m adjacent lines of n points, a stride apart, starting at
// element at of the data; in the batch, line b is buf[b n .. b n + n - 1].
// A stride of 1 (the last dimension) means one contiguous line, m = 1,
// moved as a plain run.
static void gather_float(const void *data, size_t at, size_t stride, int n, int m,
                         kiss_fft_cpx *buf) {
  const kiss_fft_cpx *x = (const kiss_fft_cpx *)data + at;
  if (stride == 1) {
    memcpy(buf, x, sizeof(kiss_fft_cpx) * n);
    return;
  }
  for (int k = 0; k < n; k++, x += stride)
    for (int b = 0; b < m; b++) buf[b * n + k] = x[b];
}

static void scatter_float(void *data, size_t at, size_t stride, int n, int m,
                          const kiss_fft_cpx *buf) {
  kiss_fft_cpx *x = (kiss_fft_cpx *)data + at;
  if (stride == 1) {
    memcpy(x, buf, sizeof(kiss_fft_cpx) * n);
    return;
  }
  for (int k = 0; k < n; k++, x += stride)
    for (int b = 0; b < m; b++) x[b] = buf[b * n + k];
}

static void gather_double(const void *data, size_t at, size_t stride, int n, int m,
                          kiss_fft_cpx *buf) {
  const double *x = (const double *)data + 2 * at;
  if (stride == 1) {
    float *f = &buf[0].r;  // (r, i) pairs of floats
    for (int i = 0; i < 2 * n; i++) f[i] = (float)x[i];
    return;
  }
  for (int k = 0; k < n; k++, x += 2 * stride)
    for (int b = 0; b < m; b++) {
      buf[b * n + k].r = (float)x[2 * b];
      buf[b * n + k].i = (float)x[2 * b + 1];
    }
}

static void scatter_double(void *data, size_t at, size_t stride, int n, int m,
                           const kiss_fft_cpx *buf) {
  double *x = (double *)data + 2 * at;
  if (stride == 1) {
    const float *f = &buf[0].r;
    for (int i = 0; i < 2 * n; i++) x[i] = f[i];
    return;
  }
  for (int k = 0; k < n; k++, x += 2 * stride)
    for (int b = 0; b < m; b++) {
      x[2 * b] = buf[b * n + k].r;
      x[2 * b + 1] = buf[b * n + k].i;
    }
}

// How each element kind moves between the data and the work lines.
struct element_io {
  void (*gather)(const void *data, size_t at, size_t stride, int n, int m, kiss_fft_cpx *buf);
  void (*scatter)(void *data, size_t at, size_t stride, int n, int m, const kiss_fft_cpx *buf);
};
static const element_io io_float = {gather_float, scatter_float};
static const element_io io_double = {gather_double, scatter_double};

static void round_to_float(double *x, size_t total) {
  for (size_t i = 0; i < 2 * total; i++) x[i] = (float)x[i];
}

static int dims_ok(int ndims, const int *dims, const void *data) {
  if (!dims || !data) {
    vok_err("vok_dft_open: no %s.\n", data ? "dimensions" : "data");
    return 0;
  }
  if (ndims < 1) {
    vok_err("vok_dft_open: %d dimensions.\n", ndims);
    return 0;
  }
  long long total = 1;
  for (int d = 0; d < ndims; d++) {
    if (dims[d] < 1) {
      vok_err("vok_dft_open: dimension %d has size %d.\n", d + 1, dims[d]);
      return 0;
    }
    total *= dims[d];
    if (total > INT_MAX) {
      vok_err("vok_dft_open: more than %d elements.\n", INT_MAX);
      return 0;
    }
  }
  return 1;
}

// Supported index count of dimension d (all of it without a support).
static int support_count(const dft_plan *p, int d) {
  if (!p->support) return p->dims[d];
  const unsigned char *s = p->support;
  for (int e = 0; e < d; e++) s += p->dims[e];
  int c = 0;
  for (int i = 0; i < p->dims[d]; i++) c += s[i];
  return c;
}

// Passes in order of decreasing supported fraction, ties in the order of a
// plan without a support (last dimension first): an insertion sort, stable.
static void order_passes(dft_plan *p) {
  int nd = p->ndims;
  for (int k = 0; k < nd; k++) p->order[k] = nd - 1 - k;
  for (int k = 1; k < nd; k++) {
    int d = p->order[k], j = k;
    long long cd = support_count(p, d);
    for (; j > 0; j--) {
      int e = p->order[j - 1];
      if ((long long)support_count(p, e) * p->dims[d] >= cd * p->dims[e]) break;
      p->order[j] = e;
    }
    p->order[j] = d;
  }
  for (int k = 0; k < nd; k++) p->rank[p->order[k]] = k;
}

// Whether the line through element pos may hold a non-zero before the pass
// along dimension d: its index in every dimension e in [e0, e1) whose pass
// comes after d's lies in the support. pos is the offset of the line's first
// element within the block of dimensions e0..ndims-1.
static bool line_live(const dft_plan *p, int d, int e0, int e1, size_t pos) {
  if (!p->support) return true;
  const unsigned char *s = p->support;
  for (int e = 0; e < e1; s += p->dims[e], e++)
    if (e >= e0 && p->rank[e] > p->rank[d] && !s[(pos / (size_t)p->strides[e]) % (size_t)p->dims[e]])
      return false;
  return true;
}

// One pass along dimension d: every live line, in batches of adjacent lines.
static void kft_pass(dft_plan *p, int d, size_t total, const element_io *io) {
  const int n = p->dims[d];
  const size_t stride = (size_t)p->strides[d], block = n * stride;
  kiss_fft_cpx *in = (kiss_fft_cpx *)p->work, *out = in + (size_t)line_batch * n;
  for (size_t b0 = 0; b0 < total; b0 += block) {
    if (!line_live(p, d, 0, d, b0)) continue;
    for (size_t t = 0; t < stride;) {
      if (!line_live(p, d, d + 1, p->ndims, t)) {
        t++;
        continue;
      }
      int m = 1;
      while (m < line_batch && t + m < stride && line_live(p, d, d + 1, p->ndims, t + m)) m++;
      // A contiguous line of floats is read where it lies.
      const kiss_fft_cpx *src = in;
      if (stride == 1 && io == &io_float)
        src = (const kiss_fft_cpx *)p->data + b0;
      else
        io->gather(p->data, b0 + t, stride, n, m, in);
      for (int b = 0; b < m; b++) kiss_fft_stride(p->cfg[d], src + b * n, out + b * n, 1);
      io->scatter(p->data, b0 + t, stride, n, m, out);
      t += m;
    }
  }
}

// ---------------------------------------------------------------------------
// Public functions

dft_plan *vok_dft_open(int direction, int kind, int code3, int code4, int ndims, const int *dims,
                       void *data) {
  if (!dims_ok(ndims, dims, data)) return nullptr;
  dft_plan *p = (dft_plan *)vok_vm_get_0(sizeof(dft_plan));
  if (!p) return nullptr;
  p->direction = direction;
  p->kind = kind;
  p->code3 = code3;
  p->code4 = code4;
  p->ndims = ndims;
  p->data = data;
  p->dims_in = (int *)vok_vm_get(5 * sizeof(int) * (size_t)ndims);
  if (!p->dims_in) {
    vok_dft_close(p);
    return nullptr;
  }
  p->dims = p->dims_in + ndims;
  p->strides = p->dims + ndims;
  p->order = p->strides + ndims;
  p->rank = p->order + ndims;
  int stride = 1;
  for (int d = ndims - 1; d >= 0; d--) {
    p->dims_in[d] = p->dims[d] = dims[d];
    p->strides[d] = stride;
    stride *= dims[d];
  }
  order_passes(p);
  if (vok_kft_plan(p) < 0) {
    vok_dft_close(p);
    return nullptr;
  }
  if (once) {
    vok_msg("Using Kiss FFT for multi-dimensional DFTs.\n");
    once = 0;
  }
  return p;
}

int vok_dft_support(dft_plan *plan, int d, const int *idx, int count) {
  if (!plan) return -1;
  if (d < 0 || d >= plan->ndims || count < 0 || (count > 0 && !idx)) {
    vok_err("vok_dft_support: no dimension %d of %d with %d indices.\n", d + 1, plan->ndims, count);
    return -1;
  }
  for (int i = 0; i < count; i++)
    if (idx[i] < 0 || idx[i] >= plan->dims[d]) {
      vok_err("vok_dft_support: index %d outside dimension %d of size %d.\n", idx[i], d + 1, plan->dims[d]);
      return -1;
    }
  size_t all = 0, at = 0;
  for (int e = 0; e < plan->ndims; e++) {
    if (e < d) at += (size_t)plan->dims[e];
    all += (size_t)plan->dims[e];
  }
  if (!plan->support) {
    plan->support = (unsigned char *)vok_vm_get(all);
    if (!plan->support) return -1;
    memset(plan->support, 1, all);
  }
  unsigned char *s = plan->support + at;
  memset(s, 0, (size_t)plan->dims[d]);
  for (int i = 0; i < count; i++) s[idx[i]] = 1;
  order_passes(plan);
  return 0;
}

void vok_dft_execute(dft_plan *plan) {
  if (plan) vok_kft_execute(plan);
}

void vok_dft_close(dft_plan *plan) {
  if (!plan) return;
  if (plan->cfg)
    for (int d = 0; d < plan->ndims; d++) vok_vm_free(plan->cfg[d]);
  vok_vm_free(plan->cfg);
  vok_vm_free(plan->work);
  vok_vm_free(plan->support);
  vok_vm_free(plan->dims_in);
  vok_vm_free(plan);
  vok_kft_destroy();
}

int vok_kft_plan(dft_plan *plan) {
  const int inverse = plan->direction != dir_forward;
  int nmax = 1;
  plan->cfg = (kiss_fft_cfg *)vok_vm_get_0(sizeof(kiss_fft_cfg) * (size_t)plan->ndims);
  if (!plan->cfg) return -1;
  for (int d = 0; d < plan->ndims; d++) {
    int n = plan->dims[d];
    if (n > nmax) nmax = n;
    if (n == 1) continue;  // a single point is its own transform
    plan->cfg[d] = kft_config(n, inverse);
    if (!plan->cfg[d]) return -1;
  }
  plan->work = vok_vm_get(2 * sizeof(kiss_fft_cpx) * line_batch * (size_t)nmax);
  return plan->work ? 0 : -1;
}

void vok_kft_execute(dft_plan *plan) {
  const size_t total = element_count(plan);
  const element_io *io = plan->kind == kind_float ? &io_float : &io_double;
  for (int k = 0; k < plan->ndims; k++) {
    int d = plan->order[k];
    if (plan->dims[d] > 1) {
      kft_pass(plan, d, total, io);
    } else if (plan->kind != kind_float) {
      // A single point is its own transform, but it still passes through
      // single precision, as every other line does.
      round_to_float((double *)plan->data, total);
    }
  }
}

void vok_kft_destroy(void) { kiss_fft_cleanup(); }
