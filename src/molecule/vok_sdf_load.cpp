// Loading an SD or ASD file into a molecule store: one model, one chain and
// one residue per record.
#include "vok_sdf.h"

#include "vok_chem.h"
#include "vok_colours.h"
#include "vok_file.h"
#include "vok_load.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_path.h"
#include "vok_pdbchem.h"
#include "vok_system.h"
#include "vok_vm.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// One atom of the last residue, typed as an element ("elm" rows of the
// chemistry tables; an element they lack keeps its van der Waals radius and
// no charge or types). The atom's index, or -1 when memory runs out.
int insert_atom(const sdf_atoms *a, int i) {
  mol_store *s = mol_current();
  atom_table *at = s->atoms;
  if (!mol_reserve_more(s, MOL_ATOMS, at->count, at->capacity)) return -1;
  int k = at->count;
  snprintf(at->ename[k], sizeof at->ename[0], "%s", a->symbol[i]);
  snprintf(at->iname[k], sizeof at->iname[0], "%s", vok_internal_name("elm", a->symbol[i]));
  float radius = (float)a->radius[i], charge = 0.0f;
  char cls = 'b';
  int opls = -1, donor = 0, acceptor = 0;
  vok_atom_data("elm", at->iname[k], &radius, &charge, &cls, &opls, &donor, &acceptor);
  at->radius[k] = radius;
  at->charge[k] = charge;
  at->opls[k] = (short)opls;
  at->donor[k] = (unsigned char)donor;
  at->acceptor[k] = (unsigned char)acceptor;
  at->atom_class[k] = 'b';
  at->kind[k] = 'A';
  at->altloc[k] = ' ';
  at->occupancy[k] = 1.0f;
  at->temperature[k] = 99.99f;
  at->access[k] = 1;
  at->colour[k] = (short)vok_atom_colour("elm", at->iname[k]);
  at->user_colour[k] = -1;
  at->base_pt[k] = a->points[i];
  at->count++;
  s->residues->first_atom[s->residues->count] = at->count;
  return k;
}

// The model label: the record's name, else its CAS number, else its number.
void record_label(const sdf_record *r, int k, char *label, size_t size) {
  if (r->name && r->name[0])
    snprintf(label, size, "%s", r->name);
  else if (r->cas && r->cas[0])
    snprintf(label, size, "%s", r->cas);
  else
    snprintf(label, size, "%d", k + 1);
}

// Record k becomes model k+1, chain 'A' + k mod 26 and residue "SDF" k+1;
// the record gives up its harmonic set to the model. False when memory ran
// out.
bool insert_record(sdf_record *r, int k) {
  mol_store *s = mol_current();
  char label[16], number[6];
  record_label(r, k, label, sizeof label);
  int m = mol_insert_model(k + 1, label);
  if (m < 0) return false;
  s->models->cog[m] = pt_make(r->centres[0], r->centres[1], r->centres[2]);
  s->models->coh[m] = pt_make(r->centres[3], r->centres[4], r->centres[5]);
  vok_shd_free(s->models->shd[m]);
  s->models->shd[m] = r->shd;
  r->shd = nullptr;

  int first = s->atoms->count;
  int c = mol_insert_chain((char)('A' + k % 26));
  if (c < 0) return false;
  s->chains->first_atom[c - 1] = first;
  s->chains->first_bond[c - 1] = s->atoms->bond_count;
  // Five columns hold record numbers up to 99999; beyond, the number wraps.
  snprintf(number, sizeof number, "%d", (k % 99999) + 1);
  if (mol_insert_residue("SDF", number) < 0) return false;

  const sdf_atoms *a = r->atoms;
  int n = a ? a->n_atoms : 0;
  for (int i = 0; i < n; i++)
    if (insert_atom(a, i) < 0) return false;
  for (int b = 0; a && b < a->n_bonds; b++)
    if (mol_add_bond(first + a->bonds[b][0], first + a->bonds[b][1], 1) < 0) return false;
  // A lone atom has nothing to bond to, so only a real molecule is warned of.
  if (n > 1 && a->n_bonds == 0) {
    vok_wrn("No bond table found for molecule %s ... Using distance heuristics.\n", label);
    mol_make_bonds(first, first + n - 1);
  }
  return true;
}

