// Program start-up and the batch road.
#include "vok_main.h"

#include "vok_app_hooks.h"
#include "vok_cache.h"
#include "vok_cmd.h"
#include "vok_coeffs.h"
#include "vok_colours.h"
#include "vok_docking_hooks.h"
#include "vok_lock.h"
#include "vok_log.h"
#include "vok_mesh_ramps.h"
#include "vok_molecule.h"
#include "vok_path.h"
#include "vok_platonic.h"
#include "vok_reports.h"
#include "vok_scene.h"
#include "vok_socket.h"
#include "vok_state.h"
#include "vok_state_actions.h"
#include "vok_surface_hooks.h"
#include "vok_surface_ramps.h"
#include "vok_system.h"
#include "vok_task.h"
#include "vok_text.h"
#include "vok_tm_alt.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>
#include <vector>

// ---------------------------------------------------------------------------
// The command line

enum start_kind {
  START_SET,      // field = value
  START_ADD,      // field += value
  START_INT,      // field = the next word (base 10)
  START_FILES,    // structure-file mode; usage when last
  START_BROWSE,   // structure-file mode and the GUI road
  START_MACROS,   // macro-file mode; usage when last
  START_LOG,      // the next word names the log; usage when last
  START_MONITOR,  // the message-window role on the port of the next word
  START_CHECK     // every word after it is a macro line to judge
};

struct start_option {
  const char *word;
  start_kind kind;
  int start_request::*field;
  int value;      // what START_SET sets and START_ADD adds
  int low, high;  // the numbers a value option takes as they are
};

static const start_option kOptions[] = {
    {"-nice", START_INT, &start_request::nice_val, 0, INT_MIN, INT_MAX},
    {"-ncpu", START_INT, &start_request::ncpus_requested, 0, INT_MIN, INT_MAX},
    {"-ntask", START_INT, &start_request::ntask_requested, 0, 0, VOK_MAX_TASKS},
    {"-debug", START_ADD, &start_request::debug, 1},
    {"-messages", START_SET, &start_request::message_window, 1},
    {"-nomessages", START_SET, &start_request::message_window, 0},
    {"-stdout", START_SET, &start_request::message_window, 0},
    {"-noexec", START_SET, &start_request::noexec, 1},
    {"-gui", START_SET, &start_request::gui_mode, 1},
    {"-nobatch", START_SET, &start_request::gui_mode, 1},
    {"-nogui", START_SET, &start_request::gui_mode, 0},
    {"-batch", START_SET, &start_request::gui_mode, 0},
    {"-browse", START_BROWSE, &start_request::gui_mode, 1},
    {"-browser", START_BROWSE, &start_request::gui_mode, 1},
    {"-pdb", START_FILES, nullptr, 0},
    {"-e", START_MACROS, nullptr, 0},
    {"-log", START_LOG, &start_request::logging, 1},
    {"-l", START_LOG, &start_request::logging, 1},
    {"-pos", START_SET, &start_request::auto_pos, 1},
    {"-nopos", START_SET, &start_request::auto_pos, 0},
    {"-noligand", START_SET, &start_request::no_ligand, 1},
    {"-2", START_SET, &start_request::no_ligand, 1},
    {"-stereo", START_SET, &start_request::stereo, 1},
    {"-s", START_SET, &start_request::stereo, 1},
    {"-nostereo", START_SET, &start_request::stereo, 0},
    {"-nos", START_SET, &start_request::stereo, 0},
    {"-message_monitor", START_MONITOR, &start_request::message_port, 0, INT_MIN, INT_MAX},
    {"-keywords", START_SET, &start_request::list_keywords, 1},
    {"-check", START_CHECK, nullptr, 0},
};

static const start_option *find_start_option(const char *word) {
  for (const start_option &o : kOptions)
    if (strcmp(o.word, word) == 0) return &o;
  return nullptr;
}

// The words that ask for the usage text, any case: the program's own, and
// the ones other programs have taught users to try.
static int asks_for_help(const char *word) {
  static const char *const kHelp[] = {"help", "-help", "--help", "-h"};
  for (const char *h : kHelp)
    if (strcasecmp(word, h) == 0) return 1;
  return 0;
}

