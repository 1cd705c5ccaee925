// Picking in the main view under Xvfb: clicks at atoms' projected positions
// (gluProject from the GL matrices, a path apart from the pick window) in the
// bundled 1PPE pair and complex, the choice among hit records, the pointer
// modes' actions, stereo, and a click on a dense molecule whose hits overflow
// the small buffer a pick once had.
#include "scene_fixture.h"

#include "vok_model.h"
#include "vok_pointer.h"
#include "vok_render_pick.h"
#include "vok_test_states.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A window position, y counted from the top as the pointer gives it, and
// its depth.
struct spot {
  double x, y, z;
};

class Pick : public SceneFixture {
protected:
  void TearDown() override {
    restore_stereo();
    vok_pick_buffer_limits(4096, 1 << 22);
    app.pointer_mode = 1;
    app.keyboard_space = 1;
    app.moving_molecule = app.moving_origin = -1;
    app.enable_parallax = 0;
    app.zoom_factor = 1.0;
    app.scene_rotation = app.scene_translation = tf_identity();
    app.batch_mode = 0;
    app.pixel_parallax = 7.0f;
    // A slot keeps its display switches from one molecule to the next.
    for (int s = 0; s < MOL_N_SLOTS; s++) {
      molecule[s].style.molecule_display = 1;
      molecule[s].style.display_sidechain = 1;
    }
    SceneFixture::TearDown();
  }
  static int no_stereo() { return 0; }
  static void restore_stereo() { vok_window_stereo = no_stereo; }

  // Waters and hetero groups off, so that only protein is drawn, and its
  // side chains too unless asked for: the atoms the tests click are backbone
  // atoms, and each selection pass costs in proportion to what is drawn (a
  // sanitizer build took minutes over the side chains).
  void protein_only(bool side_chains = false) {
    for (int s = 0; s < MOL_N_SLOTS; s++) {
      molecule[s].style.display_solvent = 0;
      molecule[s].style.display_hetero = 0;
      molecule[s].style.display_sidechain = side_chains;
      delete_atom_dlist(&molecule[s]);
    }
  }

