// The docking and matching parameter states, the job states, browsing the
// solutions and the results-file states, driven by macro lines: the values
// they store, what they print and the lines a lesson records. One tiny
// docking job of the bound 1PPE pair runs from a macro and saves its
// results into a scratch directory.
#include "app_fixture.h"
#include "vok_cache.h"
#include "vok_cmd.h"
#include "vok_docking_settings.h"
#include "vok_general_state.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_piper.h"
#include "vok_reports.h"
#include "vok_search_params.h"
#include "vok_search_settings.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads the whole file into a string by streaming its buffer. A file that cannot be opened inserts
// no characters, so the result is empty and any later has() check against it fails rather than
// throwing.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Substring test used for every check of printed or saved text. An empty needle always matches,
// because find("") returns 0.
bool has(const std::string &text, const std::string &what) {
  return text.find(what) != std::string::npos;
}

// Fixture for every docking-state test in this file. TearDown closes any open command and puts the
// correlation factors and PIPER weights back, because the FACTOR_G, FACTOR_Z and PIPER_WEIGHTS
// cases change them and later tests expect the starting values. The capture is opened before the
// reset so that anything the reset prints is swallowed.
struct docking_states : app_fixture {
  void TearDown() override {
    vok_close_cmd();
    message_capture quiet;
    vok_correlation_reset();
    set_piper_weights(1.0, 1.0, 0.0, 0.0);
    app_fixture::TearDown();
  }
};

// Used to state the radians a range angle is stored in. For example, TWIST_RANGE_ANGLE 30 is
// expected as kPi / 6 and 31 degrees as 31 * kPi / 180.
const double kPi = 3.141592653589793;

}  // namespace

