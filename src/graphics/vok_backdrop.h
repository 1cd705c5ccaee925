// Backdrop and axes: two scene decorations, each one display list that is
// rebuilt only when what it was built from changes.
//
// The backdrop is an open box of five chequered walls (ceiling, floor, left,
// right and back) that gives a perspective view its depth; its cells
// alternate between "grey20" and the scene's background colour. The axes
// are three labelled arrows X, Y and Z, drawn in the overlay.
//
// The module owns both lists and frees them through the two delete calls. A
// GL context must be current for every call. Colours are colour numbers;
// lengths are in the units of the model view in force.
#pragma once

// Builds the backdrop for a view width x height between the depths near and
// far (z = near is the open side) in the scene's background colour, unless
// one exists for the same four values and the same colours.
void vok_create_background(double width, double height, double near, double far);
// Draws the backdrop, if one is built: filled on both sides, culled.
void vok_draw_background(void);
// Frees the backdrop's list.
void vok_delete_background(void);

// Draws the axes with labels, of length 25 size / 12: style 1 lines, 2 solid
// arrows (outlined in the background colour when lighting is off), else
// labels only. The list is rebuilt, and lighting read again, when any
// argument differs from the last build.
void vok_draw_axes(int style, int foreground, int background, float size);
// Frees the axes' list. The application reaches it through its hook of the
// same design name.
void vok_axes_delete(void);
