// Multi-dimensional DFT plans of any size, over KISS FFT.
//
// Some docking scans need discrete Fourier transforms of arbitrary (not only
// power-of-two) sizes in one to five dimensions. A plan is opened once for a
// data array and its dimensions, executed in place as often as the data
// change, and closed. The data are complex: pairs of floats (kind 1) or of
// doubles (any other kind), in row-major order, the last dimension varying
// fastest. Direction code 5 is the forward transform, exp(-2 pi i k m / n);
// any other code the inverse, exp(+2 pi i k m / n). Neither is scaled, so a
// forward then an inverse execution multiplies the data by the element count.
//
// Every dimension is transformed by one-dimensional KISS FFT passes along its
// lines, in single precision whatever the element kind: double data come back
// rounded to single precision. The plan, its arrays, the KISS configurations
// (one per dimension, built at open) and the work lines come from the guarded
// allocator and belong to the plan; the data stay the caller's, and the plan
// keeps a pointer to them, so they must outlive it. The first open in a
// process prints "Using Kiss FFT for multi-dimensional DFTs.\n".
//
// A caller whose data are zero outside a sub-block may declare, per
// dimension, which input indices can be non-zero (vok_dft_support; the
// default is all). Before its pass a line is zero when one of its indices in a
// dimension not yet transformed is outside that dimension's support, and a
// line of zeros transforms to zeros, so such lines are skipped; the passes run
// in the order that leaves the fewest points to transform. The result is the
// full transform's up to float rounding (the pass order may differ), provided
// the data honour the declaration at every execution.
#pragma once

struct kiss_fft_state;

struct dft_plan {
  int direction;   // 5 forward, anything else inverse
  int kind;        // 1 complex floats, anything else complex doubles
  int code3;       // two caller codes kept as given (the engines pass 4, 0
  int code4;       //   and 4, 7); the transform does not read them
  int ndims;
  int *dims_in;    // the caller's dimensions, as given
  int *dims;       // the dimensions the transform reads
  int *strides;    // elements between neighbours along each dimension
  void *data;      // the caller's array, transformed in place
  kiss_fft_state **cfg;  // per dimension; null for a dimension of size 1
  void *work;            // two batches of work lines of the largest dimension
  // Null: every index may be non-zero. Else dims[d] flags for dimension d at
  // support + (dims[0] + .. + dims[d-1]): 1 where the input may be non-zero.
  unsigned char *support;
  int *order;            // the dimensions in the order of their passes
  int *rank;             // rank[order[k]] = k
};

// Opens a plan for ndims dimensions of sizes dims (each at least 1, at most
// 2^31 - 1 elements in all) over data. Null after a report when the sizes are
// bad or memory is short.
dft_plan *vok_dft_open(int direction, int kind, int code3, int code4, int ndims, const int *dims,
                       void *data);
// Declares that along dimension d (0-based) only the count input indices
// idx[0..count-1] may be non-zero; the other dimensions keep what they had.
// Set once after open, before the executions it speeds up. 0, or -1 after a
// report for a bad dimension or index, or when memory is short.
int vok_dft_support(dft_plan *plan, int d, const int *idx, int count);
// Transforms the plan's data in place along every dimension; null is ignored.
void vok_dft_execute(dft_plan *plan);
// Frees the plan and everything it holds (not the data); null is ignored.
void vok_dft_close(dft_plan *plan);

// The KISS FFT side of a plan: builds its configurations and work lines
// (0, or -1 when memory is short), runs the transform, and lets KISS FFT
// release what it keeps for itself (called after a plan is closed).
int vok_kft_plan(dft_plan *plan);
void vok_kft_execute(dft_plan *plan);
void vok_kft_destroy(void);
