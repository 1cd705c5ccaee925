// Collects every message Vok prints, through the message callback, so a test
// can check what was said without scraping standard output.
#pragma once

#include "vok_log.h"

#include <string>

inline std::string &captured_text() {
  static std::string text;
  return text;
}

inline int capture_sink(const char *text) {
  captured_text() += text;
  return 0;
}

struct message_capture {
  message_capture() {
    captured_text().clear();
    vok_logger_callback(capture_sink);
  }
  ~message_capture() { vok_logger_callback(nullptr); }
  const std::string &text() const { return captured_text(); }
  void clear() { captured_text().clear(); }
};
