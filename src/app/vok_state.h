// The settings blocks at start-up, and the application's own state.
//
// The settings blocks live in the lowest layer that reads them: gs (general
// settings), ds and ss (search settings) in the surface layer, cs, ms and ys
// (clustering, assembly normals, harmonic display) in the docking layer, and
// the results record `docking` in the molecule layer. The fields that only the
// application reads (the pending edits, the separation of the two molecules,
// the job and the solution chosen) are its own record `app`, declared here.
// vok_init_state gives them all their start values; the program entry calls
// it once at start-up, and a test may call it again to start from a clean
// state.
#pragma once

#include "vok_molecule.h"
#include "vok_transform.h"

struct app_state {
  // Per-slot edits that the coordinates do not hold yet: a turn of the
  // molecule about its centre, a move of its origin point, and a move of the
  // origin within the molecule (its translation part). Identity when nothing
  // is pending.
  rigid_transform edit_rotation[MOL_N_SLOTS];
  rigid_transform edit_translation[MOL_N_SLOTS];
  rigid_transform edit_origin[MOL_N_SLOTS];
  int edits_pending;          // some slot has an edit; 0
  int auto_positioning;       // place the pair 0.8 of their radii apart; 1
  double molecule_separation; // distance between the receptor's and the ligand's origins
  double start_separation;    // the separation taken at the last commit
  double molecule_shift;      // added to the separation when written; 0
  float reference_rms;        // RMS of the ligand against the complex after a commit; -1 none
  int job_kind;               // 0 no results, 2 docking, 3 assembly docking, else the matching problem type
  int selected_solution;      // number last asked for: display position, or cluster in cluster view; -1 none
  int current_solution;       // index in docking.solutions of the solution shown, -1 none
};

extern app_state app;

// Start values for every settings block; the results record is emptied.
void vok_init_state(void);
