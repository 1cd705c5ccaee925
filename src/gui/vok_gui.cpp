// The GUI road: the OpenGL view, the event loop, the animation timer, the
// screen modes, the busy cursor and the ways out.
#include "vok_gui.h"

#include "vok_busy.h"
#include "vok_display.h"
#include "vok_gui_shims.h"
#include "vok_gui_states.h"
#include "vok_hook_check.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_main.h"
#include "vok_messages.h"
#include "vok_print.h"
#include "vok_progress.h"
#include "vok_progress_panel.h"
#include "vok_render.h"
#include "vok_render_pick.h"
#include "vok_scene.h"
#include "vok_state.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_view.h"
#include "vok_visual.h"
#include "vok_widgets.h"

#include <FL/Fl.H>
#include <FL/gl.h>
#include <FL/x.H>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int gui_mode = 0;
int pending_job = 0;
int pending_redraw = 0;
int pending_cursor = 0;
gui_ogl *ogl_win = nullptr;
int x_dim_main = 0, y_dim_main = 0;
int gx, gy, gw, gh;  // the view's geometry before full screen
int wx, wy, ww, wh;  // the main window's
int full_screen_ogl = 0;
int full_screen_gui = 0;
int border_mode = 1;
int windows_mouse = 0;
int primary_button = 0;
int x_first, y_first, x_initial, y_initial, x_pos, y_pos;
int shift_key_down = 0, ctrl_key_down = 0, meta_key_down = 0, alt_key_down = 0;
int animation_mode = 0;
int pending_timeout = 0;
double target_frame_rate = 10.0;
double timer_wait_time = 0;
double user_draw_time = 0.1;
double user_wait_time = 0;
double average_frame_rate = 0;
int frame_count = 0;
double frame_time = 0;
int busy_count = 0;
int view_drawing = 0;  // inside gui_ogl::draw
int start_up_due = 0;  // the road's start-up has not begun: the view shows no frame yet
int border_pending = 0;  // a change of border waits for the draw to end

// The batch road's ways out, kept for runs without windows.
void (*batch_exit)(void) = nullptr;
void (*batch_abort)(const char *) = nullptr;

void request_redraw(void) { pending_redraw = 1; }

void quit_with_status(const char *message, int status);

void update_frame_rate(void) {
  double spent = timer_wait_time + user_draw_time + (animation_mode ? 0.0 : user_wait_time);
  gui_frame_rate_step(spent, 0.0, 0);
}

// The time to wait before the next frame, so that drawing plus waiting holds
// the asked frame rate; never under a millisecond.
double next_interval(void) { return gui_animation_interval(target_frame_rate, user_draw_time); }

// While a job runs the search rebuilds the results a movie steps through, so
// a running movie holds its frame (the timer keeps going) until it ends.
void movie_timeout_handler(void *) {
  pending_timeout = 0;
  int more = vok_job_running() && app.movie_running ? 1 : vok_next_frame();
  request_redraw();
  if (animation_mode != 1) return;
  if (more) {
    timer_wait_time = next_interval();
    Fl::repeat_timeout(timer_wait_time, movie_timeout_handler);
    pending_timeout = 1;
  } else {
    animation_mode = 0;
    Fl::remove_timeout(movie_timeout_handler);
  }
}

void gui_ogl_resize(void) {
  if (!full_screen_ogl) {
    gx = ogl_win->x(), gy = ogl_win->y(), gw = ogl_win->w(), gh = ogl_win->h();
    Fl_Window *main = ogl_win->window();
    if (main) wx = main->x(), wy = main->y(), ww = main->w(), wh = main->h();
  }
  x_dim_main = ogl_win->w(), y_dim_main = ogl_win->h();
  gui_use_glfont();
  vok_update_state(S_RESIZE_VIEWPORT, x_dim_main, y_dim_main);
}

// A drag step of (dx, dy) pixels, as fractions of the view.
void post_drag(int id, int button, int dx, int dy) {
  if (x_dim_main <= 0 || y_dim_main <= 0 || (dx == 0 && dy == 0)) return;
  double fx = (double)dx / x_dim_main, fy = -(double)dy / y_dim_main;
  if (id == S_CURSOR_TRANSLATION)
    vok_update_state(id, fx, fy);
  else
    vok_update_state(id, button, fx, fy);
}

