// Multi-dimensional DFT plans over KISS FFT: see vok_dft.h.
//
// Dimension d has dims[d] elements a stride apart, the stride being the
// product of the sizes after d. Its lines start at every position of the
// first stride elements of each block of dims[d] x stride elements. Float
// data are read by KISS FFT straight from the line at its stride; double
// data are narrowed into a contiguous work line first. Either way the result
// lands in a work line and is copied back, so no call allocates.
#include "vok_dft.h"

#include "vok_log.h"
#include "vok_vm.h"

#include <kiss_fft.h>

#include <climits>
#include <cstddef>

static const int dir_forward = 5;
static const int kind_float = 1;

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

static void line_float(kiss_fft_cfg cfg, int n, size_t stride, kiss_fft_cpx *x, kiss_fft_cpx *buf) {
  kiss_fft_stride(cfg, x, buf, (int)stride);
  for (int k = 0; k < n; k++) x[k * stride] = buf[k];
}

static void line_double(kiss_fft_cfg cfg, int n, size_t stride, double *x, kiss_fft_cpx *in,
                        kiss_fft_cpx *out) {
  for (int k = 0; k < n; k++) {
    in[k].r = (float)x[2 * k * stride];
    in[k].i = (float)x[2 * k * stride + 1];
  }
  kiss_fft(cfg, in, out);
  for (int k = 0; k < n; k++) {
    x[2 * k * stride] = out[k].r;
    x[2 * k * stride + 1] = out[k].i;
  }
}

static void round_to_float(double *x, size_t total) {
  for (size_t i = 0; i < 2 * total; i++) x[i] = (float)x[i];
}

static int dims_ok(int ndims, const int *dims, const void *data) {
  if (ndims < 1 || !dims || !data) {
    vok_err("vok_dft_open: %d dimensions%s.\n", ndims, data ? "" : ", no data");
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
  p->dims_in = (int *)vok_vm_get(3 * sizeof(int) * (size_t)ndims);
  if (!p->dims_in) {
    vok_dft_close(p);
    return nullptr;
  }
  p->dims = p->dims_in + ndims;
  p->strides = p->dims + ndims;
  int stride = 1;
  for (int d = ndims - 1; d >= 0; d--) {
    p->dims_in[d] = p->dims[d] = dims[d];
    p->strides[d] = stride;
    stride *= dims[d];
  }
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

void vok_dft_execute(dft_plan *plan) {
  if (plan) vok_kft_execute(plan);
}

void vok_dft_close(dft_plan *plan) {
  if (!plan) return;
  if (plan->cfg)
    for (int d = 0; d < plan->ndims; d++) vok_vm_free(plan->cfg[d]);
  vok_vm_free(plan->cfg);
  vok_vm_free(plan->work);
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
  plan->work = vok_vm_get(2 * sizeof(kiss_fft_cpx) * (size_t)nmax);
  return plan->work ? 0 : -1;
}

void vok_kft_execute(dft_plan *plan) {
  const size_t total = element_count(plan);
  kiss_fft_cpx *in = (kiss_fft_cpx *)plan->work;
  for (int d = plan->ndims - 1; d >= 0; d--) {
    const int n = plan->dims[d];
    if (n == 1) {
      // A single point is its own transform, but it still passes through
      // single precision, as every other line does.
      if (plan->kind != kind_float) round_to_float((double *)plan->data, total);
      continue;
    }
    const size_t stride = (size_t)plan->strides[d], block = n * stride;
    kiss_fft_cpx *out = in + n;
    for (size_t b0 = 0; b0 < total; b0 += block)
      for (size_t t = 0; t < stride; t++) {
        if (plan->kind == kind_float)
          line_float(plan->cfg[d], n, stride, (kiss_fft_cpx *)plan->data + b0 + t, out);
        else
          line_double(plan->cfg[d], n, stride, (double *)plan->data + 2 * (b0 + t), in, out);
      }
  }
}

void vok_kft_destroy(void) { kiss_fft_cleanup(); }
