// The message window and its link: see vok_messages.h.
#include "vok_messages.h"

#include "vok_file.h"
#include "vok_file_browser.h"
#include "vok_log.h"
#include "vok_main.h"
#include "vok_socket.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_visual.h"
#include "vok_widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/x.H>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// The parent's statics

int message_pipe = -1;      // the connection, -1 when none
int redirect_messages = 0;  // messages go to the monitor

// The monitor's connect retries span this long (5 retries a second apart).
const int kRetrySpanMs = 5000;

// ---------------------------------------------------------------------------
// The child's statics

enum { IN_SIZE = 4000, LINE_CHARS = 120, TEXT_BYTES = 480000 };

int pending_die = 0;  // 0 run, 1 die now, 2 die after the window is closed
int save_exit = 0;
int clear_save = 0;
int link_fd = -1;
gui_panel *panel = nullptr;
Fl_Text_Display *td = nullptr;
Fl_Text_Buffer *tb = nullptr;
char inp_buf[IN_SIZE];
char out_buf[LINE_CHARS + 2];  // 120 characters, a newline, a zero
int out_pos = 0;
std::string gathered;  // lines between BUFFER_ON and BUFFER_OFF
int gathering = 0;
char log_dir[GUI_PATH_BUFFER] = "";
char log_pattern[GUI_PATH_BUFFER] = "*.log";

struct named_widget {
  const char *label;
  Fl_Widget *w;
};
named_widget buttons[5];
int nbuttons = 0;

}  // namespace

// ---------------------------------------------------------------------------
// The parent

static void close_redirect_handler(void) {
  redirect_messages = 0;
  if (message_pipe >= 0) close(message_pipe);
  message_pipe = -1;
  vok_logger_callback(nullptr);
}

// Whether SIGPIPE has a handler of the program's (the broken-pipe report).
static int pipe_handled(void) {
  struct sigaction sa;
  if (sigaction(SIGPIPE, nullptr, &sa) != 0) return 0;
  return sa.sa_handler != SIG_DFL && sa.sa_handler != SIG_IGN;
}

// The whole text, resending what a signal cut short; 0 when the connection
// failed.
static int send_all(const char *text, int n) {
  while (n > 0) {
    int sent = vok_socket_send(message_pipe, text, n);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return 0;
    text += sent, n -= sent;
  }
  return 1;
}

// Sends the text; when the send fails, the link is closed and, for a
// message (not a control line), the text is printed instead.
static void redirect_send(const char *text, int print_failed) {
  if (message_pipe == -1 || !text) return;
  if (send_all(text, (int)strlen(text))) return;
  // A monitor that went away with text unread resets the connection, which
  // raises no SIGPIPE: raise it, so that this end is reported once, the same
  // way, before the text that was lost.
  if (redirect_messages && pipe_handled()) raise(SIGPIPE);
  if (redirect_messages) close_redirect_handler();
  if (print_failed) fputs(text, stdout);
}

int gui_redirect_text(const char *text) {
  redirect_send(text, 1);
  return 0;
}

int gui_message_wait(const char *value) {
  if (!value || !*value) return 1000;
  for (const char *p = value; *p; p++)
    if (!isdigit((unsigned char)*p)) return 1000;
  if (strlen(value) > 5) return 1000;
  int t = atoi(value);
  return t > 10000 ? 1000 : t;
}

// Whether the child has ended (reaped here, or already by someone else).
static int child_gone(int pid) {
  int status;
  pid_t r = waitpid(pid, &status, WNOHANG);
  return r == pid || (r == -1 && errno == ECHILD);
}

// One connection, waited for while the monitor lives and at most `limit`
// milliseconds; -1 without one.
static int accept_monitor(int sock, int pid, int limit) {
  if (listen(sock, 1) == -1) return -1;
  double end = vok_elapsed_time() + limit / 1000.0;
  for (;;) {
    pollfd p = {sock, POLLIN, 0};
    int r = poll(&p, 1, 50);
    if (r > 0) return vok_socket_accept(sock);
    if (r < 0 && errno != EINTR) return -1;
    if (child_gone(pid) || vok_elapsed_time() >= end) return -1;
  }
}

