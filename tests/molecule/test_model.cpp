// Models of a slot: names and ranges, the transform chain, setup for
// docking, spawned orientations, clones and label flags.
#include "../runtime/vok_capture.h"
#include "slot_fixture.h"
#include "vok_model.h"
#include "vok_molecule.h"
#include "vok_test_geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Positions in these tests agree to 1e-9 unless a case says otherwise.
void expect_point(point3 p, point3 q, double tol = 1e-9) { expect_pt(p, q, tol); }

// Two transforms agree when they move a few points alike.
void expect_same_tf(rigid_transform a, rigid_transform b) {
  const point3 probes[] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, -2, 5}};
  for (point3 p : probes) expect_point(pt_tfpt(a, p), pt_tfpt(b, p));
}

rigid_transform placed(const molecule_slot *slot, int k) {
  rigid_transform t;
  vok_model_transform(&t, slot, k);
  return tf_tftf(t, tf_v(v_pt(slot->origin)));
}

struct ModelTest : ::testing::Test {
  molecule_slot *slots = vok_molecule_slots();
  message_capture quiet;
  void TearDown() override {
    for (int s = 0; s < MOL_N_SLOTS; s++) close_molecule(&slots[s]);
  }
};

// ---------------------------------------------------------------------------
// Names and ranges

TEST_F(ModelTest, Names) {
  make_slot(&slots[0], 1, 3, {0, 0, 0}, "1d3z");
  make_slot(&slots[1], 2, 1, {0, 0, 0}, "lig");
  struct {
    const molecule_slot *slot;
    int kind, k;
    const char *name;
  } cases[] = {
      {&slots[0], 1, 0, "1d3z-ALL"},     {&slots[0], 1, -1, "1d3z-ALL"},
      {&slots[0], 1, 2, "1d3z-[12:M2]"}, {&slots[0], 1, 9, "N/A"},
      {&slots[0], 4, 1, "N/A"},          {&slots[1], 0, 1, "lig"},
      {&slots[2], 0, 0, "N/A"},  // unloaded
  };
  for (auto &c : cases) {
    const_cast<molecule_slot *>(c.slot)->model_kind = c.kind;
    EXPECT_STREQ(vok_model_name(c.slot, c.k), c.name) << c.kind << " " << c.k;
  }
  EXPECT_STREQ(vok_model_label(&slots[0], -1), "1d3z");  // record 0 holds the code
  EXPECT_EQ(vok_model_id(&slots[0], 3), 13);
  EXPECT_EQ(vok_n_models(&slots[0]), 3);
  EXPECT_EQ(vok_n_models(&slots[2]), 1);
}

TEST_F(ModelTest, DockingRangeAndAtoms) {
  make_slot(&slots[0], 1, 3);
  struct {
    int dock_model, first, last;
  } cases[] = {{0, 1, 3}, {-1, 1, 3}, {2, 2, 2}, {4, 0, 0}};
  for (auto &c : cases) {
    slots[0].dock_model = c.dock_model;
    int first, last;
    EXPECT_EQ(vok_docking_model_range(&slots[0], &first, &last), 3);
    EXPECT_EQ(first, c.first) << c.dock_model;
    EXPECT_EQ(last, c.last) << c.dock_model;
  }
  int first, last;
  vok_model_atoms(&slots[0], 2, &first, &last);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 5);
  vok_model_atoms(&slots[0], 4, &first, &last);
  EXPECT_EQ(first, -1);
  vok_model_atoms(&slots[2], 0, &first, &last);
  EXPECT_EQ(last, -1);
}

// ---------------------------------------------------------------------------
// Transform chain

TEST_F(ModelTest, ModelTransformOfZeroUsesRecordOne) {
  make_slot(&slots[0], 1, 2);
  slots[0].models[0].model_tf = tf_rotz(M_PI / 2);
  slots[0].models[1].model_tf = tf_v({1, 0, 0});
  slots[0].models[2].model_tf = tf_v({0, 0, 7});
  rigid_transform t0, t1, t2;
  vok_model_transform(&t0, &slots[0], 0);
  vok_model_transform(&t1, &slots[0], 1);
  vok_model_transform(&t2, &slots[0], 2);
  expect_same_tf(t0, t1);
  // R1 first (shift along x), then R0 (turn x onto y).
  expect_point(pt_tfpt(t1, pt_zero()), {0, 1, 0});
  expect_point(pt_tfpt(t2, pt_zero()), {0, 0, 7});
}

TEST_F(ModelTest, OriginTransformsAreInverse) {
  make_slot(&slots[0], 1, 1);
  slots[0].centre = {1, 2, 3};
  slots[0].models[0].model_tf = tf_euler(0.3, 1.1, -0.4);
  slots[0].models[1].model_tf = tf_v({0.5, 0, 0});
  slots[0].pdb_frame = tf_identity();
  rigid_transform to, back;
  vok_mol_to_origin(&to, &slots[0], 1);
  vok_origin_to_pdb(&back, &slots[0], 1);
  expect_same_tf(tf_tftf(to, back), tf_identity());
  // The centre goes to record 1's shift turned by R0.
  expect_point(pt_tfpt(to, {1, 2, 3}), pt_tfpt(tf_euler(0.3, 1.1, -0.4), {0.5, 0, 0}));
  slots[0].models[1].centre = {0, 0, 1};
  point3 c;
  vok_model_centroid(&c, &slots[0], 1);
  expect_point(c, pt_tfpt(tf_euler(0.3, 1.1, -0.4), {0.5, 0, 1}));
}

