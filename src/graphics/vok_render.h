// The main scene renderer: one frame of the scene for an eye.
#pragma once

// Draws the scene for an eye (-1 left, 0 mono, +1 right) into the current
// draw buffer.
void draw_main_scene(int eye);
// After the eyes of a frame: drops the lists that went stale.
void finish_main_scene(void);
