// Model expansion coefficients: the gate that readies every model's vectors
// before a search, the shared work blocks, and the per-model vector groups.
//
// The gate (vok_coeffs): a docking or matching search correlates anlm_coeffs
// vectors of the receptor's and the ligand's models; before it runs, each
// model it will visit must hold the vectors its correlation type needs, to
// at least the search's order N. The gate drops vectors of too low an order,
// builds what is missing (shape skins with vok_skin, electrostatics with
// vok_electro, probe energies and densities with vok_probe_coeffs), reuses
// what is there, and copies ligand model 1's vectors to the other models of a
// spawned ligand (whose orientations all share model 1's atoms).
//
// Shared work blocks: a process-wide table of six addresses, all null until
// vok_alloc_shared_mem fills three of them with System V segments made before
// any worker task is forked (so every task inherits the attachments):
//   block 2, 12 bytes: the one-message box of the worker protocol, into which
//            a task puts a few 32-bit words under hand-off lock 0; a non-null
//            block 2 is also the sign that a stage may run its forked variant;
//   blocks 3 and 4, 262,084 bytes each: the scan and search hit blocks
//            (4 + 3 x 21,840 x 4 and 4 + 5 x 13,104 x 4 bytes).
// Blocks 0, 1 and 5 stay null. The segments live until exit, when the
// runtime's vok_sm_exit removes them (or vok_free_shared_mem, earlier).
//
// Vector groups: each model_record holds three groups of vectors in its
// model_coeffs, allocated, freed and copied together:
//   shape pair      coeffs.shape[0] exterior, [1] interior skin;
//   electrostatic   coeffs.elec[0] potential, [1] charge density;
//   probe group     coeffs.probe[0..3] energies, [4..7] densities of probe
//                   slots 1..4 (slot 4 stays zero).
// Each vector is a guarded block of anlm_size(M) doubles for the order M it
// was allocated at. The layout is ordered by n, so the first anlm_size(N)
// values of a block of order M >= N are the expansion of order N. The slot
// owns the blocks (freed by delete_molecule_gto / _eto and the slot code).
// A group is present when its leading vector (the exterior skin, the
// potential, probe energy 1 with probe density 1) is there and holds at
// least anlm_size(N) doubles.
#pragma once

#include "vok_molecule.h"
#include "vok_search_settings.h"

enum { VOK_SHARED_BLOCKS = 6 };

// Fills blocks 2, 3 and 4 (vok_sm_get of 12, 262084 and 262084 bytes, in that
// order); a failed request is reported by vok_sm_get and leaves its entry
// null. Entries already held are kept, so a second call makes nothing new.
void vok_alloc_shared_mem(void);
// The address of shared work block i; null when it was not allocated or i is
// outside 0..5.
void *vok_shared_mem(int i);
// Frees the blocks held and nulls the table (for a run that must give its
// segments back before exit, and for tests).
void vok_free_shared_mem(void);

// Readies the models of the receptor and ligand slots for a search with
// parameters p (correlation type p->electrostatics, order N = p->main_search,
// grid sizes p->grid_size and p->potential_grid_size, radius limit
// p->grid_margin):
//   1. warns about docking probe radii outside the recommended ranges
//      (apolar 1.0..1.75, polar 1.0..1.5 Angstrom), receptor then ligand;
//   2. drops the shape and probe vectors of a slot whose shape or probe order
//      is below N, and its electrostatic vectors when that order is below N;
//   3. builds what type 1 (electrostatic pair) or types 2 and 3 (probe group)
//      need, and for every type but 4 the shape skins ("Calculating surface
//      skins: Grid = %.2lfA\n" first);
//   4. releases the triangle neighbours and vertex colours of both slots'
//      skin surfaces, which nothing downstream reads.
// Unloaded slots are left alone. 0 when every model in range holds what the
// search reads; -1 when a vector, a work grid or a skin surface could not be
// made (reported): that model's group is then absent, never half made, and
// the rest has still been built. After an abort (vok_progress.h) the skin
// being integrated is dropped and nothing more is built (-1, unreported).
int vok_coeffs(const search_params *p, molecule_slot *receptor, molecule_slot *ligand);

// Frees model k's two shape vectors when present and allocates both
// zero-filled for order N (fourth argument ignored). 0 on success; -1 for an
// unloaded slot, a model outside 0..n_models or an order outside 1..33
// (reported), or when memory runs out (reported; both vectors then null).
int vok_skin_alloc(molecule_slot *slot, int k, int N, int ignored);
// The same for the electrostatic pair and for the eight probe vectors.
int vok_es_alloc(molecule_slot *slot, int k, int N);
int vok_ge_alloc(molecule_slot *slot, int k, int N);
// When the slot is loaded and model a holds an exterior skin: prints
// "Copying skin density coefficients from %s to %s.\n" (the two model
// names), replaces model b's shape vectors by fresh blocks of order N and
// copies the first anlm_size(N) values of each of a's vectors into them (a
// shorter source block is copied as far as it goes, the rest left zero).
// Otherwise nothing. 0 when copied or nothing was to be done; -1 on a failure
// of vok_skin_alloc (reported).
int vok_skin_copy(molecule_slot *slot, int a, int b, int N, int ignored);
// The same for the electrostatic pair, when a holds a potential, printing
// "Copying energy coefficients from %s to %s.\n", and for the eight probe
// vectors, when a holds probe energy 1, printing "Copying electrostatic
// coefficients from %s to %s.\n" (the two texts are the ones users know for
// these copies, crossed as they are).
int vok_es_copy(molecule_slot *slot, int a, int b, int N);
int vok_ge_copy(molecule_slot *slot, int a, int b, int N);

// Model k's record when the slot is loaded and k is in 0..n_models (the
// record that holds the model's coefficient vectors), else null.
model_record *vok_coeffs_model(molecule_slot *slot, int k);

// Makes order N the slot's electrostatic order: unless the pairs held were
// solved at N, drops every model's pair (delete_molecule_eto) so the next
// vok_es_calc solves it at N. The potential solves the Poisson equation in
// the first N - l radial functions of each l, so the prefix of a higher
// order's potential is not the order-N potential: the pair is never read by
// prefix. Used by the gate and by vok_setup_electro.
void vok_es_order(molecule_slot *slot, int N);
