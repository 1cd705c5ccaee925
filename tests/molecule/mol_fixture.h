// Builds a molecule store in code, as a reader would fill it, so the store's
// queries can be tested (and benchmarked) without a structure file.
//
//   mol_fixture f(1);                 // empties record 1 and makes it current
//   f.model(1, "1"); f.chain('A');
//   f.residue("ALA", "45");
//   int ca = f.atom("CA", {0, 0, 0});
//   f.bond(n, ca);                    // bonds belong to the chain in hand
//   f.finish();                       // closes the ranges, trims the arrays
//
// Atoms get the reader's defaults (occupancy 1, B 99.99, class 'b', kind
// 'A', user colour -1, OPLS -1). Neighbour lists are built from the bonds.
#pragma once

#include "vok_mol.h"
#include "vok_vm.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

struct mol_fixture {
  mol_store *s;
  std::vector<std::pair<int, int>> bond_list;

  explicit mol_fixture(int record, const char *code = "1abc", int room = 16) {
    mol_select(record);
    s = mol_current();
    mol_mem_free(s);
    s->used = 1;
    mol_mem_alloc(s, room, room, room, room, room, room);
    s->file_name = vok_vm_strdup("/data/1abc.pdb");
    s->id_code = vok_vm_strdup(code);
  }

  void model(int id, const char *label) {
    model_table *m = s->models;
    mol_mem_reserve(s, MOL_MODELS, m->count + 1);
    m->first_atom[m->count] = s->atoms->count;
    m->id[m->count] = (short)id;
    strncpy(m->label[m->count], label, 15);
    m->count++;
  }

  void chain(char id) {
    chain_table *c = s->chains;
    mol_mem_reserve(s, MOL_CHAINS, c->count + 1);
    c->id[c->count] = id;
    c->first_residue[c->count] = s->residues->count;
    c->first_atom[c->count] = s->atoms->count;
    c->first_bond[c->count] = s->atoms->bond_count;
    c->colour[c->count] = (short)(10 + c->count);
    c->count++;
  }

  void residue(const char *name, const char *number) {
    residue_table *r = s->residues;
    mol_mem_reserve(s, MOL_RESIDUES, r->count + 1);
    strncpy(r->name[r->count], name, 4);
    strncpy(r->number[r->count], number, 5);
    r->first_atom[r->count] = s->atoms->count;
    r->count++;
  }

  // iname is the internal name; the external name gets the PDB leading blank.
  int atom(const char *iname, point3 p, char cls = 'b') {
    atom_table *a = s->atoms;
    mol_mem_reserve(s, MOL_ATOMS, a->count + 1);
    int i = a->count++;
    strncpy(a->iname[i], iname, 4);
    snprintf(a->ename[i], sizeof a->ename[i], " %.3s", iname);
    a->base_pt[i] = p;
    a->occupancy[i] = 1.0f;
    a->temperature[i] = 99.99f;
    a->atom_class[i] = cls;
    a->access[i] = 1;
    a->kind[i] = 'A';
    a->altloc[i] = ' ';
    a->colour[i] = 5;
    a->user_colour[i] = -1;
    a->opls[i] = -1;
    a->radius[i] = 1.7f;
    return i;
  }

  void bond(int a, int b, int flag = 0) {
    atom_table *t = s->atoms;
    mol_mem_reserve(s, MOL_BONDS, t->bond_count + 2);
    t->bonds[t->bond_count][0] = a < b ? a : b;
    t->bonds[t->bond_count][1] = a < b ? b : a;
    t->bond_flag[t->bond_count] = (unsigned char)flag;
    t->bond_count++;
    bond_list.push_back({a, b});
  }

  void neighbours() {
    atom_table *t = s->atoms;
    std::vector<std::vector<int>> nb(t->count);
    for (auto &b : bond_list) nb[b.first].push_back(b.second), nb[b.second].push_back(b.first);
    mol_mem_reserve(s, MOL_NEIGHBOURS, 2 * (int)bond_list.size() + 1);
    int at = 0;
    for (int i = 0; i < t->count; i++) {
      t->nbr_index[i][0] = at;
      t->nbr_index[i][1] = (int)nb[i].size();
      for (int j : nb[i]) t->nbr_pool[at++] = j;
    }
    t->nbr_count = at;
  }

  void finish() {
    s->models->first_atom[s->models->count] = s->atoms->count;
    s->chains->first_residue[s->chains->count] = s->residues->count;
    s->chains->first_atom[s->chains->count] = s->atoms->count;
    s->chains->first_bond[s->chains->count] = s->atoms->bond_count;
    s->residues->first_atom[s->residues->count] = s->atoms->count;
    neighbours();
    point3 c = pt_zero();
    for (int i = 0; i < s->atoms->count; i++)
      c = pt_ptv(c, v_lambdav(1.0 / s->atoms->count, v_pt(s->atoms->base_pt[i])));
    s->centre = c;
    double r = 0.0;
    for (int i = 0; i < s->atoms->count; i++) r = std::fmax(r, d_ptpt(c, s->atoms->base_pt[i]));
    s->radius = r;
    mol_mem_realloc(s);
  }
};