void push(int x, int y) {
  int button = Fl::event_button();
  if (windows_mouse && (button == 2 || button == 3)) button = 5 - button;
  if (button == 1) {
    int ctrl = ctrl_key_down || Fl::event_state(FL_CTRL);
    int alt = alt_key_down || Fl::event_state(FL_ALT);
    primary_button = ctrl ? 2 : alt ? 3 : 1;
  } else if (button == 2 || button == 3) {
    primary_button = button;
  } else {
    primary_button = 0;
    return;
  }
  gui_set_cursor(primary_button);
  x_pos = x_initial = x_first = x;
  y_pos = y_initial = y_first = y;
  vok_update_state(S_BUTTON_ACTIVE, primary_button);
}

void drag(int x, int y) {
  if (!primary_button) return;
  x_pos = x, y_pos = y;
  if (x == x_initial && y == y_initial) return;
  if (primary_button == 1)
    post_drag(S_CURSOR_TRANSLATION, 1, x - x_initial, y - y_initial);
  else
    post_drag(S_CURSOR_ROTATION, primary_button, x - x_initial, y - y_initial);
  x_initial = x, y_initial = y;
}

// The pointer's track during a drag, in the X server's time: every motion
// with a button held, the press first. FLTK folds a motion queued just
// before a release into the release, and a busy machine leaves the program
// behind its events by any amount, so what the handlers see says nothing of
// whether the hand was still moving when it let go; the server's stamps do.
const int kTrackPoints = 128;
gui_track_point track[kTrackPoints];
int track_n = 0;
gui_track_point release_point;
bool release_seen = false;

void track_add(const gui_track_point &p) {
  if (track_n == kTrackPoints) {
    // Only the last moments before a release count: the older half goes.
    std::copy(track + kTrackPoints / 2, track + kTrackPoints, track);
    track_n = kTrackPoints / 2;
  }
  track[track_n++] = p;
}

// Sees every X event before FLTK does (it never takes one).
int track_pointer(void *event, void *) {
  const XEvent *e = (const XEvent *)event;
  const unsigned held = Button1Mask | Button2Mask | Button3Mask;
  if (e->type == ButtonPress) {
    track_n = 0;
    release_seen = false;
    track_add({e->xbutton.time, e->xbutton.x_root, e->xbutton.y_root});
  } else if (e->type == MotionNotify && (e->xmotion.state & held)) {
    track_add({e->xmotion.time, e->xmotion.x_root, e->xmotion.y_root});
  } else if (e->type == ButtonRelease) {
    release_point = {e->xbutton.time, e->xbutton.x_root, e->xbutton.y_root};
    release_seen = true;
  }
  return 0;
}

// A release where the button went down, within 3 pixels and without a drag
// between, is a pick. A release where the last handled drag step did not
// reach finishes the drag by the rest; a turning drag released while the
// hand still moved leaves the scene spinning the way it last went.
void release(int x, int y) {
  int button = primary_button;
  if (!button) return;
  bool still = x == x_pos && y == y_pos;
  if (still && abs(x - x_first) <= 3 && abs(y - y_first) <= 3) {
    vok_update_state(S_BUTTON_PICK, button, (double)x, (double)y);
  } else {
    if (!still) post_drag(button == 1 ? S_CURSOR_TRANSLATION : S_CURSOR_ROTATION, button, x - x_initial, y - y_initial);
    int sx = 0, sy = 0;
    if (button != 1 && !pending_job && release_seen && gui_release_motion(&sx, &sy, track, track_n, release_point))
      post_drag(S_ACTIVATE_SPIN, button, sx, sy);
  }
  release_seen = false;
  primary_button = 0;
  gui_set_cursor(0);
  vok_update_state(S_BUTTON_ACTIVE, 0);
}

int *modifier_flag(int key) {
  switch (key) {
  case FL_Shift_L:
  case FL_Shift_R: return &shift_key_down;
  case FL_Control_L:
  case FL_Control_R: return &ctrl_key_down;
  case FL_Meta_L:
  case FL_Meta_R: return &meta_key_down;
  case FL_Alt_L:
  case FL_Alt_R: return &alt_key_down;
  default: return nullptr;
  }
}