  // The projection an eye draws with.
  static void projection(int eye, double m[16]) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    setup_main_projection(eye);
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    glMatrixMode(GL_MODELVIEW);
  }

  // Where the atom lands in the window for the eye of the last frame: its
  // store position placed by model 1's origin frame, under the slot's model
  // view and the eye's projection.
  static spot project_atom(int slot, int atom, int eye, point3 *placed = nullptr) {
    molecule_slot *m = &molecule[slot];
    mol_select(m->store);
    rigid_transform O;
    vok_mol_to_origin(&O, m, 1);
    point3 p = pt_tfpt(O, mol_atom_pt(atom));
    if (placed) *placed = p;
    return project_point(slot, p, eye);
  }
  static spot project_point(int slot, point3 p, int eye) {
    double mv[16], pr[16];
    vok_slot_modelview(slot, mv);
    projection(eye, pr);
    GLint vp[4] = {0, 0, kW, kH};
    double x, y, z;
    gluProject(p.x, p.y, p.z, mv, pr, vp, &x, &y, &z);
    return {x, kH - y, z};
  }

  // The hit records under a 6 x 6 pick window at s, by the fixture's own
  // selection pass (room in words; an overflow gives none).
  static std::vector<hit_record> hits_at(spot s, int eye, int room = 1 << 20) {
    return select_hits(
        [&] {
          setup_main_scene();
          GLint v[4];
          glGetIntegerv(GL_VIEWPORT, v);
          glMatrixMode(GL_PROJECTION);
          glLoadIdentity();
          gluPickMatrix(s.x, v[3] - s.y, 6.0, 6.0, v);
          setup_main_projection(eye);
          render_main_scene(eye);
        },
        room);
  }

  // The atom of the slot nearest the viewer among the hits at s; -1 none.
  static int nearest_atom(const std::vector<hit_record> &hits, int slot) {
    const hit_record *best = nullptr;
    for (auto &h : hits)
      if (h.names.size() == 5 && (int)h.names[0] == slot && (!best || h.zmin < best->zmin)) best = &h;
    return best ? (int)best->names[4] : -1;
  }

  // The pair opened, proteins only, one frame drawn: a receptor backbone
  // atom clear at the front, as clear_backbone_atom finds it.
  int front_receptor_atom(spot *where) {
    open_pair();
    protein_only();
    frame();
    return clear_backbone_atom(0, 0, where);
  }

  // A backbone N, CA, C or O of the slot, not at a chain end, that is the
  // nearest atom of its slot under its own projected position; -1 when the
  // first 40 by depth hold none.
  static int clear_backbone_atom(int slot, int eye, spot *where) {
    molecule_slot *m = &molecule[slot];
    mol_select(m->store);
    int atoms = 0;
    mol_structure(nullptr, nullptr, &atoms, nullptr);
    std::vector<std::pair<double, int>> order;
    for (int i = 0; i < atoms; i++) {
      const char *name = mol_atom_name(i);
      if (mol_atom_class(i) != 'b' || !name || !backbone_row(name)) continue;
      int residues = 0;
      mol_chain(mol_atom_chain(i), nullptr, &residues, nullptr, nullptr);
      if (mol_atom_resnum(i) <= 1 || mol_atom_resnum(i) >= residues) continue;
      order.push_back({project_atom(slot, i, eye).z, i});
    }
    std::sort(order.begin(), order.end());
    for (size_t k = 0; k < order.size() && k < 40; k++) {
      spot s = project_atom(slot, order[k].second, eye);
      if (s.x < 10 || s.y < 10 || s.x > kW - 10 || s.y > kH - 10) continue;
      if (nearest_atom(hits_at(s, eye), slot) == order[k].second) {
        *where = s;
        return order[k].second;
      }
    }
    return -1;
  }

  // PARSE charges and OPLS-AA Lennard-Jones parameters of the peptide
  // backbone (Sitkoff et al. 1994; Jorgensen et al. 1996); epsilon in
  // kJ/mol, the published kcal/mol times 4.184.
  struct backbone {
    const char *name;
    double q, sigma, epsilon;
  };
  static const backbone *backbone_row(const char *name) {
    static const backbone kRows[] = {
        {"N", -0.400, 3.25, 0.170 * 4.184},
        {"CA", 0.000, 3.50, 0.066 * 4.184},
        {"C", 0.550, 3.75, 0.105 * 4.184},
        {"O", -0.550, 2.96, 0.210 * 4.184}};
    for (auto &r : kRows)
      if (!strcmp(r.name, name)) return &r;
    return nullptr;
  }

  static void pick(double x, double y, int button = 1) { vok_update_state(state_id("BUTTON_PICK"), button, x, y); }
};

// What an atom's pick printed: the line after the slot's prefix.
struct atom_line {
  std::string label;
  double q, sigma, epsilon;
  point3 x;
  std::string text;
};

bool parse_atom_line(const std::string &out, const char *prefix, atom_line *a) {
  size_t at = out.find(prefix);
  if (at == std::string::npos) return false;
  size_t end = out.find('\n', at);
  a->text = out.substr(at + strlen(prefix), end - at - strlen(prefix) + 1);
  char label[64];
  if (sscanf(a->text.c_str(), " %63s Q=%lf LJ=[%lf,%lf] X=[%lf,%lf,%lf]", label, &a->q, &a->sigma, &a->epsilon, &a->x.x,
             &a->x.y, &a->x.z) != 7)
    return false;
  a->label = label;
  return true;
}