// The link's socket, port, process and connection; the connection or -1
// after the error naming the step that failed.
static int open_link(const char *program, const char *host) {
  int sock = vok_socket_create(host);
  if (sock < 0) {
    vok_err("Failed to set up socket for Message Window: using stdout.\n");
    return -1;
  }
  // Nothing started later (a browser, a pipe's program) may hold the link.
  fcntl(sock, F_SETFD, FD_CLOEXEC);
  int port = vok_socket_port(sock);
  if (port < 0) {
    close(sock);
    vok_err("Failed to set up port for Message Window: using stdout.\n");
    return -1;
  }
  char text[16];
  snprintf(text, sizeof text, "%d", port);
  int pid = vok_spawn_file(program, "-message_monitor", text);
  if (!pid) {
    close(sock);
    vok_err("Failed to start Message Window process: using stdout.\n");
    return -1;
  }
  // The socket listens at once, so the start-up wait only bounds the accept
  // and a monitor that connects early is taken early.
  int limit = gui_message_wait(vok_getenv("VOK_MESSAGE_TIMEOUT")) + kRetrySpanMs;
  int conn = accept_monitor(sock, pid, limit);
  close(sock);
  if (conn < 0) {
    vok_err("Failed to hear Message Window client: using stdout.\n");
    return -1;
  }
  fcntl(conn, F_SETFD, FD_CLOEXEC);
  return conn;
}

void gui_spawn_messages(const char *program, const char *host, int) {
  fflush(stdout);
  int conn = open_link(program, host);
  if (conn < 0) return;
  message_pipe = conn;
  redirect_messages = 1;
  vok_logger_callback(gui_redirect_text);
}

int gui_redirect_messages(void) { return redirect_messages; }

void gui_close_messages(void) {
  if (redirect_messages) close_redirect_handler();
}

static void send_control(const char *line) {
  if (redirect_messages) redirect_send(line, 0);
}

void gui_raise_messages(void) { send_control("RAISE_NOW\n"); }

void gui_kill_messages(void) {
  send_control("DIE_NOW\n");
  gui_close_messages();
}

void gui_abort_messages(void) {
  send_control("DIE_SOON\n");
  gui_close_messages();
}

// ---------------------------------------------------------------------------
// The child: the window

static void append_message(const char *text) {
  if (!tb) return;
  td->insert_position(tb->length());
  td->insert(text);
  if (panel->visible()) td->show_insert_position();
}

// Shows the window (de-iconized) above the others. FLTK's show() of a window
// that is already mapped does not restack it, so the raise is asked for.
static void show_above(void) {
  panel->show();
  if (fl_xid(panel)) XMapRaised(fl_display, fl_xid(panel));
}

static void clear_messages(void) {
  // The end is exclusive: the last character, normally the final newline,
  // stays.
  if (tb->length() > 0) tb->remove(0, tb->length() - 1);
  td->insert_position(tb->length());
  td->show_insert_position();
}

static void clear_cb(Fl_Widget *, void *) { clear_messages(); }

// The window's text into the file, which it replaces only when whole.
static bool write_messages(const char *path) {
  file_stream *fs = vok_fopen(path, "w");
  if (!fs) return false;
  char *text = tb->text();
  int n = (int)strlen(text);
  bool ok = vok_fwrite(fs, text, n) == n;
  free(text);
  if (!ok) {
    vok_fabandon(fs);
    return false;
  }
  return vok_fclose(fs) == 0;
}

void gui_messages_save(const char *path) {
  if (!path || !*path) return;
  if (!write_messages(path)) {
    std::string failed = std::string("\nSave to ") + path + " failed! Messages not saved!\n";
    append_message(failed.c_str());
    return;
  }
  if (clear_save) clear_messages();
}

static void save_log_cb(const char *, const char *path) { gui_messages_save(path); }

static void save_as_cb(Fl_Widget *, void *) { gui_create_fsb("Save Messages", log_dir, log_pattern, save_log_cb); }

static void clear_save_cb(Fl_Widget *w, void *) { clear_save = ((Fl_Button *)w)->value(); }
static void save_exit_cb(Fl_Widget *w, void *) { save_exit = ((Fl_Button *)w)->value(); }

// Closing the window ends a monitor that was told to die; otherwise the
// window only goes out of sight.
static void dismiss_cb(Fl_Widget *, void *) {
  if (pending_die) exit(0);
  panel->iconize();
}

static void close_handler(Fl_Window *w, void *) {
  if (w == panel)
    dismiss_cb(w, nullptr);
  else
    w->hide();
}

static void name(const char *label, Fl_Widget *w) {
  if (nbuttons < 5) buttons[nbuttons++] = {label, w};
}

