// The GUI road: the OpenGL view, the event loop, the animation timer, the
// screen modes, the busy cursor and the ways out.
//
// The core asks the window for everything through hooks that only store
// while there is no window (post_redraw, post_vok_job, ...); gui_install_hooks
// installs the functions here into them on both roads, so batch and window
// runs keep the same settings.
#pragma once

#include <FL/Fl_Gl_Window.H>

// The OpenGL view: draws the scene for each eye and turns the mouse and
// keys into state changes.
class gui_ogl : public Fl_Gl_Window {
public:
  gui_ogl(int x, int y, int w, int h);
  void draw() override;
  void flush() override;
  int handle(int event) override;
};

// The GUI road, after start-up: never returns. stereo asks for a stereo
// visual.
void vok_gui(const char *prog, int argc, char **argv, int stereo);
// The road up to its loop: the visual, the main window, the shared set-up,
// the windows shown. 0 when the program cannot go on (said); vok_gui then
// exits with 1. A benchmark drives the loop itself after it.
int gui_open_road(const char *prog, char **argv, int stereo);
// The start-up's posts (the start-up macro, the command line's files, its
// macro files: vok_gui_final_setup) before any event is handled and before
// the view's first frame, outside any draw, so that a job they start lets
// the view draw as a panel's job does. Once, after gui_open_road, which
// holds the view's frames back until then; vok_gui calls it before its loop.
void gui_start_up(void);
// One pass of the event loop: wait < 0 handles what is ready, > 0 waits up to
// that many seconds, 0 blocks for an event. 1 when it asked for a redraw.
int gui_process_events(double wait);

// Runs the job posted from a panel, between busy cursor and blocked panels,
// as each pass of the loop does; the job (1 docking, 2 matching), 0 none.
int gui_run_posted_job(void);

// The shell's mirrors (stored without a window).
void gui_post_vok_job(int job);
void gui_post_redraw(void);
void gui_post_frame_rate(double fps);
void gui_post_animation_mode(int mode);
void gui_post_windows_mouse(int flag);
void gui_post_resize_window(int w, int h);
void gui_screen_mode(int full);
void gui_toggle_gui(void);
void gui_toggle_bordermode(void);
void gui_set_bordermode(int on);
// 1 raises the busy count, 0 lowers it, a negative n clears it. The count
// reaching 1 shows the wait cursor; 0 brings the normal one back on the next
// pass of the loop.
void gui_busy_count(int n);
void gui_reset_cursor(void);
double gui_frame_rate(void);
int gui_full_screen(void);
int gui_is_enabled(void);
// The ways out: the last words, windows closed, status 0 or (after the
// message) 1.
void gui_quit(void);
void gui_quit_after(const char *message);

// The key handler: 1 when the key was used.
int gui_key_down(int key);
void gui_key_up(int key);

// The animation timer's interval: the frame period less the draw time, at
// least a millisecond.
double gui_animation_interval(double fps, double draw_time);
// One frame into the frame-rate average (the seconds the frame took; reset
// starts a new average); the average.
double gui_frame_rate_step(double spent, double unused, int reset);
// A point of the pointer's track: the X server's time in milliseconds and
// the position on the screen.
struct gui_track_point {
  unsigned long time;
  int x, y;
};
// A drag released after the pointer stood still this long does not spin: a
// hand letting go of a moving drag leaves the last motion within a few
// milliseconds of the release, one that stopped first waits much longer.
const unsigned long kSpinSpanMs = 100;
// The way the pointer went over the last kSpinSpanMs of server time before
// the release: (dx, dy) is the release point less where the pointer was
// that long before (the press point for a shorter drag), read from the
// drag's track, oldest first, the press first. 1 when the pointer moved in
// that span (the release spins the scene), 0 when it stood still.
int gui_release_motion(int *dx, int *dy, const gui_track_point *track, int n, gui_track_point release);
// Installs the shell's functions into the core's hooks.
void gui_install_shell_hooks(void);
// A pick in the view at window pixel (x, y), y from the top: the view's
// context is made current first; nothing while the view is not shown.
void gui_pick(int button, double x, double y);
gui_ogl *gui_view(void);
// Sets the view widget the shell drives (the main window calls it).
void gui_set_view(gui_ogl *view);