TEST_F(ModelTest, TransformModelTurnsAboutTheRecordCentreAndDropsExpansions) {
  make_slot(&slots[0], 1, 1);
  slots[0].shape_order = 25;
  slots[0].models[0].centre = {1, 0, 0};
  vok_transform_model(&slots[0], 0, tf_rotz(M_PI));
  // The centre stays put, a point beyond it goes round it.
  expect_point(pt_tfpt(slots[0].models[0].model_tf, {1, 0, 0}), {1, 0, 0});
  expect_point(pt_tfpt(slots[0].models[0].model_tf, {2, 0, 0}), {0, 0, 0});
  EXPECT_EQ(slots[0].shape_order, -1);
}

// ---------------------------------------------------------------------------
// Setting up for display and docking

TEST_F(ModelTest, SetupOneCentresTheMolecule) {
  make_slot(&slots[0], 1, 1, {10, 0, 0});
  slots[0].origin = {5, 5, 5};
  slots[0].models[1].model_tf = tf_v({1, 1, 1});
  vok_model_setup_one(&slots[0]);
  expect_point(slots[0].centre, {11.5, 0, 0});
  expect_point(slots[0].origin, {0, 0, 0});
  expect_same_tf(slots[0].models[1].model_tf, tf_identity());
  EXPECT_NEAR(slots[0].sym_radius, 1.5, 1e-9);
}

TEST_F(ModelTest, SetupTwoPlacesReceptorBelowLigandOnZ) {
  for (int pull = 0; pull <= 1; pull++) {
    SCOPED_TRACE(pull ? "pull" : "no pull");
    make_slot(&slots[0], 1, 1, {0, 0, 0});
    make_slot(&slots[1], 2, 1, {30, 40, 0});
    vok_model_setup_one(&slots[0]);
    vok_model_setup_one(&slots[1]);
    vok_model_setup_two(&slots[0], &slots[1], pull);
    // Centroids 50 A apart; radii 1.5 each, so pulling brings them to 2.4 A.
    double s = pull ? 0.8 * 3.0 : 50.0;
    expect_point(slots[0].origin, {0, 0, -s / 2});
    expect_point(slots[1].origin, {0, 0, s / 2});
    // In the docking frame both centroids sit at the frame's origin, the
    // ligand's direction along +z; the PDB frame returns to the file.
    mol_select(1);
    expect_point(mol_centroid(), {0, 0, 0});
    expect_same_tf(tf_tftf(mol_get_transform(), slots[0].pdb_frame), tf_identity());
    mol_select(2);
    rigid_transform lig = mol_get_transform();
    expect_point(pt_tfpt(lig, {31.5, 40, 0}), {0, 0, 0}, 1e-9);
    vector3 d = v_tfv(lig, v_unit({30, 40, 0}));
    expect_point(pt_v(d), {0, 0, 1});
    // A ligand point in its docking frame, moved to the ligand's origin and
    // mapped by the PDB frame, lands where it lies in its own file.
    rigid_transform file = tf_tftf(tf_tftf(lig, tf_v({0, 0, 50})), slots[1].pdb_frame);
    if (!pull) expect_point(pt_tfpt(file, {33, 40, 0}), {33, 40, 0}, 1e-9);
  }
}

// ---------------------------------------------------------------------------
// Spawned orientations

TEST_F(ModelTest, SpawningIntoNmrOrCommittedSlotsIsRefused) {
  for (int kind : {1, 3}) {
    make_slot(&slots[0], 1, 3);
    make_slot(&slots[1], 2, 1);
    slots[kind == 1 ? 0 : 1].model_kind = kind;
    message_capture m;
    EXPECT_EQ(vok_model_spawn(&slots[0], &slots[1], {0, 0, 0}, {0, 0, 10}), 0);
    EXPECT_NE(m.text().find("New model orientations cannot be created for NMR structures.\n"),
              std::string::npos);
    EXPECT_EQ(slots[0].n_models, 3);
    EXPECT_EQ(slots[1].n_models, 1);
  }
}

