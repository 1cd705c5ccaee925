// Saves on a disk that fills up: every file the application writes for the
// user (structures plain and compressed, the docking, transform and summary
// files, ranges of orientations, lessons) either takes its name whole or
// leaves the earlier file of that name as it was, with no temporary beside
// it. Once a full disk left a cut PDB file, a corrupt archive, a part-written
// docking file and an empty summary in place of the earlier ones.
#include "app_fixture.h"
#include "vok_docking_settings.h"
#include "vok_jobs.h"
#include "vok_log.h"
#include "vok_reports.h"
#include "vok_test_util.h"
#include "../runtime/vok_child.h"

#include <functional>

namespace {

// Room left on the "disk": less than any of these files needs.
const rlim_t kRoom = 100;

const char kEarlier[] = "the earlier file, which a failed save must leave whole\n";

// Docking results clustered, every solution shown, as a job leaves them.
struct failed_save : post_job {
  void SetUp() override {
    post_job::SetUp();
    message_capture quiet;
    apply_clustering(1);
    cs.cluster_mode = 0;
  }
};

}  // namespace

TEST_F(failed_save, FailedSaveKeepsTheOldFile) {
  const struct {
    const char *name;
    const char *file;  // the earlier file in the folder, which the save replaces
    std::function<std::string(const std::string &dir)> save;  // what it said
  } cases[] = {
      {"receptor", "r.pdb", [](const std::string &d) { return run_line("SAVE_RECEPTOR " + d + "/r.pdb"); }},
      {"receptor, gzip", "r.pdb.gz", [](const std::string &d) { return run_line("SAVE_RECEPTOR " + d + "/r.pdb.gz"); }},
      {"ligand, bzip2", "l.pdb.bz2", [](const std::string &d) { return run_line("SAVE_LIGAND " + d + "/l.pdb.bz2"); }},
      {"both", "b.pdb", [](const std::string &d) { return run_line("SAVE_BOTH " + d + "/b.pdb"); }},
      {"docking file", "d.dock", [](const std::string &d) { return run_line("SAVE_DOCKING " + d + "/d.dock"); }},
      {"transform file", "t.trans", [](const std::string &d) { return run_line("SAVE_TRANSFORM " + d + "/t.trans"); }},
      {"summary", "s.summary", [](const std::string &d) { return run_line("SAVE_SUMMARY " + d + "/s.summary"); }},
      {"range, numbered files", "dock0001.pdb",
       [](const std::string &d) {
         app.unify_models = 0;
         return run_line("SAVE_RANGE 1 2 " + d + " dock pdb");
       }},
      {"range, one file of models", "dock.pdb",
       [](const std::string &d) {
         app.unify_models = 1;
         return run_line("SAVE_RANGE 1 2 " + d + " dock pdb");
       }},
      {"lesson", "l.mac",
       [](const std::string &d) {
         vok_open_cmd();
         run_line("DOCKING_GRID_SIZE 1.2\nDOCKING_R12_STEP 1.5\nDOCKING_R12_RANGE 16\nDOCKING_MAIN_SEARCH 6\n"
                  "DOCKING_MAIN_SCAN 0\nDOCKING_FFT_TYPE 1");
         message_capture said;
         vok_save_cmd((d + "/l.mac").c_str());
         vok_close_cmd();
         return said.text();
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir("vok_failed_save");
    const std::string path = dir.file(c.file);
    ASSERT_TRUE(write_file(path, kEarlier));
    const auto before = folder_files(dir.path);
    std::string out;
    int status = child_with_file_limit(kRoom, [&] {
      int errors = vok_error_count();
      std::string text = c.save(dir.path);
      bool told = text.find(c.file) != std::string::npos &&
                  (vok_error_count() > errors || text.find("*Warning* Failed") != std::string::npos);
      printf("%s", text.c_str());
      return told ? 1 : 0;
    }, &out);
    EXPECT_EQ(status, 1) << "the failure was not reported:\n" << out;
    EXPECT_EQ(folder_files(dir.path), before) << out;

    // With room, the same save replaces the file: so the failing one had
    // more to write than the room left.
    c.save(dir.path);
    std::string now = slurp(path);
    EXPECT_NE(now, kEarlier);
    EXPECT_GT(now.size(), (size_t)kRoom);
    EXPECT_EQ(folder_files(dir.path).size(), before.size() + (c.file == std::string("dock0001.pdb") ? 1 : 0));
  }
}
