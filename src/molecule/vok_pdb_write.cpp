// PDB writer, placement matrices and lines, file and pipe writers, and the
// density dump.
#include "vok_pdb_write.h"

#include "vok_file.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_system.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Indexed by the store's symmetry kind (0, 1 or 2) when the Symmetry Type remark is printed, the
// same numbering as style_block's symmetry_type.
const char *const symmetry_names[] = {"Default", "Crystal", "Biological"};

// One call of mol_write_pdb.
struct pdb_writer {
  file_stream *fs;
  // The measure pass prints nothing: it only grows the box and advances serials, so that a later
  // write pass can print the joint box before any atom.
  bool measure;
  bool text;  // modes 0 and 1 print PDB text
  // Starts at the first measured atom's point; box_set says whether any point has been added yet.
  bounding_box box;
  bool box_set;
  int first_serial;
  // Serials follow atom indices from the first atom written, so gaps in the indices stay gaps. For
  // example, with first_serial 1 and first atom 250, atom 260 gets serial 11.
  int base;  // atom index that takes first_serial; -1 until the first atom
  // The serial of the last atom or TER line, returned so that the next molecule can number on from
  // it; 0 when nothing was written.
  int last_serial;
};

// Null for a missing table or an index outside 0..n_solutions-1, such as -1. mol_write_pdb then
// treats the call as having no solution and writes the scene placement instead.
const docking_solution *solution_at(const docking_results *results, int k) {
  if (!results || !results->solutions || k < 0 || k >= results->n_solutions) return nullptr;
  return &results->solutions[k];
}

// Identity for a null or unloaded slot, missing records, or k outside 0..n_models; otherwise the
// model's docking frame or its own placement.
rigid_transform record_tf(const molecule_slot *slot, int k, bool docking) {
  if (!slot || !slot->loaded || !slot->models || k < 0 || k > slot->n_models) return tf_identity();
  return docking ? slot->models[k].docking_tf : slot->models[k].model_tf;
}

// The solution's placement S of the written slot and the model to write
// (0 or less: every model); prints the role's remark in the write pass.
rigid_transform placement(const pdb_writer &w, int role, const molecule_slot *receptor,
                          const molecule_slot *ligand, const docking_solution *s, double offset,
                          int *model) {
  // Remarks appear only once, in the write pass of a text mode.
  bool say = !w.measure && w.text;
  // Without a solution the receptor and the three-fold copy keep their own placement. A spawned
  // receptor asked for all models (0 or less) or for model 1 is written as model 1 alone.
  if (!s) {
    if (role != PDB_ROLE_LIGAND) {
      *model = receptor->display_model;
      if (receptor->model_kind == 2 && *model <= 1) *model = 1;
      return tf_identity();
    }
    *model = ligand->display_model;
    // A ligand whose receptor is not loaded stays in its own placement.
    if (!receptor || !receptor->loaded) return tf_identity();
    vector3 between = v_ptpt(receptor->origin, ligand->origin);
    // Chains the ligand's docking frame, the offset between the two scene origins and the inverse
    // of the receptor's docking frame. The ligand is thus written against the receptor as it sits
    // in the scene.
    return tf_tftf(tf_tftf(record_tf(ligand, *model, true), tf_v(between)),
                   tf_inverse(record_tf(receptor, receptor->display_model, true)));
  }
  double t = s->r12 + offset;
  // A negative separation is clamped to zero, so an offset never moves the ligand through the
  // receptor's centre. For example, r12 30 with offset -40 gives 0.
  if (t < 0.0) t = 0.0;
  if (role == PDB_ROLE_RECEPTOR) {
    if (say) vok_fprintf(w.fs, "REMARK    Docked receptor coordinates...\n");
    *model = s->receptor_model;
    // Poses are expressed in the receptor's docking frame, so the receptor itself needs no move;
    // only its model comes from the solution.
    return tf_identity();
  }
  if (role == PDB_ROLE_THREEFOLD) {
    if (say) vok_fprintf(w.fs, "REMARK    Threefold receptor coordinates...\n");
    *model = s->receptor_model;
    // The receptor copy is moved by the inverse of the ligand's pose.
    return tf_inverse(vok_solution_pose(s, t));
  }
  if (say) vok_fprintf(w.fs, "REMARK    Docked ligand coordinates...\n");
  *model = s->ligand_model;
  // Spawned orientations share model 1's atoms: bring them back to it first.
  rigid_transform z =
      ligand->model_kind == 2
          ? tf_tftf(tf_inverse(record_tf(ligand, *model, false)), record_tf(ligand, 1, false))
          : tf_identity();
  // After the spawned-model correction and the pose, this leaves the docking frame of the
  // solution's receptor model.
  return tf_tftf(tf_tftf(z, vok_solution_pose(s, t)), tf_inverse(record_tf(receptor, s->receptor_model, true)));
}

