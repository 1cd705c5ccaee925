// Harmonic surface display.
#include "vok_gsurface.h"

#include "vok_vm.h"

template <typename T> static void release(T *&p) {
  vok_vm_free((void *)p);
  p = nullptr;
}

void free_gsurface(gsurface_record *surface) {
  if (!surface) return;
  release(surface->pole_vertices);
  release(surface->node_vertices);
  release(surface->pole_normals);
  release(surface->node_normals);
  release(surface->pole_colours);
  release(surface->node_colours);
  release(surface->pole_values);
  release(surface->node_values);
  // Keys and ranges go too: an empty record must not match a later request.
  *surface = gsurface_record{};
}