// ---------------------------------------------------------------------------
// Parameters: one line each, the value kept, a text printed (or never
// printed) and the line recorded. Step sizes, FFT sizes and ranges are
// worked by hand: the FFT size is that of the nearest tabulated step (5.5
// degrees 32, 9 degrees 20, 12 degrees 16, 15 degrees 12), the twist takes
// twice it as its sample count, ranges go to radians.
TEST_F(docking_states, ParameterLinesTable) {
  // One table row: a readable name for SCOPED_TRACE, the macro text (several lines joined by
  // newlines), a getter for the field to check, its expected value, text that must appear in the
  // output, text that must not appear, and the lesson line the last line records.
  struct param_case {
    const char *name;
    std::string line;
    std::function<double()> value;
    double want;
    const char *says;       // printed, or null
    const char *never;      // not printed, or null
    const char *recorded;   // the lesson's line, "" for none
  };
  // Each refused case expects the value vok_init_state leaves, so these rows also pin the
  // defaults, e.g. 0.75 for ds.r12_step, 40 for ds.r12_range, 2000 for ds.max_solutions and 50 for
  // ss.max_solutions. The final row reads molecule[0].mesh.polar_probe when the table is built, so
  // it expects whatever probe the slot held then.
  const param_case cases[] = {
      {"odd range prints its half rounded down", "DOCKING_R12_RANGE 41",
       [] { return ds.r12_range; }, 41,
       "R12 range: 41 Angstrom (+/- 20 A from starting orientation).\n"
       "R12 steps: 0.75 Angstrom -> total of 53 distances.\n"
       "R12 substeps: Final search will insert +/- 2 substeps of 0.38.\n",
       nullptr, "docking_r12_range 41\n"},
      {"a step of 0 is refused", "DOCKING_R12_STEP 0", [] { return ds.r12_step; }, 0.75,
       "*Error* DOCKING_R12_STEP 0 is refused: the value must lie within 0.05 to 64. The setting "
       "is unchanged.\n",
       "R12 range", ""},
      {"substeps off", "R12_SAMPLES 40\nDOCKING_R12_SUBSTEPS 0", [] { return ds.r12_substeps; },
       0, "R12 final search sub-stepping is off.\n", nullptr, "docking_r12_substeps 0\n"},
      {"matching range", "MATCHING_R12_RANGE 11", [] { return ss.r12_range; }, 11,
       "(+/- 5 A from starting orientation)", "substeps", "matching_r12_range 11\n"},
      {"matching step", "MATCHING_R12_STEP 0.5", [] { return ss.r12_step; }, 0.5,
       "R12 steps: 0.50 Angstrom -> total of 21 distances.\n", nullptr,
       "matching_r12_step 0.500000\n"},
      {"twist samples ignore their count", "DOCKING_ALPHA_SAMPLES 10",
       [] { return ds.alpha_samples; }, 64, "Twist step size: 5.60 deg. B=32, M=64.\n", nullptr,
       "docking_alpha_stepsize 5.60\n"},
      {"matching twist samples", "MATCH_ALPHA_SAMPLES 3", [] { return ss.alpha_stepsize; }, 5.6,
       "Twist step size: 5.60 deg. B=32, M=64.\n", nullptr, "matching_alpha_stepsize 5.60\n"},
      {"receptor step below 5.5", "DOCKING_RECEPTOR_STEPSIZE 1.0",
       [] { return ds.receptor_stepsize; }, 5.5, "Receptor step size: 5.50 deg. B=32, M=64, T=",
       nullptr, "docking_receptor_stepsize 5.50\n"},
      {"ligand step above 30", "DOCKING_LIGAND_STEPSIZE 45", [] { return ds.ligand_stepsize; },
       30.0, "Ligand step size: 30.00 deg. B=12, M=24, T=", nullptr,
       "docking_ligand_stepsize 30.00\n"},
      {"twist step below 2", "DOCKING_ALPHA_STEPSIZE 1", [] { return ds.alpha_stepsize; }, 2.0,
       "Twist step size: 2.00 deg. B=32, M=64.\n", nullptr, "docking_alpha_stepsize 2.00\n"},
      {"twist samples are twice the FFT size", "DOCKING_ALPHA_STEPSIZE 9",
       [] { return ds.alpha_samples; }, 40, "Twist step size: 9.00 deg. B=20, M=40.\n", nullptr,
       "docking_alpha_stepsize 9.00\n"},
      {"matching receptor step", "MATCHING_RECEPTOR_STEPSIZE 12",
       [] { return ss.receptor_bandlimit; }, 16, "Receptor step size: 12.00 deg. B=16, M=32, T=",
       nullptr, "matching_receptor_stepsize 12.00\n"},
      {"matching twist step leaves docking alone", "MATCHING_ALPHA_STEPSIZE 15",
       [] { return ds.alpha_stepsize; }, 5.5, "Twist step size: 15.00 deg. B=12, M=24.\n", nullptr,
       "matching_alpha_stepsize 15.00\n"},
      {"no solutions kept is one", "MAX_DOCKING_SOLUTIONS 0", [] { return ds.max_solutions; }, 1,
       "*Warning* MAX_DOCKING_SOLUTIONS 0 becomes 1, since the value must lie within 1 to 1000000.",
       "*Error*", "max_docking_solutions 1\n"},
      {"one solution kept", "MAX_DOCKING_SOLUTIONS 1", [] { return ds.max_solutions; }, 1,
       nullptr, "*Error*", "max_docking_solutions 1\n"},
      {"a negative matching count is one", "MAX_MATCHING_SOLUTIONS -5",
       [] { return ss.max_solutions; }, 1, "*Warning* MAX_MATCHING_SOLUTIONS -5 becomes 1", "*Error*",
       "max_matching_solutions 1\n"},
      {"partial twist range", "TWIST_RANGE_ANGLE 30", [] { return ds.twist_range_angle; },
       kPi / 6.0,
       "Twist angle search limited to +/- 15.00 degrees from starting orientation.\n"
       "*Warning* Partial twist angles searches cannot exploit the FFT.\n",
       nullptr, "twist_range_angle 30\n"},
      {"odd twist range keeps the half", "TWIST_RANGE_ANGLE 31",
       [] { return ds.twist_range_angle; }, 31.0 * kPi / 180.0, "+/- 15.50 degrees", nullptr,
       "twist_range_angle 31\n"},
      {"full twist range", "TWIST_RANGE_ANGLE 360", [] { return ds.twist_range_angle; }, 2.0 * kPi,
       "Full twist angle search: will use FFT.\n", "Partial", "twist_range_angle 360\n"},
      {"receptor range", "RECEPTOR_RANGE_ANGLE 90", [] { return ds.receptor_range_angle; },
       kPi / 2.0, nullptr, nullptr, "receptor_range_angle 90\n"},
      {"ligand range", "LIGAND_RANGE_ANGLE 45", [] { return ds.ligand_range_angle; }, kPi / 4.0,
       nullptr, nullptr, "ligand_range_angle 45\n"},
      {"electrostatics is a correlation", "DOCKING_ELECTROSTATICS 1",
       [] { return ds.electrostatics; }, 1, "Docking with electrostatics.\n", nullptr,
       "docking_correlation 1\n"},
      {"pair potentials", "DOCKING_CORRELATION 4", [] { return ds.electrostatics; }, 4,
       "Docking with PIPER potentials\n", nullptr, "docking_correlation 4\n"},
      {"an unknown correlation is refused", "DOCKING_CORRELATION 9",
       [] { return ds.electrostatics; }, 0, "DOCKING_CORRELATION 9 is refused: the value must lie "
       "within 0 to 4.", "Docking with", ""},
      {"matching without electrostatics", "MATCHING_ELECTROSTATICS 0",
       [] { return ss.electrostatics; }, 0, "Matching without electrostatics.\n", nullptr,
       "matching_electrostatics 0\n"},
      {"potential matching is electrostatic", "MATCHING_SEARCH_MODE 3",
       [] { return ss.electrostatics; }, 1, nullptr, nullptr, "matching_search_mode 3\n"},
      {"orbit docking", "DOCKING_SEARCH_MODE 2", [] { return ds.search_mode; }, 2,
       "\nDocking by orbiting the ligand about the receptor (4D+ search).\n"
       "Ignoring Receptor search parameters.\n",
       nullptr, "docking_search_mode 2\n"},
      {"rotational docking", "DOCKING_SEARCH_MODE 0", [] { return ds.search_mode; }, 0,
       "\nDocking will be done by an optimal rotational search.\n\n", "Ignoring",
       "docking_search_mode 0\n"},
      {"three-fold records the value given", "THREEFOLD_HACK 7", [] { return ds.threefold_hack; },
       1, nullptr, nullptr, "threefold_hack 7\n"},
      {"factor", "FACTOR_G 650", [] { return vok_correlation()->g; }, 650.0,
       "Setting Factor G = 650.00\n", nullptr, "factor_g 650.00\n"},
      {"factor z", "FACTOR_Z 3.5", [] { return vok_correlation()->z; }, 3.5, nullptr, nullptr,
       "factor_z 3.50\n"},
      {"piper weights", "PIPER_WEIGHTS 2 3 4 5", [] { return vok_piper_weights()[3]; }, 5.0,
       "Setting piper_weights[0] = 2.000\n", nullptr, "piper_weights 2.00 3.00 4.00 5.00\n"},
      {"docking grid leaves matching's", "GRID_SIZE 0.9", [] { return ss.grid_size; }, 0.6,
       nullptr, nullptr, "docking_grid_size 0.9000\n"},
      {"potential grid", "POTENTIAL_GRID_SIZE 1.1", [] { return ds.potential_grid_size; }, 1.1,
       nullptr, nullptr, "potential_grid_size 1.1000\n"},
      {"obsolete separation sampling", "R12_CALCULATE 3", [] { return ds.r12_range; }, 40,
       "R12_CALCULATE is obsolete.\n", nullptr, ""},
      {"obsolete radial filter", "DOCKING_RADIAL_FILTER 1", [] { return ds.r12_range; }, 40,
       "*Warning* docking_radial_filter: This mode has been obseleted.\n", nullptr, ""},
      {"accepted and ignored", "R12_SAMPLES_D 5", [] { return ds.r12_range; }, 40, nullptr,
       "unknown keyword", ""},
      {"an ignored value may be absent", "DOCKING_ALPHA_SAMPLES", [] { return ds.alpha_samples; },
       64, "Twist step size: 5.60 deg.", "*Error*", "docking_alpha_stepsize 5.60\n"},
      // Values a job cannot use are refused, naming the keyword and the
      // value; the setting keeps its value and nothing is recorded.
      {"a negative step", "DOCKING_R12_STEP -0.75", [] { return ds.r12_step; }, 0.75,
       "*Error* DOCKING_R12_STEP -0.75 is refused", nullptr, ""},
      {"a step finer than a pair id codes", "R12_STEP 0.01", [] { return ds.r12_step; }, 0.75,
       "R12_STEP 0.01 is refused", nullptr, ""},
      {"the finest step", "DOCKING_R12_STEP 0.05", [] { return ds.r12_step; }, 0.05, nullptr,
       "*Error*", "docking_r12_step 0.050000\n"},
      {"a range past the largest separation", "DOCKING_R12_RANGE 2147483647",
       [] { return ds.r12_range; }, 40,
       "DOCKING_R12_RANGE 2147483647 is refused: the value must lie within 0 to 128.", nullptr, ""},
      {"a negative range", "R12_RANGE -2147483000", [] { return ds.r12_range; }, 40,
       "R12_RANGE -2147483000 is refused", nullptr, ""},
      {"the widest range", "DOCKING_R12_RANGE 128", [] { return ds.r12_range; }, 128,
       "R12 range: 128 Angstrom", "*Error*", "docking_r12_range 128\n"},
      {"a count past an int", "MAX_DOCKING_SOLUTIONS 2147483648", [] { return ds.max_solutions; },
       2000, "*Error* MAX_DOCKING_SOLUTIONS needs a whole number, not \"2147483648\": the line is "
       "not run.\n", nullptr, ""},
      {"more solutions than a job holds", "MAX_MATCHING_SOLUTIONS 1000001",
       [] { return ss.max_solutions; }, 50,
       "MAX_MATCHING_SOLUTIONS 1000001 is refused: the value must lie within 1 to 1000000.", nullptr,
       ""},
      {"an order past an int", "DOCKING_MAIN_SEARCH 99999999999", [] { return ds.main_search; },
       25, "DOCKING_MAIN_SEARCH needs a whole number, not \"99999999999\"", nullptr, ""},
      {"an order past 33", "DOCKING_MAIN_SEARCH 34", [] { return ds.main_search; }, 25,
       "DOCKING_MAIN_SEARCH 34 is refused: the value must lie within 1 to 33.", nullptr, ""},
      {"order 33", "DOCKING_MAIN_SEARCH 33", [] { return ds.main_search; }, 33, nullptr, "*Error*",
       "docking_main_search 33\n"},
      {"no scan", "DOCKING_MAIN_SCAN 0", [] { return ds.main_scan; }, 0, nullptr, "*Error*",
       "docking_main_scan 0\n"},
      {"a matching search of order 0", "MATCHING_MAIN_SEARCH 0", [] { return ss.main_search; },
       12, "MATCHING_MAIN_SEARCH 0 is refused", nullptr, ""},
      {"a missing value", "DOCKING_R12_RANGE", [] { return ds.r12_range; }, 40,
       "*Error* DOCKING_R12_RANGE needs a whole number: the line is not run.\n", nullptr, ""},
      {"not a number", "DOCKING_R12_STEP x1", [] { return ds.r12_step; }, 0.75,
       "DOCKING_R12_STEP needs a number, not \"x1\"", nullptr, ""},
      {"a number with a tail", "MATCHING_R12_STEP 0.5A", [] { return ss.r12_step; }, 0.25,
       "MATCHING_R12_STEP needs a number, not \"0.5A\"", nullptr, ""},
      {"not finite", "DOCKING_GRID_SIZE inf", [] { return ds.grid_size; }, 0.6,
       "DOCKING_GRID_SIZE needs a number, not \"inf\"", nullptr, ""},
      {"a grid too fine to hold", "DOCKING_GRID_SIZE 0.05", [] { return ds.grid_size; }, 0.6,
       "DOCKING_GRID_SIZE 0.05 is refused: the value must lie within 0.1 to 10.", nullptr, ""},
      {"a grid with no cell inside a molecule", "DOCKING_GRID_SIZE 1e300",
       [] { return ds.grid_size; }, 0.6,
       "DOCKING_GRID_SIZE 1e300 is refused: the value must lie within 0.1 to 10.", nullptr, ""},
      {"an FFT mode between the modes", "DOCKING_FFT_TYPE 4", [] { return ds.fft_type; }, 3,
       "DOCKING_FFT_TYPE 4 is refused: the value must be 1, 3 or 5.", nullptr, ""},
      {"FFT mode 5", "DOCKING_FFT_TYPE 5", [] { return ds.fft_type; }, 5, nullptr, "*Error*",
       "docking_fft_type 5\n"},
      {"a search mode past orbiting is the rotational search", "DOCKING_SEARCH_MODE 3",
       [] { return ds.search_mode; }, 0,
       "*Warning* DOCKING_SEARCH_MODE 3 becomes 0, since the value must lie within 0 to 2.\n\n"
       "Docking will be done by an optimal rotational search.\n",
       "*Error*", "docking_search_mode 0\n"},
      {"a matching search kind past 4", "MATCHING_SEARCH_MODE 5", [] { return ss.search_mode; },
       0, "MATCHING_SEARCH_MODE 5 is refused", nullptr, ""},
      {"refinement level 4", "DOCKING_REFINE 4", [] { return ds.refine; }, 0,
       "DOCKING_REFINE 4 is refused: the value must lie within 0 to 3.", nullptr, ""},
      {"a negative twist range", "TWIST_RANGE_ANGLE -30", [] { return ds.twist_range_angle; },
       2.0 * kPi, "TWIST_RANGE_ANGLE -30 is refused", "Twist angle search", ""},
      {"a count of no point set takes the finest", "DOCKING_LIGAND_SAMPLES 0",
       [] { return ds.ligand_bandlimit; }, 32, "Ligand step size: 0.00 deg. B=32, M=64, T=", "*Error*",
       "docking_ligand_samples 0\n"},
      {"negative substeps", "DOCKING_R12_SUBSTEPS -1", [] { return ds.r12_substeps; }, 2,
       "DOCKING_R12_SUBSTEPS -1 is refused", nullptr, ""},
      {"a negative probe", "DOCKING_POLAR_PROBE -1.4", [] { return molecule[0].mesh.polar_probe; },
       molecule[0].mesh.polar_probe, "DOCKING_POLAR_PROBE -1.4 is refused", nullptr, ""},
  };
  // Every case starts from vok_init_state, so no case sees another's setting. A multi-line case
  // runs each line in turn and collects all output, but lesson keeps only the last line's
  // recording. The "substeps off" row therefore checks only what DOCKING_R12_SUBSTEPS 0 records.
  for (const param_case &c : cases) {
    SCOPED_TRACE(c.name);
    vok_init_state();
    std::string said, lesson;
    std::istringstream lines(c.line);
    for (std::string l; std::getline(lines, l);) {
      std::string s;
      lesson = lesson_of(l, &s);
      said += s;
    }
    // The 1e-12 tolerance absorbs rounding in the degree-to-radian conversion, such as 31 degrees
    // versus 31.0 * kPi / 180.0, while staying tight enough to catch a wrong value.
    EXPECT_NEAR(c.value(), c.want, 1e-12);
    // A null says or never skips that check.
    if (c.says) {
      EXPECT_TRUE(has(said, c.says)) << said;
    }
    if (c.never) {
      EXPECT_FALSE(has(said, c.never)) << said;
    }
    // Checked even when the expectation is empty: "" asserts that a refused or obsolete line
    // records nothing at all.
    EXPECT_EQ(lesson, c.recorded);
  }
}

