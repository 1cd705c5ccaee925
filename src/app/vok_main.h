// Program start-up: the environment and the command line, worker tasks, the
// settings, then the structure files.
//
// The command line holds options (words beginning with '-') and up to three
// structure files, opened in turn into the receptor, ligand and complex
// slots. Options known so far:
//   -ntask n   exactly n worker tasks (at most 16)
//   -ncpu n    use up to n processors for worker tasks (VOK_CPUS when not
//              given; 0 or 1 none, negative all online processors)
//   -debug     raises the debug level by one (may be repeated)
//   -noexec    accepted; acted on by batch mode later
// Any other option is reported and ignored. A value option given as the last
// word ends the reading and leaves its value as it was.
#pragma once

enum { VOK_MAX_FILES = 3 };

// What the environment and the command line ask for.
struct start_request {
  int ncpus_requested;        // processor request: -ncpu, else VOK_CPUS, else 0
  int ntask_requested;        // exact task count: -ntask, else 0
  int debug;                  // number of -debug
  int noexec;
  int n_files;
  const char *mol_files[VOK_MAX_FILES];  // the words of argv, in order
};

// Reads VOK_CPUS, then argv[1..argc-1], into *req. Reports each unknown
// option ("Ignoring unrecognised option: %s\n") and goes on; a fourth
// structure file is an error that ends the reading with what was read.
void vok_read_command_line(start_request *req, int argc, char **argv);

// The worker-task step of start-up: fixes the task count (vok_setup_tasks),
// registers the log's closing and installs the signal handlers (so a SIGTERM
// or SIGHUP ends the run through the exit handlers); when there is at least
// one task, creates the hand-off locks, and registers the exit handlers that
// remove the shared segments and the locks and stop the tasks (run in the
// reverse order at exit). Returns the task count. Call it once, before
// anything forks.
int vok_task_startup(int ntask_requested, int ncpus_requested);

// Every layer below the GUI installs its hooks and takes its start values,
// the settings blocks start afresh and the molecule slots are made with the
// default styles: what every program of Vok does before it opens anything.
// 0 when the slots cannot be allocated.
int vok_setup(void);

// Runs Vok with its command line; the process exit status.
int vok_main(int argc, char **argv);