int state_of_key(int key) {
  switch (key) {
  case 't':
  case 'T': return S_KEYBOARD_T;
  case 'q':
  case 'Q':
  case FL_Escape: return S_KEYBOARD_Q;
  case 'p':
  case 'P': return S_KEYBOARD_P;
  case 'm':
  case 'M': return S_KEYBOARD_M;
  case 's':
  case 'S': return S_KEYBOARD_S;
  case 'f':
  case 'F': return S_KEYBOARD_F;
  case '+':
  case FL_KP + '+': return S_KEYBOARD_PLUS;
  case '-':
  case FL_KP + '-': return S_KEYBOARD_MINUS;
  case '=': return S_KEYBOARD_EQUAL;
  case ' ': return S_KEYBOARD_SPACE;
  case FL_BackSpace: return S_KEYBOARD_BACKSPACE;
  case FL_Home: return S_KEYPAD_HOME;
  case FL_End: return S_KEYPAD_END;
  case FL_Left: return S_KEYPAD_LEFT;
  case FL_Right: return S_KEYPAD_RIGHT;
  case FL_Up: return S_KEYPAD_UP;
  case FL_Down: return S_KEYPAD_DOWN;
  case FL_Page_Up: return S_PAGE_UP;
  case FL_Page_Down: return S_PAGE_DOWN;
  default: return 0;
  }
}

// Keys that select a solution or a model: during a job they would select
// among results the search is rebuilding (and record a line that replays
// elsewhere), so they are swallowed then, as is Escape (escape_during_job).
int browses_solutions(int id) {
  static const int kBrowsing[] = {S_PAGE_UP,    S_PAGE_DOWN,  S_KEYPAD_HOME, S_KEYPAD_END,     S_KEYPAD_LEFT,
                                  S_KEYPAD_RIGHT, S_KEYPAD_UP, S_KEYPAD_DOWN, S_KEYBOARD_PLUS, S_KEYBOARD_MINUS};
  for (int k : kBrowsing)
    if (id == k) return 1;
  return 0;
}

// Escape is the key that closes a menu as well as Vok's key to quit. While
// a job runs no menu opens (see the menu bar), and an Escape meant for one
// must not end the program: Q and the close box still do. FLTK hands an
// Escape that no widget took to its window's close callback.
int escape_during_job(void) {
  return vok_job_running() && Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape;
}

// Closing the main window ends the program; closing any other window only
// puts it away.
void close_handler(Fl_Window *w, void *) {
  if (w != gui_main_window())
    w->hide();
  else if (!escape_during_job())
    gui_exit();
}

}  // namespace

// --- the view ------------------------------------------------------------------

gui_ogl::gui_ogl(int x, int y, int w, int h) : Fl_Gl_Window(x, y, w, h) { end(); }

// A draw never nests: should anything it calls let events through, a flush
// asked for meanwhile neither draws nor shows the half-made frame (a swap
// would put whatever the back buffer holds on the screen). The outer draw
// shows the scene when it is done. No frame is drawn before the start-up
// (gui_start_up): the first one shows what it opened.
void gui_ogl::flush() {
  if (!view_drawing && !start_up_due) Fl_Gl_Window::flush();
}

// The view's scene in the view's font, on the screen and in a picture alike:
// the labels and menus drawn since the last frame changed the font GL text
// is measured in, and a picture printed from a macro or a menu comes between
// them. Measured in another font, the score lines wrapped elsewhere and
// started further left in the picture than on the screen.
static void draw_view_scene(int eye) {
  gui_use_glfont();
  draw_main_scene(eye);
}

// What a draw takes of the view before drawing into its current context,
// and what work done outside a draw (the start-up, a picture) takes first.
// Without a window manager a change of screen mode makes the window, and
// with it the context, anew: the lists kept for the old one are dropped.
// FLTK lowers context_valid() for a new context; the context's address
// cannot tell, as the new one may be made where the old one was. FLTK marks
// the view valid after every draw, so the size is compared too: a resize
// made since (a macro's RESIZE_WINDOW) is taken even when no draw came
// between.
static void take_view(void) {
  static bool had_context = false;
  if (!ogl_win->context_valid()) {
    if (had_context) vok_forget_gl_lists();
    had_context = true;
    ogl_win->context_valid(1);
  }
  if (!ogl_win->valid() || ogl_win->w() != x_dim_main || ogl_win->h() != y_dim_main) {
    gui_ogl_resize();
    ogl_win->valid(1);
  }
}