// A recorded line replays to the state it recorded: the docking sample
// counts record a step, which the step-size state turns back into the same
// sampling. The finest sets are finer than the step states allow, so they
// record their count, which replays to the same step.
TEST_F(docking_states, SampleCountLessonsReplayToTheSameSampling) {
  // Member pointers let one loop compare whichever sample count and step size a row names, on both
  // the first run and the replay.
  const struct {
    const char *line;
    int search_params::*samples;
    double search_params::*step;
    bool clamped;
  } cases[] = {
      {"DOCKING_RECEPTOR_SAMPLES 362", &search_params::receptor_samples,
       &search_params::receptor_stepsize, false},
      {"DOCKING_LIGAND_SAMPLES 162", &search_params::ligand_samples,
       &search_params::ligand_stepsize, false},
      {"DOCKING_LIGAND_SAMPLES 5000", &search_params::ligand_samples,
       &search_params::ligand_stepsize, true},
  };
  // Each case runs its line, snapshots ds, clears the state, then replays only the recorded lesson
  // line. The replayed state must match the snapshot, which proves the recording is enough to
  // rebuild the sampling.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    vok_init_state();
    std::string lesson = lesson_of(c.line);
    search_params set = ds;
    vok_init_state();
    // Silences the replay so only the comparison below matters.
    message_capture quiet;
    // The keyword is everything before the first space of the single recorded line.
    std::string keyword = lesson.substr(0, lesson.find(' '));
    // The value is what follows the space, with the trailing newline dropped. For
    // "docking_receptor_stepsize 5.50\n" (31 characters, a 25-character keyword) the length is 31
    // - 25 - 2 = 4, giving "5.50".
    std::string value = lesson.substr(keyword.size() + 1, lesson.size() - keyword.size() - 2);
    vok_run_cmd(keyword.c_str(), value.c_str(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(ds.*c.samples, set.*c.samples);
    // A count whose step falls below 5.5 is recorded as docking_ligand_samples with its count.
    // Replay then gives exactly the same step, hence the exact comparison.
    if (c.clamped) {
      EXPECT_LT(set.*c.step, 5.5);
      EXPECT_EQ(keyword, "docking_ligand_samples");
      EXPECT_DOUBLE_EQ(ds.*c.step, set.*c.step);
    } else {
      // A recorded step keeps two decimals, so replay can differ from the original step by up to
      // 0.005.
      EXPECT_NEAR(ds.*c.step, set.*c.step, 0.005) << "the line keeps two decimals";
    }
  }
  // A count past 1280 samples as 1280 does.
  vok_init_state();
  // Compares a count of 5000 against a count of 1280 run from the same fresh state: samples, step
  // and bandlimit must all agree.
  lesson_of("DOCKING_LIGAND_SAMPLES 5000");
  search_params over = ds;
  vok_init_state();
  lesson_of("DOCKING_LIGAND_SAMPLES 1280");
  EXPECT_EQ(over.ligand_samples, ds.ligand_samples);
  EXPECT_DOUBLE_EQ(over.ligand_stepsize, ds.ligand_stepsize);
  EXPECT_EQ(over.ligand_bandlimit, ds.ligand_bandlimit);
}

// The probe radii change the slots their scope names: PROBE_SIZE both, the
// docking skin's probes the mesh scope's (negative: both).
TEST_F(docking_states, ProbeRadiiFollowTheirScope) {
  // The scope is written to gs.mesh_scope directly rather than through a line, so each row sets
  // exactly the scope it names.
  const struct {
    const char *name;
    int scope;
    std::string line;
    std::function<double(int)> value;
    double want[2];
    const char *recorded;
  } cases[] = {
      {"probe size, both slots", 0, "PROBE_SIZE 1.2",
       [](int s) { return molecule[s].dots.probe_radius; }, {1.2, 1.2}, "probe_size 1.2000\n"},
      {"apolar probe, all", -1, "DOCKING_APOLAR_PROBE 1.6",
       [](int s) { return molecule[s].mesh.apolar_probe; }, {1.6, 1.6}, "docking_apolar_probe 1.60\n"},
      {"polar probe, the ligand only", 1, "DOCKING_POLAR_PROBE 1.3",
       [](int s) { return molecule[s].mesh.polar_probe; }, {0.5, 1.3}, "docking_polar_probe 1.30\n"},
  };
  // Both slots are reset to 0.5 before each row, so a slot the line does not reach reads back 0.5.
  // The ligand-only row therefore expects {0.5, 1.3}.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (int s = 0; s < 2; s++) {
      molecule[s].dots.probe_radius = 0.5;
      molecule[s].mesh.apolar_probe = molecule[s].mesh.polar_probe = 0.5;
    }
    gs.mesh_scope = c.scope;
    EXPECT_EQ(lesson_of(c.line), c.recorded);
    for (int s = 0; s < 2; s++) EXPECT_DOUBLE_EQ(c.value(s), c.want[s]) << "slot " << s;
  }
}

