// Program start-up: the environment and the command line, the process's
// role, worker tasks, the settings and the start-up posts, then the batch
// road that runs macros and ends.
//
// Command line: options (words beginning with '-'), up to three structure
// files (receptor, ligand, complex; with -noligand or -2, receptor and
// complex) and, after -e, up to three macro files, run in order. Any word
// that is not an option is a file of the current mode: -pdb and -browse
// switch to structure files, -e to macros. "help" or "-help" (any case), or
// -pdb, -e, -log or -l as the last word, asks for the usage text (those four
// after an error saying what they lack). A value option (-nice, -ncpu,
// -ntask, -message_monitor) as the last word ends the reading with its value
// unchanged; a value that is not a whole number within the option's range
// (-ntask: 0 to VOK_MAX_TASKS) is brought into it with a warning naming the
// value used; an unknown option is a warning and the reading goes on; a
// fourth file of either kind is an error that ends the reading with what was
// read, and the run, which goes on, ends with 1. -keywords asks for the list
// of macro keywords (vok_list_keywords) in place of a run; -check takes every
// word after it as a macro line and judges each (vok_check_line) in place of
// a run, which then ends with 0, or 1 when a line would be refused.
//
// Roles: the GUI lead when standard input is a terminal (or -gui), else the
// batch lead. The batch road reads standard input when no macro is named;
// with standard output redirected it moves into a forked background process
// unless -noexec is given (the parent leaves at once with status 0, leaving
// the semaphores and shared memory to the child). A batch run ends with
// status 0, or 1 when anything failed after start-up (vok_state.h), 130
// after a double interrupt, 1 after a fatal signal.
#pragma once

enum { VOK_MAX_FILES = 3 };

// What the environment and the command line ask for.
struct start_request {
  int ncpus_requested;        // processor request: -ncpu, else VOK_CPUS, else 0
  int ntask_requested;        // exact task count: -ntask, else 0
  int debug;                  // number of -debug
  int noexec;                 // a redirected batch run stays in the foreground
  int nice_val;               // priority decrement of a batch run; 10
  int gui_mode;               // 1 GUI road, 0 batch road; isatty(0) at first
  int message_window;         // messages to a separate window: VOK_MESSAGES, else 1
  int message_monitor;        // this process is another's message window
  int message_port;
  int stereo;                 // stereo window requested: VOK_STEREO, else 1
  int logging;                // -log or -l given
  const char *log_file;       // its file name, null when none
  int auto_pos;               // 0 after -nopos; 1
  int no_ligand;              // -noligand, -2: two files are receptor and complex
  int n_files;
  const char *mol_files[VOK_MAX_FILES];  // the words of argv, in order
  int n_macros;
  const char *mac_files[VOK_MAX_FILES];
  int cache_refused;          // the cache VOK_CACHE names cannot be used: a failure
  int files_refused;          // more files than VOK_MAX_FILES were named: a failure
  int list_keywords;          // -keywords: list the macro keywords and end
  const char *const *check_lines;  // -check: the words after it, to judge and end; else null
  int n_check_lines;
};

// Reads VOK_CPUS, VOK_MESSAGES, VOK_STEREO, then argv[1..argc-1], into *req.
// Returns 1, or 0 when the usage text is asked for (not printed here).
int vok_read_command_line(start_request *req, int argc, char **argv);

// Every path a run starts from, checked whole before anything is opened:
// the structure files, macros and log named on the command line, the
// variables that name files and folders, and the start-up macro and
// example folder under VOK_ROOT. 1 when all fit in 256 characters; else 0
// after an error naming the first that does not, and the run is to end
// with status 1.
int vok_start_paths_fit(const start_request *req);

// Prints the usage text; the argument is not used.
void show_usage(const char *prog);

// The worker-task step of start-up: fixes the task count (vok_setup_tasks),
// registers the log's closing and installs the signal handlers (so a SIGTERM
// or SIGHUP ends the run through the exit handlers); when there is at least
// one task, creates the hand-off locks, and registers the exit handlers that
// remove the shared segments and the locks and stop the tasks (run in the
// reverse order at exit). Returns the task count. Call it once, before
// anything forks.
int vok_task_startup(int ntask_requested, int ncpus_requested);

// Every layer below the GUI installs its hooks and takes its start values,
// the settings blocks start afresh, the start-up line is printed and the
// molecule slots are made with the default styles: what every program of
// Vok does before it opens anything. 0 when the slots cannot be allocated.
int vok_setup(void);
// The whole set-up of either road: vok_setup, then batch_mode (1 on the
// batch road), the program's path, and in batch runs the information
// report. 0 when the slots cannot be allocated.
int vok_final_setup(int batch, const char *prog);
// The start-up posts: the start-up macro, after which failures count; the
// session log and -nopos; the structure files into their slots; the macro
// files in order.
void gui_final_setup(const start_request *req);
// The same for the command line the GUI road started with; the window calls
// it once shown, before its view's first frame.
void vok_gui_final_setup(void);
// Called by the start-up posts once the structure files are open and before
// the macro files run; null (nothing) until the window installs it. The
// window draws the scene there, which measures the pointer's scale: a
// lesson's TRANSLATE lines need it, and no frame has been drawn yet.
extern void (*vok_files_opened)(void);
// The GUI road (the window's event loop; never returns) with the program
// path, the command line and the stereo request. Null until the GUI
// installs it: without it, a request for the window is refused.
extern void (*vok_gui_road)(const char *prog, int argc, char **argv, int stereo);
// The message window's two roads, null until the window installs them: the
// GUI road's start of the link (messages then stay on standard output
// without it) and the -message_monitor process (refused without it).
extern void (*vok_spawn_messages)(const char *prog, const char *host, int port);
extern void (*vok_message_monitor)(const char *host, int port);

// Runs Vok with its command line; the process exit status on the paths that
// return (1 after the usage text, or when there is no road to take).
int vok_main(int argc, char **argv);