// A picture is read at the GL viewport's size, which the view takes only
// at its next frame: a RESIZE_WINDOW just before a PRINT_PNG in a macro gave
// a picture of the old size. The resize FLTK has asked for is carried out
// by the server first. Mesa's software renderer (that of an X server
// without a GPU, as under xvfb-run) follows its window's size only once it
// has shown a frame: before the view's first (a start-up macro runs then)
// it went on drawing at the size of the frame drawn unseen to measure the
// pointer's scale, the rest of the picture empty. So a view whose size has
// changed since its last frame draws and shows one now, as it would next
// anyway; then the view is taken as a draw takes it and the viewport set to
// it before the picture asks.
static void ready_view_for_picture(void) {
  if (!ogl_win || !ogl_win->shown()) return;
  XSync(fl_display, False);
  if (ogl_win->w() != x_dim_main || ogl_win->h() != y_dim_main) ogl_win->flush();
  ogl_win->make_current();
  take_view();
  glViewport(0, 0, x_dim_main, y_dim_main);
}

void gui_ogl::draw() {
  int &drawing = view_drawing;
  if (drawing) return;
  drawing = 1;
  take_view();
  double start = vok_elapsed_time();
  if (gui_have_stereo()) {
    glDrawBuffer(GL_BACK_LEFT);
    draw_view_scene(-1);
    glDrawBuffer(GL_BACK_RIGHT);
    draw_view_scene(1);
  } else {
    glDrawBuffer(GL_BACK);
    draw_view_scene(0);
  }
  finish_main_scene();
  user_draw_time = vok_elapsed_time() - start;
  update_frame_rate();
  drawing = 0;
}

int gui_ogl::handle(int event) {
  int x = Fl::event_x(), y = Fl::event_y();
  switch (event) {
  case FL_PUSH: push(x, y); return 1;
  case FL_DRAG: drag(x, y); return 1;
  case FL_RELEASE: release(x, y); return 1;
  case FL_ENTER: Fl::focus(this); return 1;
  case FL_LEAVE:
  case FL_FOCUS:
  case FL_UNFOCUS:
  case FL_MOVE: return 1;
  case FL_KEYDOWN: {
    int key = Fl::event_key();
    if (Fl::event_state(FL_SHIFT) && Fl::event_text() && Fl::event_text()[0] && !modifier_flag(key))
      key = (unsigned char)Fl::event_text()[0];
    return gui_key_down(key);
  }
  case FL_KEYUP: gui_key_up(Fl::event_key()); return 1;
  default: return Fl_Gl_Window::handle(event);
  }
}

int gui_key_down(int key) {
  if (int *flag = modifier_flag(key)) {
    *flag = 1;
    return 0;
  }
  if (key == 'g' || key == 'G') {
    gui_toggle_gui();
    return 1;
  }
  if (key == 'b' || key == 'B') {
    if (ctrl_key_down || Fl::event_state(FL_CTRL))
      gui_toggle_bordermode();
    else
      vok_update_state(S_KEYBOARD_B);
    return 1;
  }
  int id = state_of_key(key);
  if (!id) return 0;
  if (vok_job_running() && (browses_solutions(id) || key == FL_Escape)) return 1;
  vok_update_state(id);
  return 1;
}

void gui_key_up(int key) {
  if (int *flag = modifier_flag(key)) *flag = 0;
}

// --- the loop ------------------------------------------------------------------

static void apply_border(void);

int gui_process_events(double wait) {
  int redrew = 0;
  if (border_pending && !view_drawing) apply_border();
  if (pending_cursor) {
    pending_cursor = 0;
    gui_set_cursor(-1);
  }
  if (pending_redraw) {
    pending_redraw = 0;
    if (ogl_win) ogl_win->redraw();
    redrew = 1;
  }
  if (wait < 0)
    Fl::check();
  else if (wait > 0)
    Fl::wait(wait);
  else
    Fl::wait();
  // A signal that asked the run to end (or a lone ^C) is answered here,
  // outside the X library and FLTK.
  vok_signal_look();
  return redrew;
}

static void interrupted(void);

// The signal handlers write to this pipe: FLTK's wait wakes, and a run
// asked to end by a signal ends at once, even in a window left idle.
static void signal_woke(int fd, void *) {
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
  vok_signal_look();
}