// DISC_CACHE switches the matrix cache and says where it is.
TEST_F(docking_states, DiscCacheStates) {
  // The cache directory is static so it outlives every case. VOK_CACHE is pointed at it and the
  // cache reset before any DISC_CACHE line runs, so the enabled message can name this exact path.
  static scratch_dir dir("vok_state_cache");
  setenv("VOK_CACHE", dir.path.c_str(), 1);
  vok_cache_reset();
  // Row order matters. DISC_CACHE 7 leaves the cache type as it was and reports it, so after 0 it
  // says disabled, and after 1 it says enabled with type 1.
  const struct {
    const char *line;
    std::string says;
    int type;
  } cases[] = {
      {"DISC_CACHE 0", "Disc cache disabled.\n", 0},
      {"DISC_CACHE 7", "The Disc Cache is disabled.\n", 0},
      {"DISC_CACHE 1", "Disc Cache enabled. Using directory: " + dir.path, 1},
      {"DISC_CACHE 7", "Disc Cache enabled. Using directory: " + dir.path, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    std::string said;
    std::string lesson = lesson_of(c.line, &said);
    EXPECT_TRUE(has(said, c.says)) << said;
    EXPECT_EQ(vok_cache_type(), c.type);
    // c.line + 11 skips the 11 characters of "DISC_CACHE ", so the recorded line carries the value
    // exactly as given, e.g. "disc_cache 7\n".
    EXPECT_EQ(lesson, std::string("disc_cache ") + (c.line + 11) + "\n");
  }
}

// ---------------------------------------------------------------------------
// Jobs

// A job needs both molecules: refused with the job's words, counted as a
// failure of the run, and the settings and job kind stay as they were; the
// line is still recorded.
TEST_F(docking_states, JobsWithoutBothMoleculesAreRefusedAndCounted) {
  const struct {
    const char *line;
    const char *says;
    const char *recorded;
  } cases[] = {
      {"ACTIVATE_DOCKING", "*Error* Docking needs both a Receptor and a Ligand to be open.\n",
       "activate_docking\n"},
      {"ACTIVATE_MATCHING", "*Error* Matching needs both a Receptor and a Ligand to be open.\n",
       "activate_matching\n"},
  };
  // Only the receptor slot is opened, so both jobs find the ligand missing.
  open(0, "r_b-matched");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    // The failure count is read before each line, so each refusal must add exactly one.
    int failures = vok_counted_failures();
    std::string said;
    EXPECT_EQ(lesson_of(c.line, &said), c.recorded);
    EXPECT_TRUE(has(said, c.says)) << said;
    EXPECT_EQ(vok_counted_failures(), failures + 1);
    // The job kind, problem type and separation must all still hold their zero starting values
    // after the refusal.
    EXPECT_EQ(app.job_kind, 0);
    EXPECT_EQ(ds.problem_type, 0);
    EXPECT_DOUBLE_EQ(ss.separation, 0.0);
  }
}

