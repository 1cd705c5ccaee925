// The same docking gives the same answer: the unbound 1PPE pair, docked at
// small orders with a coarse 3D scan and its one-dimensional refinement, run
// serially and forked over 2 and 4 tasks (twice at 4, where the order in
// which the tasks hand their hits over differs from run to run). Every run
// must keep the same orientations in the same order and print the same
// counts.
#include "../runtime/vok_capture.h"
#include "vok_cache.h"
#include "vok_coeffs.h"
#include "vok_dock_state.h"
#include "vok_docker.h"
#include "vok_lock.h"
#include "vok_model.h"
#include "vok_search_params.h"
#include "vok_surface_hooks.h"
#include "vok_task.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One kept orientation, every field the docker fills from the search.
struct kept {
  unsigned id;
  int alpha, rm, lm;
  float e_total, e_shape, e_force, r12;
  float angles[5];
  bool operator==(const kept &o) const {
    return std::tie(id, alpha, rm, lm, e_total, e_shape, e_force, r12) ==
               std::tie(o.id, o.alpha, o.rm, o.lm, o.e_total, o.e_shape, o.e_force, o.r12) &&
           memcmp(angles, o.angles, sizeof angles) == 0;
  }
};

struct outcome {
  std::vector<kept> ranked;
  std::vector<std::string> counts;  // the lines that report counts, sorted
};

// The lines of a run's report that carry counts or ranks. The serial and the
// forked engines print them in different places among their timing lines,
// so they are compared as a sorted list.
std::vector<std::string> count_lines(const std::string &text) {
  static const char *const kinds[] = {"within threshold", "-> rank", "ranked", "Best start orientation",
                                      "Starting guess not found", "Energy range", "Saving top"};
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    for (const char *k : kinds)
      if (line.find(k) != std::string::npos) {
        out.push_back(line);
        break;
      }
  std::sort(out.begin(), out.end());
  return out;
}

struct same_answer : ::testing::Test {
  molecule_slot *rec = nullptr, *lig = nullptr;

  void SetUp() override {
    const std::string dir = VOK_SOURCE_DIR "/examples/1PPE/";
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
    vok_surface_install_hooks();
    ASSERT_TRUE(vok_molecule_slots());
    // Translations computed afresh in every run: what is compared is the
    // collection of the hits, not the matrix cache.
    static scratch_dir cache("vok_same_answer_cache");
    setenv("VOK_CACHE", cache.path.c_str(), 1);
    vok_cache_reset();
    vok_cache_mode(0);
    rec = &molecule[0];
    lig = &molecule[1];
    message_capture quiet;
    ASSERT_EQ(open_molecule(rec, 0, 1, (dir + "1PPE_r_u.pdb").c_str()), 1);
    ASSERT_EQ(open_molecule(lig, 1, 2, (dir + "1PPE_l_u.pdb").c_str()), 1);
    vok_model_setup_two(rec, lig, 0);
    for (molecule_slot *s : {rec, lig}) s->mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
    vok_correlation_reset();
  }
  void TearDown() override {
    vok_setup_tasks(0, 0);
    close_molecule(rec);
    close_molecule(lig);
  }

  outcome dock_with(const search_params &p, int ntask) {
    vok_setup_tasks(ntask, 0);
    docking_results res{};
    outcome o;
    {
      message_capture cap;
      vok_docker(const_cast<search_params *>(&p), &res, rec, lig);
      o.counts = count_lines(cap.text());
    }
    for (int i = 0; i < res.n_solutions; i++) {
      const docking_solution &s = res.solutions[i];
      kept k{s.id, s.alpha_index, s.receptor_model, s.ligand_model, s.e_total, s.e_shape, s.e_force, s.r12, {}};
      float a[5] = {s.ligand_alpha, s.ligand_beta, s.ligand_gamma, s.receptor_beta, s.receptor_gamma};
      memcpy(k.angles, a, sizeof a);
      o.ranked.push_back(k);
    }
    delete_docking_solutions(&res);
    return o;
  }
};

// The stages a default docking runs: a 3D scan, then the one-dimensional
// refinement of its best orientations, whose buffer culls while the tasks
// hand their twist minima over.
TEST_F(same_answer, AnyTaskCountAndHandOverOrderKeepsTheSameRanking) {
  search_params p;
  vok_search_defaults(&p, SEARCH_DOCKING);
  p.problem_type = 2;
  p.fft_type = 3;
  p.main_scan = 8;
  p.main_search = 10;
  p.receptor_samples = p.ligand_samples = 42;
  p.receptor_bandlimit = p.ligand_bandlimit = 12;
  p.r12_range = 6;
  p.r12_substeps = 0;
  // Out beyond the bound separation many orientations touch lightly, so far
  // more twist minima pass the first threshold than the refinement keeps.
  p.separation = lig->origin.z - rec->origin.z + 5.0;
  p.max_solutions = 300;
  vok_alloc_locks();
  vok_alloc_shared_mem();
  std::vector<int> tasks = {4, 4, 0, 2};
  std::vector<outcome> runs;
  for (int n : tasks) runs.push_back(dock_with(p, n));
  vok_setup_tasks(0, 0);
  vok_free_shared_mem();
  vok_free_locks();

  const outcome &first = runs[0];
  ASSERT_EQ((int)first.ranked.size(), 300);
  ASSERT_GE(first.counts.size(), 5u);
  for (size_t k = 1; k < runs.size(); k++) {
    SCOPED_TRACE("run " + std::to_string(k) + " with " + std::to_string(tasks[k]) + " tasks");
    EXPECT_EQ(runs[k].counts, first.counts);
    ASSERT_EQ(runs[k].ranked.size(), first.ranked.size());
    int differ = 0;
    for (size_t i = 0; i < first.ranked.size(); i++) differ += !(runs[k].ranked[i] == first.ranked[i]);
    EXPECT_EQ(differ, 0) << "ranked orientations that differ from the first run's";
  }
}

}  // namespace
