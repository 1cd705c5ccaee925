// Stand-ins for drawing routines still to come; each does nothing.
#include "vok_draw_mol.h"

void draw_cartoons(molecule_slot *, int, int) {}