TEST_F(Pick, IdentifyPrintsTheAtomTogglesItsLabelAndHammerClearsIt) {
  spot s;
  int atom = front_receptor_atom(&s);
  ASSERT_GE(atom, 0) << "no backbone atom stands clear at the front of the receptor";
  message_capture out;
  vok_update_state(state_id("POINTER_MODE"), 3);
  out.clear();
  pick(s.x, s.y);

  atom_line a;
  ASSERT_TRUE(parse_atom_line(out.text(), "Receptor:", &a)) << out.text();
  mol_select(molecule[0].store);
  char chain[2], number[6], residue[5];
  mol_atom_id(atom, chain, number, residue);
  char tail[40];
  snprintf(tail, sizeof tail, "%s-%s:%s-%s", chain, number, residue, mol_atom_name(atom));
  EXPECT_TRUE(a.label.size() >= strlen(tail) && a.label.compare(a.label.size() - strlen(tail), strlen(tail), tail) == 0)
      << a.label << " should end with " << tail;
  const backbone *row = backbone_row(mol_atom_name(atom));
  EXPECT_NEAR(a.q, row->q, 5e-4) << a.text;
  EXPECT_NEAR(a.sigma, row->sigma, 5e-4);
  EXPECT_NEAR(a.epsilon, row->epsilon, 5e-4);
  char expected[160];
  snprintf(expected, sizeof expected, " %-18s Q=%.3f LJ=[%.3f,%.3f] X=[%.2f,%.2f,%.2f]\n", a.label.c_str(), a.q, a.sigma,
           a.epsilon, a.x.x, a.x.y, a.x.z);
  EXPECT_EQ(a.text, expected);
  // The printed position, placed as drawn, projects back under the pointer.
  rigid_transform O;
  vok_mol_to_origin(&O, &molecule[0], 1);
  spot back = project_point(0, pt_tfpt(O, a.x), 0);
  EXPECT_NEAR(back.x, s.x, 0.5);
  EXPECT_NEAR(back.y, s.y, 0.5);

  EXPECT_EQ(molecule_atom_label(&molecule[0], atom), 1);
  out.clear();
  vok_update_state(state_id("HAMMER_POINTER_MODE"));
  EXPECT_NE(out.text().find("Atom IDs hammered.\n"), std::string::npos) << out.text();
  EXPECT_EQ(molecule_atom_label(&molecule[0], atom), 0);
}

TEST_F(Pick, BatchRecordsThePickAndPicksNothing) {
  spot s;
  int atom = front_receptor_atom(&s);
  ASSERT_GE(atom, 0);
  message_capture out;
  vok_update_state(state_id("POINTER_MODE"), 3);
  app.batch_mode = 1;
  out.clear();
  pick(s.x, s.y);
  EXPECT_EQ(out.text().find("Receptor:"), std::string::npos) << out.text();
  EXPECT_EQ(molecule_atom_label(&molecule[0], atom), 0);
}

TEST_F(Pick, ReceptorWinsOverANearerLigandAtom) {
  open_pair();
  protein_only();
  // The ligand sits on the receptor's +z; turned towards the viewer it
  // stands in front of the receptor.
  app.scene_rotation = tf_roty(-M_PI / 2.0);
  frame();
  mol_select(molecule[1].store);
  int n_ligand = 0;
  mol_structure(nullptr, nullptr, &n_ligand, nullptr);
  bool found = false;
  for (int i = 0; i < n_ligand && !found; i += 3) {
    mol_select(molecule[1].store);
    if (mol_atom_class(i) != 'b') continue;
    spot s = project_atom(1, i, 0);
    if (s.x < 10 || s.y < 10 || s.x > kW - 10 || s.y > kH - 10) continue;
    std::vector<hit_record> hits = hits_at(s, 0);
    unsigned nearest_ligand = ~0u, nearest_receptor = ~0u;
    for (auto &h : hits) {
      if (h.names.size() != 5) continue;
      unsigned &z = h.names[0] == 0 ? nearest_receptor : nearest_ligand;
      z = std::min(z, h.zmin);
    }
    if (nearest_receptor == ~0u || nearest_ligand >= nearest_receptor) continue;
    found = true;
    message_capture out;
    vok_update_state(state_id("POINTER_MODE"), 3);
    out.clear();
    pick(s.x, s.y);
    EXPECT_NE(out.text().find("Receptor:"), std::string::npos) << out.text();
    EXPECT_EQ(out.text().find("Ligand:"), std::string::npos) << out.text();
  }
  EXPECT_TRUE(found) << "no ligand atom in front of a receptor atom";
}

TEST_F(Pick, ClickOnAPlaneAloneActivatesIt) {
  open_pair();
  frame();  // measures the world scale the box is sized by
  message_capture quiet;
  vok_update_state(state_id("POINTER_MODE"), 2);
  ASSERT_TRUE(vok_clip_defined());
  for (int s = 0; s < 2; s++) molecule[s].style.molecule_display = 0;
  // The outlines' window positions, from a feedback pass of the frame.
  auto items = feedback([] { draw_main_scene(0); }, 1 << 16);
  spot s = {-1, -1, 0};
  for (auto &it : items)
    if ((it.token == GL_LINE_TOKEN || it.token == GL_LINE_RESET_TOKEN) && it.values.size() == 6) {
      double x = 0.5 * (it.values[0] + it.values[3]), y = 0.5 * (it.values[1] + it.values[4]);
      if (x > 10 && x < kW - 10 && y > 10 && y < kH - 10) {
        s = {x, kH - y, 0};
        break;
      }
    }
  ASSERT_GE(s.x, 0) << "no outline inside the view";
  std::vector<hit_record> hits = hits_at(s, 0);
  ASSERT_FALSE(hits.empty());
  for (auto &h : hits) ASSERT_EQ(h.names.size(), 1u) << "only planes lie under the pointer";
  ASSERT_EQ(vok_clip_current(), -1);
  pick(s.x, s.y);
  int current = vok_clip_current();
  ASSERT_GE(current, 0);
  EXPECT_EQ((int)hits[0].names[0], current);
  EXPECT_EQ(vok_clip_plane(current)->plane_status, 1);
}