// Closes the tables after the last record: ranges, neighbours, the whole
// molecule's harmonic set and centres, the radius.
void finish(mol_store *s) {
  mol_insert_table();
  chain_table *c = s->chains;
  c->first_residue[c->count] = s->residues->count;
  c->first_atom[c->count] = s->atoms->count;
  c->first_bond[c->count] = s->atoms->bond_count;
  s->residues->first_atom[s->residues->count] = s->atoms->count;
  model_table *m = s->models;
  m->first_atom[m->count] = s->atoms->count;
  vok_shd_free(m->shd[0]);
  m->shd[0] = vok_shd_make(0);

  double x = 0.0, y = 0.0, z = 0.0;
  for (int k = 1; k <= m->count; k++) x += m->cog[k].x, y += m->cog[k].y, z += m->cog[k].z;
  // A file without records has no centres to average: the origin.
  m->cog[0] = m->count ? pt_make(x / m->count, y / m->count, z / m->count) : pt_zero();
  m->coh[0] = m->cog[0];
  s->centre = m->cog[0];
  double d2 = 0.0;
  for (int i = 0; i < s->atoms->count; i++)
    d2 = std::fmax(d2, d2_ptpt(s->atoms->base_pt[i], s->centre));
  s->radius = std::sqrt(d2);
  mol_mem_realloc(s);
}

bool allocate(mol_store *s) {
  int step[MOL_N_FAMILIES];
  for (int f = 0; f < MOL_N_FAMILIES; f++) step[f] = mol_family_step((mol_family)f);
  return mol_mem_alloc(s, step[MOL_ATOMS], step[MOL_BONDS], step[MOL_RESIDUES], step[MOL_CHAINS],
                       step[MOL_MODELS], step[MOL_ENERGIES]) == 0;
}

}  // namespace

int vok_read_sdf(file_stream *fs, const char *name, mol_store *store) {
  store->used = 1;
  store->ss_none = 1;  // no secondary-structure program for SD data
  vok_vm_free(store->file_name);
  vok_vm_free(store->id_code);
  store->file_name = vok_vm_strdup(name);
  store->id_code = vok_vm_strdup(vok_rootname(name) ? vok_rootname(name) : "");
  vok_msg("\nOpened SDF file: %s, ID = %s\n", name, store->id_code ? store->id_code : "");
  sdf_handle *h = sdf_attach(fs, name);
  if (!h || !allocate(store)) {
    sdf_close(h);
    vok_err("Out of memory reading SDF file %s.\n", name);
    store->used = 0;
    return 0;
  }
  store->used = 1;
  char line[SDF_LINE + 1];
  int k = 0, held = 0, cut_at = 0;
  for (sdf_record *r; (r = sdf_next_record(h, line, 0)) != nullptr; k++) {
    // A record counts as a molecule when it brought atoms or a harmonic
    // shape (an ASD record has only the latter); what an empty file or a
    // file of other bytes yields holds neither.
    held += (r->atoms && r->atoms->n_atoms > 0) || r->n_harmonic > 0;
    if (r->cut) {  // the file's last record: nothing more comes
      cut_at = sdf_lineno(h) - r->n_lines + 1;
      sdf_free(r);
      break;
    }
    bool ok = insert_record(r, k);
    sdf_free(r);
    if (!ok) {
      vok_err("Out of memory reading SDF file %s at line %d: the rest is not read.\n", name,
              sdf_lineno(h));
      break;
    }
  }
  int failed_at = vok_ferror(fs) ? sdf_lineno(h) + 1 : 0;
  sdf_close(h);
  if (held == 0) {
    // Loaded, it would be a molecule of nothing that saves as a file of
    // remarks and fails only later, at docking; the caller keeps what it had.
    vok_err("No molecule found in SDF file: %s\n", name);
    mol_mem_free(store);
    return 0;
  }
  if (failed_at || cut_at) {
    // Only part of the file was read: loaded, its last molecule would lack
    // atoms, or whole molecules would be missing, and dock as if complete.
    if (failed_at)
      vok_err("SDF file %s not loaded: reading failed at line %d.\n", name, failed_at);
    else
      vok_err("SDF file %s not loaded: the record from line %d is cut short by the end of the "
              "file.\n", name, cut_at);
    mol_mem_free(store);
    return 0;
  }
  finish(store);
  return 1;
}

int vok_load_sdf(const char *path, mol_store *store) {
  char found[VOK_PATH_MAX + 1];
  file_stream *fs = mol_open_structure(path, "SDF", found);
  if (!fs) return 0;
  int ok = vok_read_sdf(fs, found, store);
  vok_fclose(fs);
  return ok;
}
