// The four molecule slots and the derived data they own.
//
// The program holds at most four molecules at once, one per role, in the
// global `molecule`: slot 0 receptor, 1 ligand, 2 reference complex, 3 clone.
// A slot binds one store record (vok_mol.h) to everything derived from it:
// its model records, display styles, restraint residue lists, rotamer lists,
// the expansion coefficients of each model, surfaces and OpenGL display
// lists. The slot owns all of these; the store record belongs to the store,
// and a clone only shares its source's record.
//
// Derived data is built lazily by its users (surfaces, docking, graphics) and
// dropped through the delete_ family here whenever its inputs change: a
// dropped expansion order reads -1 and a dropped list id 0, so the next user
// rebuilds it. close_molecule drops everything but the style blocks and the
// model to dock, which live for the whole run; the store record stays loaded until the next open
// into it (or mol_close).
//
// Records held by several layers are declared here, in the lowest layer that
// needs them: the per-model expansion coefficients (model_coeffs, built by
// the surface layer), the surface records (filled and partly freed by the
// surface layer through hooks), the display style blocks (defaults set by the
// application) and the docking results (filled by the docking layer).
#pragma once

#include <cstdint>

#include "vok_geom.h"
#include "vok_rotamer.h"
#include "vok_shd.h"
#include "vok_transform.h"

enum { MOL_N_SLOTS = 4, MOL_TEXT = 257 };

// The expansions held per model for docking, each M(M+1)(2M+1)/6 doubles in
// the anlm layout for the order M it was built at (a search of order N <= M
// reads the prefix); null when not built. The twelve vectors, in order:
// exterior and interior skin, electrostatic potential and charge density,
// probe energies of probe slots 1 to 4, probe densities of slots 1 to 4.
// Slot 4 has no probe type yet, so its energy and density stay zero. The
// vectors are built and freed in groups: shape pair, electrostatic pair and
// the eight probe vectors.
struct model_coeffs {
  double *shape[2];   // COEFF_EXTERIOR, COEFF_INTERIOR skin
  double *elec[2];    // COEFF_POTENTIAL, then COEFF_CHARGE density
  double *probe[8];   // energies 1-4 at 0..3, densities 1-4 at COEFF_PROBE_DENSITY + 0..3
};

enum {
  MODEL_N_COEFFS = 12,
  COEFF_EXTERIOR = 0, COEFF_INTERIOR = 1,    // shape[]
  COEFF_POTENTIAL = 0, COEFF_CHARGE = 1,     // elec[]
  COEFF_PROBE_ENERGY = 0, COEFF_PROBE_DENSITY = 4, COEFF_N_PROBES = 4  // probe[]
};

// One model of a slot; record 0 stands for the whole molecule.
struct model_record {
  int id;                     // model number shown to the user
  int enabled;                // takes part in drawing and docking
  char label[16];             // "N/A" when the file gives none
  int first_atom, last_atom;  // atom range in the store
  rigid_transform model_tf;   // placement of this model (record 0: of the molecule)
  rigid_transform docking_tf; // frame in which the model's expansions are taken
  rigid_transform third_tf;   // kept at identity
  int harmonic_surface;       // cleared when harmonic components 5 and 6 are dropped
  point3 centre;              // expansion centre in the model's own frame
  model_coeffs coeffs;        // owned
  int function_built;         // the shape pair was integrated for a function surface
                              // (its spacing and hydrogens, not a search's): a search
                              // must rebuild it; cleared when the pair is freed
  shd_set *shd;               // harmonic data, owned by the store
  double *gnome;              // gnomonic radii, one per mesh pole, owned
  double gnome_probe, gnome_softness, gnome_spacing; // what the radii were built with
  int canonical;              // canonical orientation known
  double ellipsoid[3];        // ellipsoidal radii
  rigid_transform canonical_tf;
};

// Per-vertex properties of a molecular surface, in the order of its arrays.
enum { MSURF_POTENTIAL, MSURF_CHARGE, MSURF_PROBE_1, MSURF_PROBE_2, MSURF_PROBE_3, MSURF_PROBE_4,
       MSURF_N_PROPERTIES };