// The plane buttons by direct call: 2 activates and switches a plane, 3
// marks it, 1 on empty space leaves no current plane; outside the clipping
// mode, and for atoms, the plane buttons do nothing.
TEST_F(Pick, PlaneButtonsActivateSwitchAndMark) {
  open_pair();
  frame();
  message_capture quiet;
  vok_update_state(state_id("POINTER_MODE"), 2);
  const unsigned plane[1] = {4}, atom[5] = {0, 1, 1, 1, 0};
  EXPECT_EQ(process_main_pick(2, 1, plane), 1);
  EXPECT_EQ(vok_clip_current(), 4);
  EXPECT_EQ(vok_clip_plane(4)->plane_status, 1);
  EXPECT_EQ(vok_clip_plane(4)->plane_enabled, 1);
  EXPECT_EQ(process_main_pick(2, 0, plane), 1);
  EXPECT_EQ(vok_clip_plane(4)->plane_enabled, 0);
  EXPECT_EQ(process_main_pick(3, 1, plane), 1);
  EXPECT_EQ(vok_clip_plane(4)->plane_marked, 1);
  EXPECT_EQ(process_main_pick(2, 5, atom), 0);
  EXPECT_EQ(process_main_pick(3, 5, atom), 0);
  EXPECT_EQ(process_main_pick(1, 0, plane), 1);
  EXPECT_EQ(vok_clip_current(), -1);
  vok_update_state(state_id("POINTER_MODE"), 1);
  ASSERT_NE(app.keyboard_space, 2);
  EXPECT_EQ(process_main_pick(2, 1, plane), 0);
  EXPECT_EQ(process_main_pick(3, 1, plane), 0);
  EXPECT_EQ(process_main_pick(1, 1, plane), 0);
  EXPECT_EQ(vok_clip_current(), -1);
}

// Mode 4 takes the picked receptor or ligand as the molecule to move; the
// complex is never edited.
TEST_F(Pick, EditOrientationTakesTheReceptorButNeverTheComplex) {
  const struct {
    const char *name;
    int slot;
    const char *prefix;
    int moving;
  } kCases[] = {{"receptor", 0, "Receptor:", 0}, {"complex", 2, "Complex: ", -1}};
  for (auto &c : kCases) {
    SCOPED_TRACE(c.name);
    {
      message_capture quiet;
      if (c.slot == 0) {
        open_pair(true, false);
      } else {
        ASSERT_EQ(open_the_complex((std::string(VOK_SOURCE_DIR) + "/examples/1PPE/1PPE_target.pdb").c_str()), 1);
        app.projection_type = 0, app.display_axes = 0, app.display_score = 0;
        vok_scene_setup();
      }
    }
    protein_only();
    frame();
    spot s;
    int atom = clear_backbone_atom(c.slot, 0, &s);
    ASSERT_GE(atom, 0);
    message_capture out;
    vok_update_state(state_id("POINTER_MODE"), 4);
    ASSERT_EQ(app.pointer_mode, 4);
    out.clear();
    pick(s.x, s.y);
    EXPECT_NE(out.text().find(c.prefix), std::string::npos) << out.text();
    EXPECT_EQ(app.moving_molecule, c.moving);
    EXPECT_EQ(app.edits_pending, 0);
    vok_update_state(state_id("POINTER_MODE"), 1);
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    vok_reset_scene();
  }
}