// Also prints the cube centred on the box with its longest edge. For example, a box 0..10, 0..4,
// 0..6 gives centre (5, 2, 3) and edge 10, so the cube is 0..10, -3..7, -2..8.
void print_box_remarks(const pdb_writer &w, const double box[6]) {
  vok_fprintf(w.fs, "REMARK    Box_min: %.3f %.3f %.3f\n", box[0], box[1], box[2]);
  vok_fprintf(w.fs, "REMARK    Box_max: %.3f %.3f %.3f\n", box[3], box[4], box[5]);
  double edge = 0.0, c[3];
  for (int a = 0; a < 3; a++) {
    edge = std::fmax(edge, box[a + 3] - box[a]);
    c[a] = 0.5 * (box[a] + box[a + 3]);
  }
  vok_fprintf(w.fs, "REMARK    Cube_min: %.3f %.3f %.3f\n", c[0] - edge / 2, c[1] - edge / 2,
              c[2] - edge / 2);
  vok_fprintf(w.fs, "REMARK    Cube_max: %.3f %.3f %.3f\n", c[0] + edge / 2, c[1] + edge / 2,
              c[2] + edge / 2);
}

void print_solution_remarks(const pdb_writer &w, const molecule_slot *slot, int model, int k,
                            const docking_solution *s) {
  // The 1-based solution number. The ID is the pair id as eight hex digits followed by the twist
  // index as two; id 0x1a with index 3 prints 0000001a03.
  vok_fprintf(w.fs, "REMARK    Solution %d, from model \"%s\", ID: %8.8x%2.2x\n", k + 1,
              vok_model_name(slot, model), s->id, (unsigned)s->alpha_index);
  vok_fprintf(w.fs, "REMARK    Energy %14.6e, RMS %6.2f\n", s->e_total, s->reference_rms);
  vok_fprintf(w.fs, "REMARK    Overlap Volume %.1f, Clash Volume %.1f\n", s->v_shape, s->v_clash);
}

// Matrix entries within 1e-6 of 0 or 1 print as those, so that identities
// read as identities.
double snapped(double v) {
  // For example, 3e-7 prints as 0 and 0.9999996 prints as 1; 0.5 is unchanged.
  if (std::fabs(v) < 1e-6) return 0.0;
  if (std::fabs(v - 1.0) < 1e-6) return 1.0;
  return v;
}

void print_matrix(file_stream *fs, rigid_transform tf) {
  for (int r = 0; r < 3; r++)
    vok_fprintf(fs, "%14.6e %14.6e %14.6e %14.6e \n", snapped(tf.m[r][0]), snapped(tf.m[r][1]),
                snapped(tf.m[r][2]), snapped(tf.m[r][3]));
  // The three rows of the rigid transform, completed by the constant row 0 0 0 1 to a 4x4 matrix.
  vok_fprintf(fs, "%14.6e %14.6e %14.6e %14.6e \n", 0.0, 0.0, 0.0, 1.0);
}