int gui_open_road(const char *prog, char **argv, int stereo) {
  gui_mode = 1;
  start_up_due = 1;
  // Someone watches a window's messages as they come, in a terminal or a
  // file being followed: each line goes out when it is complete.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  gui_request_stereo(stereo);
  if (!gui_open_visual(1)) {
    gui_close_messages();
    return 0;
  }
  vok_progress_callback(gui_progress);
  vok_task_end_handler(quit_with_status);
  vok_task_handlers(interrupted, gui_abort);
  gui_build_main_window();
  Fl::add_system_handler(track_pointer, nullptr);
  if (vok_signal_fd() >= 0) Fl::add_fd(vok_signal_fd(), FL_READ, signal_woke);
  // A hook the window forgot would fail silently for the user: say so.
  gui_check_hooks();
  if (!vok_final_setup(0, prog)) return 0;
  char *args[2] = {argv[0], nullptr};
  gui_main_window()->show(1, args);
  if (ogl_win) {
    ogl_win->show();
    ogl_win->redraw();
  }
  Fl::flush();
  Fl::set_atclose(close_handler);
  return 1;
}

// The start-up once ran inside the view's first draw, where no frame could
// be drawn: a job it started left the view bare until it ended. It runs
// here, outside any draw, before any event is handled, with the view's
// context current and its size taken, as a draw has them; the view's first
// frame comes after it, or in the first pass for events of a job it starts.
void gui_start_up(void) {
  if (!start_up_due) return;
  start_up_due = 0;
  if (ogl_win && ogl_win->shown()) {
    ogl_win->redraw();  // the frame held back
    ogl_win->make_current();
    take_view();
  }
  vok_gui_final_setup();
}

void vok_gui(const char *prog, int, char **argv, int stereo) {
  if (!gui_open_road(prog, argv, stereo)) exit(1);
  gui_start_up();
  double last = vok_elapsed_time();
  for (;;) {
    double t = vok_elapsed_time();
    if (gui_process_events(0.0)) {
      user_wait_time = t - last;
      last = t;
    }
    gui_run_posted_job();
  }
}

int gui_run_posted_job(void) {
  int job = pending_job;
  if (!job) return 0;
  vok_run_counted_job(job);
  pending_job = 0;
  return job;
}

// Every job, posted by a widget or started by a macro line inside the
// dispatcher, runs with the busy cursor and the controls greyed: the search
// lets events through, and only the view, the progress panel and the ways
// out stay live.
static void gui_job_running(int on) {
  if (on) {
    gui_busy_count(1);
    post_block_mode(1);
    return;
  }
  post_block_mode(0);
  gui_busy_count(-1);
  request_redraw();
}

// --- mirrors -------------------------------------------------------------------

void gui_post_vok_job(int job) { pending_job = job; }
void gui_post_redraw(void) { request_redraw(); }
void gui_post_frame_rate(double fps) { target_frame_rate = fps; }
void gui_post_windows_mouse(int flag) { windows_mouse = flag; }

double gui_animation_interval(double fps, double draw_time) {
  double t = (fps > 0 ? 1.0 / fps : 1.0) - draw_time;
  return t < 0.001 ? 0.001 : t;
}

void gui_post_animation_mode(int mode) {
  if (mode == 1 && !pending_timeout) {
    timer_wait_time = next_interval();
    if (gui_mode) {
      Fl::add_timeout(timer_wait_time, movie_timeout_handler);
      pending_timeout = 1;
    }
  } else if (mode == 0 && pending_timeout) {
    Fl::remove_timeout(movie_timeout_handler);
    pending_timeout = 0;
    timer_wait_time = 0;
  }
  animation_mode = mode;
  request_redraw();
}

double gui_frame_rate_step(double spent, double, int reset) {
  if (reset) frame_count = 0, frame_time = 0;
  int count = frame_count + 1;
  double time = spent + frame_time;
  if (time < 0.001) {
    time = 0.001;
    average_frame_rate = count * 1000.0;
  } else {
    average_frame_rate = count / time;
  }
  // The average spans at most ten frames or a quarter of a second.
  if (time > 0.25 || count >= 11) {
    frame_time = time / count;
    frame_count = 1;
  } else {
    frame_time = time;
    frame_count = count;
  }
  return average_frame_rate;
}

int gui_release_motion(int *dx, int *dy, const gui_track_point *track, int n, gui_track_point release) {
  *dx = *dy = 0;
  if (n <= 0) return 0;
  // X times are 32-bit milliseconds that wrap: ages are taken modulo 2^32.
  const gui_track_point *then = &track[0];
  for (int i = 0; i < n; i++)
    if ((uint32_t)(release.time - track[i].time) >= kSpinSpanMs) then = &track[i];
  *dx = release.x - then->x, *dy = release.y - then->y;
  return *dx != 0 || *dy != 0;
}