// Mode 5 puts the receptor's origin on the picked atom: the origin cross,
// drawn at the origin edit under the slot's model view, lands under the
// pointer. Mode 6 makes the atom the scene's centre: the scene turns about
// it, so it stays under the pointer whatever the scene's rotation.
TEST_F(Pick, OriginModesPlaceTheOriginOrTheSceneCentreOnTheAtom) {
  spot s;
  int atom = front_receptor_atom(&s);
  ASSERT_GE(atom, 0);
  message_capture quiet;

  vok_update_state(state_id("POINTER_MODE"), 5);
  ASSERT_EQ(app.pointer_mode, 5);
  pick(s.x, s.y);
  EXPECT_EQ(app.moving_origin, 0);
  EXPECT_EQ(app.edits_pending, 1);
  const rigid_transform &e = app.edit_origin[0];
  spot cross = project_point(0, pt_make(e.m[0][3], e.m[1][3], e.m[2][3]), 0);
  EXPECT_NEAR(cross.x, s.x, 0.5);
  EXPECT_NEAR(cross.y, s.y, 0.5);
  vok_update_state(state_id("HAMMER_POINTER_MODE"));
  vok_update_state(state_id("POINTER_MODE"), 1);
  ASSERT_EQ(app.edits_pending, 0);

  frame();
  s = project_atom(0, atom, 0);
  vok_update_state(state_id("POINTER_MODE"), 6);
  ASSERT_EQ(app.pointer_mode, 6);
  pick(s.x, s.y);
  for (double turn : {0.0, 0.7, 2.1}) {
    SCOPED_TRACE(turn);
    app.scene_rotation = tf_tftf(tf_rotx(turn), tf_rotz(0.5 * turn));
    frame();
    spot now = project_atom(0, atom, 0);
    EXPECT_NEAR(now.x, s.x, 0.5);
    EXPECT_NEAR(now.y, s.y, 0.5);
  }
}

// Mode 4 with a model scope edits through the clone, by direct call with
// the names of the receptor's first atom.
TEST_F(Pick, ModelScopesEditThroughTheClone) {
  const struct {
    const char *name;
    int scope, model_kind;
    const char *warning;
    int result, moving, clone_open;
  } kCases[] = {
      {"ensemble", 0, 0, nullptr, 1, 0, 0},
      {"picked base model", 1, 0, "Please select \"Edit Ensemble\" to edit the first (base) model.", 0, -1, 0},
      {"ensemble through the clone", 2, 0, nullptr, 1, 3, 1},
      {"spawned orientations", 0, 2, "Editing is not allowed in macro-docking mode.", 1, -1, 0},
  };
  for (auto &c : kCases) {
    SCOPED_TRACE(c.name);
    open_pair();
    message_capture out;
    vok_update_state(state_id("POINTER_MODE"), 4);
    ASSERT_EQ(app.pointer_mode, 4);
    app.edit_model_scope = c.scope;
    int kind = molecule[0].model_kind;
    molecule[0].model_kind = c.model_kind;
    mol_select(molecule[0].store);
    const unsigned names[5] = {0, 1, (unsigned)mol_atom_chain(0), (unsigned)mol_atom_resnum(0), 0};
    out.clear();
    EXPECT_EQ(process_main_pick(1, 5, names), c.result);
    EXPECT_NE(out.text().find("Receptor:"), std::string::npos) << out.text();
    if (c.warning) {
      EXPECT_NE(out.text().find(c.warning), std::string::npos) << out.text();
    }
    EXPECT_EQ(app.moving_molecule, c.moving);
    EXPECT_EQ(molecule[3].loaded, c.clone_open);
    molecule[0].model_kind = kind;
    app.edit_model_scope = 0;
    vok_update_state(state_id("HAMMER_POINTER_MODE"));
    vok_update_state(state_id("POINTER_MODE"), 1);
    for (int i = 0; i < MOL_N_SLOTS; i++) close_molecule(&molecule[i]);
    vok_reset_scene();
  }
}

TEST_F(Pick, StereoPicksThroughTheRightEye) {
  open_pair();
  protein_only();
  app.projection_type = 1;
  app.enable_parallax = 1;
  app.pixel_parallax = 40.0f;
  vok_window_stereo = [] { return 1; };
  ASSERT_TRUE(vok_using_stereo());
  frame(1);
  spot s;
  int atom = clear_backbone_atom(0, 1, &s);
  ASSERT_GE(atom, 0);
  frame(0);
  spot mono = project_atom(0, atom, 0);
  ASSERT_GT(std::hypot(mono.x - s.x, mono.y - s.y), 10.0) << "the eyes should see the atom apart";
  frame(1);
  message_capture out;
  vok_update_state(state_id("POINTER_MODE"), 3);
  pick(s.x, s.y);
  EXPECT_NE(out.text().find("Receptor:"), std::string::npos) << out.text();
  EXPECT_EQ(molecule_atom_label(&molecule[0], atom), 1);
  app.pixel_parallax = 7.0f;
}