void print_line(file_stream *fs, rigid_transform tf) {
  vector3 t;
  rigid_transform r;
  // Splits the transform into translation and rotation; the line holds the translation, then the
  // rotation's three Euler angles.
  tr_tf(tf, t, r);
  double alpha, beta, gamma;
  euler_tf(r, alpha, beta, gamma);
  vok_fprintf(fs, " %.6lf %.6lf %.6lf %.6lf %.6lf %.6lf\n", t.x, t.y, t.z, alpha, beta, gamma);
}

int serial_of(pdb_writer &w, int atom) {
  // The first atom asked for fixes the base, so all later serials are offsets from it within this
  // call.
  if (w.base < 0) w.base = atom;
  return w.first_serial + (atom - w.base);
}

void write_atom(pdb_writer &w, int i, const char *resname, const char *chain, const char *number,
                char insertion) {
  point3 p = mol_atom_pt(i);
  int serial = serial_of(w, i);
  w.last_serial = serial;
  // The measure pass only grows the box; the first point replaces the zero box rather than joining
  // it.
  if (w.measure) {
    w.box = w.box_set ? box_boxpt(w.box, p) : box_pt(p);
    w.box_set = true;
    return;
  }
  pdb_atom_line(w.fs, serial, i, resname, chain, number, insertion, p);
}

// The residues of every chain that lie inside atoms first..last.
void write_residues(pdb_writer &w, int first, int last) {
  char id[2];
  int residues = 0;
  // Chains are numbered from 1; the loop stops at the first chain reported with no residues.
  for (int c = 1; mol_chain(c, id, &residues, nullptr, nullptr), residues > 0; c++) {
    // A chain id of '_' is written as a blank.
    const char *chain = id[0] == '_' ? " " : id;
    // The name of the last residue written, which the TER line repeats; empty before any residue.
    char previous[5] = "";
    for (int k = 1; k <= residues; k++) {
      char name[5], text[6], number[6], insertion;
      int a0, a1;
      mol_resnum_info(c, k, name, text, &a0, &a1);
      // Only residues lying wholly within first..last are written; an empty range (a1 < a0) is
      // skipped too.
      if (a0 < first || a1 > last || a1 < a0) continue;
      pdb_split_number(text, number, &insertion);
      // A "ter" entry takes its first atom's serial and becomes a TER line naming the previous
      // residue; previous is not updated. In the measure pass it only advances the serial.
      if (strcmp(name, "ter") == 0) {
        int serial = serial_of(w, a0);
        w.last_serial = serial;
        if (!w.measure)
          pdb_ter_line(w.fs, serial, previous, chain, number, insertion);
        continue;
      }
      for (int i = a0; i <= a1; i++) write_atom(w, i, name, chain, number, insertion);
      memcpy(previous, name, sizeof previous);
    }
  }
}

// ---------------------------------------------------------------------------
// File writers

void print_header(file_stream *fs) {
  vok_fprintf(fs, "REMARK    File generated by %s on %s.\n", vok_version(), vok_datetime());
}

void pdb_failed(const char *path) {
  // errno still holds the cause from the call that failed just before.
  vok_err("Failed to write PDB file: %s.\n** [%s]\n", path, strerror(errno));
}

file_stream *open_pdb(const char *path) {
  file_stream *fs = vok_fopen(path, "w");
  if (!fs) pdb_failed(path);
  return fs;
}

// Closes a PDB file; a write that failed on the way (a full disk) shows only
// here, so it is reported here. 1 when the file is whole, else 0.
int close_pdb(file_stream *fs) {
  char path[MOL_TEXT];
  // The name is copied before the close, so the failure report can still name the file.
  snprintf(path, sizeof path, "%s", vok_fname(fs) ? vok_fname(fs) : "");
  if (vok_fclose(fs) == 0) return 1;
  pdb_failed(path);
  return 0;
}

bool loaded(const molecule_slot *slot) { return slot && slot->loaded; }