double gui_frame_rate(void) { return average_frame_rate; }
int gui_full_screen(void) { return full_screen_ogl; }
int gui_is_enabled(void) { return gui_mode; }
gui_ogl *gui_view(void) { return ogl_win; }
void gui_set_view(gui_ogl *view) { ogl_win = view; }

// --- screen modes ----------------------------------------------------------------

// The main window's view area less its strips: where the view sits inside
// the window while full screen keeps the controls.
static void view_inside_window(void) {
  Fl_Window *main = gui_main_window();
  int b = 32;
  ogl_win->resize(b + 2, b + 2, main->w() - 2 * b - 4, main->h() - 2 * b - 4);
}

void gui_screen_mode(int full) {
  Fl_Window *main = gui_main_window();
  if (!main || !ogl_win) return;
  if (full && !full_screen_ogl) {
    main->fullscreen();
    if (!full_screen_gui)
      ogl_win->resize(0, 0, main->w(), main->h());
    else
      view_inside_window();
    full_screen_ogl = 1;
    Fl::focus(ogl_win);
  } else if (!full && full_screen_ogl) {
    main->fullscreen_off(wx, wy, ww, wh);
    ogl_win->resize(gx, gy, gw, gh);
    full_screen_ogl = 0;
    Fl::focus(ogl_win);
  }
}

void gui_toggle_gui(void) {
  full_screen_gui = !full_screen_gui;
  if (!full_screen_ogl || !ogl_win) return;
  Fl_Window *main = gui_main_window();
  if (full_screen_gui)
    view_inside_window();
  else
    ogl_win->resize(0, 0, main->w(), main->h());
}

void gui_post_resize_window(int w, int h) {
  Fl_Window *main = gui_main_window();
  if (!main) return;
  int sx, sy, sw, sh;
  Fl::screen_xywh(sx, sy, sw, sh);
  if (w <= 0) w = sw;
  if (h <= 0) h = sh;
  int b = 32;
  int nw = w + 2 * b + 4, nh = h + 2 * b + 4;
  if (nw > sw) nw = sw;
  if (nh > sh) nh = sh;
  int cx = main->x() + main->w() / 2, cy = main->y() + main->h() / 2;
  int nx = cx - nw / 2, ny = cy - nh / 2;
  if (nx < 0) nx = 0;
  if (ny < 0) ny = 0;
  main->resize(nx, ny, nw, nh);
}

// The window is made anew with its new border (on top of the others; it
// keeps "Vok Progress" above it). A window made anew under the view's draw
// would leave the draw to finish in a view that is gone (an X error that
// ended the program), so a change asked for while the view draws waits
// until the draw is over.
static void apply_border(void) {
  Fl_Window *main = gui_main_window();
  if (!main) return;
  border_pending = view_drawing;
  if (border_pending) return;
  int shown = main->shown();
  if (shown) main->hide();
  main->border(border_mode);
  if (shown) main->show();
}

void gui_toggle_bordermode(void) {
  border_mode = !border_mode;
  apply_border();
}

void gui_set_bordermode(int on) {
  border_mode = on != 0;
  apply_border();
}

// --- the busy cursor ---------------------------------------------------------------

void gui_busy_count(int n) {
  static int registered = 0;
  if (!registered) {
    registered = 1;
    atexit(gui_reset_cursor);
  }
  if (n >= 1)
    busy_count++;
  else if (n == 0)
    busy_count = busy_count > 0 ? busy_count - 1 : 0;
  else
    busy_count = 0;
  if (busy_count == 1)
    gui_set_cursor(4);
  else if (busy_count == 0)
    pending_cursor = 1;
}

void gui_reset_cursor(void) {
  if (fl_display) gui_set_cursor(-1);
}

// --- the ways out --------------------------------------------------------------------

// The user's way out, by Q, Exit or the window's close box, and ^C^C's
// with 130. A job running then (the request came through its event pass,
// or the signal's ending through a look of the search) is stopped first and
// said to be so: its worker tasks, left to the exit handlers, would each
// report a stop as an error.
static void leave_window(int status) {
  if (vok_job_running()) {
    vok_quit_tasks();
    vok_msg("The running job was stopped: Vok is quitting.\n");
  }
  shutdown_main_scene();
  gui_close_windows();
  gui_kill_messages();
  exit(status);
}

