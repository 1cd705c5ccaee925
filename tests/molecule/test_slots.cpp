// Molecule slots: opening, closing, model records, restraint residues,
// solution arrays and the delete family.
#include "../runtime/vok_capture.h"
#include "serine_fixture.h"
#include "vok_chem.h"
#include "vok_molecule.h"
#include "vok_surface_hooks.h"
#include "vok_vm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <typename T> T *block(size_t n) { return (T *)vok_vm_get_0(sizeof(T) * n); }

// Binds the store record to the slot as opening does once the file is read.
void bind(molecule_slot *slot, int store) {
  slot->loaded = 1;
  slot->store = store;
  mol_select(store);
  slot->n_models = mol_models();
  ASSERT_EQ(allocate_molecule_model(slot), 1);
}

// Gives the slot some of every kind of derived data that the surface and
// docking layers build.
void derive_blocks(molecule_slot *slot) {
  slot->shape_order = slot->elec_order = slot->probe_order = 25;
  for (int k = 0; k <= slot->n_models; k++) {
    model_coeffs &c = slot->models[k].coeffs;
    for (double *&v : c.shape) v = block<double>(5525);
    for (double *&v : c.elec) v = block<double>(5525);
    for (double *&v : c.probe) v = block<double>(5525);
    slot->models[k].gnome = block<double>(642);
  }
  slot->labels = block<unsigned char>(9);
  slot->n_normals = 10;
  slot->normal_a = block<point3>(10);
  slot->normal_b = block<point3>(10);
  for (msurface_record &s : slot->surfaces) {
    s.kind = 1;
    s.n_vertices = 100;
    s.n_triangles = 100;
    s.vertices = block<point3>(100);
    s.normals = block<vector3>(100);
    s.triangles = (int(*)[3])vok_vm_get_0(sizeof(int) * 300);
    s.neighbours = (int(*)[3])vok_vm_get_0(sizeof(int) * 300);
    s.labels = block<uint16_t>(100);
    s.colours = block<unsigned int>(100);
    for (float *&v : s.values) v = block<float>(100);
  }
  gsurface_record &g = slot->gsurface;
  g.n_poles = 642, g.n_nodes = 1280;
  g.pole_vertices = block<point3>(642);
  g.node_normals = block<vector3>(1280);
  g.pole_colours = block<int>(642);
  g.node_values = block<double>(1280);
  g.ranges[1][1] = 2.5;
  g.key_source = 12, g.key_component = 2, g.key_order = 12;
}

// The same with restraints and a side chain of the serine fixture.
void derive(molecule_slot *slot) {
  derive_blocks(slot);
  allocate_molecule_airs(slot, 1, "A-7");
  point3 xyz[9] = {};
  vok_create_rotamer(nullptr, slot, -1, 0, 1, 1, xyz);
}

}  // namespace

struct slots : ::testing::Test {
  molecule_slot slot{};
  // What is made once for the run (the store's record pool, the residue
  // table) is made before any test takes an allocator level.
  static void SetUpTestSuite() {
    vok_surface_install_hooks();
    mol_select(1);
    vok_is_dna("DA");
  }
  void SetUp() override { close_molecule(&slot); }
};

TEST_F(slots, ClosingFreesEveryDerivedBlockAndKeepsTheStyles) {
  int64_t before_store = vok_vm_total();
  make_serine(1);
  int64_t before_derived = vok_vm_total();  // the model records are derived too
  bind(&slot, 1);
  slot.style.molecule_colour_id = -2;
  slot.dots.dot_display = 3;
  message_capture cap;
  derive(&slot);
  ASSERT_GT(vok_vm_total(), before_derived + 100);
  close_molecule(&slot);
  EXPECT_EQ(vok_vm_total(), before_derived);
  EXPECT_EQ(slot.loaded, 0);
  EXPECT_EQ(slot.models, nullptr);
  EXPECT_EQ(slot.shape_order, -1);
  EXPECT_EQ(slot.interface_atom, -1);
  EXPECT_EQ(slot.surfaces[0].kind, 0);  // the record is zeroed whole
  EXPECT_EQ(slot.style.molecule_colour_id, -2);
  EXPECT_EQ(slot.dots.dot_display, 3);
  EXPECT_EQ(mol_record(1)->used, 1);  // the store stays loaded until mol_close
  mol_close(1);
  EXPECT_EQ(vok_vm_total(), before_store);
}

