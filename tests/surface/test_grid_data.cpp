// The probe names and the probe table reader: comments, blank and bad lines,
// names too long for their field, a missing file, a table larger than the
// reader's first block; and the probe densities when the table is missing.
#include "../runtime/vok_capture.h"
#include "coeffs_fixture.h"
#include "vok_grid_data.h"
#include "vok_probe_coeffs.h"
#include "vok_surface_hooks.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A scratch directory under $TMPDIR (else /tmp) that VOK_DATA and VOK_ROOT
// point to for the test's life; both are put back afterwards.
struct table_dir : ::testing::Test {
  // VOK_ROOT is put back from a string that is empty when it was unset, while VOK_DATA keeps
  // had_data so that an unset one is unset again rather than left empty.
  std::string dir, old_root, old_data;
  bool had_data = false;

  // mkdtemp rewrites the XXXXXX of its writable buffer in place and returns null on failure, which
  // stops the setup; both variables then name the same directory, so the reader looks there
  // whichever one it uses.
  void SetUp() override {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vok_grid_XXXXXX";
    ASSERT_TRUE(mkdtemp(&pattern[0]));
    dir = pattern;
    old_root = getenv("VOK_ROOT") ? getenv("VOK_ROOT") : "";
    had_data = getenv("VOK_DATA") != nullptr;
    if (had_data) old_data = getenv("VOK_DATA");
    setenv("VOK_DATA", dir.c_str(), 1);
    setenv("VOK_ROOT", dir.c_str(), 1);
  }
  // The error_code overload of remove_all reports failure in ec instead of throwing, so teardown
  // always goes on to restore the environment.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    setenv("VOK_ROOT", old_root.c_str(), 1);
    if (had_data)
      setenv("VOK_DATA", old_data.c_str(), 1);
    else
      unsetenv("VOK_DATA");
  }
  // Writes the text as grid_data.dat, the name the missing-table test sees in the failure message.
  void table(const std::string &text) { ASSERT_TRUE(write_file(dir + "/grid_data.dat", text)); }
};

// rows is what vok_open_grid_data returns; bad is how many "Bad grid line ignored: " messages the
// read prints.
struct line_case {
  const char *name;
  const char *text;
  int rows, bad;
  const char *message;  // a text the read must print, or null
};

}  // namespace

// 990 is its own opposite and 993 and 996 are each other's; 991 and 0 have no name, and an empty
// name has no opposite.
TEST(ProbeNames, CodesNamesAndOpposites) {
  const struct {
    int code;
    const char *name, *opposite;
  } cases[] = {{990, "DRY", "DRY"}, {993, "N3+", "O::"}, {996, "O::", "N3+"}, {991, "", ""}, {0, "", ""}};
  for (const auto &c : cases) {
    const char *name = probe_num_to_name(c.code);
    EXPECT_STREQ(name, c.name) << c.code;
    EXPECT_STREQ(probe_name_to_opposite(name), c.opposite) << c.code;
  }
  // The opposite's name is the stored string itself, and only stored strings
  // are recognised.
  EXPECT_EQ(probe_name_to_opposite(probe_num_to_name(993)), probe_num_to_name(996));
  char copy[] = "N3+";
  EXPECT_STREQ(probe_name_to_opposite(copy), "");
}

TEST_F(table_dir, LinesOfTheTable) {
  // A # after the probe leaves four fields, so the printed bad line stops where the comment began;
  // five characters is the longest accepted atom name, six is refused.
  const line_case cases[] = {
      {"a row and a # comment", "N     N_am  LYS   O::   -4.0  # donor\n", 1, 0, nullptr},
      {"a row and a ! comment", "CB C_ali ALA DRY -1.0 ! apolar\n", 1, 0, nullptr},
      {"a line holding only a ! comment", "! donors\n", 0, 0, nullptr},
      {"blank lines", "\n   \n\t\n", 0, 0, nullptr},
      {"three names and no number", "N N_am LYS\n", 0, 1, "*Warning* Bad grid line ignored: N N_am LYS\n"},
      {"a value that is no number", "N N_am LYS O:: strong\n", 0, 1, "Bad grid line ignored: N N_am LYS O:: strong\n"},
      {"a name of five characters", "NAMEX x LYS O:: 1.0\n", 1, 0, nullptr},
      {"a name of six characters", "NAMEXY x LYS O:: 1.0\n", 0, 1, "Bad grid line ignored: NAMEXY x LYS O:: 1.0\n"},
      {"a residue name of six characters", "N x LYSINE O:: 1.0\n", 0, 1, nullptr},
      {"the rest is read after a bad line", "N x LYS O:: -4\nbad line\nO x ASP N3+ -4\n", 2, 1, ", line 2:"},
      {"a comment cut before the value", "N x LYS O:: # -4.0\n", 0, 1, "Bad grid line ignored: N x LYS O:: \n"},
  };
  // Each case writes a fresh table and reopens it, so rows and bad count that case alone.
  for (const line_case &c : cases) {
    table(c.text);
    message_capture m;
    EXPECT_EQ(vok_open_grid_data(), c.rows) << c.name;
    EXPECT_EQ(occurrences(m.text(), "Bad grid line ignored: "), (size_t)c.bad) << c.name << "\n" << m.text();
    if (c.message) {
      EXPECT_NE(m.text().find(c.message), std::string::npos) << c.name << "\n" << m.text();
    }
  }
}

