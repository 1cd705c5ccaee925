// Runs a read in a forked child process and hands back what the child
// printed. A reader that never returns (one reading an endless device) is
// killed at the deadline, and its test fails instead of hanging the suite.
#pragma once

#include "../runtime/vok_child.h"

#include <cstdio>
#include <functional>
#include <string>

struct child_said {
  bool finished;     // the child ended by itself, with status 0
  std::string text;  // what body returned
};

// body runs in the child, its messages captured by the caller's own
// message_capture (so nothing else reaches standard output); the text it
// returns is printed for the parent to read.
inline child_said run_reader_in_child(const std::function<std::string()> &body,
                                      double timeout = 60.0) {
  child_run c = child_start([&](child_ends) {
    std::string text = body();
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    _exit(0);
  });
  int status = child_finish(c, timeout);
  return {exit_code(status) == 0, c.out};
}
