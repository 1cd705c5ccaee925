// Opening molecules into the scene, the general information report and the
// last words of a run.
//
// Opening a structure file into the receptor, ligand or complex slot resets
// everything a new molecule makes stale: pending edits, the clone, any job's
// results, the start-up logo, and the pointer; the pair is placed afresh, the
// origins and interfaces of both molecules are applied again, the molecule
// is coloured (from the complex where one is open) and the slot's own
// switches for water, hetero groups and Arg/Lys side chains are applied. A
// file that cannot be read changes nothing at all.
//
// The view itself (its box, the logo, clipping planes, the scene centre)
// belongs to the renderer; until it installs its hooks they do nothing, so
// batch runs need no graphics.
#pragma once

#include "vok_geom.h"
#include "vok_pointer.h"

// Each returns 1 when the file was opened, 0 when it could not be read (the
// reader has said why; the slot, the scene and every setting are untouched).
int open_the_receptor(const char *path);
int open_the_ligand(const char *path);
int open_the_complex(const char *path);

// Builds the clone (slot 3) from record a of the source slot, standing for
// the source's model `model`. A clone of no particular model (model below 1)
// is drawn in "NavajoWhite"; a clone of a model takes that model's place:
// the model leaves the source's drawing and docking, and the clone is
// coloured from the complex. 1 when the clone was made.
int open_the_clone(int source, int a, int model);
// The number of models of a slot (1 for a molecule without models).
int get_num_models(int slot);

// Fits the view to what the scene shows: the logo when no_logo is 2, the
// open molecules when it is 1, else a test object.
void setup_space(void);
// The box around the open molecules, 2 Angstrom wider than 0.75 of the
// largest diameter (and, with two or more open, the separation wider across),
// widened to the window's shape; far 4 and near 2 times its depth. Nothing
// happens when no molecule is open.
void setup_world(void);
// A box in pixels for the start-up logo: the window's own size, centred.
void setup_logo(void);
// A box of 1.5 by 1.5 (widened to the window's shape) about the origin for
// a test object; every display list is dropped.
void setup_test(void);
// Makes the sphere mesh of surfaces the given order, keeping its pole, node
// and edge counts in ys; the same order again does nothing. The first mesh
// after start-up is made quietly, later ones say their size and spacing.
void setup_mesh(int order);
// Names the scene's colours: backdrop, foreground and the five marks.
void set_scene_colours(void);

// The program's path, shown by the information report (80 characters kept).
void vok_set_program_name(const char *prog);
// Host, memory, processors, worker tasks, paths and the environment
// variables Vok reads; in a run with windows also the frame buffer (through
// the renderer's hook); then one line per open slot with its code and file.
void print_info_general(void);
// The last words: the memory high-water marks and, in a batch run, the time
// it stops; learning ends.
void shutdown_main_scene(void);

// Hooks of the renderer and the window, harmless until installed: the
// window told the box width and planes of a new view, the logo prepared,
// the scene centre placed, the clipping planes closed, and the frame-buffer
// lines of the report.
extern void (*gui_set_viewport)(int width, float z_near, float z_far);
extern void (*vok_setup_logo)(void);
extern void (*vok_set_user_centre)(point3 centre);
extern void (*close_clipping_planes)(void);
extern void (*print_info_graphics)(void);
// The orientation and restraint panels' texts of a molecule, emptied when a
// receptor or ligand is opened: its origin and interface atoms and its
// active and passive residues name atoms of the molecule it replaces.
extern void (*post_receptor_origin)(const char *text), (*post_ligand_origin)(const char *text),
    (*post_receptor_interface)(const char *text), (*post_ligand_interface)(const char *text),
    (*post_receptor_active)(const char *text), (*post_ligand_active)(const char *text),
    (*post_receptor_passive)(const char *text), (*post_ligand_passive)(const char *text);
