// Windows ended by ^C^C and SIGTERM at random moments: a window spinning the
// 1PPE pair, and a window docking the 2SNI pair over two worker tasks (its
// search, its clustering, and the idle window after), with its output read
// at a terminal or stalled in a pipe nobody reads. Each run ends within the
// bound with the signal's status, leaving no worker task and no System V
// object behind. The runs share one private X server.
//
// The window draws through the software GL driver, which allocates as it
// draws: a handler that closed the windows and ran the exit handlers itself
// landed inside the allocator now and then, and the run waited for ever on
// its lock. The bound turns such a hang into a failure.
#include <gtest/gtest.h>  // before X11

#include "vok_ending_runs.h"
#include "vok_gl_server.h"

namespace {

const std::string k1PPE = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";
const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

// The window docks from its macro, at start-up, as a window shows a docking
// macro given with -e.
std::string docking_macro(void) {
  return "OPEN_RECEPTOR " + k2SNI + "r_u.pdb\nOPEN_LIGAND " + k2SNI + "l_u.pdb\n" +
         "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 16\nDOCKING_GRID_SIZE 1.0\nDOCKING_FFT_TYPE 1\n"
         "DOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.0\nDOCKING_R12_SUBSTEPS 0\n"
         "DOCKING_RECEPTOR_SAMPLES 162\nDOCKING_LIGAND_SAMPLES 162\nACTIVATE_DOCKING\n";
}

// A private X server for the window runs.
struct ending_server : gl_server {
  ending_server() {
    screen = "1280x1024x24";
    start(16);
  }
  ~ending_server() { stop(); }
};

TEST(EndingSignalsRun, SpinningAndDockingWindowsEndWithTheirStatus) {
  ending_server server;
  ASSERT_FALSE(server.display.empty()) << "no Xvfb";

  const std::vector<std::string> spin = {"-gui", "-nomessages", "-noexec", k1PPE + "r_u.pdb", k1PPE + "l_u.pdb",
                                         "-e", "run.mac"};
  const std::vector<std::string> dock = {"-gui", "-nomessages", "-debug", "-ntask", "2", "-e", "run.mac"};
  const std::string spin_macro = "ENABLE_SPIN 1\nMOVIE_RATE 100\nACTIVATE_SPIN 3 0.3 0.2\n";
  // The spin, at the fastest frame rate: 0.2 to 3 s after its macro
  // starts. The docking: from its search's first distances to well after
  // its table (the window then idles).
  // A spinning window is quick to make and draws all the time: it gets
  // twice the tries.
  std::vector<ending::ending_case> cases = {
      {"^C^C into a spinning window", spin, spin_macro, ending::interrupt_pair, {"Running macro:", 0.2, 3.0}, false,
       {130}, 2},
      {"SIGTERM into a spinning window", spin, spin_macro, ending::terminate, {"Running macro:", 0.2, 3.0}, false,
       {143}, 2},
      {"^C^C into a docking window", dock, docking_macro(), ending::interrupt_pair, {"(Task 1)", 0.0, 4.0}, false,
       {130}},
      {"SIGTERM into a docking window", dock, docking_macro(), ending::terminate, {"(Task 1)", 0.0, 4.0}, false,
       {143}},
  };
  int tries = ending::tries_per_case(5);
  ending::check_cases(cases, tries, server.display);
}

// A window docking over two worker tasks takes a lone ^C (which only earns
// the hint) and ^C^C at random moments in its search and after it: at a
// terminal, and with its output stalled in a full pipe (a reader that has
// stopped reading). There every write of the run waits, so the main flow
// never looks at the pair, and the alarm must end the run; its own line
// once waited on the pipe too, with every signal held: the tasks it had
// killed stayed zombies and the window stayed there for good.
TEST(EndingSignalsRun, DockingWindowsEndOnCtrlCPairsWhetherOrNotTheirOutputIsRead) {
  ending_server server;
  ASSERT_FALSE(server.display.empty()) << "no Xvfb";
  const std::vector<std::string> dock = {"-gui", "-nomessages", "-debug", "-ntask", "2", "-e", "run.mac"};
  const ending::moment searching = {"(Task 1)", 0.0, 3.0};
  struct kind {
    const char *name;
    ending::how how;
    bool terminal, stalled;
  } kinds[] = {
      {"^C^C at a terminal", ending::interrupt_pair, true, false},
      {"^C, then ^C^C, at a terminal", ending::lone_interrupt_then_pair, true, false},
      {"^C^C with the output stalled", ending::interrupt_pair, false, true},
      {"^C, then ^C^C, with the output stalled", ending::lone_interrupt_then_pair, false, true},
  };
  std::vector<ending::ending_case> cases;
  for (const kind &k : kinds)
    cases.push_back({std::string(k.name) + " into a docking window", dock, docking_macro(), k.how, searching,
                     k.terminal, {130}, 1, k.stalled});
  ending::check_cases(cases, ending::tries_per_case(3), server.display);
}

}  // namespace