// A molecular surface of a slot (skin, displayed or dot samples). The first
// eight fields are an iso-surface laid out as the surface layer's
// contour_surface, so a contouring result is stored by copying them; the
// surface layer frees them through the surface-free hook. The rest says what
// the surface was made from, so that it is remade only when that changes,
// and holds what drawing computes on demand (colours, property values). An
// empty record has kind -1 and vertex count -1. Positions are Angstrom in
// the model's docking frame.
struct msurface_record {
  int n_vertices;             // -1: no surface
  int n_triangles;
  int n_surfaces;             // 1, or 2 with a secondary surface
  point3 *vertices;
  vector3 *normals;           // per vertex
  int (*triangles)[3];        // vertex indices
  int (*neighbours)[3];       // edge-sharing triangles, -1 empty
  uint16_t *labels;           // per triangle: 1 primary, 2 secondary
  int model;                  // model made for, -1 none
  int kind;                   // -1 none, 0 Gaussian surface, > 0 the function of a function surface
  int hydrogens;              // 1 when hydrogens were included
  int order;                  // expansion order of a function surface
  int cull;                   // culling flag contoured with, -1 none
  double spacing, softness;   // grid spacing (Angstrom) and Gaussian softness
  double apolar_probe, polar_probe; // probe radii added to apolar and polar atoms
  double extent;              // largest vertex distance from the frame origin
  double offset;              // z distance of function surfaces and property expansions
  unsigned int *colours;      // packed RGBA per vertex, owned; null when none
  float ranges[MSURF_N_PROPERTIES][2];  // minimum, maximum of each property
  float *values[MSURF_N_PROPERTIES];    // one per vertex each, owned; null when none
};

enum { SURFACE_SKIN, SURFACE_SHOWN, SURFACE_SAMPLES, MOL_N_SURFACES };

// The harmonic surface of a slot: the current sphere mesh with each pole
// and node vertex pushed out along its direction to the surface radius there.
// Vertices, unit normals and packed RGBA colours (red in the low byte) per
// pole and per node; the values behind the colours when they came from a
// ramp (null for atom colours). ranges[c - 1] is the (min, max) of property
// component c = 1..4; a build clears the record, so only the component it
// coloured by is non-zero. The keys say what the last build was made from, so
// an unchanged request only recolours. All-zero is empty; every array is
// owned and freed by the surface layer (free_gsurface).
struct gsurface_record {
  int n_poles, n_nodes;
  point3 *pole_vertices, *node_vertices;
  vector3 *pole_normals, *node_normals;
  int *pole_colours, *node_colours;
  double *pole_values, *node_values;
  double ranges[4][2];
  int key_source;             // colour source of the style block
  int key_model;
  int key_component;          // -2 chain colours, -1 atom colours, 0 polar angle, 1..4 property
  int key_order;              // shape order
  int key_colour_order;
  int key_hydrogens;
};

// Display style of a slot. The display code adds its own fields; the molecule
// layer reads only these.
struct style_block {
  int molecule_display;       // 1 for a new clone
  int molecule_colour_id;     // colour number, or -1 default, -2 by chain,
                              // -3 colour file, -5 deviations, -6 by model
  char colour_file[MOL_TEXT]; // empty when none
  int symmetry_type;          // 0 default, 1 crystal, 2 biological
  int display_hydrogen;       // hydrogens drawn, and taken into coloured surfaces
  int display_hbonds;         // hydrogen bonds to the partner drawn
  // How atoms are drawn: colour numbers of enabled water and of disabled
  // atoms (-1 the atom's own colour); which atom classes show (backbone,
  // side chain, water, hetero); the bond line width in pixels; and the
  // radial filter, which hides atoms farther than radial_distance
  // (Angstrom) from radial_centre while radial_cutoff is on.
  int solvent_colour_id, disabled_colour_id;
  int display_backbone, display_sidechain, display_solvent, display_hetero;
  int molecule_bondwidth;
  int radial_cutoff;
  double radial_distance;
  point3 radial_centre;
  // The molecule's ellipsoid drawn as arcs, and its axes; 0 off.
  int ellipsoid_arcs, ellipsoid_axes;
  // Atom fill and resolution, the origin marker, and whether side chains
  // were chosen on or off by the user rather than left at the default.
  int molecule_atomfill, molecule_atomres, molecular_origin;
  int sidechain_choice;
};

