// Messages, warnings, errors and the log file: see vok_log.h.
#include "vok_log.h"

#include "vok_file.h"
#include "vok_path.h"
#include "vok_system.h"
#include "vok_text.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const int kText = 257;  // room for a log-file name

struct log_state {
  message_callback user_logger;
  int active;      // writing to the log is on
  int open_done;   // the log file is open
  int open_once;   // an open was attempted since the last exit
  int use_stderr;  // warnings and errors also go to standard error
  int buffer_on;   // the message window is buffering
  file_stream *log_handle;
  char log_file[kText];
  int n_errors;    // vok_err calls so far
};

log_state lg = {nullptr, 0, 0, 0, 0, 0, nullptr, "vok.log", 0};

const char kRule[] =
    "------------------------------------------------------------------------------";
static_assert(sizeof(kRule) == 79, "banners are 78 dashes");

}  // namespace

static void write_banner(const char *what) {
  vok_fprintf(lg.log_handle, "%s\n", kRule);
  vok_fprintf(lg.log_handle, "%s log %s at %s on host %s.\n", vok_version(), what, vok_datetime(),
              vok_hostname());
  vok_fprintf(lg.log_handle, "%s\n", kRule);
}

static void open_log(void) {
  lg.open_once = 1;
  lg.log_handle = vok_fopen_inplace(lg.log_file, "w");
  if (!lg.log_handle) {
    lg.active = 0;
    vok_err("Failed to open log file %s [%s]\n", lg.log_file, strerror(errno));
    return;
  }
  lg.open_done = 1;
  write_banner("starting");
}

static void ensure_open(void) {
  if (lg.active && !lg.open_done && !lg.open_once) open_log();
}

// The whole formatted text, however long: a message that names a long path
// must still carry what follows the path (the line number, the reason).
static std::string format_text(const char *format, va_list ap) {
  char small[512];
  va_list again;
  va_copy(again, ap);
  int n = vsnprintf(small, sizeof small, format, ap);
  std::string text;
  if (n < 0) {
    text = "";
  } else if (n < (int)sizeof small) {
    text.assign(small, (size_t)n);
  } else {
    text.resize((size_t)n + 1);
    vsnprintf(&text[0], text.size(), format, again);
    text.resize((size_t)n);
  }
  va_end(again);
  return text;
}

// Hands a finished text to the sink and, while logging, to the log file;
// errors and warnings to stderr too when asked. Messages carry names and
// records that came from files and macros (a path, a residue name); a control
// byte among them would act on the terminal that shows it, so every text
// leaves escaped, its own line ends kept.
static void deliver(const char *raw, bool to_stderr = false) {
  std::string safe = str_shown(raw, 1);
  const char *text = safe.c_str();
  if (to_stderr) fputs(text, stderr);
  if (lg.user_logger)
    lg.user_logger(text);
  else
    fputs(text, stdout);
  if (lg.active && lg.open_done) vok_fprintf(lg.log_handle, "%s", text);
}

static void deliver_prefixed(const char *prefix, const char *format, va_list ap) {
  ensure_open();
  std::string text = format_text(format, ap);
  if (text.empty()) return;
  deliver((prefix + text).c_str(), lg.use_stderr);
}

void vok_msg(const char *format, ...) {
  ensure_open();
  va_list ap;
  va_start(ap, format);
  std::string text = format_text(format, ap);
  va_end(ap);
  if (!text.empty()) deliver(text.c_str());
}

void vok_wrn(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  deliver_prefixed("*Warning* ", format, ap);
  va_end(ap);
}

void vok_err(const char *format, ...) {
  lg.n_errors++;
  va_list ap;
  va_start(ap, format);
  deliver_prefixed("*Error* ", format, ap);
  va_end(ap);
  if (lg.open_done) vok_fflush(lg.log_handle);
  fflush(nullptr);
}

int vok_error_count(void) { return lg.n_errors; }

void vok_msg_brk(void) { vok_msg("\n%s\n", kRule); }

void vok_tick(void) {
  if (lg.user_logger) {
    lg.user_logger(".");
  } else {
    fputc('.', stdout);
    fflush(stdout);
  }
}

void vok_logger_callback(message_callback cb) { lg.user_logger = cb; }

static void send_control(const char *line) {
  if (lg.user_logger) lg.user_logger(line);
}

void vok_logger_buffer(int n) {
  if (n > 0) {
    if (!lg.buffer_on) send_control("BUFFER_ON\n");
    lg.buffer_on = 1;
  } else if (n < 0 || lg.buffer_on) {
    send_control("BUFFER_OFF\n");
    lg.buffer_on = 0;
  }
  fflush(nullptr);
}

void vok_logger_stderr(int on) { lg.use_stderr = on != 0; }

int vok_logger_name(const char *name) {
  if (!name || !*name) return 0;
  char whole[kText];
  if (vok_path_format(whole, sizeof whole, "%s", name) != 0) return -1;
  memcpy(lg.log_file, whole, sizeof whole);
  return 0;
}

void vok_logger_state(int on) {
  if (on) {
    lg.active = 1;
    if (!lg.open_done) open_log();
  } else {
    lg.active = 0;
  }
  if (lg.open_done) vok_fflush(lg.log_handle);
  fflush(nullptr);
}

int vok_logger_status(void) { return lg.active; }

const char *vok_logger_file(void) {
  if (lg.active && !lg.open_done) open_log();
  return lg.log_file;
}

void vok_logger_exit(void) {
  if (!lg.open_done) return;
  vok_fprintf(lg.log_handle, "\n");
  write_banner("stopping");
  vok_fclose(lg.log_handle);
  lg.log_handle = nullptr;
  lg.open_done = lg.open_once = lg.active = 0;
}
