// The "Projection Control" panel: perspective projection, the perspective
// backdrop and stereo parallax switched on and off, and the parallax, the
// near and far planes and the orthographic width set.
//
// The core mirrors its own changes through the hooks installed here
// (gui_set_projection, gui_set_background, gui_set_parallax and
// gui_set_viewport of the application layer). They keep the values in this
// file's statics and touch the widgets only once the panel exists, so a
// batch run may call them and a panel built later starts from them. The
// near plane is always kept in front of the far plane.
#pragma once

// Builds the panel once and shows it.
void gui_create_projection(void);
// The mirrors: a switch's new value; the view's width and planes, which
// become the panel's defaults and its sliders' ranges (0.5 to 4 times each).
void gui_projection_set_projection(int on);
void gui_projection_set_background(int on);
void gui_projection_set_parallax(int on);
void gui_projection_set_viewport(int width, float z_near, float z_far);
// Registers the panel ("Projection") and installs the mirrors.
void gui_install_projection_panel(void);