// With the window up, a job typed outside any macro goes to the event loop;
// from a macro it runs at once. Pair potentials make the docking driver
// refuse before any search, so the job that runs ends at once with nothing
// kept, which counts as a failure.
TEST_F(docking_states, JobsRunAtOnceInsideAMacroAndArePostedOtherwise) {
  // posted is static so the capture-less lambda below can write it while still converting to the
  // hook's function-pointer type.
  static int posted;
  static scratch_dir dir("vok_state_job");
  open(0, "r_b-matched");
  open(1, "l_b-matched");
  // Pretends the window is up, which is the condition for a typed job to be handed to post_vok_job
  // instead of run.
  gui_enabled = [] { return 1; };
  post_vok_job = [](int job) { posted = job; };
  const struct {
    const char *name;
    bool in_macro;
    int posted;
    int failures;
  } cases[] = {
      {"typed with the window up: posted", false, 1, 0},
      {"from a macro: run at once", true, 0, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    posted = 0;
    // Set before each case, since pair potentials make the driver stop before any search, so the
    // job that does run fails quickly.
    ds.electrostatics = 4;
    int failures = vok_counted_failures();
    message_capture said;
    // The macro case writes a one-line macro file and runs it. The other case goes through
    // run_line as a typed line would.
    if (c.in_macro) {
      std::string path = dir.path + "/job.mac";
      std::ofstream(path) << "ACTIVATE_DOCKING\n";
      vok_run_macro(path.c_str());
    } else {
      run_line("ACTIVATE_DOCKING");
    }
    EXPECT_EQ(posted, c.posted);
    // An error appears only in the macro case, where the job really ran and was refused.
    EXPECT_EQ(has(said.text(), "*Error* "), c.in_macro) << said.text();
    EXPECT_EQ(vok_counted_failures(), failures + c.failures);
    EXPECT_EQ(app.job_kind, 2) << "the job is ready either way";
  }
  // Restores both hooks so later tests run with no window and no posting.
  gui_enabled = [] { return 0; };
  post_vok_job = nullptr;
}

// Saving with no job: each writer's error, no file, a failure counted.
TEST_F(docking_states, SavingWithNothingToSaveSaysWhyAndWritesNothing) {
  // Output goes into a scratch directory that must still be empty after every case.
  static scratch_dir dir("vok_state_nosave");
  const struct {
    const char *keyword;
    const char *says;
  } cases[] = {
      {"SAVE_SUMMARY", "*Error* There are no docking solutions to save - no file written.\n"},
      {"SAVE_DOCKING", "*Error* There are no docking results to save.\n"},
      {"SAVE_MATRIX", "*Error* There are no docking results to save.\n"},
      {"SAVE_TRANSFORM", "*Error* There are no docking results to save.\n"},
      {"SAVE_RANGE 1 3", "*Error* There are no docking solutions to save.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keyword);
    std::string path = dir.path + "/out";
    int failures = vok_counted_failures();
    // Every keyword gets the same trailing texts, so SAVE_RANGE receives "1 3 <path> dock pdb".
    // Each writer must refuse before creating anything.
    std::string said = run_line(std::string(c.keyword) + " " + path + " dock pdb");
    EXPECT_TRUE(has(said, c.says)) << said;
    EXPECT_EQ(vok_counted_failures(), failures + 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "no file";
  }
}

// ---------------------------------------------------------------------------
// Browsing: three solutions of the bound pair in two clusters (1 and 3
// together), shown by cluster.

namespace {
// Builds on post_job's finished job and clusters it quietly, giving the three solutions in two
// clusters that the browsing keys step through. TearDown closes any command before the job state
// is torn down.
struct browsing : post_job {
  void SetUp() override {
    post_job::SetUp();
    message_capture quiet;
    apply_clustering(1);
  }
  void TearDown() override {
    vok_close_cmd();
    post_job::TearDown();
  }
};
}  // namespace

TEST_F(browsing, SolutionStatesSelectAndRecord) {
  const struct {
    const char *name;
    int pointer_mode;
    int job_kind;
    int from;           // number selected before
    const char *line;
    int selected;       // after
    int current;
    const char *recorded;
  } cases[] = {
      {"view the second cluster", 1, 2, 0, "VIEW_DOCKING_SOLUTION 2", 1, 1,
       "view_docking_solution 2\n"},
      {"view the one on show", 1, 2, 1, "VIEW_DOCKING_SOLUTION 2", 1, 1,
       "view_docking_solution 2\n"},
      {"a matching number after docking", 1, 2, 0, "VIEW_MATCHING_SOLUTION 2", 0, 0,
       "view_matching_solution 2\n"},
      {"matching number after matching", 1, 1, 0, "VIEW_MATCH_SOLUTION 2", 1, 1,
       "view_matching_solution 2\n"},
      {"next", 1, 2, 0, "PAGE_DOWN", 1, 1, "page_down\n"},
      {"next past the last", 3, 2, 1, "KEYPAD_DOWN", -1, -1, "page_down\n"},
      {"previous", 1, 2, 1, "KEYPAD_UP", 0, 0, "page_up\n"},
      {"home shows none", 1, 2, 1, "KEYPAD_HOME", -1, -1, "keypad_home\n"},
      {"end is the last cluster", 1, 2, -1, "KEYPAD_RIGHT", 1, 1, "keypad_end\n"},
      {"keys idle while editing", 4, 2, 0, "PAGE_DOWN", 0, 0, "page_down\n"},
  };
  // Each row sets the pointer mode and job kind, then quietly selects its starting number, so only
  // the line under test's output is checked.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    app.pointer_mode = c.pointer_mode;
    app.job_kind = c.job_kind;
    {
      message_capture quiet;
      select_solution(c.from);
    }
    std::string said;
    EXPECT_EQ(lesson_of(c.line, &said), c.recorded);
    EXPECT_EQ(app.selected_solution, c.selected);
    EXPECT_EQ(app.current_solution, c.current);
    // The long solution text is expected only when the selection moves. For example, viewing
    // cluster 2 while it is already selected (1 to 1) prints nothing.
    bool changed = c.selected != c.from;
    EXPECT_EQ(has(said, get_long_solution_text()), changed) << said;
  }
  // Out of cluster view the last number is the last solution.
  cs.cluster_mode = 0;
  app.pointer_mode = 1;
  run_line("KEYPAD_END");
  EXPECT_EQ(app.selected_solution, 2);
  EXPECT_EQ(app.current_solution, 1);
}

// SAVE_RANGE after a job writes files with names: a range without a prefix
// and an extension (or, as one file, without a prefix) is refused before
// anything is written, where it once wrote "0001." and "0002.". The folder
// may be left out for the current one.
TEST_F(browsing, SaveRangeWithoutItsNamesIsRefused) {
  // The test works from inside the scratch directory, because an empty folder text means the
  // current directory. The old working directory is saved to return to.
  scratch_dir dir("vok_range_names");
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  // The keyword's id lets vok_update_state be called with null texts, which a typed line cannot
  // pass.
  const int id = vok_find_keyword("SAVE_RANGE")->id;
  struct range_case {
    const char *name;
    int unify;
    const char *folder, *prefix, *ext;
    const char *says;  // null: saved
    const char *file;  // made when saved
  };
  // Row order matters. Every refusal needs the directory still empty, so the two rows that write
  // files come last.
  const range_case cases[] = {
      {"no texts", 0, nullptr, nullptr, nullptr, "needs a file prefix or an extension", nullptr},
      {"a folder alone", 0, ".", nullptr, nullptr, "needs a file prefix or an extension", nullptr},
      {"one file without a prefix", 1, ".", "", "pdb", "needs a file prefix", nullptr},
      {"numbered without a prefix", 0, ".", "", "pdb", nullptr, "0001.pdb"},
      {"the current folder by default", 0, "", "dock", "pdb", nullptr, "dock0002.pdb"},
  };
  for (const range_case &c : cases) {
    SCOPED_TRACE(c.name);
    // With unify_models set, the range goes to one file, which needs a prefix even when an
    // extension is given.
    app.unify_models = c.unify;
    int errors = vok_error_count();
    message_capture said;
    // Saves solutions 1 to 2. This is why the expected error begins "SAVE_RANGE 1 2" and the
    // prefixed row writes dock0002.pdb.
    vok_update_state(id, 1, 2, c.folder, c.prefix, c.ext);
    if (c.says) {
      EXPECT_NE(said.text().find("*Error* SAVE_RANGE 1 2 " + std::string(c.says)),
                std::string::npos)
          << said.text();
      EXPECT_EQ(vok_error_count(), errors + 1);
      EXPECT_TRUE(std::filesystem::is_empty(dir.path)) << "nothing written";
    } else {
      EXPECT_EQ(vok_error_count(), errors) << said.text();
      EXPECT_TRUE(std::filesystem::exists(dir.path + "/" + c.file));
    }
  }
  // Restores the single-file setting and the working directory for later tests.
  app.unify_models = 0;
  EXPECT_EQ(chdir(here), 0);
}

// Without a job the keys step through the models; an assembly pair (spawned
// orientations in both slots) steps together, one pair at a time.
TEST_F(docking_states, KeysStepAssemblyModelsTogether) {
  // Both slots are opened and set up, then one spawn must succeed, leaving molecule[0] with two
  // models that the keys step through.
  open(0, "r_b-matched");
  open(1, "l_b-matched");
  {
    message_capture quiet;
    setup_molecules();
    ASSERT_EQ(vok_model_spawn(&molecule[0], &molecule[1], pt_make(0, 0, 0), pt_make(0, 0, 30)), 1);
  }
  ASSERT_EQ(molecule[0].n_models, 2);
  const struct {
    const char *line;
    int model;
  } steps[] = {{"PAGE_DOWN", 1}, {"PAGE_DOWN", 2}, {"PAGE_DOWN", 0}, {"PAGE_UP", 0},
               {"KEYPAD_END", 2}, {"PAGE_UP", 1}, {"KEYPAD_HOME", 0}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.line);
    run_line(s.line);
    EXPECT_EQ(molecule[0].display_model, s.model);
    EXPECT_EQ(molecule[1].display_model, s.model);
  }
}

// ---------------------------------------------------------------------------
// A docking job from a macro, at a tiny setting, and its results files.

namespace {
struct macro_job : docking_states {
  // Runs once for the suite. The static cache directory outlives every test, and VOK_CACHE is set
  // before the reset so the job's cache lands there.
  static void SetUpTestSuite() {
    static scratch_dir cache("vok_state_job_cache");
    setenv("VOK_CACHE", cache.path.c_str(), 1);
    vok_cache_reset();
  }
};
}  // namespace

TEST_F(macro_job, DockingFromAMacroSavesItsResults) {
  scratch_dir dir("vok_state_results");
  std::filesystem::create_directory(dir.path + "/out");
  // The tiny job's lines run first, then the four writers. SAVE_RANGE names the relative folder
  // "out", created above inside the scratch directory.
  const std::string macro = tiny_docking_lines() +
                            "SAVE_DOCKING " + dir.path + "/a.vok\n"
                            "SAVE_TRANSFORM " + dir.path + "/a.tf\n"
                            "SAVE_SUMMARY " + dir.path + "/a.sum\n"
                            "SAVE_RANGE 1 3 out dock pdb\n";
  std::string path = dir.path + "/dock.mac";
  std::ofstream(path) << macro;
  tiny_docking_settings();
  int failures = vok_counted_failures();
  // The range goes to a directory named relative to where the run is.
  struct in_dir {
    std::filesystem::path was = std::filesystem::current_path();
    explicit in_dir(const std::string &d) { std::filesystem::current_path(d); }
    ~in_dir() { std::filesystem::current_path(was); }
  };
  std::string out;
  {
    in_dir here(dir.path);
    message_capture said;
    vok_run_macro(path.c_str());
    out = said.text();
  }
  // At least three clusters are required before the range 1 to 3 can be checked file by file.
  ASSERT_GE(docking.n_clusters, 3) << out;
  EXPECT_EQ(app.job_kind, 2);
  EXPECT_EQ(vok_counted_failures(), failures) << out;
  EXPECT_FALSE(has(out, "*Error* ")) << out;
  EXPECT_TRUE(has(out, "Clst Soln  Models  Etotal")) << out;
  EXPECT_TRUE(has(read_file(dir.path + "/a.vok"), "Orientation: 1\nSolution: "));
  EXPECT_TRUE(has(read_file(dir.path + "/a.tf"), "# Format: Cluster Solution RMS Etotal"));
  EXPECT_TRUE(has(read_file(dir.path + "/a.sum"), "Clst Soln  Models  Etotal"));
  // For k = 1 the name is "out/dock0001.pdb". solution_for maps the zero-based orientation to its
  // solution, which the message prints one-based.
  for (int k = 1; k <= 3; k++) {
    char name[32];
    snprintf(name, sizeof name, "out/dock%04d.pdb", k);
    std::string file = dir.path + "/" + name;
    int s = solution_for(k - 1);
    EXPECT_TRUE(has(out, "Saving orientation " + std::to_string(k) + " (solution " +
                             std::to_string(s + 1) + ") to " + name + "\n"))
        << out;
    message_capture quiet;
    // Each saved file must read back into slot 2, which is then closed again.
    EXPECT_EQ(open_molecule(&molecule[2], 2, 3, file.c_str()), 1) << "read back " << k;
    close_molecule(&molecule[2]);
  }
  // The range stopped at 3, so no fourth file exists.
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/out/dock0004.pdb"));

  // A results file that cannot be written is an error and a failure.
  failures = vok_counted_failures();
  // /dev/full accepts the open but fails every write on Linux, exercising the write-failure path.
  std::string full = run_line("SAVE_SUMMARY /dev/full");
  EXPECT_TRUE(has(full, "*Error* Failed to write solutions file: /dev/full.\n** [")) << full;
  EXPECT_EQ(vok_counted_failures(), failures + 1);

  // The job's expansions stay while the grid does not change, and go when
  // it does.
  int order = molecule[0].shape_order;
  ASSERT_GT(order, 0);
  // With the matching grid set to 1.2 by hand, DOCKING_GRID_SIZE 1.2 keeps the expansion order.
  // 1.0 sets both slots' shape_order to -1.
  ss.grid_size = 1.2;
  run_line("DOCKING_GRID_SIZE 1.2");
  EXPECT_EQ(molecule[0].shape_order, order);
  run_line("DOCKING_GRID_SIZE 1.0");
  EXPECT_EQ(molecule[0].shape_order, -1);
  EXPECT_EQ(molecule[1].shape_order, -1);
}