void gui_messages_build(void) {
  if (panel) return;
  panel = new gui_panel("Vok Messages", 666, 523);
  Fl_Box *frame = new Fl_Box(3, 3, 660, 480);
  frame->box(FL_EMBOSSED_FRAME);
  tb = new Fl_Text_Buffer(TEXT_BYTES);
  td = new Fl_Text_Display(3, 3, 660, 480);
  td->buffer(tb);
  td->cursor_style(Fl_Text_Display::BLOCK_CURSOR);
  td->textfont(FL_COURIER);
  td->textsize(14);
  name("Save", new gui_action(10, 493, 80, 20, "Save", save_as_cb));
  name("Clear", new gui_action(100, 493, 80, 20, "Clear", clear_cb));
  // The second toggle stands clear of the first one's label as the
  // system's font measures it (labels sit 3 pixels right of their box).
  const int first_x = 190, box = 11, gap = 3, space = 12;
  const int second_x = std::max(304, first_x + box + gap + gui_label_width("Clear after Save") + space);
  const int group_w = std::max(220, second_x + box + gap + gui_label_width("Save on Exit") - first_x);
  Fl_Group *group = new Fl_Group(first_x, 493, group_w, 35);
  name("Clear after Save", new gui_toggle(first_x, 498, "Clear after Save", clear_save, clear_save_cb));
  name("Save on Exit", new gui_toggle(second_x, 498, "Save on Exit", save_exit, save_exit_cb));
  group->end();
  name("Dismiss", new gui_action(576, 493, 80, 20, "Dismiss", dismiss_cb));
  panel->resizable(td);
  panel->end();
}

// ---------------------------------------------------------------------------
// The child: the link

// The line's control word, tested in this order, and its effect.
static int control_line(const char *line) {
  static const char *const kWords[] = {"DIE_NOW", "DIE_SOON", "RAISE_NOW", "BUFFER_ON", "BUFFER_OFF"};
  int which = -1;
  for (int i = 0; i < 5 && which < 0; i++)
    if (strncmp(line, kWords[i], strlen(kWords[i])) == 0) which = i;
  switch (which) {
    case 0: pending_die = 1; break;
    case 1: pending_die = 2; break;
    case 2: show_above(); break;
    case 3: gathering = 1; break;
    case 4:
      if (!gathered.empty()) append_message(gathered.c_str());
      gathered.clear();
      gathering = 0;
      break;
    default: return 0;
  }
  return 1;
}

static void despatch_message(const char *line) {
  if (control_line(line)) return;
  if (gathering)
    gathered += line;
  else
    append_message(line);
}

// The line so far, with a newline, as one line.
static void despatch_line(void) {
  out_buf[out_pos++] = '\n';
  out_buf[out_pos] = 0;
  out_pos = 0;
  despatch_message(out_buf);
}

int gui_messages_receive(int fd) {
  int n = vok_socket_recv(fd, inp_buf, IN_SIZE);
  if (n < 0 && errno == EINTR) return 1;
  if (n <= 0) {
    // The parent closed the link or died: what it left is shown, and the
    // end of the stream means die now.
    if (out_pos > 0) despatch_line();
    pending_die = 1;
    return 0;
  }
  for (int i = 0; i < n; i++) {
    if (inp_buf[i] == '\n') {
      despatch_line();
      continue;
    }
    out_buf[out_pos++] = inp_buf[i];
    if (out_pos == LINE_CHARS) despatch_line();
  }
  return 1;
}

static void fd_cb(int fd, void *) {
  if (!gui_messages_receive(fd)) Fl::remove_fd(fd);
}

int gui_messages_pending_die(void) { return pending_die; }
Fl_Text_Buffer *gui_messages_buffer(void) { return tb; }
Fl_Window *gui_messages_window(void) { return panel; }

Fl_Widget *gui_messages_widget(const char *label) {
  for (int i = 0; i < nbuttons; i++)
    if (!strcmp(buttons[i].label, label)) return buttons[i].w;
  return nullptr;
}

void gui_messages_reset(void) {
  pending_die = gathering = out_pos = 0;
  gathered.clear();
  if (tb) tb->text("");
}

void gui_create_messages(const char *host, int port) {
  link_fd = vok_socket_connect(host, port);
  if (link_fd < 0) exit(1);
  vok_nice(10);
  gui_open_visual(0);  // without an OpenGL visual the window opens on FLTK's
  gui_messages_build();
  Fl::set_atclose(close_handler);
  panel->iconize();  // hidden until the parent asks for it
  Fl::add_fd(link_fd, FL_READ, fd_cb);
  while (!pending_die) Fl::wait();
  if (pending_die == 1 && !save_exit) exit(0);
  // The user keeps the window until closing it (Dismiss or the window
  // manager), which then ends the process.
  pending_die = 1;
  Fl::remove_fd(link_fd);
  show_above();
  for (;;) Fl::wait();
}

void gui_messages_install_hooks(void) {
  vok_spawn_messages = gui_spawn_messages;
  vok_message_monitor = gui_create_messages;
  // A broken pipe to the monitor ends the redirection, or every later
  // message would be written into the dead connection.
  vok_task_close_messages(gui_close_messages);
}
