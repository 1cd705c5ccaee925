// The solution reports, the results files and the ranges of PDB files that
// a docking job's solutions are saved in, and what selecting a solution
// shows. The solutions are the three made-up ones of app_fixture.h on the
// bound 1PPE pair: after clustering, solutions 1 and 3 form cluster 1 and
// solution 2 cluster 2, in display order 1, 3, 2. Expected report numbers
// come from tools/make_report_oracles.py.
#include "app_fixture.h"
#include "vok_docking_settings.h"
#include "vok_jobs.h"
#include "vok_reports.h"
#include "vok_search_settings.h"
#include "vok_test_util.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

namespace {

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of text that match the whole pattern.
std::vector<std::string> matching(const std::string &text, const char *pattern) {
  std::vector<std::string> out;
  std::regex re(pattern);
  for (const std::string &line : lines_of(text))
    if (std::regex_match(line, re)) out.push_back(line);
  return out;
}

const char kRule75[] = "---------------------------------------------------------------------------\n";
// The message window shows a table report as one block: these frame it.
const std::string kBufferOn = "BUFFER_ON\n", kBufferOff = "BUFFER_OFF\n";

// Whether text ends with tail.
bool ends_with(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
const char kTableLine[] = R"( {3}\d {4}\d \d{3}:\d{3}( +-?\d+\.\d){6} +-?\d+ +-?\d+\.\d\d)";

// The post-job state: clustered and ordered, first solution selected.
struct clustered : post_job {
  void SetUp() override {
    post_job::SetUp();
    message_capture quiet;
    apply_clustering(1);
  }
};

// Runs f with the working directory at dir, so that relative paths land
// there; the directory is put back whatever f does.
template <class F>
void in_directory(const std::string &dir, F f) {
  std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.c_str()), 0) << dir;
  f();
  ASSERT_EQ(chdir(here.c_str()), 0) << here;
}

// A PDB ATOM or HETATM record's atom and residue fields, and its point.
struct atom_record {
  std::string name, residue;
  double x, y, z;
};