// The dot surface's style: drawing switch, point size in pixels, colour
// (a colour number; -1 by atom, -2 by chain), drawing style (3 points,
// 0 spikes), probe radius, spike length as a multiple of the probe radius
// and grid spacing of the surface the dots come from (Angstrom).
struct dots_block {
  int dot_display, dot_size, dot_colour, dot_style;
  double probe_radius, dot_skin, dot_grid;
};

// The harmonic surface's style: drawing switch; draw mode (0 lines, 1 filled
// in depth order, 2 filled and outlined, 3 points); colour number of lines and
// points (-1 the default); colour source (1 atom colours, 2 chain colours, 10
// polar angle, 11..14 a property of the file's surface expansion); vok_mesh,
// non-zero to draw the cells around the poles instead of the triangles on
// them; transparency and back-face culling switches; opacity 0..1.
struct poly_block {
  int harmonic_display, surface_style, poly_colour, surface_data, vok_mesh;
  int surface_transparency, surface_culling;
  double surface_alpha;
};

// The solid model of a slot: shown or not; style (1 spheres, 2 ball and
// stick, 3 licorice); half thickness of ring slabs and thickness of peptide
// slabs, sphere radius factor on the van der Waals radius and stick radius
// (Angstrom); colour scheme (0 atom colours, 1 and 2 by distance from the
// centre); ring and peptide slabs shown, their colour numbers (-1 atom
// colours, -2 base colours for rings) and facet lighting of ring faces.
struct solid_block {
  int model_display;
  int solid_style;
  double solid_aromatic_thickness, solid_peptide_thickness;
  double solid_sphere_size, solid_cylinder_size;
  int solid_colour_scheme;
  int display_solid_aromatics, display_solid_peptides;
  int solid_aromatic_colour, solid_peptide_colour;
  int solid_aromatic_facets;
};

// The cartoon of a slot: shown or not; style (0 ribbons with edge colours,
// 1 ribbons in one colour, 2 tubes); resolution 0..3; body colours of
// alpha helices, strands, turns, 3-10 and pi helices, and coil, then the
// edge colours of the four ribbon kinds (colour numbers, -1 atom colours);
// tube radius and ribbon width (Angstrom); colour scheme.
struct cartoon_block {
  int display_cartoon;
  int cartoon_style;
  int cartoon_resolution;
  int cartoon_helix_colour_id, cartoon_sheet_colour_id, cartoon_turn_colour_id;
  int cartoon_310_colour_id, cartoon_loop_colour_id;
  int cartoon_helix_edge_colour_id, cartoon_sheet_edge_colour_id;
  int cartoon_turn_edge_colour_id, cartoon_310_edge_colour_id;
  double cartoon_radius, cartoon_width;
  int cartoon_colour_scheme;
};
// The slot's surface settings: the displayed surface's function (0 the
// Gaussian surface, else a function surface), whether hydrogens join it, the
// grid spacing and softness of the slot's surfaces (the displayed one and
// the docking skin), the probe radius added to every atom of the displayed
// surface, and the docking probe radii (Angstrom) that the skin surface adds
// to apolar and polar atoms. Then how the displayed surface is drawn: style
// (0 wireframe, 1 solid, 2 solid and wireframe, 3 points), which segments
// (1 primary, 2 secondary, else all), colour mode (0 polar angle, 1 atom
// colours, 2 chain colours, 3..8 potential, charge density, probe energies
// 1..4), back-face culling and transparency switches, and the opacity 0..1
// given to every vertex colour.
struct mesh_block {
  int mesh_display;
  int mesh_type;
  int mesh_hydrogens;
  double mesh_grid, mesh_softness, mesh_viewing_probe;
  double apolar_probe, polar_probe;
  int mesh_style, mesh_draw, mesh_colour, mesh_culling, mesh_transparency;
  double mesh_alpha;
};

// What the shape vectors of a slot's models were last integrated with for a
// function surface: order, grid spacing and the two probe radii. Unset (set
// 0) at start and whenever the shape vectors are dropped, so that a slot's
// first function surface drops the expansions it finds.
struct function_skin_key {
  int set;
  int order;
  double spacing, apolar_probe, polar_probe;
};