TEST_F(Pick, EmptyClickInSceneModeReleasesTheMoleculeThenTheOrigin) {
  open_pair();
  app.pointer_mode = 1;
  app.moving_molecule = 0;
  app.moving_origin = 1;
  const unsigned none[1] = {0};
  EXPECT_EQ(process_main_pick(1, 0, none), 1);
  EXPECT_EQ(app.moving_molecule, -1);
  EXPECT_EQ(app.moving_origin, 1);
  EXPECT_EQ(process_main_pick(1, 0, none), 1);
  EXPECT_EQ(app.moving_origin, -1);
  EXPECT_EQ(process_main_pick(1, 0, none), 0);
}

// Each record: name count, zmin, zmax, names.
TEST(PickChoice, AtomsOfTheLowestSlotWinAndPlanesOnlyInFront) {
  const struct {
    const char *name;
    std::vector<unsigned> buffer;
    int hits, chosen;  // index of the chosen record
  } kCases[] = {
      {"a plane alone", {1, 50, 60, 3}, 1, 0},
      {"an atom after a plane", {1, 10, 20, 3, 5, 50, 60, 1, 1, 1, 4, 7}, 2, 1},
      {"the receptor behind the ligand", {5, 10, 20, 1, 1, 1, 2, 9, 5, 50, 60, 0, 1, 1, 4, 7}, 2, 1},
      {"the nearer of two receptor atoms", {5, 50, 60, 0, 1, 1, 4, 7, 5, 30, 40, 0, 1, 1, 4, 8}, 2, 1},
      {"a plane in front of the atom", {5, 50, 60, 0, 1, 1, 4, 7, 1, 30, 40, 2}, 2, 1},
      {"a plane behind the atom", {5, 50, 60, 0, 1, 1, 4, 7, 1, 70, 80, 2}, 2, 0},
      {"a later ligand atom nearer", {5, 50, 60, 0, 1, 1, 4, 7, 5, 10, 20, 1, 1, 1, 2, 9}, 2, 0},
  };
  for (auto &c : kCases) {
    SCOPED_TRACE(c.name);
    const unsigned *rec = c.buffer.data();
    for (int k = 0; k < c.chosen; k++) rec += 3 + rec[0];
    EXPECT_EQ(find_top_selection(c.hits, c.buffer.data()), rec);
  }
  EXPECT_EQ(find_top_selection(0, nullptr), nullptr);
}

// Zoomed far out, the receptor's thousands of bonds lie under one click.
TEST_F(Pick, DenseMoleculeClickOverflowsTheOldBufferYetPicks) {
  open_pair(true, false);
  protein_only(true);
  app.zoom_factor = 0.1;
  frame();
  molecule_slot *m = &molecule[0];
  mol_select(m->store);
  rigid_transform O;
  vok_mol_to_origin(&O, m, 1);
  spot s = project_point(0, pt_tfpt(O, mol_centroid()), 0);
  ASSERT_GT(hits_at(s, 0).size(), 64u);
  ASSERT_TRUE(hits_at(s, 0, 512).empty()) << "512 words should overflow here";

  message_capture out;
  vok_update_state(state_id("POINTER_MODE"), 3);
  vok_pick_buffer_limits(512, 1 << 22);
  out.clear();
  pick(s.x, s.y);
  EXPECT_NE(out.text().find("Receptor:"), std::string::npos) << out.text();

  // A limit too small for the hits: nothing picked, and said so.
  vok_update_state(state_id("HAMMER_POINTER_MODE"));
  vok_pick_buffer_limits(512, 512);
  out.clear();
  pick(s.x, s.y);
  EXPECT_EQ(out.text().find("Receptor:"), std::string::npos) << out.text();
  EXPECT_NE(out.text().find("nothing picked"), std::string::npos) << out.text();
  int atoms = 0;
  mol_select(m->store);
  mol_structure(nullptr, nullptr, &atoms, nullptr);
  for (int i = 0; i < atoms; i++) ASSERT_EQ(molecule_atom_label(m, i), 0) << "atom " << i;
}

}  // namespace
