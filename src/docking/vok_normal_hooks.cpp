// What the assembly normals tell the GUI.
#include "vok_normal_hooks.h"

// Default for both hooks, so posting before installation or in batch runs does nothing.
static void no_post(int) {}

static normal_post_hook coverage_hook = no_post;
static normal_post_hook display_hook = no_post;

void post_normal_coverage(int n) { coverage_hook(n); }

void post_normal_display(int flag) { display_hook(flag); }

void vok_set_normal_hooks(normal_post_hook coverage, normal_post_hook display) {
  // A null falls back to no_post, so posts never call through a null pointer.
  coverage_hook = coverage ? coverage : no_post;
  display_hook = display ? display : no_post;
}

normal_post_hook vok_normal_hook(int which) { return which ? display_hook : coverage_hook; }
