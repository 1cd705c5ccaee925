// The message window's side of the link: lines of 60 characters written
// into one end of a socket pair and taken in by the monitor's receiver,
// which cuts them into lines and appends each to the window's text buffer,
// under a private Xvfb. Hidden window (as the monitor starts) and shown
// window (each line also scrolls the display to the end), and the same 5000
// lines gathered between BUFFER_ON and BUFFER_OFF and shown in one insertion
// (as the start-up sends them). Counter: lines per second shown.
#include <benchmark/benchmark.h>  // before X11

#include "bench_gl.h"
#include "vok_messages.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

static bool monitor(void) {
  static int ready = -1;
  if (ready < 0) {
    bench_server().screen = "1280x1024x24";
    ready = bench_start_server(64, 64) ? 1 : 0;
    if (ready) {
      setenv("DISPLAY", bench_server().display.c_str(), 1);
      fl_open_display();
      gui_messages_build();
    }
  }
  return ready == 1;
}

enum { N_LINES = 5000 };

static void link_lines(benchmark::State &state, bool shown, bool buffered) {
  if (!monitor()) {
    state.SkipWithError("no X server");
    return;
  }
  Fl_Window *w = gui_messages_window();
  if (shown) {
    w->show();
    Fl::check();
  }
  std::string text = buffered ? "BUFFER_ON\n" : "";
  for (int i = 0; i < N_LINES; i++) text += std::string(59, (char)('a' + i % 26)) + "\n";
  if (buffered) text += "BUFFER_OFF\n";
  for (auto _ : state) {
    state.PauseTiming();
    gui_messages_reset();
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
      state.SkipWithError("no socket pair");
      return;
    }
    state.ResumeTiming();
    std::thread writer([&] {
      size_t done = 0;
      while (done < text.size()) {
        ssize_t n = write(fds[0], text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
      }
      close(fds[0]);
    });
    while (gui_messages_receive(fds[1])) {
    }
    writer.join();
    close(fds[1]);
  }
  if (shown) w->hide();
  state.SetItemsProcessed(state.iterations() * N_LINES);
}

static void BM_LinkHidden(benchmark::State &s) { link_lines(s, false, false); }
static void BM_LinkShown(benchmark::State &s) { link_lines(s, true, false); }
static void BM_LinkBuffered(benchmark::State &s) { link_lines(s, true, true); }
BENCHMARK(BM_LinkHidden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkShown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkBuffered)->Unit(benchmark::kMillisecond);