TEST_F(ModelTest, SpawnAddsOneOrientationToEachSlot) {
  make_slot(&slots[0], 1, 1);
  make_slot(&slots[1], 2, 1);
  point3 p = {1, 2, 3}, q = {1, 12, 3};  // along +y
  ASSERT_EQ(vok_model_spawn(&slots[0], &slots[1], p, q), 1);
  for (molecule_slot *s : {&slots[0], &slots[1]}) {
    EXPECT_EQ(s->model_kind, 2);
    ASSERT_EQ(s->n_models, 2);
    EXPECT_EQ(s->models[2].id, 2);
    EXPECT_EQ(s->models[2].first_atom, s->models[0].first_atom);
    EXPECT_EQ(s->models[2].last_atom, s->models[0].last_atom);
  }
  EXPECT_EQ(slots[0].models[2].enabled, 0);
  EXPECT_EQ(slots[1].models[2].enabled, 1);
  // b's new model puts its origin at q and its +z along q - p.
  rigid_transform b = placed(&slots[1], 2);
  expect_point(pt_tfpt(b, pt_zero()), q);
  expect_point(pt_v(v_tfv(b, {0, 0, 1})), {0, 1, 0});
  // a's new docking frame looks from p along q - p.
  expect_point(pt_tfpt(slots[0].models[2].docking_tf, q), {0, 0, 10});
  expect_point(slots[0].models[2].centre, p);
  // Spawned orientations all take model 1's atoms to the origin.
  rigid_transform o1, o2;
  vok_model_to_origin(&o1, &slots[1], 1);
  vok_model_to_origin(&o2, &slots[1], 2);
  expect_same_tf(o1, o2);
}

// ---------------------------------------------------------------------------
// Clones

TEST_F(ModelTest, CloneIsDrawnWhereTheSourceDrawsItsModel) {
  make_slot(&slots[1], 2, 3);
  slots[1].origin = {4, 5, 6};
  slots[1].models[0].model_tf = tf_euler(0.2, 0.5, 0.7);
  slots[1].models[2].model_tf = tf_tftf(tf_rotx(0.3), tf_v({1, 0, 0}));
  slots[1].models[2].enabled = 0;
  vok_model_make_clone(&slots[1], 2, 2, &slots[3], 1);
  ASSERT_EQ(slots[3].loaded, 1);
  EXPECT_EQ(slots[3].n_models, 1);
  EXPECT_EQ(slots[3].clone_source, &slots[1]);
  EXPECT_EQ(slots[3].style.molecule_display, 1);
  EXPECT_EQ(slots[3].models[1].first_atom, 3);
  expect_same_tf(placed(&slots[3], 1), placed(&slots[1], 2));
  // A second clone first gives the source its model back.
  vok_model_make_clone(&slots[1], 1, 1, &slots[3], 1);
  EXPECT_EQ(slots[1].models[2].enabled, 1);
}

TEST_F(ModelTest, CommittingACloneOfModelZeroAppendsARecord) {
  make_slot(&slots[0], 1, 1);
  slots[0].origin = {0, 0, -5};
  vok_model_make_clone(&slots[0], 1, 0, &slots[3], 0);
  ASSERT_EQ(slots[3].loaded, 1);
  slots[3].origin = {3, 0, 0};  // the user moved the clone
  rigid_transform moved = placed(&slots[3], 1);
  vok_model_commit_clone(&slots[3]);
  EXPECT_EQ(slots[3].loaded, 0);
  ASSERT_EQ(slots[0].n_models, 2);
  EXPECT_EQ(slots[0].model_kind, 3);
  EXPECT_EQ(slots[0].models[2].id, 2);
  EXPECT_EQ(slots[0].models[2].enabled, 1);
  expect_same_tf(placed(&slots[0], 2), moved);
  expect_same_tf(slots[0].models[0].model_tf, tf_identity());  // record 0 untouched
}

// ---------------------------------------------------------------------------
// Label flags and picked names

TEST_F(ModelTest, LabelFlags) {
  make_slot(&slots[0], 1, 1);
  EXPECT_EQ(molecule_atom_label(&slots[0], 1), 0);  // no array yet
  post_molecule_residues(&slots[0], 1);
  EXPECT_EQ(molecule_atom_label(&slots[0], 0), 0);  // N
  EXPECT_EQ(molecule_atom_label(&slots[0], 1), 1);  // CA of ALA
  EXPECT_EQ(molecule_atom_label(&slots[0], 2), 1);  // CA of GLY
  post_molecule_label(&slots[0], 0, 1);
  post_molecule_label(&slots[0], 99, 1);  // outside the store: ignored
  EXPECT_EQ(molecule_atom_label(&slots[0], 0), 1);
  clear_molecule_labels(&slots[0]);
  EXPECT_EQ(molecule_atom_label(&slots[0], 1), 0);
}

TEST_F(ModelTest, LookupMoleculeId) {
  make_slot(&slots[0], 1, 1);
  char chain[2], name[5], number[6], atom[5];
  EXPECT_EQ(lookup_molecule_id(&slots[0], 1, 2, 2, chain, name, number, atom), 2);
  EXPECT_STREQ(chain, "A");
  EXPECT_STREQ(name, "GLY");
  EXPECT_STREQ(number, "2");
  EXPECT_STREQ(atom, "CA");
  EXPECT_EQ(lookup_molecule_id(&slots[0], 2, 1, 0, chain, name, number, atom), -1);
  EXPECT_EQ(lookup_molecule_id(&slots[0], 1, 3, 0, chain, name, number, atom), -1);
}

}  // namespace