// The molecules of a file: receptor, ligand and, for the three-fold
// arrangement, the receptor copy; measured in turn with running serials,
// their boxes joined, then written with the joint box.
void write_molecules(file_stream *fs, const docking_results *results, molecule_slot *receptor,
                     molecule_slot *ligand, int solution, int symmetry_kind, int mode,
                     rigid_transform frame, double offset, bool threefold) {
  const int roles[] = {PDB_ROLE_RECEPTOR, PDB_ROLE_LIGAND, PDB_ROLE_THREEFOLD};
  const int n = threefold ? 3 : 2;
  int first[3];
  double joint[6] = {0, 0, 0, 0, 0, 0};
  bool any = false;
  // Running serial across roles. If the receptor ends at 2000, the ligand starts at 2001.
  int serial = 0;
  for (int r = 0; r < n; r++) {
    first[r] = serial + 1;
    double box[6];
    int last = mol_write_pdb(fs, 1, results, roles[r], first[r], receptor, ligand, solution,
                             symmetry_kind, mode, frame, box, offset);
    // An unloaded or empty role leaves the serial and the joint box as they were; its first serial
    // is still recorded for the write pass.
    if (!loaded(roles[r] == PDB_ROLE_LIGAND ? ligand : receptor) || last == 0) continue;
    serial = last;
    for (int a = 0; a < 3; a++) {
      // The first measured role sets the joint box, and later ones widen it. It stays all zero if
      // nothing was measured.
      joint[a] = any ? std::fmin(joint[a], box[a]) : box[a];
      joint[a + 3] = any ? std::fmax(joint[a + 3], box[a + 3]) : box[a + 3];
    }
    any = true;
  }
  // The write pass repeats the measured first serials, so written serials match the measured ones
  // and every role prints the same joint box.
  for (int r = 0; r < n; r++)
    mol_write_pdb(fs, 0, results, roles[r], first[r], receptor, ligand, solution, symmetry_kind,
                  mode, frame, joint, offset);
}

int save_molecules(const char *path, const docking_results *results, molecule_slot *receptor,
                   molecule_slot *ligand, int solution, double offset, bool threefold) {
  // Nothing is created when neither molecule is loaded; 0 is returned as for a failed write.
  if (!loaded(receptor) && !loaded(ligand)) return 0;
  file_stream *fs = open_pdb(path);
  if (!fs) return 0;
  print_header(fs);
  write_molecules(fs, results, receptor, ligand, solution, 0, PDB_WRITE_FILE_FRAME, tf_identity(),
                  offset, threefold);
  return close_pdb(fs);
}

