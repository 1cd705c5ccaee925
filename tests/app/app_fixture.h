// The application's molecules for its tests: the settings at their start
// values, the four global slots, and the bundled 1PPE structures (trypsin,
// its squash inhibitor and their complex, bound and unbound) opened into
// them; synthetic docking results placed by their angles and separation,
// and the bound pair with three such results as a job leaves them. Macro
// lines run as typed lines, and a tiny docking job of the bound pair runs
// from macro lines.
#pragma once

#include "../runtime/vok_capture.h"
#include "vok_cmd.h"
#include "vok_complex.h"
#include "vok_edits.h"
#include "vok_main.h"
#include "vok_mol.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_search_settings.h"
#include "vok_state.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

static const std::string k1PPE = std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_";

struct app_fixture : ::testing::Test {
  void SetUp() override {
    setenv("VOK_ROOT", VOK_SOURCE_DIR, 0);
    message_capture quiet;
    ASSERT_EQ(vok_setup(), 1);
  }
  void TearDown() override {
    vok_complex_close();
    // The model to dock outlives its molecule, as a setting does.
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]), molecule[i].dock_model = 0;
    for (int store = 1; store <= 3; store++) mol_close(store);
    vok_init_state();
  }
  // Opens examples/1PPE/1PPE_<name>.pdb into slot (store slot + 1).
  static void open(int slot, const std::string &name) {
    message_capture quiet;
    ASSERT_EQ(open_molecule(&molecule[slot], slot, slot + 1, (k1PPE + name + ".pdb").c_str()), 1)
        << name;
  }
  // Where atom i of a slot is drawn: the store's transform, the model chain
  // to the origin, then the slot's origin point.
  static point3 scene_pt(int slot, int i) {
    rigid_transform M;
    vok_mol_to_origin(&M, &molecule[slot], 1);
    mol_select(molecule[slot].store);
    point3 p = pt_tfpt(M, mol_atom_pt(i));
    point3 o = molecule[slot].origin;
    return pt_make(p.x + o.x, p.y + o.y, p.z + o.z);
  }
};

// One synthetic solution: energies and where it puts the ligand (ligand
// alpha, beta, gamma, receptor beta, gamma; radians) at separation r12.
struct fake_solution {
  float e_shape;
  float angles[5];
  float r12;
};

// Fills `docking` with the solutions, in the order given.
inline void make_results(const std::vector<fake_solution> &list) {
  ASSERT_EQ(allocate_docking_solutions(&docking, (int)list.size()), 1);
  docking.n_solutions = (int)list.size();
  for (size_t i = 0; i < list.size(); i++) {
    docking_solution &s = docking.solutions[i];
    s.receptor_model = s.ligand_model = 1;
    s.bumps = 0;
    s.e_shape = s.e_total = list[i].e_shape;
    s.ligand_alpha = list[i].angles[0], s.ligand_beta = list[i].angles[1];
    s.ligand_gamma = list[i].angles[2], s.receptor_beta = list[i].angles[3];
    s.receptor_gamma = list[i].angles[4];
    s.r12 = list[i].r12;
    s.reference_rms = -1.0f;
  }
}

// Three solutions of the bound 1PPE pair: the first and the third put the
// ligand in the same place, the second turns it by 90 degrees, far past
// the clustering threshold.
const std::vector<fake_solution> kThree = {
    {-30.0f, {0.2f, 0.3f, 0.1f, 0.0f, 0.0f}, 21.0f},
    {-20.0f, {0.2f, 1.87f, 0.1f, 0.0f, 0.0f}, 22.0f},
    {-10.0f, {0.2f, 0.3f, 0.1f, 0.0f, 0.0f}, 21.0f},
};

// The bound pair opened and placed for docking; with results, kThree as
// the results of a docking job (not yet clustered).
inline void place_bound_pair(bool with_results) {
  app_fixture::open(0, "r_b-matched");
  app_fixture::open(1, "l_b-matched");
  message_capture quiet;
  setup_molecules();
  if (!with_results) return;
  make_results(kThree);
  app.job_kind = 2;
}

struct post_job : app_fixture {
  void SetUp() override {
    app_fixture::SetUp();
    place_bound_pair(true);
  }
};

// Runs macro lines (one, or several separated by newlines) as the
// interpreter runs typed lines, outside any macro, so that a lesson records
// them; what they printed. Empty lines are passed over.
inline std::string run_line(const std::string &lines) {
  message_capture out;
  std::istringstream text(lines);
  for (std::string line; std::getline(text, line);) {
    std::vector<std::string> t;
    std::istringstream in(line);
    for (std::string w; in >> w && t.size() < 6;) t.push_back(w);
    if (t.empty()) continue;
    t.resize(6);
    auto arg = [&](int k) { return t[k].empty() ? nullptr : t[k].c_str(); };
    vok_run_cmd(t[0].c_str(), arg(1), arg(2), arg(3), arg(4), arg(5));
  }
  return out.text();
}

// The lines a run of macro lines leaves in a fresh lesson; what they
// printed in said.
inline std::string lesson_of(const std::string &line, std::string *said = nullptr) {
  vok_open_cmd();
  std::string out = run_line(line);
  if (said) *said = out;
  std::string lesson = vok_lesson_text() ? vok_lesson_text() : "";
  vok_close_cmd();
  return lesson;
}

// A docking job of the bound pair at a tiny setting, run from a macro: the
// settings no macro line reaches (coarse docking skins, the smallest
// samplings), then the macro's lines from opening the pair to the job.
// Put the disc cache somewhere scratch first.
inline void tiny_docking_settings() {
  for (int s = 0; s < 2; s++) molecule[s].mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
  ds.receptor_samples = ds.ligand_samples = 12;
}
inline std::string tiny_docking_lines() {
  return "OPEN_RECEPTOR " + k1PPE + "r_b-matched.pdb\n" + "OPEN_LIGAND " + k1PPE +
         "l_b-matched.pdb\n" +
         "DOCKING_MAIN_SCAN 0\n"
         "DOCKING_MAIN_SEARCH 6\n"
         "DOCKING_GRID_SIZE 1.2\n"
         "DOCKING_FFT_TYPE 1\n"
         "DOCKING_R12_RANGE 16\n"
         "DOCKING_R12_STEP 1.5\n"
         "DOCKING_R12_SUBSTEPS 0\n"
         "ACTIVATE_DOCKING\n";
}