struct molecule_slot {
  int loaded;                 // non-zero while a structure is bound
  int role;                   // 0 receptor, 1 ligand, 2 complex
  int store;                  // store record (1..3) for mol_select
  molecule_slot *clone_source; // for the clone: the slot whose store it shares
  int source_model;           // for the clone: the source's model it copies
  char file_name[MOL_TEXT];
  char code[MOL_TEXT];        // the structure's id code; base of model names
  double sym_radius;          // over the symmetry copies of the style's kind
  point3 sym_centre;
  point3 centre;              // rotation centre in the molecule's coordinates
  point3 origin;              // where the centre is placed in the scene
  int origin_atom;            // atom index of the molecule's centre, -1 none
  int interface_atom;         // atom index that faces the partner, -1 none
  double interface_radius;    // distance of the interface atom from the origin (the
                              // molecule's radius without one), Angstrom
  // Whether water, hetero groups and Arg/Lys side chains take part in
  // surfaces and expansions; opening a file applies them. Like the style
  // blocks they belong to the slot, not to the file: 1 at start, kept by
  // close_molecule.
  int enable_solvent, enable_hetero, enable_arglys;
  double display_radius;      // 0.75 of the store's radius
  double euler[3];            // alpha, beta, gamma (radians)
  unsigned char *labels;      // label flag per atom, made on first use
  unsigned char *picks;       // picked flag per atom for the access toggle, made on first use
  int n_picks;
  int solvent_culled;         // the waters have been culled since solvent was last enabled
  rotamer_record *rotamers;   // applied outside any docking solution
  rotamer_record *saved;      // side chains before rotamers replaced them
  int shape_order, elec_order, probe_order; // -1 when none exist
  int n_energies;             // GRID energy points of the store
  int gnome_built, mesh_built;
  // Set by the renderer when a transparent surface was drawn during a drag
  // (its depth order is the old view's); the frame's end drops its list.
  int gnome_stale, mesh_stale;
  unsigned int gnome_list, dots_list, atom_list[2], normals_list, mesh_list, cartoon_list;
  int model_kind;             // 0 single, 1 from file, 2 spawned, 3 committed clones
  int n_models;               // records 0..n_models exist
  int dock_model;             // model used for docking; <= 0 all; kept by close_molecule
  int display_model;          // model drawn and written; <= 0 all
  int current_model;          // model the scene shows now (a solution's, else display_model); 0 all
  int n_active, n_passive;    // restraint residues
  int *active, *passive;      // residue indices of the store, ascending
  model_record *models;       // n_models + 1 records
  msurface_record surfaces[MOL_N_SURFACES];
  style_block style;
  dots_block dots;
  poly_block poly;
  solid_block solid;
  cartoon_block cartoon;
  mesh_block mesh;
  double sigma_tau_shift;     // z distance of the displayed function surface, Angstrom
  function_skin_key function_key;
  int n_normals;              // surface normals
  point3 *normal_a, *normal_b;
  rigid_transform pdb_frame;  // docking frame back to the receptor file's frame
  gsurface_record gsurface;
};

// One docking or matching solution (zeroed when the results are sized).
struct docking_solution {
  unsigned int id;            // pair id
  unsigned short alpha_index; // twist sample index
  short bumps;                // -1 when not computed
  unsigned short receptor_model, ligand_model;
  float e_total, e_shape, e_force, e_air;
  float v_shape, v_clash;
  float reference_rms;
  float future;
  float ligand_alpha, receptor_beta, ligand_beta, receptor_gamma, ligand_gamma;
  float r12;
  rotamer_record *rotamers[2]; // per role: receptor, ligand; owned
};

struct docking_results {
  int capacity;
  int n_solutions;
  int n_clusters;
  docking_solution *solutions;
  int *order;                 // report order
  int *cluster_of;            // cluster id of each solution
};

// Where a solution puts the ligand relative to the receptor. The search
// turned both molecules (receptor (0, beta_r, gamma_r), ligand (alpha_l,
// beta_l, gamma_l), z-y-z, radians) and set them r12 apart on z; undoing the
// receptor's turn expresses the ligand in the receptor's docking frame, so
// every solution of a job shares one frame and poses compare point by point:
//   P = E(0, beta_r, gamma_r)^T . T(0, 0, r12) . E(alpha_l, beta_l, gamma_l)
// applied right to left. r12 is passed apart so that a writer can offset it.
rigid_transform vok_solution_pose(const docking_solution *s, double r12);