// The allocator counts whole KB, so one cycle could hide a leak of a few
// blocks; repeated cycles make any block left behind show.
TEST_F(slots, ClosingARealStructureReturnsTheAllocatorToItsLevels) {
  const char *path = VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb";
  message_capture quiet;
  // The first read loads the chemistry tables for the whole run; the levels
  // are taken after it.
  ASSERT_EQ(mol_open(2, path), 2);
  mol_close(2);
  int64_t before_open = vok_vm_total();
  ASSERT_EQ(mol_open(2, path), 2);
  int64_t store_only = vok_vm_total();  // the store as read, nothing derived from it
  slot.style.molecule_colour_id = -2;
  slot.dots.dot_display = 3;
  slot.poly.harmonic_display = 4;
  slot.solid.model_display = 5;
  slot.cartoon.display_cartoon = 6;
  slot.mesh.mesh_display = 7;
  for (int cycle = 0; cycle < 32; cycle++) {
    ASSERT_EQ(open_molecule(&slot, 1, 2, path), 1);  // reads the file again into the record
    derive_blocks(&slot);
    allocate_molecule_airs(&slot, 1, "B-5 B-11:LYS-NZ");
    allocate_molecule_airs(&slot, 0, "B-20");
    vok_insert_rotamer(nullptr, &slot, -1, 'B', "11", "LYS", 2);
    ASSERT_EQ(vok_install_rotamers(nullptr, &slot, -1), 1);
    vok_set_mol_vol(&slot);
    ASSERT_EQ(slot.n_active, 2);
    ASSERT_NE(slot.saved, nullptr);
    ASSERT_GT(vok_vm_total(), store_only);
    close_molecule(&slot);
    ASSERT_EQ(vok_vm_total(), store_only) << "cycle " << cycle;
  }
  EXPECT_EQ(slot.loaded, 0);
  EXPECT_EQ(slot.style.molecule_colour_id, -2);
  EXPECT_EQ(slot.dots.dot_display, 3);
  EXPECT_EQ(slot.poly.harmonic_display, 4);
  EXPECT_EQ(slot.solid.model_display, 5);
  EXPECT_EQ(slot.cartoon.display_cartoon, 6);
  EXPECT_EQ(slot.mesh.mesh_display, 7);
  mol_select(2);  // the store stays loaded until mol_close
  int atoms;
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  EXPECT_EQ(atoms, 278);
  EXPECT_STREQ(mol_filename(), path);
  mol_close(2);
  EXPECT_EQ(vok_vm_total(), before_open);
}

TEST_F(slots, ClosingAnUnloadedSlotChangesNothing) {
  slot.style.symmetry_type = 2;
  slot.dots_list = 0;
  molecule_slot copy = slot;
  close_molecule(&slot);
  EXPECT_EQ(memcmp(&copy, &slot, sizeof slot), 0);
}

TEST_F(slots, DeleteFamilyDropsOneKindEach) {
  const gsurface_record empty_gsurface{};
  make_serine(1);
  bind(&slot, 1);
  derive(&slot);
  delete_molecule_gto(&slot, 0);
  EXPECT_EQ(slot.models[0].coeffs.shape[1], nullptr);
  EXPECT_EQ(slot.models[0].coeffs.probe[7], nullptr);
  EXPECT_NE(slot.models[1].coeffs.shape[0], nullptr);
  EXPECT_NE(slot.models[0].coeffs.elec[0], nullptr);
  EXPECT_EQ(slot.shape_order, -1);
  EXPECT_EQ(slot.elec_order, 25);
  delete_molecule_eto(&slot, -1);
  EXPECT_EQ(slot.models[1].coeffs.elec[1], nullptr);
  delete_molecule_samples(&slot);
  EXPECT_EQ(slot.surfaces[SURFACE_SAMPLES].vertices, nullptr);
  EXPECT_EQ(slot.surfaces[SURFACE_SAMPLES].kind, -1);
  EXPECT_EQ(slot.surfaces[SURFACE_SAMPLES].model, -1);
  EXPECT_EQ(slot.surfaces[SURFACE_SAMPLES].n_vertices, -1);
  EXPECT_EQ(slot.surfaces[SURFACE_SAMPLES].labels, nullptr);
  EXPECT_EQ(slot.surfaces[SURFACE_SAMPLES].values[MSURF_PROBE_4], nullptr);
  EXPECT_NE(slot.surfaces[SURFACE_SKIN].vertices, nullptr);
  delete_molecule_vcolours(&slot);
  EXPECT_EQ(slot.surfaces[SURFACE_SKIN].colours, nullptr);
  EXPECT_NE(slot.surfaces[SURFACE_SKIN].values[MSURF_POTENTIAL], nullptr);
  delete_molecule_gsurface(&slot);
  // Emptied whole: an old key left behind would let the next draw reuse
  // colours of a surface that is gone.
  EXPECT_EQ(memcmp(&slot.gsurface, &empty_gsurface, sizeof empty_gsurface), 0);
  reset_molecule_model(&slot, -1);
  EXPECT_EQ(slot.models[1].coeffs.shape[0], nullptr);
  close_molecule(&slot);
  mol_close(1);
}

