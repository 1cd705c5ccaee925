// What the display style states ask of the renderer.
//
// The prebuilt spheres and cylinders, the lights and the axes belong to the
// graphics layer, which sits above this one; the states reach them through
// these hooks. Each does nothing until the graphics layer installs its own
// (vok_graphics_install_hooks), so batch runs need no graphics.
#pragma once

// Drops the prebuilt unit sphere, cylinder and wire sphere lists; the next
// frame builds them again at the current solid resolution.
extern void (*delete_primitives_hook)(void);
// Drops the axes' display list (their labels use the label font).
extern void (*delete_axes_hook)(void);
// The scene's light: position, diffuse colour (0..1 each), specular
// exponent and specular level.
extern void (*light_position_hook)(double x, double y, double z);
extern void (*light_diffuse_hook)(double r, double g, double b);
extern void (*light_shininess_hook)(double exponent);
extern void (*light_specular_hook)(double level);