enum { READ_ON, READ_STOP, READ_USAGE };

// The value of option o as a number: the word read as a whole number, taken
// as it is within o's range. Any other word is read as far as it is a number
// (nothing read is 0) and brought into the range, with a warning naming the
// value used, since a typing slip there would silently change the tasks or
// the priority of the whole run.
static int option_number(const start_option *o, const char *word) {
  char *end = nullptr;
  errno = 0;
  long x = strtol(word, &end, 10);
  const bool whole = end != word && *end == '\0';
  const bool beyond = errno == ERANGE || x < o->low || x > o->high;
  const long used = std::min<long>(std::max<long>(x, o->low), o->high);
  if (!whole)
    vok_wrn("%s \"%s\" is not a whole number: using %ld.\n", o->word, str_shown(word, 0).c_str(), used);
  else if (beyond)
    vok_wrn("%s %s is outside %d to %d: using %ld.\n", o->word, str_shown(word, 0).c_str(), o->low,
            o->high, used);
  return (int)used;
}

// An option that needs a file name as the last word: said, then the usage.
static int lacks_file(const start_option *o) {
  const char *what = o->kind == START_LOG      ? "the name of the log file"
                     : o->kind == START_MACROS ? "at least one macro file"
                                               : "at least one structure file";
  vok_err("%s must be followed by %s.\n", o->word, what);
  return READ_USAGE;
}

// Acts on option o at argv[*i]; moves *i past a value it takes.
static int read_start_option(start_request *req, const start_option *o, int argc, char **argv,
                             int *i, int *macro_mode) {
  bool last = *i + 1 >= argc;
  switch (o->kind) {
    case START_SET: req->*o->field = o->value; return READ_ON;
    case START_ADD: req->*o->field += o->value; return READ_ON;
    case START_FILES: *macro_mode = 0; return last ? lacks_file(o) : READ_ON;
    case START_BROWSE: req->*o->field = o->value; *macro_mode = 0; return READ_ON;
    case START_MACROS: *macro_mode = 1; return last ? lacks_file(o) : READ_ON;
    case START_LOG:
      if (last) return lacks_file(o);
      req->*o->field = o->value;
      req->log_file = argv[++*i];
      return READ_ON;
    case START_MONITOR:
      req->gui_mode = req->message_window = 0;
      req->message_monitor = 1;
      break;
    case START_CHECK:
      req->check_lines = (const char *const *)argv + *i + 1;
      req->n_check_lines = argc - *i - 1;
      return READ_STOP;
    case START_INT: break;
  }
  if (last) return READ_STOP;
  req->*o->field = option_number(o, argv[++*i]);
  return READ_ON;
}

// A file word of the current mode; past the third, an error that ends the
// reading, and a failure of the run that goes on with the three.
static int add_file(start_request *req, const char *word, int macro_mode) {
  int &n = macro_mode ? req->n_macros : req->n_files;
  const char **list = macro_mode ? req->mac_files : req->mol_files;
  if (n == VOK_MAX_FILES) {
    vok_err("A maximum of %d %s files can be given on the command line\n", VOK_MAX_FILES,
            macro_mode ? "macro" : "structure");
    req->files_refused = 1;
    return READ_STOP;
  }
  list[n++] = word;
  return READ_ON;
}

int vok_read_command_line(start_request *req, int argc, char **argv) {
  *req = start_request{};
  req->gui_mode = isatty(0) ? 1 : 0;
  // An unset variable reads as "", which is 0: no tasks unless asked for.
  req->ncpus_requested = (int)strtol(vok_getenv("VOK_CPUS"), nullptr, 10);
  req->message_window = vok_bool_env("VOK_MESSAGES", 1);
  req->stereo = vok_bool_env("VOK_STEREO", 1);
  req->nice_val = 10;
  req->auto_pos = 1;
  int macro_mode = 0;
  for (int i = 1; i < argc; i++) {
    const char *word = argv[i];
    if (asks_for_help(word)) return 0;
    int r;
    if (word[0] == '-') {
      const start_option *o = find_start_option(word);
      if (!o) {
        vok_wrn("Ignoring unrecognised option: %s\n", word);
        continue;
      }
      r = read_start_option(req, o, argc, argv, &i, &macro_mode);
    } else {
      r = add_file(req, word, macro_mode);
    }
    if (r == READ_USAGE) return 0;
    if (r == READ_STOP) break;
  }
  return 1;
}

