// The coefficient gate before a search: the probe-radius warnings, which
// groups each correlation type builds, reuse and dropping by order, the
// shared skin grid of two single models, the spawned ligand's copies, the
// release of the skin surface's extras, allocation failures, and the shape
// expansion of a real molecule turned in its docking frame against the
// Wigner rotation of the unturned one.
#include "../runtime/vok_capture.h"
#include "coeffs_fixture.h"
#include "vok_coeffs.h"
#include "vok_electro.h"
#include "vok_fnval.h"
#include "vok_jab.h"
#include "vok_model.h"
#include "vok_msurface.h"
#include "vok_search_settings.h"
#include "vok_surface_hooks.h"
#include "vok_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// GRID energy points of the receptor for probe slots 0 and 1.
const std::vector<fixture_energy> kEnergies = {
    {{3.0, 0.0, 0.0}, 0, -2.0f}, {{0.0, 3.5, 0.0}, 1, -1.5f}, {{0.0, 0.0, -3.0}, 0, 0.5f}};

const char kSkinsLine[] = "Calculating surface skins: Grid = 1.20A\n";
const char kSampling[] = "Sampling surface and interior volumes for molecule ";
const char kElectro[] = "Calculating electrostatics for molecule ";

enum { SHAPE = 1, ELEC = 2, PROBE = 4 };

// 1 when all of the group's vectors are there, 0 when none is, -1 for a
// group left half made.
int group_state(double *const *v, int count) {
  int held = 0;
  for (int i = 0; i < count; i++) held += v[i] != nullptr;
  return held == count ? 1 : held == 0 ? 0 : -1;
}

// The groups held by a model as SHAPE | ELEC | PROBE bits; -1 when one of
// them is half made.
int groups(const model_record &m) {
  model_coeffs c = m.coeffs;
  int s = group_state(c.shape, 2), e = group_state(c.elec, 2), p = group_state(c.probe, 8);
  if (s < 0 || e < 0 || p < 0) return -1;
  return (s ? SHAPE : 0) | (e ? ELEC : 0) | (p ? PROBE : 0);
}

struct gate : ::testing::Test {
  search_params p;
  molecule_slot *rec = nullptr, *lig = nullptr;
  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    ASSERT_TRUE(vok_molecule_slots());
  }
  void SetUp() override {
    ASSERT_EQ(vok_search_defaults(&p, SEARCH_DOCKING), 0);
    p.main_search = 6;
    p.grid_size = 1.2;
    p.electrostatics = 0;
    rec = &molecule[0];
    lig = &molecule[1];
    // Coarse surfaces and the start-up docking probes.
    for (molecule_slot *s : {rec, lig}) s->mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
  }
  void TearDown() override {
    vok_vm_fail_after(0);
    close_molecule(rec);
    close_molecule(lig);
  }
  void load_both() {
    make_molecule(rec, 1, kReceptor, kEnergies, {1, 2});
    make_molecule(lig, 2, kLigand);
  }
  // One pass of the gate; what it said.
  std::string run(int *rc = nullptr) {
    message_capture cap;
    int r = vok_coeffs(&p, rec, lig);
    if (rc) *rc = r;
    return cap.text();
  }
  // A pass whose messages do not matter: its result.
  int quiet_run() {
    int rc;
    run(&rc);
    return rc;
  }
};

std::string copying(const char *what, molecule_slot *slot, int a, int b) {
  std::string from = vok_model_name(slot, a);
  return std::string("Copying ") + what + " coefficients from " + from + " to " + vok_model_name(slot, b) + ".\n";
}

std::string warning(const char *role, const char *kind, const char *radius) {
  return std::string("*Warning* The ") + role + " " + kind + " probe radius (" + radius +
         ") is outside the recommended range for docking.\n";
}

}  // namespace

// ---------------------------------------------------------------------------
// Probe radii

