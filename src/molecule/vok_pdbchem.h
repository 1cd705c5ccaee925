// Hydrogens, atom typing and bonds of PDB structures.
//
// The PDB reader hands every residue it closes to pdb_insert_hydrogens, which
// adds the terminal, 2'-hydroxyl and polar hydrogens the file lacks from the
// hydrogen templates (vok_htemplate.h). After the last record pdb_finish
// types every atom from the chemistry tables (vok_chem.h: radius, charge,
// class, OPLS, donor and acceptor types), checks residue charges, builds the
// bonds chain by chain (residue templates, backbone links tested at 3.5 A,
// CONECT pairs, a distance rule for residues the templates do not know),
// builds the neighbour table (at most 8 neighbours per atom) and gives
// histidines back their file name. Everything acts on the current store.
//
// Bonds are pairs (a, b) with a < b and a flag: 0 template or backbone link,
// 1 distance rule, 2 CONECT record. Residue types: 1 DNA (nucleic without an
// O2* atom), 2 RNA, 3 amino acid, 0 anything else.
#pragma once

// What the reader gathered that the final pass needs.
struct pdb_summary {
  const int (*conect)[2];  // CONECT pairs as atom indices (unmapped: -1)
  int n_conect;
  int conect_seen;         // any CONECT record read
  int altloc_seen;         // alternate locations of standard residues
  int n_pos, n_neg;        // formal charged residues counted at insertion
};

// Completes the last inserted residue with its missing hydrogens.
void pdb_insert_hydrogens(int is_nterm, int is_cterm);
// Typing, charge checks, bonds, neighbour table, names and closing reports.
void pdb_finish(const pdb_summary *summary);
// Residue type of residue r: 0 other, 1 DNA, 2 RNA, 3 amino acid.
int pdb_residue_type(int r);

// Appends bond (a, b) (stored with a < b); nothing for a negative index or
// a == b. 0, or -1 when memory runs out.
int mol_add_bond(int a, int b, int flag);
// Appends the bond only when both atoms exist and lie at most 3.5 A apart.
int mol_try_bond(int a, int b, int flag);
// Bonds inside residue atoms first..last from the residue's template; a
// residue the templates do not know gets distance bonds unless the file had
// CONECT records.
void pdb_make_bonds(const char *name, int first, int last);
// Distance-rule bonds (flag 1) among enabled atoms first..last: two
// hydrogens never; one hydrogen below 3.0 A^2; S or P below 3.8 A^2; else
// below 3.6 A^2 (squared distances).
void mol_make_bonds(int first, int last);
// Builds the neighbour table from the bond list.
void mol_insert_table(void);