// The variables that name a file or a folder.
static const char *const kPathVariables[] = {"VOK_ROOT",    "VOK_LOG",    "VOK_CACHE",
                                             "VOK_PDB",     "VOK_DATA",   "VOK_MACROS",
                                             "VOK_COLOURS", "VOK_STARTUP", "VOK_STRIDE",
                                             "VOK_PIPES"};

int vok_start_paths_fit(const start_request *req) {
  std::vector<const char *> paths(req->mol_files, req->mol_files + req->n_files);
  paths.insert(paths.end(), req->mac_files, req->mac_files + req->n_macros);
  if (req->log_file) paths.push_back(req->log_file);
  for (const char *v : kPathVariables) paths.push_back(vok_getenv(v));
  for (const char *p : paths)
    if (!vok_path_fits(p)) return 0;
  // The longest names Vok composes under VOK_ROOT: a structure or macro
  // looked for among the examples, and the start-up macro.
  char examples[VOK_PATH_MAX + 1];
  const char *root = vok_getenv("VOK_ROOT");
  if (root[0] && vok_path_format(examples, sizeof examples, "%s/examples", root) != 0) return 0;
  return vok_startup_path() != nullptr;
}

// One line per option the command line takes (the message-window role is
// the program's own business and is left out).
static const char *const kUsageOptions[][2] = {
    {"-nice n", "run at lower priority: n is a \"nice\" value (default 10)"},
    {"-ncpu n", "worker tasks on up to n processors (-1: all; default VOK_CPUS, else none)"},
    {"-ntask n", "fork exactly n worker tasks (at most 16)"},
    {"-debug", "print debugging output (each -debug raises the level)"},
    {"-messages", "write messages to a separate window (the default with the window)"},
    {"-nomessages, -stdout", "write messages to standard output, not a separate window"},
    {"-noexec", "keep a batch run whose output is redirected in the foreground"},
    {"-gui, -nobatch", "open the window even when stdin is not a terminal"},
    {"-nogui, -batch", "run macros without windows even when stdin is a terminal"},
    {"-browse, -browser", "same as -pdb, and open the window to browse the files"},
    {"-pdb files", "load up to 3 structure files (receptor, ligand, complex)"},
    {"-e macfile(s)", "execute up to 3 macro files"},
    {"-log logfile, -l logfile", "write a log of the whole session to the file"},
    {"-pos", "position the ligand near the receptor (the default)"},
    {"-nopos", "leave the ligand's coordinates as they are"},
    {"-noligand, -2", "two structure files are receptor and complex: superposes them"},
    {"-stereo, -s", "ask for a stereo window (the default)"},
    {"-nostereo, -nos", "ask for a mono window"},
    {"-keywords", "list the macro keywords with the kinds of their values, and exit"},
    {"-check lines", "judge macro lines (one a word) without running them, and exit"},
    {"help, -help, --help, -h", "print this text and exit"},
};

void show_usage(const char *) {
  vok_msg("\nUsage: vok [-options] [file(s)]\n\n");
  vok_msg("Files may be PDB (.pdb, .ent) or SDF (.sdf, .sda). Options are:\n\n");
  for (const auto &o : kUsageOptions) vok_msg(" %-25s %s\n", o[0], o[1]);
  static const char *const kTail[] = {
      "\nExamples: vok r.pdb l.pdb c.pdb -e docking_job.mac -l docking_job.log\n",
      "          vok -2 r.pdb c.pdb\n",
      "          vok -batch -noexec -ntask 8 -e docking_job.mac > docking_job.log\n",
      "          vok -options <job.mac >job.log\n\n",
      "If stdin and stdout are not terminal devices, Vok runs in the background.\n",
      "^C^C ends a run; with its output redirected a single ^C does.\n\n",
  };
  for (const char *line : kTail) vok_msg("%s", line);
}

// ---------------------------------------------------------------------------
// Set-up