TEST_F(gate, ProbeRadiiOutsideTheRecommendedRangesWarnInOrder) {
  struct {
    const char *name;
    double radii[4];  // receptor apolar, polar, ligand apolar, polar
    std::string said;
  } cases[] = {
      {"start-up radii", {1.4, 1.4, 1.4, 1.4}, ""},
      {"the upper bounds are in range", {1.75, 1.5, 1.75, 1.5}, ""},
      {"the lower bounds are in range", {1.0, 1.0, 1.0, 1.0}, ""},
      {"apolar just above", {1.76, 1.4, 1.4, 1.4}, warning("receptor", "apolar", "1.76")},
      {"polar just above", {1.4, 1.51, 1.4, 1.4}, warning("receptor", "polar", "1.51")},
      {"polar just below", {1.4, 0.99, 1.4, 1.4}, warning("receptor", "polar", "0.99")},
      {"a polar radius fit for apolar atoms", {1.4, 1.4, 1.4, 1.7}, warning("ligand", "polar", "1.70")},
      {"all four, receptor first, apolar first",
       {0.5, 2.0, 3.25, 0.0},
       warning("receptor", "apolar", "0.50") + warning("receptor", "polar", "2.00") +
           warning("ligand", "apolar", "3.25") + warning("ligand", "polar", "0.00")},
  };
  load_both();
  p.electrostatics = 4;  // nothing else is said
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    rec->mesh.apolar_probe = c.radii[0], rec->mesh.polar_probe = c.radii[1];
    lig->mesh.apolar_probe = c.radii[2], lig->mesh.polar_probe = c.radii[3];
    int rc;
    EXPECT_EQ(run(&rc), c.said);
    EXPECT_EQ(rc, 0);
  }
}

// ---------------------------------------------------------------------------
// What each correlation type builds

TEST_F(gate, EachCorrelationTypeBuildsItsGroups) {
  struct {
    int type;
    int built;
  } cases[] = {
      {0, SHAPE}, {1, SHAPE | ELEC}, {2, SHAPE | PROBE}, {3, SHAPE | PROBE}, {4, 0}, {7, SHAPE},  // unknown: as 0
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    load_both();
    p.electrostatics = c.type;
    int rc;
    std::string said = run(&rc);
    EXPECT_EQ(rc, 0) << said;
    EXPECT_EQ(groups(rec->models[1]), c.built);
    EXPECT_EQ(groups(lig->models[1]), c.built);
    EXPECT_EQ(groups(rec->models[0]), 0) << "record 0 stands for the molecule and is not docked";
    EXPECT_EQ(occurrences(said, kSkinsLine), c.type == 4 ? 0u : 1u);
    if (c.built & PROBE) {
      const model_coeffs &k = rec->models[1].coeffs;
      for (int i : {3, 7})
        for (int j = 0; j < anlm_size(6); j++) ASSERT_EQ(k.probe[i][j], 0.0) << "slot 4 stays zero";
      EXPECT_NE(k.probe[COEFF_PROBE_ENERGY][0], 0.0) << "the receptor's energy points of slot 1";
    }
    for (molecule_slot *s : {rec, lig}) EXPECT_EQ(s->shape_order, 6);
  }
}