// The four slots; null until vok_molecule_slots allocates them.
extern molecule_slot *molecule;
// The results of the last docking or matching job, shown and saved by the
// application; empty (all zero) until a job sizes it.
extern docking_results docking;

// Allocates the four slots once (zeroed; orders -1, origin atoms -1) and
// returns them; null when memory runs out.
molecule_slot *vok_molecule_slots(void);

// Reads path into store record `store` and binds it to the slot: model
// records, codes, radii, and the chain sequences printed. 1 on success; 0
// when the file cannot be read, and then the slot and its store are left
// exactly as they were.
int open_molecule(molecule_slot *slot, int role, int store, const char *path);
// Drops everything the slot holds but its style blocks and its model to dock.
void close_molecule(molecule_slot *slot);
// Recomputes the symmetric radius and centre for the style's symmetry kind.
void vok_set_mol_vol(molecule_slot *slot);

// n_models + 1 zeroed model records (transforms identity); 1, or 0 when
// memory runs out or the slot is unloaded.
int allocate_molecule_model(molecule_slot *slot);
// Drops every model's coefficients and the records; model count 0.
void deallocate_molecule_model(molecule_slot *slot);
// Collapses spawned or committed models (kind 2 or 3, at least 2 models) to
// one: 1 when it did, else 0.
int blast_molecule_model(molecule_slot *slot);
// Model (or all, -1): transforms identity, centre zero, coefficients freed.
void reset_molecule_model(molecule_slot *slot, int model);

// Parses a restraint residue list (words split at blanks and commas, each an
// atom pattern) into the active (active non-zero) or passive list and prints
// it.
void allocate_molecule_airs(molecule_slot *slot, int active, const char *text);
// which 1 drops the active list, 0 the passive list, -1 both.
void delete_molecule_airs(molecule_slot *slot, int which);

// Sizes the results for capacity zeroed solutions, order and cluster ids
// 0, 1, 2, ...; counts 0. 1, or 0 when memory runs out (results left empty).
int allocate_docking_solutions(docking_results *results, int capacity);
// Frees the solutions with their rotamer lists and both index arrays.
void delete_docking_solutions(docking_results *results);

// The delete family: each does nothing on an unloaded slot unless noted;
// model is a model number or -1 for all.
void delete_molecule_gto(molecule_slot *slot, int model);   // shape and probe vectors
void delete_molecule_eto(molecule_slot *slot, int model);   // electrostatic vectors
void delete_molecule_ylm(molecule_slot *slot, int model);   // harmonic components 5, 6
void delete_molecule_gnome(molecule_slot *slot, int model); // gnomonic radii
void delete_molecule_normals(molecule_slot *slot);
void delete_molecule_gsurface(molecule_slot *slot);
// Any surface record: its iso-surface freed through the hook, its colours and
// property values freed; model, kind and cull -1, order 0, spacing,
// softness and both probes 0.
void delete_msurf(msurface_record *surface);
void delete_molecule_mesh(molecule_slot *slot);             // both mesh surfaces
void delete_molecule_samples(molecule_slot *slot);          // the sample surface
void delete_molecule_vcolours(molecule_slot *slot);         // vertex colours of all three
void delete_atom_dlist(molecule_slot *slot);
void delete_cartoon_dlist(molecule_slot *slot);
void delete_mesh_dlist(molecule_slot *slot);
void delete_gnome_dlist(molecule_slot *slot);
void delete_dots_dlist(molecule_slot *slot);                // loaded or not
void delete_normal_dlist(molecule_slot *slot);              // loaded or not

// ---------------------------------------------------------------------------
// Hooks into upper layers, installed at start-up; the defaults do nothing,
// which is right while no upper layer has built anything to free.

// Frees a surface record's iso-surface arrays (pointers null), vertex count
// -1, triangle and surface counts 0.
typedef void (*msurface_free_hook)(msurface_record *surface);
// Frees every array of the harmonic surface and clears the whole record.
typedef void (*gsurface_free_hook)(gsurface_record *surface);
void vok_set_surface_hooks(msurface_free_hook msurface_free, gsurface_free_hook gsurface_free);
// The process-wide debug level (0 off), kept by the application layer.
typedef int (*debug_level_hook)(void);
void vok_set_debug_hook(debug_level_hook hook);
int vok_debug_level(void);
