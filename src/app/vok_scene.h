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

// Each returns 1 when the file was opened, 0 when it could not be read (the
// reader has said why; the slot, the scene and every setting are untouched).
int open_the_receptor(const char *path);
int open_the_ligand(const char *path);
int open_the_complex(const char *path);

// Fits the view to what the scene shows, through the renderer's hook.
void setup_space(void);

// The program's path, shown by the information report (80 characters kept).
void vok_set_program_name(const char *prog);
// Host, memory, processors, worker tasks, paths and the environment
// variables Vok reads; in a run with windows also the frame buffer (through
// the renderer's hook); then one line per open slot with its code and file.
void print_info_general(void);
// The last words: the memory high-water marks and, in a batch run, the time
// it stops; learning ends.
void shutdown_main_scene(void);

// Hooks of the renderer and the window, harmless until installed: the view
// fitted to the scene, the pointer put back to a mode (-1: the scene), the
// clipping planes closed, and the frame-buffer lines of the report.
extern void (*vok_setup_view)(void);
extern void (*change_pointer)(int mode);
extern void (*close_clipping_planes)(void);
extern void (*print_info_graphics)(void);