// An order the expansions cannot take is refused before anything is dropped.
TEST_F(gate, AnOrderOutsideOneToThirtyThreeIsRefused) {
  load_both();
  ASSERT_EQ(quiet_run(), 0);
  for (int N : {0, -3, 34}) {
    SCOPED_TRACE(N);
    p.main_search = N;
    int rc;
    std::string said = run(&rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(said, "*Error* Expansion order N = " + std::to_string(N) + " is outside 1..33.\n");
    EXPECT_EQ(groups(rec->models[1]), SHAPE);
    EXPECT_EQ(rec->shape_order, 6);
  }
}

// The gate hands the calculators the search's order and radius limit: the
// pair it builds is the one the calculator makes on its own.
TEST_F(gate, ElectrostaticsComeFromTheSearchOrderAndRadiusLimit) {
  load_both();
  p.electrostatics = 1;
  p.main_search = 7;
  p.grid_margin = 1.0;  // atoms beyond 2 A are left out
  ASSERT_EQ(quiet_run(), 0);
  std::vector<double> potential = vec(rec->models[1].coeffs.elec[COEFF_POTENTIAL], 7);
  alloc_elec(rec, 1, 7);
  {
    message_capture quiet;
    vok_es_calc(rec, 1, 7, 1.0);
  }
  EXPECT_EQ(potential, vec(rec->models[1].coeffs.elec[COEFF_POTENTIAL], 7));
}

// Pair potentials read no expansions; the skin surface still gives up its
// neighbour and colour arrays, and keeps the rest.
TEST_F(gate, PairPotentialsBuildNothingButReleaseTheSkinExtras) {
  load_both();
  {
    message_capture quiet;
    ASSERT_EQ(vok_gaussian_surface(rec, 1, 0, 1, &rec->surfaces[SURFACE_SKIN], 1.4, 1.4, 1.0, 1.0), 1);
  }
  msurface_record &skin = rec->surfaces[SURFACE_SKIN];
  ASSERT_NE(skin.neighbours, nullptr) << "contouring makes the neighbours";
  skin.colours = (unsigned int *)vok_vm_get_0(sizeof(unsigned int) * skin.n_vertices);
  const point3 *vertices = skin.vertices;
  int n_vertices = skin.n_vertices;
  p.electrostatics = 4;
  int rc;
  EXPECT_EQ(run(&rc), "");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(skin.neighbours, nullptr);
  EXPECT_EQ(skin.colours, nullptr);
  EXPECT_EQ(skin.vertices, vertices);
  EXPECT_EQ(skin.n_vertices, n_vertices);
  EXPECT_NE(skin.normals, nullptr);
  EXPECT_NE(skin.triangles, nullptr);
  EXPECT_NE(skin.labels, nullptr);
  for (molecule_slot *s : {rec, lig}) EXPECT_EQ(groups(s->models[1]), 0);
}

// ---------------------------------------------------------------------------
// Reuse and orders

// A sequence of searches on the same two molecules: what each one rebuilds.
// A search at or below the orders held reads the prefix of the skins; a
// higher one drops shape and probe vectors. The electrostatic pair is made
// again at any order but its own.
TEST_F(gate, OrdersDecideWhatIsRebuilt) {
  struct {
    const char *name;
    bool drop_shape_first;  // as moving a model or changing an access switch does
    int N;
    size_t sampled, electro;  // skins sampled, electrostatic pairs computed
    int shape_order, elec_order;
  } steps[] = {
      {"first search", false, 6, 2, 2, 6, 6},
      {"the same order again computes nothing", false, 6, 0, 0, 6, 6},
      {"higher after lower drops everything", false, 8, 2, 2, 8, 8},
      {"lower after higher reads the skins' prefix, solves the potential again", false, 6, 0, 2, 8, 6},
      {"shape dropped: only the skins come back", true, 6, 2, 0, 6, 6},
      {"above both orders", false, 9, 2, 2, 9, 9},
      {"lower again", false, 7, 0, 2, 9, 7},
  };
  load_both();
  p.electrostatics = 1;
  for (const auto &s : steps) {
    SCOPED_TRACE(s.name);
    if (s.drop_shape_first)
      for (molecule_slot *slot : {rec, lig}) delete_molecule_gto(slot, -1);
    double *kept_shape = rec->models[1].coeffs.shape[0], *kept_elec = rec->models[1].coeffs.elec[0];
    p.main_search = s.N;
    int rc;
    std::string said = run(&rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(occurrences(said, kSampling), s.sampled) << said;
    EXPECT_EQ(occurrences(said, kElectro), s.electro) << said;
    if (s.sampled == 0 && s.electro == 0) {
      EXPECT_EQ(said, kSkinsLine);
    }
    if (s.sampled == 0) {
      EXPECT_EQ(rec->models[1].coeffs.shape[0], kept_shape);
    }
    if (s.electro == 0) {
      EXPECT_EQ(rec->models[1].coeffs.elec[0], kept_elec);
    }
    for (molecule_slot *slot : {rec, lig}) {
      EXPECT_EQ(slot->shape_order, s.shape_order);
      EXPECT_EQ(slot->probe_order, s.shape_order);
      EXPECT_EQ(slot->elec_order, s.elec_order);
      EXPECT_EQ(groups(slot->models[1]), SHAPE | ELEC);
      EXPECT_GE(vok_vm_size(slot->models[1].coeffs.shape[0]), anlm_size(s.shape_order) * sizeof(double));
    }
  }
}

// The prefix rule the reuse rests on: the radial functions and harmonics of
// the shape basis do not depend on the order, so the first anlm_size(6)
// values of an order-8 skin are the order-6 skin.
TEST_F(gate, AnOrderEightSkinBeginsWithTheOrderSixSkin) {
  load_both();
  ASSERT_EQ(quiet_run(), 0);
  std::vector<double> ext6 = vec(lig->models[1].coeffs.shape[0], 6), int6 = vec(lig->models[1].coeffs.shape[1], 6);
  p.main_search = 8;
  ASSERT_EQ(quiet_run(), 0);
  EXPECT_LT(rel_diff(vec(lig->models[1].coeffs.shape[0], 6), ext6), 1e-12);
  EXPECT_LT(rel_diff(vec(lig->models[1].coeffs.shape[1], 6), int6), 1e-12);
}

// The potential solves the Poisson equation in the first N - l radial
// functions of each l, so the order-6 prefix of an order-8 potential is not
// the order-6 potential (here they differ by far more than rounding). Order
// 6 after order 8 gets the order-6 potential, as order 6 alone does: in a
// search, and for a surface coloured by potential.
TEST_F(gate, APotentialDoesNotDependOnTheOrderAskedBefore) {
  load_both();
  p.electrostatics = 1;
  ASSERT_EQ(quiet_run(), 0);
  std::vector<double> alone = vec(rec->models[1].coeffs.elec[COEFF_POTENTIAL], 6);
  ASSERT_GT(rel_diff(alone, std::vector<double>(alone.size(), 0.0)), 0.5) << "the receptor is charged";
  struct path {
    const char *name;
    std::function<int(int)> at_order;
  } paths[] = {
      {"search", [&](int N) { return p.main_search = N, quiet_run(); }},
      {"surface colouring",
       [&](int N) {
         message_capture quiet;
         return vok_setup_electro(rec, 1, N);
       }},
  };
  for (const path &w : paths) {
    SCOPED_TRACE(w.name);
    ASSERT_EQ(w.at_order(8), 0);
    EXPECT_GT(rel_diff(vec(rec->models[1].coeffs.elec[COEFF_POTENTIAL], 6), alone), 1e-3);
    ASSERT_EQ(w.at_order(6), 0);
    EXPECT_EQ(rec->elec_order, 6);
    EXPECT_LT(rel_diff(vec(rec->models[1].coeffs.elec[COEFF_POTENTIAL], 6), alone), 1e-14);
  }
}

// A model built by a lower search after a higher one holds fewer values than
// the slot's order says; the next search of the higher order must not read
// past its end but build it again.
TEST_F(gate, AVectorShorterThanTheSearchIsBuiltAgain) {
  load_both();
  p.electrostatics = 1;
  p.main_search = 8;
  ASSERT_EQ(quiet_run(), 0);
  ASSERT_EQ(vok_es_alloc(rec, 1, 6), 0);  // as a search of order 6 would have left it
  int rc;
  std::string said = run(&rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(occurrences(said, kElectro), 1u) << said;
  EXPECT_GE(vok_vm_size(rec->models[1].coeffs.elec[0]), anlm_size(8) * sizeof(double));
}

// ---------------------------------------------------------------------------
// The shared skin grid

TEST_F(gate, TwoSingleModelsOfWhichOneHasSkinsAreBothRebuiltOnOneGrid) {
  make_molecule(rec, 1, kReceptor);
  ASSERT_EQ(quiet_run(), 0) << "the receptor alone";
  ASSERT_EQ(groups(rec->models[1]), SHAPE);
  make_molecule(lig, 2, kLigand);
  std::string said = run();
  EXPECT_EQ(occurrences(said, kSampling), 2u) << said;
  EXPECT_EQ(occurrences(said, std::string(kSampling) + "1rec.\n"), 1u);
  EXPECT_EQ(occurrences(said, "\nCalculating skin coefficients to N = 6"), 1u) << "one pass over one grid";
  EXPECT_EQ(groups(lig->models[1]), SHAPE);
  // Both grids are centred odd cubes of the same spacing, so their cells
  // coincide: on the shared grid the ligand's skins are the ones it gets
  // alone.
  std::vector<double> shared_ext = vec(lig->models[1].coeffs.shape[0], 6);
  std::vector<double> shared_int = vec(lig->models[1].coeffs.shape[1], 6);
  close_molecule(rec);
  delete_molecule_gto(lig, -1);
  ASSERT_EQ(quiet_run(), 0) << "the ligand alone";
  EXPECT_LT(rel_diff(vec(lig->models[1].coeffs.shape[0], 6), shared_ext), 1e-12);
  EXPECT_LT(rel_diff(vec(lig->models[1].coeffs.shape[1], 6), shared_int), 1e-12);
}

// ---------------------------------------------------------------------------
// A spawned ligand

// Five orientations of the ligand (model kind 2 on both slots): model 1 is
// built once and copied to models 2..5, whatever the group.
TEST_F(gate, SpawnedLigandBuildsModelOneAndCopiesIt) {
  struct {
    int type;
    int group;
    const char *point_copy;  // the text of the point group's copy
  } cases[] = {{0, 0, nullptr}, {1, ELEC, "electrostatic"}, {3, PROBE, "energy"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    load_both();
    const point3 dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, 0}};
    for (point3 q : dirs) ASSERT_EQ(vok_model_spawn(rec, lig, pt_zero(), pt_make(8 * q.x, 8 * q.y, 8 * q.z)), 1);
    ASSERT_EQ(lig->n_models, 5);
    ASSERT_EQ(lig->model_kind, 2);
    ASSERT_EQ(rec->model_kind, 2);
    rec->dock_model = 1;  // the receptor's spawned records are its partner frames
    p.electrostatics = c.type;
    int rc;
    std::string said = run(&rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(occurrences(said, kSampling), 2u) << "receptor model 1 and ligand model 1";
    std::string skin_copies, point_copies;
    for (int k = 2; k <= 5; k++) {
      skin_copies += copying("skin density", lig, 1, k);
      if (c.point_copy) point_copies += copying(c.point_copy, lig, 1, k);
    }
    EXPECT_NE(said.find(skin_copies), std::string::npos) << said;
    if (c.point_copy) {
      EXPECT_NE(said.find(point_copies), std::string::npos) << said;
    }
    EXPECT_EQ(occurrences(said, "Copying "), c.point_copy ? 8u : 4u);
    const model_coeffs &one = lig->models[1].coeffs;
    for (int k = 2; k <= 5; k++) {
      const model_coeffs &m = lig->models[k].coeffs;
      EXPECT_EQ(groups(lig->models[k]), SHAPE | c.group);
      for (int s = 0; s < 2; s++) EXPECT_EQ(vec(m.shape[s], 6), vec(one.shape[s], 6)) << k;
      for (int s = 0; s < 2 && c.group == ELEC; s++) EXPECT_EQ(vec(m.elec[s], 6), vec(one.elec[s], 6)) << k;
      for (int s = 0; s < 8 && c.group == PROBE; s++) EXPECT_EQ(vec(m.probe[s], 6), vec(one.probe[s], 6)) << k;
    }
    close_molecule(rec);
    close_molecule(lig);
  }
}

// ---------------------------------------------------------------------------
// Allocation failures

// Every allocation of a search in turn is made to fail. Whatever fails, each
// group is left whole or absent, the gate says -1 exactly when a group the
// search reads is missing, and the next search builds what is missing.
TEST_F(gate, AFailedAllocationLeavesTheGroupAbsentAndTheGateSaysSo) {
  load_both();
  p.electrostatics = 1;
  int shape_lost = 0, elec_lost = 0, n = 1;
  for (; n < 3000; n++) {
    for (molecule_slot *s : {rec, lig}) delete_molecule_gto(s, -1), delete_molecule_eto(s, -1);
    vok_vm_fail_after(n);
    int rc;
    std::string said = run(&rc);
    bool failed = occurrences(said, "Failed to allocate memory") > 0;
    vok_vm_fail_after(0);
    if (!failed) break;  // the search made fewer than n allocations
    SCOPED_TRACE("allocation " + std::to_string(n));
    int missing = 0;
    for (molecule_slot *s : {rec, lig}) {
      int g = groups(s->models[1]);
      ASSERT_GE(g, 0) << "a group half made";
      missing |= (SHAPE | ELEC) & ~g;
    }
    EXPECT_EQ(rc, missing ? -1 : 0) << said;
    shape_lost += (missing & SHAPE) != 0;
    elec_lost += (missing & ELEC) != 0;
  }
  EXPECT_GT(n, 10);
  EXPECT_GT(shape_lost, 0);
  EXPECT_GT(elec_lost, 0);
  // The vectors' own allocations: the receptor's potential comes first.
  for (molecule_slot *s : {rec, lig}) delete_molecule_gto(s, -1), delete_molecule_eto(s, -1);
  vok_vm_fail_after(1);
  int rc;
  std::string said = run(&rc);
  EXPECT_EQ(rc, -1);
  EXPECT_NE(said.find("*Error* Cannot hold the electrostatic coefficients of model 1 to N = 6.\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(groups(rec->models[1]), SHAPE);
  said = run(&rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(occurrences(said, kElectro), 1u) << "only the missing pair is built";
  EXPECT_EQ(groups(rec->models[1]), SHAPE | ELEC);
}

// ---------------------------------------------------------------------------
// A real molecule turned in its docking frame

// Turning the model by R in its docking frame turns its shape function f into
// f(R^-1 r), whose coefficients are anlm_rotate's rotation of the unturned
// ones. The skins are sampled on a grid fixed in the frame, so the two agree
// only to the grid's error, which falls as the cells shrink (cells cut by the
// skin boundary change sides under the turn; about 6 per cent at 1 A and a
// quarter of that at 0.5 A, second order in h). The inverse rotation, which a
// mismatch of the frame and rotation conventions would give, is off by more
// than the vectors' size.
TEST_F(gate, TurnedMoleculeGivesTheRotatedShapeExpansion) {
  {
    message_capture quiet;
    ASSERT_EQ(open_molecule(rec, 0, 1, VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb"), 1);
  }
  const int N = 8;
  const double a = 0.7, b = 1.1, g = -0.4;
  p.main_search = N;
  for (double h : {1.0, 0.7}) {
    SCOPED_TRACE(h);
    p.grid_size = h;
    rec->models[1].docking_tf = tf_identity();
    delete_molecule_gto(rec, -1);
    int rc;
    run(&rc);
    ASSERT_EQ(rc, 0);
    std::vector<double> plain[2];
    for (int s = 0; s < 2; s++) plain[s] = vec(rec->models[1].coeffs.shape[s], N);
    rec->models[1].docking_tf = tf_euler(a, b, g);
    delete_molecule_gto(rec, -1);
    run(&rc);
    ASSERT_EQ(rc, 0);
    for (int s = 0; s < 2; s++) {
      SCOPED_TRACE(s == 0 ? "exterior" : "interior");
      std::vector<double> turned = vec(rec->models[1].coeffs.shape[s], N), want(anlm_size(N)), wrong(anlm_size(N));
      ASSERT_EQ(anlm_rotate(N, plain[s].data(), want.data(), a, b, g), 0);
      ASSERT_EQ(anlm_rotate(N, plain[s].data(), wrong.data(), -g, -b, -a), 0);
      // Each atom marks a grid-aligned cube of its core, and the cubes do not
      // turn with the molecule, so the turned expansion differs from the
      // rotated one by more than the grid's error; the convention test is
      // that it lies far closer to the right rotation than to the inverse.
      double err = rel_diff(turned, want);
      EXPECT_LT(err, 0.15);
      EXPECT_GT(rel_diff(turned, wrong), 0.5);
      EXPECT_LT(err, 0.25 * rel_diff(turned, wrong));
    }
  }
}