// The CA atoms in file order, from the first record on that follows the
// line starting with `after` (the whole file when after is empty).
std::vector<atom_record> ca_atoms(const std::string &text, const std::string &after = "") {
  std::vector<atom_record> out;
  bool on = after.empty();
  for (const std::string &line : lines_of(text)) {
    if (!on) {
      on = line.compare(0, after.size(), after) == 0;
      continue;
    }
    if (line.compare(0, 6, "ATOM  ") != 0 || line.size() < 54) continue;
    if (line.substr(12, 4) != " CA ") continue;
    out.push_back({line.substr(12, 4), line.substr(17, 10), std::stod(line.substr(30, 8)),
                   std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
  }
  return out;
}

// The 4 x 4 matrix printed after `label` in the block of `solution` of a
// docking results file.
bool block_matrix(const std::string &text, int solution, const std::string &label, double m[4][4]) {
  std::vector<std::string> lines = lines_of(text);
  const std::string want = "Solution: " + std::to_string(solution);
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i] != want) continue;
    for (size_t j = i; j < lines.size(); j++) {
      if (lines[j] != label || j + 4 >= lines.size()) continue;
      for (int r = 0; r < 4; r++) {
        std::istringstream row(lines[j + 1 + r]);
        for (int c = 0; c < 4; c++) row >> m[r][c];
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts

// The table starts with its header between rules, lists the solutions of
// the first max_clusters clusters in display order and ends with a rule of
// 75 dashes; the summary file lists every solution whatever the limit.
TEST_F(clustered, SummaryListsEverySolutionWhenTheTableIsCut) {
  const struct {
    const char *name;
    int max_clusters;
    std::vector<int> table;  // solution numbers the table lists
  } cases[] = {{"both clusters", 500, {1, 3, 2}}, {"first cluster only", 1, {1, 3}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    cs.max_clusters = c.max_clusters;
    message_capture said;
    print_solutions();
    const std::string &t = said.text();
    EXPECT_EQ(t.rfind(kBufferOn + "\n---- ---- ------- ------- ------- ------- ------- ------  --- -----\n"
                      "Clst Soln  Models  Etotal  Eshape  Eforce  Eair    Vshape Vclash  Bmp  RMS\n"
                      "---- ---- ------- ------- ------- ------- ------- ------- ------  --- -----\n",
                      0),
              0u)
        << t;
    std::vector<std::string> rows = matching(t, kTableLine);
    ASSERT_EQ(rows.size(), c.table.size()) << t;
    for (size_t i = 0; i < rows.size(); i++) EXPECT_EQ(std::stoi(rows[i].substr(5, 4)), c.table[i]) << rows[i];
    EXPECT_TRUE(ends_with(t, kRule75 + kBufferOff)) << "no complex: the rule ends it";

    scratch_dir dir("vok_reports_sum");
    std::string path = dir.file("run.sum");
    EXPECT_EQ(save_solutions(path.c_str()), 1);
    std::string sum = slurp(path);
    const char *kSumRule =
        "---- ---- ------- ------- ------- ------- ------- ------- ------  "
        "---------------------------------------------  --- -----";
    std::vector<std::string> lines = lines_of(sum);
    ASSERT_EQ(lines.size(), 6u) << sum;
    EXPECT_EQ(lines[0], kSumRule);
    EXPECT_EQ(lines[1], "Clst Soln  Models  Etotal  Eshape  Eforce   Eair  Vshape Vclash          "
                        "Lig(A,B,G)           Rec(B,G)     R12   Bmp  RMS");
    EXPECT_EQ(lines[2], kSumRule);
    // Display order 1, 3, 2: the angles in degrees and R12, then bumps and
    // RMS, after the table's first ten columns.
    const struct {
      const char *head, *tail;
    } rows_expected[] = {{"   1    1 000:000   -30.0", "   11.459  17.189   5.730   0.000   0.000 21.00   0  -1.00"},
                         {"   1    3 000:000   -10.0", "   11.459  17.189   5.730   0.000   0.000 21.00   0  -1.00"},
                         {"   2    2 000:000   -20.0", "   11.459 107.143   5.730   0.000   0.000 22.00   0  -1.00"}};
    for (int i = 0; i < 3; i++) {
      const std::string &line = lines[3 + i];
      EXPECT_EQ(line.substr(0, 25), rows_expected[i].head) << line;
      EXPECT_EQ(line.substr(line.size() - 58), rows_expected[i].tail) << line;
    }
  }
}

// With a complex open the table is followed by the cluster summary and a
// second rule; the table's lines keep their format.
TEST_F(clustered, TableWithComplexEndsWithTheClusterSummary) {
  open(2, "target");
  message_capture said;
  print_solutions();
  const std::string &t = said.text();
  EXPECT_EQ(matching(t, kTableLine).size(), 3u) << t;
  size_t summary = t.find(std::string(kRule75) + "Cluster summary for the top solutions from each of 2 clusters...\n");
  ASSERT_NE(summary, std::string::npos) << t;
  EXPECT_TRUE(ends_with(t, kRule75 + kBufferOff)) << t;
}

// Cluster statistics along the display order: size, the first Etotal, sum,
// mean, and the sum of Etotal / solution number.
TEST_F(clustered, ClusterStatisticsPerRunOfTheDisplayOrder) {
  message_capture said;
  print_clusters();
  EXPECT_EQ(said.text(),
            kBufferOn +
            "\n             Cluster Statistics"
            "\n             ------------------\n"
            "------- ----  -------  -------  -------  -------\n"
            "Cluster Size    Emin     Esum     Eave     Ewgt \n"
            "------- ----  -------  -------  -------  -------\n"
            "    1      2    -30.0    -40.0    -20.0    -33.3\n"
            "    2      1    -20.0    -20.0    -20.0    -10.0\n"
            "------- ----  -------  -------  -------  -------\n"
            "\n" + kBufferOff);
}

// The three texts of the solution on show; without one the table line
// carries the start separation as Vclash and the reference RMS (-1 before
// any complex), and the first short text names the molecules.
TEST_F(clustered, SolutionTextsFollowTheSelection) {
  const struct {
    const char *name;
    int number;  // selected (cluster view: a cluster)
    const char *line, *text1, *text2;
  } cases[] = {
      {"no solution", -1, "   0    0 000:000     0.0     0.0     0.0     0.0     0.0   31.5   0  -1.00\n",
       "Receptor: 1PPE_r_b-matched   Ligand: 1PPE_l_b-matched", ""},
      {"cluster 2", 1, nullptr, "Cluster: 2 Solution: 2 Models: 0:0 H-Bonds: -1 Bumps: 0 RMS: -1.00",
       "Etotal: -20.00 Eshape: -20.00 Eforce: 0.00 Eair: 0.00 Vshape: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    app.start_separation = 31.5;
    message_capture said;
    select_solution(c.number);
    print_solution();
    if (c.line) {
      EXPECT_EQ(said.text(), c.line);
    }
    EXPECT_EQ(said.text(), get_long_solution_text());
    EXPECT_EQ(matching(said.text(), kTableLine).size(), 1u) << said.text();
    EXPECT_EQ(std::string(get_solution_text1()), c.text1);
    EXPECT_EQ(std::string(get_solution_text2()).substr(0, strlen(c.text2)), c.text2);
  }
}

// The separations a docking or matching job will try: half the range either
// side (rounded down), the step and the count 2 trunc(half / step) + 1; a
// step of 0 or less, or a range below 0, tries the start alone.
TEST_F(app_fixture, SeparationReportCountsTheDistances) {
  const struct {
    const char *name;
    bool docking;
    int range, substeps, scan;
    double step;
    const char *said;
  } cases[] = {
      {"odd range with substeps", true, 41, 2, 18, 0.75,
       "\nR12 range: 41 Angstrom (+/- 20 A from starting orientation).\n"
       "R12 steps: 0.75 Angstrom -> total of 53 distances.\n"
       "R12 substeps: Final search will insert +/- 2 substeps of 0.38.\n"},
      {"no scan: the substep is the step", true, 41, 2, 0, 0.75,
       "\nR12 range: 41 Angstrom (+/- 20 A from starting orientation).\n"
       "R12 steps: 0.38 Angstrom -> total of 107 distances.\n"},
      {"substeps off", true, 40, 0, 18, 0.75,
       "\nR12 range: 40 Angstrom (+/- 20 A from starting orientation).\n"
       "R12 steps: 0.75 Angstrom -> total of 53 distances.\n"
       "R12 final search sub-stepping is off.\n"},
      {"step 0", true, 41, 0, 18, 0.0,
       "\nR12 range: 41 Angstrom (+/- 20 A from starting orientation).\n"
       "R12 steps: 0.00 Angstrom -> total of 1 distances.\n"
       "R12 final search sub-stepping is off.\n"},
      {"negative step, no scan", true, 41, 2, 0, -1.0,
       "\nR12 range: 41 Angstrom (+/- 20 A from starting orientation).\n"
       "R12 steps: -0.50 Angstrom -> total of 1 distances.\n"},
      {"matching", false, 10, 0, 6, 0.25,
       "R12 range: 10 Angstrom (+/- 5 A from starting orientation).\n"
       "R12 steps: 0.25 Angstrom -> total of 41 distances.\n"},
      {"matching, step 0", false, 41, 0, 6, 0.0,
       "R12 range: 41 Angstrom (+/- 20 A from starting orientation).\n"
       "R12 steps: 0.00 Angstrom -> total of 1 distances.\n"},
      // Settings a macro now refuses can still be set in code: the count
      // must hold without overflowing (the sanitizer build caught a
      // negative range doing so).
      {"a negative range spans nothing", false, -2147483000, 0, 6, 0.25,
       "R12 range: -2147483000 Angstrom (+/- -1073741500 A from starting orientation).\n"
       "R12 steps: 0.25 Angstrom -> total of 1 distances.\n"},
      {"a count past an int stops there", false, 2147483647, 0, 6, 0.25,
       "R12 range: 2147483647 Angstrom (+/- 1073741823 A from starting orientation).\n"
       "R12 steps: 0.25 Angstrom -> total of 2147483647 distances.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    search_params &p = c.docking ? ds : ss;
    p.r12_range = c.range, p.r12_substeps = c.substeps, p.main_scan = c.scan, p.r12_step = c.step;
    message_capture said;
    if (c.docking)
      print_info_docking();
    else
      print_info_matching();
    EXPECT_EQ(said.text(), c.said);
    EXPECT_EQ(p.r12_step, c.step) << "the step is kept as given";
  }
}

// ---------------------------------------------------------------------------
// Docking results file

// Both forms share the head; the matrix form holds one block per entry with
// its two matrices, the transform form one line per entry. In cluster view
// the entries are the clusters' best solutions, else every solution in
// display order.
TEST_F(clustered, ResultsFileFormsAndClusterView) {
  const struct {
    const char *name;
    int form, cluster_mode;
    std::vector<std::pair<int, int>> entries;  // cluster, solution
  } cases[] = {
      {"matrices, cluster view", 1, 1, {{1, 1}, {2, 2}}},
      {"matrices, every solution", 1, 0, {{1, 1}, {1, 3}, {2, 2}}},
      {"transforms, cluster view", 0, 1, {{1, 1}, {2, 2}}},
      {"transforms, every solution", 0, 0, {{1, 1}, {1, 3}, {2, 2}}},
  };
  const std::regex head(
      "# Docking file generated by [^\n]+ on [^\n]+\\.\n\n"
      "# ReceptorSourceFile: [^\n]*1PPE_r_b-matched\\.pdb\n"
      "# LigandSourceFile:   [^\n]*1PPE_l_b-matched\\.pdb\n"
      "# ComplexSourceFile:  None\n");
  const std::string kHashRule = "# " + std::string(59, '-');
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    cs.cluster_mode = c.cluster_mode;
    scratch_dir dir("vok_reports_vok");
    std::string path = dir.file("run.vok");
    message_capture said;
    EXPECT_EQ(save_matrix(path.c_str(), c.form), 1);
    EXPECT_EQ(said.text(), "");
    std::string text = slurp(path);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(text, m, head, std::regex_constants::match_continuous)) << text;
    std::vector<std::string> lines = lines_of(text);
    if (c.form == 0) {
      std::vector<std::string> rows =
          matching(text, R"(\d+ \d+ -?\d+\.\d\d -?\d+\.\d\d  (-?\d+\.\d{6} ){5}-?\d+\.\d{6})");
      ASSERT_EQ(rows.size(), c.entries.size()) << text;
      for (size_t i = 0; i < rows.size(); i++) {
        char want[32];
        snprintf(want, sizeof want, "%d %d -1.00 ", c.entries[i].first, c.entries[i].second);
        EXPECT_EQ(rows[i].rfind(want, 0), 0u) << rows[i];
      }
      EXPECT_NE(text.find("# Format: Cluster Solution RMS Etotal x y z alpha beta gamma\n"), std::string::npos);
      continue;
    }
    EXPECT_EQ(text.find("# Format:"), std::string::npos);
    std::vector<std::string> solutions = matching(text, R"(Solution: \d+)");
    std::vector<std::string> orientations = matching(text, R"(Orientation: \d+)");
    ASSERT_EQ(solutions.size(), c.entries.size()) << text;
    ASSERT_EQ(orientations.size(), c.entries.size());
    for (size_t i = 0; i < solutions.size(); i++) {
      EXPECT_EQ(orientations[i], "Orientation: " + std::to_string(c.entries[i].first));
      EXPECT_EQ(solutions[i], "Solution: " + std::to_string(c.entries[i].second));
    }
    // Two matrices per block, each ending with the fixed fourth row, and a
    // hash rule after every block as after the head.
    const std::string last_row = "  0.000000e+00   0.000000e+00   0.000000e+00   1.000000e+00 ";
    EXPECT_EQ(occurrences(text, last_row + "\n"), 2 * c.entries.size());
    EXPECT_EQ(matching(text, R"(( +-?\d\.\d{6}e[+-]\d\d ){4})").size(), 8 * c.entries.size());
    EXPECT_EQ(occurrences(text, kHashRule + "\n"), 1 + c.entries.size());
    EXPECT_EQ(lines.back(), kHashRule);
  }
}

// The matrices place the molecules as the range files do: the ligand matrix
// takes the ligand file's atoms onto the ligand of the solution's PDB file,
// the receptor matrix leaves the receptor where its file has it.
TEST_F(clustered, MatricesPlaceTheMoleculesAsThePdbFilesDo) {
  cs.cluster_mode = 0;
  scratch_dir dir("vok_reports_place");
  message_capture quiet;
  ASSERT_EQ(save_matrix(dir.file("run.vok").c_str(), 1), 1);
  ASSERT_EQ(save_range_multi(2, 2, dir.path.c_str(), "dock", "pdb"), 1);  // solution 3
  std::string vok = slurp(dir.file("run.vok")), pdb = slurp(dir.file("dock0002.pdb"));
  const struct {
    const char *name, *source, *label, *after;
  } cases[] = {{"ligand", "l_b-matched", "LigandMatrix:", "REMARK    Docked ligand coordinates..."},
               {"receptor", "r_b-matched", "ReceptorMatrix:", "REMARK    Docked receptor coordinates..."}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    double M[4][4];
    ASSERT_TRUE(block_matrix(vok, 3, c.label, M)) << vok;
    std::vector<atom_record> from = ca_atoms(slurp(k1PPE + c.source + ".pdb"));
    std::vector<atom_record> to = ca_atoms(pdb, c.after);
    ASSERT_GE(to.size(), from.size());
    ASSERT_GT(from.size(), 10u);
    for (size_t i = 0; i < from.size(); i++) {
      ASSERT_EQ(from[i].residue, to[i].residue) << i;
      const double p[3] = {from[i].x, from[i].y, from[i].z}, q[3] = {to[i].x, to[i].y, to[i].z};
      for (int r = 0; r < 3; r++) {
        double v = M[r][3];
        for (int k = 0; k < 3; k++) v += M[r][k] * p[k];
        EXPECT_NEAR(v, q[r], 2e-3) << from[i].residue << " axis " << r;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Ranges of orientations

// SAVE_RANGE 1 3 out dock pdb with every solution shown: out/dock0001.pdb
// to 0003, each named in a message and read back by Vok's reader with
// every atom of the pair; unified models go into out/dock.pdb as MODELs.
TEST_F(clustered, SavedRangeReadsBack) {
  cs.cluster_mode = 0;
  int n_rec, n_lig, unused;
  mol_select(molecule[0].store);
  mol_structure(&unused, &unused, &n_rec, &unused);
  mol_select(molecule[1].store);
  mol_structure(&unused, &unused, &n_lig, &unused);
  scratch_dir dir("vok_reports_range");
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("out")));
  std::string said;
  int multi = 0, single = 0;
  in_directory(dir.path, [&] {
    message_capture m;
    multi = save_range_multi(1, 3, "out", "dock", "pdb");
    single = save_range_single(1, 3, "out/", "dock", "pdb");
    said = m.text();
  });
  EXPECT_EQ(multi, 3);
  EXPECT_EQ(single, 3);
  EXPECT_NE(said.find("Saving orientation 1 (solution 1) to out/dock0001.pdb\n"
                      "Saving orientation 2 (solution 3) to out/dock0002.pdb\n"
                      "Saving orientation 3 (solution 2) to out/dock0003.pdb\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Saving orientation 3 (solution 2) to out/dock.pdb model 3\n"), std::string::npos) << said;
  const struct {
    const char *file;
    int models;
  } files[] = {{"dock0001.pdb", 0}, {"dock0002.pdb", 0}, {"dock0003.pdb", 0}, {"dock.pdb", 3}};
  for (const auto &f : files) {
    SCOPED_TRACE(f.file);
    std::string path = dir.file("out/" + std::string(f.file));
    std::string text = slurp(path);
    EXPECT_EQ(text.rfind("REMARK    File generated by ", 0), 0u);
    EXPECT_EQ(occurrences(text, "\nMODEL "), (size_t)f.models);
    message_capture quiet;
    ASSERT_EQ(mol_open(3, path.c_str()), 3) << quiet.text();
    int atoms = 0;
    mol_structure(&unused, &unused, &atoms, &unused);
    EXPECT_EQ(atoms, (f.models ? f.models : 1) * (n_rec + n_lig));
    mol_close(3);
  }
}

// The folder, prefix, number and extension are checked together: each may
// fit while the path they make does not, and such a path is refused whole,
// by name, before the first file (cut, it would name another file). A path
// of exactly 256 characters is written.
TEST_F(clustered, LongRangePathsAreCheckedWhole) {
  scratch_dir dir("vok_reports_long");
  std::string deep = dir.path;
  for (int i = 0; i < 2; i++) deep += "/" + std::string(90, 'a' + i);
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  ASSERT_LT(deep.size(), 240u);
  // deep/prefix0001.pdb and deep/prefix.pdb at exactly 256 characters.
  const std::string fits(256 - deep.size() - sizeof "/0001.pdb" + 1, 'p');
  const std::string fits_single = fits + "1234";
  message_capture said;
  EXPECT_EQ(save_range_multi(1, 1, deep.c_str(), fits.c_str(), "pdb"), 1);
  EXPECT_EQ(save_range_single(1, 2, (deep + "/").c_str(), fits_single.c_str(), "pdb"), 2);
  EXPECT_TRUE(std::filesystem::exists(deep + "/" + fits + "0001.pdb"));
  EXPECT_TRUE(std::filesystem::exists(deep + "/" + fits_single + ".pdb"));
  EXPECT_EQ(said.text().find("*Error*"), std::string::npos) << said.text();

  scratch_dir out("vok_reports_over");
  std::string over = out.path;
  for (int i = 0; i < 2; i++) over += "/" + std::string(90, 'a' + i);
  ASSERT_TRUE(std::filesystem::create_directories(over));
  const std::string prefix(256 - over.size() - sizeof "/0001.pdb" + 1, 'p');
  const struct {
    const char *name;
    std::function<int()> save;
    std::string refused;
  } cases[] = {
      {"one file each, only the widest number past the limit",
       [&] { return save_range_multi(1, 10000, over.c_str(), prefix.c_str(), "pdb"); },
       over + "/" + prefix + "10000.pdb"},
      {"one file of models", [&] { return save_range_single(1, 2, over.c_str(), (prefix + "12345").c_str(), "pdb"); },
       over + "/" + prefix + "12345.pdb"},
      {"a long extension", [&] { return save_range_multi(1, 1, over.c_str(), "dock", std::string(60, 'e').c_str()); },
       over + "/dock0001." + std::string(60, 'e')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    said.clear();
    EXPECT_EQ(c.save(), -1);
    EXPECT_EQ(said.text(), "*Error* Path name longer than 256 characters refused: " + c.refused + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(over)) << "nothing written";
  }
}

// ---------------------------------------------------------------------------
// Nothing to save, and files that cannot be written

// Without a job nothing is written and each writer says why, as an error:
// a run asked to save results it does not have has failed.
TEST_F(app_fixture, SavingWithoutAJobSaysWhyAndWritesNothing) {
  const struct {
    const char *name;
    int job_kind;
    int (*save)(const char *dir);
    const char *said;
  } cases[] = {
      {"summary", 0, [](const char *d) { return save_solutions((std::string(d) + "/a.sum").c_str()); },
       "*Error* There are no docking solutions to save - no file written.\n"},
      {"docking file", 0, [](const char *d) { return save_matrix((std::string(d) + "/a.vok").c_str(), 1); },
       "*Error* There are no docking results to save.\n"},
      {"transform file of a job that kept nothing", 2,
       [](const char *d) { return save_matrix((std::string(d) + "/a.vok").c_str(), 0); },
       "*Error* There are no docking results to save.\n"},
      {"one file of models", 0, [](const char *d) { return save_range_single(1, 3, d, "dock", "pdb"); },
       "*Error* There are no docking solutions to save.\n"},
      {"numbered files", 0, [](const char *d) { return save_range_multi(1, 3, d, "dock", "pdb"); },
       "*Error* There are no docking solutions to save.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    app.job_kind = c.job_kind;
    scratch_dir dir("vok_reports_nojob");
    message_capture said;
    EXPECT_EQ(c.save(dir.path.c_str()), 0);
    EXPECT_EQ(said.text(), c.said);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  }
}

// A file in a missing directory, or on a full device (/dev/full, reached
// through a link so that the writers' own names lead there), is reported
// with its name and the system's reason; the results and the selection are
// untouched, and a range stops at its first failed file.
TEST_F(clustered, UnwritableResultsFilesAreReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  enum where { MISSING_DIR, FULL_DEVICE };
  const struct {
    const char *name;
    where to;
    const char *file;  // what the writer opens in the directory
    int (*save)(const std::string &dir);
    const char *what;  // the kind of file the error names
    int saying;        // "Saving orientation" lines before the error
  } cases[] = {
      {"summary, missing directory", MISSING_DIR, "a.sum",
       [](const std::string &d) { return save_solutions((d + "/a.sum").c_str()); }, "solutions file", 0},
      {"summary, full device", FULL_DEVICE, "a.sum",
       [](const std::string &d) { return save_solutions((d + "/a.sum").c_str()); }, "solutions file", 0},
      {"docking file, missing directory", MISSING_DIR, "a.vok",
       [](const std::string &d) { return save_matrix((d + "/a.vok").c_str(), 1); }, "docking matrix file", 0},
      {"docking file, full device", FULL_DEVICE, "a.vok",
       [](const std::string &d) { return save_matrix((d + "/a.vok").c_str(), 1); }, "docking matrix file", 0},
      {"transform file, full device", FULL_DEVICE, "a.vok",
       [](const std::string &d) { return save_matrix((d + "/a.vok").c_str(), 0); }, "docking matrix file", 0},
      {"numbered files, missing directory", MISSING_DIR, "dock0001.pdb",
       [](const std::string &d) { return save_range_multi(1, 3, d.c_str(), "dock", "pdb"); }, "PDB file", 1},
      {"numbered files, full device", FULL_DEVICE, "dock0001.pdb",
       [](const std::string &d) { return save_range_multi(1, 3, d.c_str(), "dock", "pdb"); }, "PDB file", 1},
      {"one file of models, missing directory", MISSING_DIR, "dock.pdb",
       [](const std::string &d) { return save_range_single(1, 3, d.c_str(), "dock", "pdb"); }, "PDB file", 0},
      {"one file of models, full device", FULL_DEVICE, "dock.pdb",
       [](const std::string &d) { return save_range_single(1, 3, d.c_str(), "dock", "pdb"); }, "PDB file", 2},
  };
  const std::vector<int> order(docking.order, docking.order + docking.n_solutions);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir scratch("vok_reports_fail");
    std::string dir = scratch.path;
    if (c.to == MISSING_DIR)
      dir += "/missing";
    else
      std::filesystem::create_symlink("/dev/full", scratch.file(c.file));
    std::string path = dir + "/" + c.file;
    message_capture said;
    EXPECT_EQ(c.save(dir), -1);
    const char *reason = strerror(c.to == MISSING_DIR ? ENOENT : ENOSPC);
    std::string error = std::string("*Error* Failed to write ") + c.what + ": " + path + ".\n** [" + reason + "]\n";
    const std::string &t = said.text();
    ASSERT_GE(t.size(), error.size()) << t;
    EXPECT_EQ(t.substr(t.size() - error.size()), error) << t;
    EXPECT_EQ(occurrences(t, "*Error* "), 1u) << t;
    EXPECT_EQ(occurrences(t, "Saving orientation"), (size_t)c.saying) << t;
    EXPECT_EQ(docking.n_solutions, 3);
    EXPECT_EQ(std::vector<int>(docking.order, docking.order + 3), order);
    EXPECT_EQ(app.current_solution, 0);
    EXPECT_EQ(app.selected_solution, 0);
  }
}

// ---------------------------------------------------------------------------
// Selection and what it shows

namespace {
struct view_log {
  int docking = -2, matching = -2, docking_max = -2;
  double distance = -1.0, scene = -1.0;
  int redraws = 0;
};
view_log shown;
const job_view_hooks kRecording = {
    [](int n) { shown.docking = n; },      [](int n) { shown.matching = n; },
    [](int n) { shown.docking_max = n; },  [](double r) { shown.distance = r; },
    [](double r) { shown.scene = r; },     [] { shown.redraws++; },
};
}  // namespace

// Selecting shows the number on the job's browser (the docking browser for
// docking kinds, the matching one for kind 1), the solution's R12 as the
// separation (the start separation for assembly docking and without a
// solution), plus the shift in the scene; the slots show the solution's
// models, or their display model without one.
TEST_F(clustered, SelectionShowsTheSolution) {
  const struct {
    const char *name;
    int job_kind, cluster_mode, number;
    int docking, matching;  // browser numbers
    double separation;
    int current, model;  // solution index and the slots' current model
  } cases[] = {
      {"docking, cluster 2", 2, 1, 1, 1, -1, 22.0, 1, 1},
      {"docking, position 2", 2, 0, 1, 1, -1, 21.0, 2, 1},
      {"matching", 1, 1, 1, -1, 1, 22.0, 1, 1},
      {"assembly docking keeps the start", 3, 1, 1, 1, -1, 30.0, 1, 1},
      {"past the clusters: none", 2, 1, 2, -1, -1, 30.0, -1, 0},
      {"none", 2, 1, -1, -1, -1, 30.0, -1, 0},
  };
  vok_set_job_view_hooks(&kRecording);
  app.start_separation = 30.0;
  app.molecule_shift = 1.5;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    app.job_kind = c.job_kind;
    cs.cluster_mode = c.cluster_mode;
    shown = view_log();
    message_capture quiet;
    EXPECT_EQ(select_solution(c.number), c.current);
    EXPECT_EQ(app.current_solution, c.current);
    EXPECT_EQ(app.selected_solution, c.current < 0 ? -1 : c.number);
    EXPECT_EQ(shown.docking, c.docking);
    EXPECT_EQ(shown.matching, c.matching);
    EXPECT_DOUBLE_EQ(app.molecule_separation, c.separation);
    EXPECT_DOUBLE_EQ(shown.distance, c.separation);
    EXPECT_DOUBLE_EQ(shown.scene, c.separation + 1.5);
    for (int slot = 0; slot < 2; slot++) EXPECT_EQ(molecule[slot].current_model, c.model) << slot;
  }
  vok_set_job_view_hooks(nullptr);
}

// The browsing keys step through the numbers of the view, drop pending
// edits and print the new line; the browser's range is the count of
// numbers.
TEST_F(clustered, BrowsingStepsThroughTheNumbers) {
  vok_set_job_view_hooks(&kRecording);
  const struct {
    const char *name;
    int cluster_mode, from, key, to, numbers;
  } cases[] = {
      {"next cluster", 1, 0, SOLUTION_NEXT, 1, 2},
      {"past the last cluster: none", 1, 1, SOLUTION_NEXT, -1, 2},
      {"last cluster", 1, 0, SOLUTION_LAST, 1, 2},
      {"last solution", 0, 0, SOLUTION_LAST, 2, 3},
      {"previous from the first: none", 0, 0, SOLUTION_PREVIOUS, -1, 3},
      {"home: none", 0, 2, SOLUTION_NONE, -1, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    cs.cluster_mode = c.cluster_mode;
    shown = view_log();
    message_capture said;
    post_clustering(0);
    EXPECT_EQ(shown.docking_max, c.numbers);
    select_solution(c.from);
    app.edit_rotation[1] = tf_rotz(0.5);
    said.clear();
    browse_solutions(c.key);
    EXPECT_EQ(app.selected_solution, c.to);
    EXPECT_EQ(said.text(), get_long_solution_text());
    EXPECT_NEAR(app.edit_rotation[1].m[0][1], 0.0, 1e-12) << "edits dropped";
    EXPECT_EQ(shown.redraws, 2);
  }
  vok_set_job_view_hooks(nullptr);
}
