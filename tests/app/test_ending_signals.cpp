// Batch dockings ended by ^C^C and SIGTERM at random moments, in every phase
// and as the run ends: each run ends within the bound with the signal's
// status (130, 143; 0 once the run had reached its own end), leaving no
// worker task, no System V object and no temporary of a save behind.
//
// A handler that ended the run itself could land inside the allocator or
// the exit handlers of the run's own way out, and the run then waited for
// ever on the lock the interrupted code held: a hang, which the bound turns
// into a failure here.
#include "vok_ending_runs.h"

#include <gtest/gtest.h>

namespace {

const std::string kPair = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

// A docking of a few seconds over two worker tasks whose results are saved
// at the end (twenty poses, a summary, the docking file), so that signals
// land in the saves as well.
std::string docking_macro(void) {
  return "OPEN_RECEPTOR " + kPair + "r_u.pdb\nOPEN_LIGAND " + kPair + "l_u.pdb\n" +
         "DOCKING_MAIN_SCAN 0\nDOCKING_MAIN_SEARCH 16\nDOCKING_GRID_SIZE 1.0\nDOCKING_FFT_TYPE 1\n"
         "DOCKING_R12_RANGE 16\nDOCKING_R12_STEP 1.0\nDOCKING_R12_SUBSTEPS 0\n"
         "DOCKING_RECEPTOR_SAMPLES 162\nDOCKING_LIGAND_SAMPLES 162\nACTIVATE_DOCKING\n"
         "SAVE_RANGE 1 20 . pose pdb\nSAVE_SUMMARY run.sum\nSAVE_DOCKING run.dock\n";
}

const std::vector<std::string> kArgs = {"-batch", "-noexec", "-ntask", "2", "-debug", "-e", "run.mac"};

// The phases a signal is sent in: a random time after the run says the
// text. The first two leave the run far from its end; from the clustering
// on, the run may finish first and end with 0.
struct phase {
  const char *name;
  ending::moment when;
  bool may_finish;
};

const phase kPhases[] = {
    {"opening the pair and making the expansions", {"Running macro:", 0.0, 1.5}, false},
    {"searching", {"(Task 1)", 0.0, 0.6}, false},
    {"clustering and saving", {"Clustering found", 0.0, 0.15}, true},
    {"as the run ends", {"Vok stopping:", 0.0, 0.02}, true},
};

// ^C^C from the terminal the run writes to, and SIGTERM, in every phase; a
// ^C pair to a run whose output goes to a pipe (there one ^C ends it, and
// the second lands in the ending) while it searches.
struct signal_kind {
  const char *name;
  ending::how how;
  bool terminal;
  int status;
};

const signal_kind kTerminalPair = {"^C^C at a terminal", ending::interrupt_pair, true, 130};
const signal_kind kPipePair = {"^C^C with output to a pipe", ending::interrupt_pair, false, 130};
const signal_kind kTerminate = {"SIGTERM", ending::terminate, false, 143};

ending::ending_case make_case(const signal_kind &k, const phase &p) {
  std::vector<int> statuses = {k.status};
  if (p.may_finish) statuses.push_back(0);
  return {std::string(k.name) + ", " + p.name, kArgs, docking_macro(), k.how, p.when, k.terminal, statuses};
}

TEST(EndingSignals, BatchDockingsEndInEveryPhaseWithTheirStatus) {
  int tries = ending::tries_per_case(1);
  std::vector<ending::ending_case> cases;
  for (const signal_kind *k : {&kTerminalPair, &kTerminate})
    for (const phase &p : kPhases) cases.push_back(make_case(*k, p));
  cases.push_back(make_case(kPipePair, kPhases[1]));
  ending::check_cases(cases, tries);
}

}  // namespace