int vok_task_startup(int ntask_requested, int ncpus_requested) {
  static bool signals_set = false, registered = false;
  int n = vok_setup_tasks(ntask_requested, ncpus_requested);
  if (!signals_set) {
    // Registered first, so the log closes last, after what the task step
    // registers below.
    atexit(vok_logger_exit);
    vok_setup_signals(0);
    signals_set = true;
  }
  if (n < 1 || registered) return n;
  vok_alloc_locks();
  // The shared work blocks, made before any fork so that every task inherits
  // the attachments.
  vok_alloc_shared_mem();
  // Exit handlers run last registered first: stop the tasks, then remove
  // the locks they might wait on, then the segments.
  atexit(vok_sm_exit);
  atexit(vok_free_locks);
  atexit(vok_kill_tasks);
  registered = true;
  // What a run leaves behind must go at its end: with -debug the run names
  // its System V objects, so that they can be looked for afterwards.
  if (vok_debug > 0)
    vok_msg("Worker tasks: %d; semaphore set %d; shared memory %d %d %d.\n", n, vok_lock_id(),
            vok_sm_id(vok_shared_mem(2)), vok_sm_id(vok_shared_mem(3)),
            vok_sm_id(vok_shared_mem(4)));
  return n;
}

int vok_setup(void) {
  vok_init_state();
  vok_app_install_hooks();
  vok_surface_install_hooks();
  vok_docking_install_hooks();
  vok_molecule_install_hooks();
  tm_alt_install();  // the quadrature and factorised translation methods
  vok_msg("%s starting at %s on host %s.\n", vok_version(), vok_datetime(), vok_hostname());
  molecule_slot *slots = vok_molecule_slots();
  if (!slots) return 0;
  set_scene_colours();
  vok_name_cartoon_colours();
  vok_make_mramps();
  vok_make_sramps();
  for (int i = 0; i < MOL_N_SLOTS; i++) vok_default_styles(&slots[i]);
  return 1;
}

int vok_final_setup(int batch, const char *prog) {
  if (!vok_setup()) return 0;
  app.batch_mode = batch;
  vok_set_program_name(prog);
  if (batch) print_info_general();
  // The point sets and the sphere mesh are made once, before any worker
  // task is forked.
  setup_platonic();
  setup_mesh(app.surface_density);
  refresh_hbonds();
  format_solution();
  return 1;
}

// State ids of the start-up posts.
enum { POST_OPEN_RECEPTOR = 17, POST_OPEN_LIGAND = 19, POST_OPEN_COMPLEX = 146,
       POST_SESSION_LOG = 202, POST_AUTO_POSITIONING = 227 };

void gui_final_setup(const start_request *req) {
  vok_logger_buffer(1);
  vok_run_startup();
  // What the user asked for begins here: from now on a failure counts.
  vok_count_failures();
  if (req->cache_refused || req->files_refused) vok_note_failure();
  if (req->logging) vok_update_state(POST_SESSION_LOG, 1);
  if (!req->auto_pos) vok_update_state(POST_AUTO_POSITIONING, 0);
  static const int kOpen[2][VOK_MAX_FILES] = {
      {POST_OPEN_RECEPTOR, POST_OPEN_LIGAND, POST_OPEN_COMPLEX},
      {POST_OPEN_RECEPTOR, POST_OPEN_COMPLEX, -1}};
  const int *open = kOpen[req->no_ligand ? 1 : 0];
  for (int i = 0; i < req->n_files; i++)
    if (open[i] >= 0) vok_update_state(open[i], req->mol_files[i]);
  if (vok_files_opened) vok_files_opened();
  for (int i = 0; i < req->n_macros; i++) vok_run_macro(req->mac_files[i]);
  vok_logger_buffer(0);
}

// What the GUI road sets up once its window is shown.
static start_request gui_request;

void vok_gui_final_setup(void) { gui_final_setup(&gui_request); }

void (*vok_gui_road)(const char *prog, int argc, char **argv, int stereo) = nullptr;
void (*vok_files_opened)(void) = nullptr;
void (*vok_spawn_messages)(const char *prog, const char *host, int port) = nullptr;
void (*vok_message_monitor)(const char *host, int port) = nullptr;