void dump_vector(file_stream *fs, const double *v, int n) {
  // One value per line, with ten decimals.
  for (int i = 0; i < n; i++) vok_fprintf(fs, "%14.10lf\n", v[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Record lines

void pdb_split_number(const char *text, char *number, char *insertion) {
  size_t n = strlen(text);
  *insertion = ' ';
  // A trailing letter becomes the insertion code and the rest (at most five characters) the
  // number. "100A" gives "100" and 'A'; "52" gives "52" and ' '. number needs six bytes.
  if (n > 0 && isalpha((unsigned char)text[n - 1])) *insertion = text[--n];
  if (n > 5) n = 5;
  memcpy(number, text, n);
  number[n] = 0;
}

void pdb_atom_line(file_stream *fs, int serial, int i, const char *resname, const char *chain,
                   const char *number, char insertion, point3 p) {
  // Past five digits the serial takes the record name's last two columns.
  const char *name = mol_atom_ename(i);
  double occupancy = mol_atom_occupancy(i), temperature = mol_atom_temperature(i);
  // These wide-serial lines are always ATOM records, hetero atoms included.
  if (serial > 99999)
    vok_fprintf(fs, "ATOM%7d %-4s%1c%-4s%-1s%4s%1c   %8.3f%8.3f%8.3f%6.2f%6.2f\n", serial, name,
                mol_atom_altatm(i), resname, chain, number, insertion, p.x, p.y, p.z, occupancy, temperature);
  else
    vok_fprintf(fs, "%-6s%5d %-4s%1c%-4s%-1s%4s%1c   %8.3f%8.3f%8.3f%6.2f%6.2f\n",
                mol_atom_hetatm(i) == 'A' ? "ATOM  " : "HETATM", serial, name, mol_atom_altatm(i), resname, chain,
                number, insertion, p.x, p.y, p.z, occupancy, temperature);
}

void pdb_ter_line(file_stream *fs, int serial, const char *resname, const char *chain, const char *number,
                  char insertion) {
  // Atom name and alternate location are left blank; the residue fields repeat the last residue
  // before the break.
  vok_fprintf(fs, "TER   %5d %-4s%1c%-4s%-1s%4s%1c   \n", serial, "", ' ', resname, chain, number, insertion);
}

// ---------------------------------------------------------------------------
// The writer

int mol_write_pdb(file_stream *fs, int measure, const docking_results *results, int role,
                  int first_serial, molecule_slot *receptor, molecule_slot *ligand, int solution,
                  int symmetry_kind, int mode, rigid_transform frame, double box[6],
                  double offset) {
  // The ligand role writes the ligand slot; receptor and three-fold roles both write the receptor
  // slot.
  molecule_slot *slot = role == PDB_ROLE_LIGAND ? ligand : receptor;
  pdb_writer w = {fs,
                  measure != 0,
                  mode == PDB_WRITE_FILE_FRAME || mode == PDB_WRITE_GIVEN_FRAME,
                  {0, 0, 0, 0, 0, 0},
                  false,
                  first_serial,
                  -1,
                  0};
  if (w.measure)
    for (int a = 0; a < 6; a++) box[a] = 0.0;
  if (!loaded(slot) || !slot->models) return 0;
  // Makes the slot's store current for all mol_ calls below (atoms, chains, symmetry, transform).
  mol_select(slot->store);

  rigid_transform F = tf_identity();
  // The output frame is the given frame, or one built by vok_origin_to_pdb from the receptor when
  // it is loaded, otherwise from the ligand.
  if (mode == PDB_WRITE_GIVEN_FRAME)
    F = frame;
  else if (loaded(receptor))
    vok_origin_to_pdb(&F, receptor, 0);
  else if (loaded(ligand))
    vok_origin_to_pdb(&F, ligand, 0);

  const docking_solution *s = solution_at(results, solution);
  // Docked poses ignore symmetry (kind 0). The kind is put back to 0 before each return below.
  mol_symmetry_type(s ? 0 : symmetry_kind);
  if (!w.measure && w.text) vok_fprintf(fs, "REMARK    Source: %s\n", mol_filename());
  int model = 0;
  rigid_transform S = placement(w, role, receptor, ligand, s, offset, &model);
  // MODEL records only in the write pass without a solution: always for kinds 1 and 3, and for
  // spawned models only when all of at least two are written.
  bool model_records = !w.measure && !s &&
                       (slot->model_kind == 1 || slot->model_kind == 3 ||
                        (slot->model_kind == 2 && model <= 0 && slot->n_models >= 2));
  if (!w.measure && w.text) {
    if (s) print_solution_remarks(w, slot, model, solution, s);
    // In the write pass box holds what the caller measured, the joint box in write_molecules.
    print_box_remarks(w, box);
  }

  rigid_transform G = tf_euler(slot->euler[0], slot->euler[1], slot->euler[2]);
  // The store's own transform, saved so it can be restored after each model's atoms have been read
  // through a temporary one.
  rigid_transform ST = mol_get_transform();
  // Everything after the model's own placement: the slot's turn, the
  // solution, the output frame.
  rigid_transform after = tf_tftf(tf_tftf(G, S), F);
  // The matrix and line modes print one transform for the chosen model and no atoms. They return
  // 0, so callers record no serial for them.
  if (!w.text) {
    if (!w.measure) {
      rigid_transform O;
      vok_mol_to_origin(&O, slot, model);
      rigid_transform full = tf_tftf(tf_tftf(ST, O), after);
      if (mode == PDB_WRITE_MATRIX)
        print_matrix(fs, full);
      else
        print_line(fs, full);
    }
    mol_symmetry_type(0);
    return 0;
  }

  int kind = mol_current()->symmetry_kind;
  if (!w.measure) vok_fprintf(fs, "REMARK    Symmetry Type: %s\n", symmetry_names[kind]);
  // Crystal operators fill slots 0..count (the first is the asymmetric unit
  // itself); biological ones 1..count, slot 0 being the crystal's; without
  // symmetry the one copy is slot 0, listed as 1. A docked pose is one
  // placement of the molecule as read: it is written once, as copy 0.
  int first_copy = s ? 0 : kind == 1 ? 0 : 1, last_copy = s ? 0 : mol_nsymmetry();
  // For example, with no solution and biological symmetry of two operators, copies 1 and 2 are
  // written; a docked pose gives copy 0 only.
  for (int copy = first_copy; copy <= last_copy; copy++) {
    mol_symmetry_num(copy);
    if (!w.measure) vok_fprintf(fs, "REMARK    Symmetry Matrix: %d\n", copy);
    // Record 0 stands for the whole molecule and is never written itself. A positive model
    // restricts output to that record.
    for (int m = 1; m <= slot->n_models; m++) {
      if (model > 0 && m != model) continue;
      const model_record &rec = slot->models[m];
      if (model_records) vok_fprintf(fs, "MODEL%9d %s\n", rec.id, rec.label);
      rigid_transform O;
      vok_mol_to_origin(&O, slot, m);
      // Atom positions are read through the current store transform, so it is set to the model's
      // full placement before its residues are written.
      mol_transform(tf_tftf(tf_tftf(ST, O), after));
      write_residues(w, rec.first_atom, rec.last_atom);
      if (model_records) vok_fprintf(fs, "ENDMDL\n");
      // Restored so the next model and the caller see the store's own transform again.
      mol_transform(ST);
    }
  }
  mol_symmetry_type(0);
  // The box is copied out only when an atom was measured; otherwise it stays zero.
  if (w.measure && w.box_set) {
    double b[6] = {w.box.xmin, w.box.ymin, w.box.zmin, w.box.xmax, w.box.ymax, w.box.zmax};
    memcpy(box, b, sizeof b);
  }
  // 0 when no atom or TER line was visited.
  return w.last_serial;
}

// ---------------------------------------------------------------------------
// Files and pipes

int vok_save_pdb(const char *path, const docking_results *results, int role,
                 molecule_slot *receptor, molecule_slot *ligand, int solution, int symmetry_kind,
                 double offset) {
  // Any non-zero role becomes the ligand, so the three-fold copy cannot be written through this
  // path.
  if (role != 0) role = PDB_ROLE_LIGAND;
  if (!loaded(role ? ligand : receptor)) return 0;
  file_stream *fs = open_pdb(path);
  if (!fs) return 0;
  print_header(fs);
  double box[6];
  // Both passes start at serial 1; the measure pass fills box for the write pass's remarks.
  mol_write_pdb(fs, 1, results, role, 1, receptor, ligand, solution, symmetry_kind,
                PDB_WRITE_FILE_FRAME, tf_identity(), box, offset);
  mol_write_pdb(fs, 0, results, role, 1, receptor, ligand, solution, symmetry_kind,
                PDB_WRITE_FILE_FRAME, tf_identity(), box, offset);
  return close_pdb(fs);
}

int vok_save_pdbs(const char *path, const docking_results *results, molecule_slot *receptor,
                  molecule_slot *ligand, int solution, double offset) {
  return save_molecules(path, results, receptor, ligand, solution, offset, false);
}

int vok_save_pdbs_hack(const char *path, const docking_results *results, molecule_slot *receptor,
                       molecule_slot *ligand, int solution, double offset) {
  // Adds the receptor copy at the inverse pose as a third molecule.
  return save_molecules(path, results, receptor, ligand, solution, offset, true);
}

// Opens a multi-model file: call save_model_write once per model, then save_model_close.
file_stream *save_model_open(const char *path) {
  file_stream *fs = open_pdb(path);
  if (fs) print_header(fs);
  return fs;
}

void save_model_write(file_stream *fs, const docking_results *results, molecule_slot *receptor,
                      molecule_slot *ligand, int solution, int model_number, double offset) {
  if (!fs || (!loaded(receptor) && !loaded(ligand))) return;
  // Each MODEL block restarts serials at 1, since write_molecules numbers from 1 every call.
  vok_fprintf(fs, "MODEL %8d\n", model_number);
  write_molecules(fs, results, receptor, ligand, solution, 0, PDB_WRITE_FILE_FRAME, tf_identity(),
                  offset, false);
  vok_fprintf(fs, "ENDMDL\n");
}

int save_model_close(file_stream *fs) { return fs ? close_pdb(fs) : 0; }

void pipe_molecules(const docking_results *results, molecule_slot *receptor, molecule_slot *ligand,
                    const char *program, int solution, int symmetry_kind, rigid_transform frame,
                    double offset) {
  if (!loaded(receptor) && !loaded(ligand)) return;
  // The molecules are written in the caller's frame with the caller's symmetry kind; the result of
  // the close is not checked here.
  file_stream *fs = vok_popen_write(program, nullptr, nullptr);
  if (!fs) return;  // the pipe layer has said why
  print_header(fs);
  write_molecules(fs, results, receptor, ligand, solution, symmetry_kind, PDB_WRITE_GIVEN_FRAME,
                  frame, offset, false);
  vok_fclose(fs);
}

void dump_molecule(molecule_slot *slot, const char *path) {
  const model_record *m = loaded(slot) && slot->models ? &slot->models[0] : nullptr;
  int N = slot ? slot->shape_order : 0;
  // Needs a loaded slot, a positive shape order and both shape vectors of record 0; otherwise it
  // only warns.
  if (!m || N <= 0 || !m->coeffs.shape[0] || !m->coeffs.shape[1]) {
    vok_wrn("No density coefficients to dump.\n");
    return;
  }
  vok_msg("Dumping density coefficients to %s.\n", path);
  file_stream *fs = vok_fopen(path, "w");
  if (!fs) {
    vok_err("Failed to write dump file: %s.\n** [%s]\n", path, strerror(errno));
    return;
  }
  // The count of the anlm layout; for example, N = 10 gives 10 * 11 * 21 / 6 = 385.
  int n = N * (N + 1) * (2 * N + 1) / 6;  // anlm coefficients of order N
  // The file layout is the order, then n exterior values, n interior values and, when present, n
  // potential and n charge values.
  vok_fprintf(fs, "%d\n", N);
  dump_vector(fs, m->coeffs.shape[COEFF_EXTERIOR], n);
  dump_vector(fs, m->coeffs.shape[COEFF_INTERIOR], n);
  // The electrostatic vectors follow at the same order; built at a lower
  // order they hold fewer values, so they are left out rather than overrun.
  if (m->coeffs.elec[COEFF_POTENTIAL] && m->coeffs.elec[COEFF_CHARGE]) {
    // The prefix layout means an order of at least N holds the first n values needed.
    if (slot->elec_order >= N) {
      dump_vector(fs, m->coeffs.elec[COEFF_POTENTIAL], n);
      dump_vector(fs, m->coeffs.elec[COEFF_CHARGE], n);
    } else {
      vok_wrn("Electrostatic coefficients of order %d are below the shape order %d: not dumped.\n",
              slot->elec_order, N);
    }
  }
  // A write that failed along the way (such as a full disk) shows up at the close, so it is
  // reported here.
  if (vok_fclose(fs) != 0) vok_err("Failed to write dump file: %s.\n** [%s]\n", path, strerror(errno));
}