void gui_quit(void) {
  if (!gui_mode && batch_exit) {
    batch_exit();
    return;
  }
  // An Abort clicked before a quit that comes while the job winds down has
  // not yet been counted by the job it stopped, which will never get that
  // far.
  if (vok_job_running() && vok_progress_abort_asked()) vok_note_failure();
  leave_window(vok_exit_status());
}

// ^C^C: the window goes as on Q, but the run ends with the shell's status
// for an interrupt, so a script that started it does not take it for a
// success.
static void interrupted(void) { leave_window(130); }

namespace {

// The window's way out after a message, with the status given: 1 on the
// fatal path, 128 + the signal for a run told to end from outside (from the
// main flow's look at the signal, vok_signal_look).
void quit_with_status(const char *message, int status) {
  shutdown_main_scene();
  gui_close_windows();
  vok_msg("%s", message ? message : "");
  gui_abort_messages();
  exit(status);
}

}  // namespace

void gui_quit_after(const char *message) {
  if (!gui_mode && batch_abort) {
    batch_abort(message);
    return;
  }
  quit_with_status(message, 1);
}

// The frame buffer of the view, for the status report.
static void print_frame_buffer(void) {
  if (!ogl_win || !ogl_win->shown()) return;
  ogl_win->make_current();
  static const struct {
    const char *format;
    GLenum name;
  } kBits[] = {{"Colour buffer:   %d red bits\n", GL_RED_BITS},   {"Colour buffer:   %d green bits\n", GL_GREEN_BITS},
               {"Colour buffer:   %d blue bits\n", GL_BLUE_BITS}, {"Colour buffer:   %d alpha bits\n", GL_ALPHA_BITS},
               {"Depth buffer:    %d bits\n", GL_DEPTH_BITS},     {"Stencil buffer:  %d bits\n", GL_STENCIL_BITS},
               {"Aux buffers:     %d\n", GL_AUX_BUFFERS}};
  for (auto &b : kBits) {
    GLint v = 0;
    glGetIntegerv(b.name, &v);
    vok_msg(b.format, (int)v);
  }
  GLboolean doubled = GL_FALSE, stereo = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
  glGetBooleanv(GL_STEREO, &stereo);
  vok_msg("Double buffer:   %s\n", doubled ? "True" : "False");
  vok_msg("Stereo:          %s\n", stereo ? "True" : "False");
  vok_msg("\n");
}

// The start-up's files are open and its macros come next: a frame drawn now
// (never shown; the next frame is drawn whole) measures the pointer's scale
// that the macros' moves are scaled by.
static void measure_first_frame(void) {
  if (!gui_mode || !ogl_win || !ogl_win->shown()) return;
  ogl_win->make_current();
  draw_view_scene(0);
}

// A click or a macro's BUTTON_PICK arrives outside the view's draw, where
// another GL window's context may be current.
void gui_pick(int button, double x, double y) {
  if (!ogl_win || !ogl_win->shown()) return;
  ogl_win->make_current();
  vok_render_selection(button, x, y);
}

// The shell's part of the hooks: the batch road's ways out are kept for runs
// without windows.
void gui_install_shell_hooks(void) {
  if (gui_exit != gui_quit) batch_exit = gui_exit;
  if (gui_abort != gui_quit_after) batch_abort = gui_abort;
  gui_exit = gui_quit;
  gui_abort = gui_quit_after;
  post_redraw = gui_post_redraw;
  job_view_hooks jobs = *vok_job_view_hooks();
  jobs.redraw = gui_post_redraw;  // browsing solutions and re-clustering
  jobs.job_running = gui_job_running;
  vok_set_job_view_hooks(&jobs);
  post_vok_job = gui_post_vok_job;
  gui_enabled = gui_is_enabled;
  post_frame_rate = gui_post_frame_rate;
  post_animation_mode = gui_post_animation_mode;
  post_windows_mouse = gui_post_windows_mouse;
  post_resize_window = gui_post_resize_window;
  gui_set_screenmode = gui_screen_mode;
  vok_set_busy_cursor_hook(gui_busy_count);
  vok_gui_road = vok_gui;
  vok_files_opened = measure_first_frame;
  vok_print_set_drawer(draw_view_scene);
  vok_print_set_preparer(ready_view_for_picture);
  print_info_graphics = print_frame_buffer;
}
