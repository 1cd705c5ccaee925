// The program's general settings, as far as the surface and docking layers
// read them.
//
// general_state is the application's record of scene and display settings
// (global gs). It is declared here, in the lowest layer that reads it, with
// the fields the layers up to docking use; the application's own fields join
// the record when its state code arrives. The settings belong to the
// application, which sets their start values through vok_general_state_init
// and changes them through its commands; the layers below only read them,
// except that the mesh ramps are rescaled to the data they colour.
//
// Mesh ramps: mesh_ramps[0] colours a surface by the polar angle of its
// vertices (0 to pi); 1 and 2 by electrostatic potential and charge density;
// 3, 4 and 5 by the energies of probes 1 to 3. The application makes them at
// start-up ("Classic", "Potential (mV)", "Charge Density (e/A^3)",
// "Probe 1 (KJ/mol)" .. "Probe 3 (KJ/mol)"); until then they are zero.
#pragma once

#include "vok_ramp.h"

//
// Surface ramps: surface_ramps[0] colours the harmonic surface by polar angle
// (0 to pi), 1..4 by the properties of a structure file's surface expansion
// ("MEP (KCal/mol)", "IEL (KCal/mol)", "EAL (KCal/mol)", "ALPHA (A^3)"); made
// at start-up by vok_make_sramps (vok_surface_ramps.h), zero until then.

enum { GS_N_MESH_RAMPS = 6, GS_N_SURFACE_RAMPS = 5 };

struct general_state {
  float projection_scale;     // line width of the scene's lines, pixels
  int harmonic_order;         // expansion order N of surface properties and function surfaces
  int harmonic_spare;         // the setting after it, handed on with it; 0
  colour_ramp mesh_ramps[GS_N_MESH_RAMPS];
  int mesh_scope;             // slot whose mesh settings change; negative: receptor and ligand
  int mesh_ramp_type;         // the current mesh ramp
  colour_ramp surface_ramps[GS_N_SURFACE_RAMPS];
  int surface_ramp_type;      // the current surface ramp
  int poly_scope;             // slot whose harmonic-surface settings change; negative: receptor and ligand
};

// The settings; they hold their start values from the beginning.
extern general_state gs;

// Puts the fields above back to their start values: line width 1, order 12,
// the setting after it 0, the mesh ramps zero (made later by the application),
// mesh scope -1 and current mesh ramp 0; the surface ramps zero, current
// surface ramp 0 and surface scope -1.
void vok_general_state_init(void);