// The host of the message-window link.
static const char kLoopback[] = "localhost";

// ---------------------------------------------------------------------------
// The roads

// ^C^C in a batch run at a terminal, carried out by the main flow at its
// next look: the last words, then the shell's status for an interrupt.
static void interrupted(void) {
  shutdown_main_scene();
  vok_fflush(nullptr);
  exit(130);
}

// A batch run whose output is redirected: errors follow the output, and
// unless -noexec the run moves into a child and the command returns at
// once. The parent leaves by _exit: its exit handlers would remove the
// semaphores and shared memory that the child goes on using.
static void detach(const start_request *req, int tty_err) {
  if (tty_err) dup2(1, 2);
  if (req->noexec) return;
  vok_fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    vok_err("Failed to start the batch run in the background: running in the foreground.\n");
    return;
  }
  if (pid > 0) _exit(0);
  vok_lock_adopt();
}

static int batch_road(start_request *req, const char *prog) {
  if (req->n_macros == 0) req->mac_files[req->n_macros++] = "-";
  if (!isatty(1)) {
    detach(req, isatty(2));
    vok_nice(req->nice_val);
    vok_setup_signals(1);
  } else {
    vok_nice(req->nice_val);
    vok_setup_signals(0);
    vok_task_handlers(interrupted, nullptr);
  }
  if (!vok_final_setup(1, prog)) return 1;
  gui_final_setup(req);
  // A signal taken after the last macro line ends the run with its own
  // status, not the finished run's.
  vok_signal_look();
  gui_exit();
  return 0;
}

// -check: every line judged (vok_check_line), so that a script that writes
// a macro hears of each line the run would refuse before it starts the run.
// 0 when every line would run, else 1.
static int check_lines(const start_request *req) {
  int refused = 0;
  for (int i = 0; i < req->n_check_lines; i++)
    if (!vok_check_line(req->check_lines[i])) refused = 1;
  return refused;
}

int vok_main(int argc, char **argv) {
  const char *prog = argv[0];
  // Each line leaves as it is written, so progress shows in a pipe, a log or
  // a job scheduler's output file while the run goes on, not in blocks. The
  // tasks inherit the buffering with the rest of the lead's memory.
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  vok_socket_startup();
  start_request req;
  if (!vok_read_command_line(&req, argc, argv)) {
    show_usage(prog);
    return 1;
  }
  if (req.list_keywords) {
    vok_list_keywords();
    return 0;
  }
  if (req.check_lines) return check_lines(&req);
  // A path cut to fit would name another file: one too long ends the run
  // before anything is opened or written.
  if (!vok_start_paths_fit(&req)) return 1;
  vok_debug += req.debug;
  vok_logger_name(vok_getenv("VOK_LOG"));
  if (req.log_file) {
    vok_putenv("VOK_LOG", req.log_file);
    vok_logger_name(req.log_file);
  }
  if (req.message_monitor) {
    if (!vok_message_monitor) {
      vok_err("This build of Vok has no message window to show.\n");
      return 1;
    }
    signal(SIGINT, SIG_IGN);
    vok_logger_state(0);
    vok_check_root(prog);
    vok_message_monitor(kLoopback, req.message_port);
    return 1;  // the monitor never comes back
  }
  if (req.message_window && req.gui_mode && vok_spawn_messages)
    vok_spawn_messages(prog, kLoopback, req.message_port);
  vok_logger_state(req.logging);
  // vok_task_startup registers the log's closing, before its own handlers.
  vok_check_root(prog);
  req.cache_refused = vok_cache_probe() < 0;
  vok_task_startup(req.ntask_requested, req.ncpus_requested);
  if (req.gui_mode) {
    if (!vok_gui_road) {
      vok_err("This build of Vok has no graphical interface: give -batch (or a macro on "
              "standard input) to run macros without windows.\n");
      return 1;
    }
    gui_request = req;
    vok_task_handlers(gui_exit, gui_abort);
    vok_setup_signals(0);
    vok_gui_road(prog, argc, argv, req.stereo);
    return 1;  // the road never comes back
  }
  return batch_road(&req, prog);
}
