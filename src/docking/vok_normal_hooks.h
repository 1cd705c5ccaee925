// What the assembly normals tell the GUI.
//
// The assembly-normal code reports the number of normals it made (in auto
// coverage) and switches the normal display off once it has turned the
// normals into start orientations; a GUI shows both on its controls. The GUI
// installs its functions at start-up; until then, and in batch runs, the
// calls do nothing.
#pragma once

typedef void (*normal_post_hook)(int value);

// Shows the coverage count n on the GUI (which clamps it to its control).
void post_normal_coverage(int n);
// Sets the GUI's show-normals state and its toggle to flag.
void post_normal_display(int flag);
// Installs both; a null restores the do-nothing default.
void vok_set_normal_hooks(normal_post_hook coverage, normal_post_hook display);
// The hooks in force: 0 coverage, 1 display.
normal_post_hook vok_normal_hook(int which);
