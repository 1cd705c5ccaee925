// Docking atoms and their PDB writer: see vok_dock_atoms.h.
#include "vok_dock_atoms.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "vok_docking_frame.h"
#include "vok_file.h"
#include "vok_log.h"
#include "vok_model.h"
#include "vok_mol.h"
#include "vok_pdb_write.h"
#include "vok_vm.h"

// Whether atom i of the current store record shapes its model.
static bool takes_part(int i) {
  // An atom counts when its alternate location is blank, nul or 'A', its access switch is on and
  // its radius is above 0; atoms at any other alternate location are skipped.
  char alt = mol_atom_altatm(i);
  return (alt == ' ' || alt == 0 || alt == 'A') && mol_atom_access(i) && mol_atom_radius(i) > 0.0;
}

static docking_atoms *new_record(int room) {
  docking_atoms *a = (docking_atoms *)vok_vm_get_0(sizeof(docking_atoms));
  if (!a) return nullptr;
  // A room of 0 still gets one-element arrays, so a model with no atoms yields a record with
  // non-null arrays rather than null.
  size_t n = room > 0 ? (size_t)room : 1;
  a->positions = (point3 *)vok_vm_get(n * sizeof(point3));
  a->radii = (float *)vok_vm_get(n * sizeof(float));
  a->probe_radii = (float *)vok_vm_get(n * sizeof(float));
  if (a->positions && a->radii && a->probe_radii) return a;
  // Any partial allocation is released through the ordinary free of the record.
  vok_docking_atoms_free(a);
  return nullptr;
}

docking_atoms *vok_docking_atoms_get(molecule_slot *slot, int k, double apolar, double polar) {
  if (!slot || !slot->loaded) return nullptr;
  int first, last;
  vok_model_atoms(slot, k, &first, &last);
  // If first is below 0 or last is before first, the model has no atoms, so room is 0 and the loop
  // below never runs.
  int room = first < 0 || last < first ? 0 : last - first + 1;
  docking_atoms *a = new_record(room);
  if (!a) {
    vok_err("Out of memory for the docking atoms of %s.\n", vok_model_name(slot, k));
    return nullptr;
  }
  // Positions are read with the model's docking frame applied, and the saved transform is put back
  // after the loop, even for an empty model.
  rigid_transform saved = vok_docking_frame_set(slot, k);
  double reach = 0.0;
  for (int i = first; room > 0 && i <= last; i++) {
    if (!takes_part(i)) continue;
    // An atom that is neither apolar nor polar keeps its own radius as its grown radius.
    float r = (float)mol_atom_radius(i), grown = r;
    if (mol_is_apolar(i)) grown = r + (float)apolar;
    else if (mol_is_polar(i)) grown = r + (float)polar;
    point3 p = mol_atom_pt(i);
    a->positions[a->count] = p;
    a->radii[a->count] = r;
    a->probe_radii[a->count++] = grown;
    // reach is the farthest extent from the frame origin, and fmax(r, grown) covers a negative
    // probe; an atom at distance 10 with r 1.7 and probe 1.4 gives 11.7, so radius becomes 14.7.
    reach = std::fmax(reach, std::sqrt(square_vector(v_pt(p))) + std::fmax(r, grown));
  }
  vok_docking_frame_restore(slot, saved);
  a->radius = (float)(reach + 3.0);
  return a;
}

void vok_docking_atoms_free(docking_atoms *atoms) {
  if (!atoms) return;
  vok_vm_free(atoms->positions);
  vok_vm_free(atoms->radii);
  vok_vm_free(atoms->probe_radii);
  vok_vm_free(atoms);
}

// One residue's lines: a TER line for a "ter" residue, else its heavy atoms.
// Returns the serial of the last line written.
static int write_residue(file_stream *fs, int serial, const char *name, const char *previous, const char *chain,
                         const char *text, int a0, int a1) {
  char number[6], insertion;
  pdb_split_number(text, number, &insertion);
  // A "ter" residue gives one TER line that names the last real residue of the chain and uses one
  // serial.
  if (strcmp(name, "ter") == 0) {
    pdb_ter_line(fs, ++serial, previous, chain, number, insertion);
    return serial;
  }
  for (int i = a0; i <= a1; i++)
    if (!mol_is_h(i)) pdb_atom_line(fs, ++serial, i, name, chain, number, insertion, mol_atom_pt(i));
  return serial;
}

int write_docking_atoms(file_stream *fs, molecule_slot *slot, int k) {
  if (!fs || !slot || !slot->loaded) return 0;
  int first, last, serial = 0, residues = 0;
  vok_model_atoms(slot, k, &first, &last);
  rigid_transform saved = vok_docking_frame_set(slot, k);
  char id[2];
  // The comma expression fetches residues for chain c before each test, and the loop ends at the
  // first chain with no residues.
  for (int c = 1; mol_chain(c, id, &residues, nullptr, nullptr), residues > 0; c++) {
    const char *chain = id[0] == '_' ? " " : id;
    char previous[5] = "TER";  // what a TER line carries before any residue of the chain
    for (int r = 1; r <= residues; r++) {
      char name[5], text[6];
      int a0, a1;
      mol_resnum_info(c, r, name, text, &a0, &a1);
      // Only residues lying wholly inside model k's atom range are written, and serials run on
      // across chains.
      if (a0 < first || a1 > last || a1 < a0) continue;
      serial = write_residue(fs, serial, name, previous, chain, text, a0, a1);
      // previous always holds the latest real residue name, so consecutive TER lines repeat it.
      if (strcmp(name, "ter") != 0) memcpy(previous, name, sizeof previous);
    }
  }
  vok_docking_frame_restore(slot, saved);
  return serial;
}

int save_docking_atoms(const char *path, molecule_slot *slot, int k) {
  file_stream *fs = vok_fopen(path, "w");
  if (!fs) {
    vok_err("Failed to write PDB file: %s.\n** [%s]\n", path, strerror(errno));
    return -1;
  }
  // The line count is ignored, and only opening and closing decide the return value.
  write_docking_atoms(fs, slot, k);
  if (vok_fclose(fs) != 0) {
    vok_err("Failed to write PDB file: %s.\n** [%s]\n", path, strerror(errno));
    return -1;
  }
  return 0;
}
