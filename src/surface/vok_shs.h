// Harmonic surface expansions: values on the sphere mesh to real harmonics.
//
// A function of direction sampled at the poles of the current sphere mesh
// (vok_mesh.h) is projected on the orthonormal real harmonics y_lm
// (vok_ylm.h) up to order L, giving an alm vector of (L+1)^2 doubles with
// coefficient (l, m) at l(l+1) + m. The projection is a quadrature over the
// mesh cells with their flat areas as weights, rescaled so that the weights
// add up to 4 pi: on the 12-pole mesh the points are the poles, on every
// finer mesh the nodes (cell corners), whose value is the mean of their three
// poles. A constant r thus gives a_00 = r sqrt(4 pi) on any mesh.
//
// Expansions are stored as components of a model's shd_set (vok_shd.h):
// component 5 holds the shape integrated from the gnomonic radii; the
// component number is always an argument. Pole-value arrays hold one double
// per pole in the mesh's pole order; node arrays one per node.
//
// The mesh counts passed in must be those of the current mesh. The module
// owns one cache: the weights and the orthonormal harmonics at every
// quadrature point of the current mesh, built on the first integration at an
// order and reused until the mesh or a higher order asks for a rebuild
// (about 18 MB at order 25 on the 1692-pole mesh); vok_shs_free releases it.
// The harmonic routines of vok_ylm.h and vok_jab.h keep scratch state, so
// nothing here is re-entrant.
#pragma once

struct shd_set;

// Writes the (L+1)^2 coefficients of the expansion of pole_values (zeroed
// first). Returns 0, or -1 when the quadrature tables cannot be allocated (the
// allocator reports it; coeffs then stays zero). No points (no poles, or no
// nodes above 12 poles) leave coeffs zero.
int vok_shs_integrate(int L, int n_poles, int n_nodes, const double *pole_values, double *coeffs);
// Integrates at order L and stores the result as component `component` of the
// set (vok_shd_set keeps its own copy). 0, or -1 when memory is short (the
// component is then left as it was).
int vok_shs_store(shd_set *set, int component, int L, int n_poles, int n_nodes, const double *pole_values);
// The stored component in direction (theta, phi), truncated to order
// min(L, stored order); 0.0 when that order is negative (no component).
double vok_shs_value(const shd_set *set, int component, int L, double theta, double phi);
// Writes into out ((L+1)^2 doubles) the component rotated by the euler angles
// (z-y-z, vok_jab.h): the coefficients of f(R^-1 r). Above the stored order the
// coefficients are 0; an absent component gives all zeros. L < 0 writes nothing.
void vok_shs_rotate(const shd_set *set, int component, int L, double *out, double alpha, double beta,
                    double gamma);
// Evaluates an order-L vector at every pole and node of the current mesh into
// pole_out and node_out, and reports the smallest and largest value written
// (1e30 and -1e30 when nothing is written). A null coeffs writes each
// direction's theta instead (0..pi), the display's angular colouring. Above 162
// poles a node takes the mean of its three poles rather than an evaluation.
void vok_shs_pole_nodes(int L, const double *coeffs, int n_poles, int n_nodes, double *pole_out, double *node_out,
                        double *min_out, double *max_out);
// Releases the quadrature cache (it is rebuilt on the next integration).
void vok_shs_free(void);
