// The settings blocks at start-up, and the application's own state.
//
// The settings blocks live in the lowest layer that reads them: gs (general
// settings), ds and ss (search settings) in the surface layer, cs, ms and ys
// (clustering, assembly normals, harmonic display) in the docking layer, and
// the results record `docking` in the molecule layer. The general settings
// that no lower layer reads (the view and the scene's transforms, the pending
// edits, the separation of the two molecules, the job and the solution
// chosen, movies, spinning, scopes and fonts) are the application's own
// record `app`, declared here.
// vok_init_state gives them all their start values; the program entry calls
// it once at start-up, and a test may call it again to start from a clean
// state.
#pragma once

#include "vok_molecule.h"
#include "vok_transform.h"

#include <cstdarg>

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
  int no_logo;                // the scene shows: 2 logo, 1 molecules, 0 test object,
                              // -1 test cube, -2 logo dismissed; 2
  int moving_molecule;        // slot the pointer moves, -1 none
  int pointer_mode;           // what the pointer does: 1 the scene, 2 clipping planes,
                              // 3 atom identification, 4-6 edit an orientation, a
                              // molecule's origin or the scene's; 1
  int unify_models;           // a saved range of solutions is one file of models; 0
  int save_symmetry;          // symmetry copies in saved structures: 0 none, 1 crystal,
                              // 2 biological; 0
  int batch_mode;             // 1 when running without windows; 0
  double colour_distance;     // how near a complex atom must be to colour a newly
                              // opened receptor or ligand atom, Angstrom; 1.75
  // The view: the window's size in pixels (0 before it exists), the
  // orthographic box (x minimum, x maximum, y minimum, y maximum, width,
  // height; -5, 5, -5, 5, 10, 10) and the near and far planes (5, 20). A
  // view_changed of 0 asks the renderer to measure its world scale again.
  int viewport_width, viewport_height;
  float ortho_width[6];
  float z_near_far[2];
  int view_changed;
  int surface_density;        // order of the sphere mesh of surfaces; 14
  // The scene's own turn and shift, and the home view that LOCK_HOME_VIEW
  // keeps and SELECT_HOME_VIEW restores; identity at start and when all
  // molecules close.
  rigid_transform scene_rotation, scene_translation;
  rigid_transform home_rotation, home_translation;
  double zoom_factor;         // 1.0
  // World units per unit of view width and height, measured by the renderer
  // while view_changed is 0; pointer translations are scaled by them. 0.
  double translation_scale_x, translation_scale_y;
  int solid_resolution;       // 1
  int feedback_size;          // OpenGL feedback buffer for PostScript, bytes; 16,000,000
  int keyboard_space;         // a drag moves: 1 the selected molecule or origin,
                              // 2 the clipping planes, else the scene; 1
  int button_held;            // mouse button held in the view, 0 none
  int motion_fill;            // 0
  int projection_type;        // 0
  // Movies step through solutions (movie_type 0) or receptor or ligand
  // models (1, 2), at movie_rate frames a second (10), starting again at the
  // end when movie_cycle is set; movie_running while one plays.
  int movie_running, movie_type, movie_cycle;
  double movie_rate;
  // Spinning: switched on, under way, the mouse button it imitates, its axis
  // and radians per frame (0.17453, ten degrees).
  int enable_spin, spin_running, activate_spin;
  double spin_axis[2];
  double spin_angle;
  float pixel_parallax;       // stereo parallax, pixels; 7.0
  float projection_width;     // eye offset of the stereo eye drawn, 0 for mono
  int full_screen;            // 0
  int toggle_fog;             // depth fog on; 0
  int enable_parallax;        // stereo on; 0
  int vok_mesh;               // 0
  int solid_order;            // 25
  int display_background;     // 0
  int display_axes;           // 2
  int display_score;          // 1
  int moving_origin;          // slot whose origin the pointer moves, -1 none
  int pointer_edit;           // set by a change of pointer mode; 0
  int surface_display;        // 0
  int surface_style;          // 1
  int molecular_axis;         // 0
  // Slots whose display settings a state changes: one slot, or all when
  // negative (-1). The polygon and mesh scopes are in gs.
  int solid_scope, molecule_scope, solvent_scope, dot_scope;
  int keyboard_equal;         // 0
  int edit_model_scope;       // 0
  int cartoon_scope;          // -1
  int snap_origins;           // 0
  int font_changed;           // fonts changed or display lists dropped; 1
  char font_name[40];         // label font, "courier"
  char font_weight[40];       // "medium"
  char font_size[40];         // "12"
  // Colour numbers of the scene: backdrop ("black"), text and default
  // outlines ("white"), and five marks ("grey88", "orange", "green4",
  // "yellow3", "cyan"); 0 until start-up names them.
  int background_colour, foreground_colour;
  int scene_colour_1, scene_colour_2, scene_colour_3, scene_colour_4, scene_colour_5;
};

