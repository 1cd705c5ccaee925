// Stand-ins for drawing routines still to come; each does nothing.
#include "vok_draw_mol.h"

void draw_atoms_spheres(molecule_slot *, int, int) {}
void draw_bonds_cylinders(molecule_slot *, int, int) {}
void draw_sphere_solid(int, int, int) {}
void draw_bond_cylinder(int, int, int, int) {}
void draw_cylinder(const point3 *, const point3 *) {}
void draw_cartoons(molecule_slot *, int, int) {}
void draw_peptide_planes(molecule_slot *, int, int) {}