TEST_F(slots, DotsListGoesEvenFromAnUnloadedSlot) {
  slot.dots_list = 7;
  slot.normals_list = 8;
  slot.cartoon_list = 9;
  delete_dots_dlist(&slot);
  delete_normal_dlist(&slot);
  delete_cartoon_dlist(&slot);
  EXPECT_EQ(slot.dots_list, 0u);
  EXPECT_EQ(slot.normals_list, 0u);
  EXPECT_EQ(slot.cartoon_list, 9u);  // only for a loaded slot
}

TEST_F(slots, FailedOpenLeavesTheSlotClosed) {
  message_capture cap;
  slot.style.molecule_colour_id = 4;
  EXPECT_EQ(open_molecule(&slot, 0, 1, "/nonexistent/1abc.pdb"), 0);
  EXPECT_EQ(slot.loaded, 0);
  EXPECT_EQ(slot.style.molecule_colour_id, 4);
}

TEST_F(slots, RestraintResiduesAreSortedAndPrinted) {
  mol_fixture f(1);
  f.model(1, "1");
  f.chain('A');
  for (int r = 1; r <= 3; r++) {
    f.residue("ALA", std::to_string(10 * r).c_str());
    f.atom("CA", {double(r), 0, 0});
  }
  f.finish();
  bind(&slot, 1);
  message_capture cap;
  allocate_molecule_airs(&slot, 1, "A-30, A-10,,A-99 A-30");
  EXPECT_EQ(slot.n_active, 3);
  EXPECT_EQ(cap.text(),
            "*Warning* Failed to match restraint residue: A-99\n"
            "Active receptor residues:  A-10 A-30 A-30\n");
  cap.clear();
  slot.role = 1;
  allocate_molecule_airs(&slot, 0, " , ,");
  EXPECT_EQ(slot.n_passive, 0);
  EXPECT_EQ(cap.text(), "Passive ligand residues:\n");
  delete_molecule_airs(&slot, 1);
  EXPECT_EQ(slot.active, nullptr);
  close_molecule(&slot);
  mol_close(1);
}

TEST_F(slots, SpawnedModelsCollapseToOne) {
  make_serine(1);
  bind(&slot, 1);
  EXPECT_EQ(blast_molecule_model(&slot), 0);  // kind 0
  slot.model_kind = 2;
  slot.n_models = 3;
  slot.models = (model_record *)vok_vm_mod(slot.models, sizeof(model_record) * 4);
  memset(slot.models + 2, 0, sizeof(model_record) * 2);
  EXPECT_EQ(blast_molecule_model(&slot), 1);
  EXPECT_EQ(slot.n_models, 1);
  EXPECT_EQ(slot.model_kind, 0);
  close_molecule(&slot);
  mol_close(1);
}

TEST(DockingSolutions, SizedWithIdentityOrderAndFreedWithTheirRotamers) {
  int64_t before = vok_vm_total();
  docking_results r{};
  ASSERT_EQ(allocate_docking_solutions(&r, 5), 1);
  EXPECT_EQ(r.capacity, 5);
  EXPECT_EQ(r.n_solutions, 0);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(r.order[i], i);
    EXPECT_EQ(r.cluster_of[i], i);
  }
  r.solutions[4].rotamers[1] = (rotamer_record *)vok_vm_get_0(sizeof(rotamer_record));
  r.n_solutions = 5;
  delete_docking_solutions(&r);
  EXPECT_EQ(r.capacity, 0);
  EXPECT_EQ(r.n_solutions, 0);
  EXPECT_EQ(vok_vm_total(), before);
}