extern app_state app;

// Start values for every settings block; the results record is emptied.
void vok_init_state(void);

// Failures of a run. Once start-up is over (vok_count_failures), every
// error message counts, and so do the failures that are not errors: an
// unknown macro command, a job refused, aborted or keeping no solution, a
// save with nothing to save (the dispatcher and the interpreter note those).
// Warnings do not count. The end of a run, batch or window, turns a count
// above 0 into status 1.
void vok_count_failures(void);
void vok_note_failure(void);
int vok_failure_count(void);
// The status of a run that ends its own way (EXIT, Q, the close box, the
// end of a batch run): 1 when a failure counted, else 0.
int vok_exit_status(void);
// Runs a job (vok_run_job) and counts one that kept no solution (refused,
// aborted, none found) as a failure; returns what vok_run_job did.
int vok_run_counted_job(int job);
// Every failure noted so far, while counting or not (tests read it).
int vok_counted_failures(void);

// ---------------------------------------------------------------------------
// The state dispatcher
//
// Every change a user can make, from a macro line, a key or a widget, is one
// call of vok_update_state with a state id (0 to VOK_N_STATES - 1) and the
// id's arguments in the kinds that its row of the keyword table gives
// (vok_cmd.h: i an int, d a double, s a text pointer, read and not kept).
// The case records the row's line (vok_write_cmd keeps it while learning),
// then acts. A run of mouse-drag events (ids 24 and 25) is recorded as one
// "rotate" or "translate" line when the next other id arrives. Ids out of
// range are ignored; ids whose work is not in this build only record.

enum { VOK_N_STATES = 362, STATE_RUN_MACRO = 152 };

// Arguments of one state change, converted to the row's kinds.
struct state_args {
  int n;          // how many
  char kinds[6];  // 'i', 'd' or 's' per argument
  int i[5];
  double d[5];
  const char *s[5];
};

// The variadic form, for callers that pass the values themselves, each in
// its row's kind: a real as a double (2.0, not 2), a text as a char pointer.
void vok_update_state(int id, ...);
// The same with the arguments already gathered (the macro interpreter).
void vok_update_state_args(int id, const state_args *a);
// Gathers the variadic form's values into a, by the kinds of id's row.
void vok_state_gather(state_args *a, int id, va_list ap);

// The values a state last took, as its case settled on them (the values its
// lesson line records): null for a state not set since start-up, or one its
// case refused. A state whose first value is an integer that picks one of
// several settings, with values after it, is also kept per pick: `which`
// names it, -1 asks for the last change whatever it picked. The texts stay
// valid until the state is set again.
const state_args *vok_state_in_force(int id, int which);
// The first value a state last took, as a number; `fallback` when it was
// never set or holds text.
double vok_state_number(int id, double fallback);

// Hooks of the window, harmless until it installs them.
// Told after each state change but the drag steps, once the case has acted:
// the window's panels show the values in force from it.
extern void (*post_state_changed)(int id);
// Asks for the view to be drawn again on the next pass of the event loop.
extern void (*post_redraw)(void);
// Writes the scene as a picture (kind 0 PostScript, 1 JPEG, 2 PNG; eps 1 for
// encapsulated PostScript); 1 when the file was written, 0 after the writer
// said why not. Null in batch runs: the picture states then say there is no
// view to print.
extern int (*vok_print_scene)(const char *path, int kind, int eps);
// Ends the program (the EXIT state, the end of a batch run). The default,
// for runs without windows, prints the last words (shutdown_main_scene) and
// exits with vok_exit_status().
extern void (*gui_exit)(void);
// Ends the program after a fatal fault: the last words, the message, status 1.
extern void (*gui_abort)(const char *message);
// Options of the window's file browser, mouse and progress panel; null
// until the window installs them, the states then only record.
extern void (*gui_sticky_fsb)(int on);
extern void (*post_windows_mouse)(int on);
extern void (*post_progress_enable)(int on);
extern void (*post_progress_popup)(int on);
// Clears the assembly panel's automatic-coverage toggle when a count of
// normals is chosen; null until the panel installs it.
extern void (*post_normal_auto)(int on);
// The model panel told that a slot (0 receptor, 1 ligand) shows or docks
// another model, or holds another molecule: its choices follow the slot.
// Null until the panel installs them.
extern void (*post_display_model)(int slot), (*post_docking_model)(int slot);
// Which molecule moves when docking (0 the receptor, 1 the ligand); the
// renderer recentres the scene. Null until the renderer installs it.
extern void (*vok_set_scene_motion)(int molecule);
