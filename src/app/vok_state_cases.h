// The cases of the state dispatcher, split into files by topic.
//
// Each topic file lists its cases as rows (state id, function); the
// dispatcher binds them by id once. A case gets the id, the arguments in its
// row's kinds and its row of the keyword table, and records its line itself
// (state_record), so that it can record before it acts, or record the value
// it settled on. An id without a case only records its line.
#pragma once

#include "vok_cmd.h"
#include "vok_state.h"

typedef void (*state_fn)(int id, const state_args *a, const vok_keyword *row);

struct state_case {
  int id;
  state_fn fn;
};

// Records the row's line with the given values: each conversion of the
// row's format takes the next argument, converted to the conversion's kind
// (so a row that records a real for an integer argument still formats
// soundly). Nothing for a row without a line.
void state_record(const vok_keyword *row, const state_args *a);
// The same with one value of each kind, for a case that records the value it
// settled on rather than the one it was given.
void state_record_int(const vok_keyword *row, int v);
void state_record_double(const vok_keyword *row, double v);

// Asks for a redraw through the window's hook.
void state_redraw(void);

// 1 when the slot holds an open molecule (and the slots exist).
int state_slot_open(int slot);

// Molecule files, pictures, learning, the log, memory and the program's end.
extern const state_case vok_file_states[];
extern const int vok_n_file_states;
// Settings that are stored as given (or with a floor) and recorded.
extern const state_case vok_setting_states[];
extern const int vok_n_setting_states;
// Docking and matching parameters, jobs, browsing the solutions and the
// results files.
extern const state_case vok_docking_states[];
extern const int vok_n_docking_states;
// The view, the pointer, the window's keys, movies and spinning.
extern const state_case vok_view_states[];
extern const int vok_n_view_states;
// Clustering and ordering the solutions, restraints, assembly normals and
// the models a slot shows and docks.
extern const state_case vok_cluster_states[];
extern const int vok_n_cluster_states;
// Placing the receptor and the ligand: separation, orientations, origins
// and interfaces.
extern const state_case vok_position_states[];
extern const int vok_n_position_states;
// Dot, harmonic and mesh surfaces, water and the atom display's ellipsoids
// and radial filter, the harmonic shape, the sphere mesh and colour ramps.
extern const state_case vok_surface_states[];
extern const int vok_n_surface_states;
// How molecules are drawn and the scene's look: styles, colours, the solid
// model, cartoons, fonts, axes and lights.
extern const state_case vok_display_states[];
extern const int vok_n_display_states;