// The same atom may appear with two probes and both are found; a match needs exact case and no
// padding, and NZ does not match N by prefix.
TEST_F(table_dir, LookupIsExactAndInFileOrder) {
  table("N x LYS O:: -4\nO x ASP N3+ -4\nOG x SER O:: -4\nOG x SER N3+ -4\n");
  message_capture m;
  ASSERT_EQ(vok_open_grid_data(), 4);
  const struct {
    const char *residue, *atom, *probe;
    int want;
  } cases[] = {{"LYS", "N", "O::", 1}, {"LYS", "N", "N3+", 0}, {"ASP", "O", "N3+", 1}, {"SER", "OG", "O::", 1},
               {"SER", "OG", "N3+", 1}, {"lys", "N", "O::", 0},  {"LYS", "NZ", "O::", 0}, {"LYS", "N ", "O::", 0}};
  for (const auto &c : cases) EXPECT_EQ(vok_grid_data(c.residue, c.atom, c.probe), c.want) << c.residue << " " << c.atom << " " << c.probe;
  vok_grid_test();
  // vok_grid_test prints each row's index right-aligned in six columns and its value to three
  // decimals.
  EXPECT_NE(m.text().find("     0 N x LYS O:: -4.000\n"), std::string::npos) << m.text();
  EXPECT_NE(m.text().find("     3 OG x SER N3+ -4.000\n"), std::string::npos) << m.text();
}

TEST_F(table_dir, ALargeTableIsReadWhole) {
  std::string text;
  // Row i has value -0.5 i, so the last row, A1199, holds -599.5 and prints as -599.500.
  for (int i = 0; i < 1200; i++) text += "A" + std::to_string(i) + " x RES DRY " + std::to_string(-0.5 * i) + "\n";
  table(text);
  message_capture m;
  EXPECT_EQ(vok_open_grid_data(), 1200);
  EXPECT_EQ(vok_grid_data("RES", "A1199", "DRY"), 1);
  EXPECT_EQ(vok_grid_data("RES", "A0", "DRY"), 1);
  m.clear();
  vok_grid_test();
  // One newline per row means the dump prints all 1200 rows and nothing else.
  EXPECT_EQ(occurrences(m.text(), "\n"), 1200u);
  EXPECT_NE(m.text().find("  1199 A1199 x RES DRY -599.500\n"), std::string::npos);
}

// Without the file every lookup tries again and answers 0, so the densities
// stay zero.
TEST_F(table_dir, MissingTableGivesZeroDensities) {
  message_capture m;
  EXPECT_EQ(vok_open_grid_data(), 0);
  EXPECT_NE(m.text().find("Failed to open grid data file: "), std::string::npos) << m.text();
  EXPECT_NE(m.text().find("grid_data.dat\n"), std::string::npos) << m.text();
  EXPECT_NE(m.text().find("Make sure that VOK_ROOT is set to Vok's home directory.\n"), std::string::npos);
  m.clear();
  // Each lookup tries to open the file again, so two lookups give two failure messages.
  EXPECT_EQ(vok_grid_data("LYS", "N", "O::"), 0);
  EXPECT_EQ(vok_grid_data("LYS", "N", "O::"), 0);
  EXPECT_EQ(occurrences(m.text(), "Failed to open grid data file: "), 2u);

  vok_surface_install_hooks();
  ASSERT_TRUE(vok_molecule_slots());
  make_molecule(&molecule[0], 1, {{"LYS", "1", "N", {1.5, 0, 0}, 0, ' ', 1}, {"LYS", "1", "NZ", {0, 2, 0}, 0, ' ', 1}});
  // The second slot carries codes 993 and 990, which the name test maps to N3+ and DRY.
  make_molecule(&molecule[1], 2, {{"GLY", "1", "CA", {0, 0, 9}, 0, ' ', 1}}, {}, {993, 990});
  alloc_probe(&molecule[0], 1, 5);
  m.clear();
  vok_gtau_calc3(&molecule[0], 1, &molecule[1], 5);
  // With no table there are no samples, so each of the eight probe expansions of model 1 keeps
  // zero magnitude.
  EXPECT_NE(m.text().find("Grid-specific densities to N = 5 (0 samples)"), std::string::npos) << m.text();
  for (int i = 0; i < 8; i++) EXPECT_EQ(anlm_mag(5, molecule[0].models[1].coeffs.probe[i]), 0.0) << i;
  close_molecule(&molecule[0]);
  close_molecule(&molecule[1]);
}
