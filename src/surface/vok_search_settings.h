// Search settings: the record that configures a docking or matching search,
// and the program's two blocks of it.
//
// The application keeps one search_params block for docking (ds) and one for
// matching (ss), starts them from the defaults here and changes single fields
// through its commands. The coefficient code of this layer reads the grid
// sizes and the radius limit of ds directly; the searches of the docking
// layer are handed a block. The record is plain data, 32-bit integers first
// and doubles after, in a fixed order. Angular steps are in degrees, ranges
// in radians, distances in Angstrom.
//
// The operations on a block (correlation factors, buffer and FFT sizes)
// belong to the docking layer (vok_search_params.h).
#pragma once

struct search_params {
  int max_solutions;      // solutions kept per model pair
  int problem_type;       // 1 matching through the docker, 2 docking, 3 multi-docking
  int electrostatics;     // correlation type 0..4
  int threefold_hack;     // three-fold symmetry filter on
  int main_scan;          // expansion order of the coarse scan; < 1: no scan
  int main_search;        // expansion order N of the final search
  int harmonic_order;     // not read by the searches
  int fft_type;           // FFT mode 1, 3 or 5
  int search_mode;        // docking 0 6D, 1 translation, 2 orbit; matching: kind 0..4
  int refine;             // post-processing level 0..3
  int spare;              // not read by the searches
  int receptor_samples, ligand_samples, alpha_samples;
  int receptor_bandlimit, ligand_bandlimit, alpha_bandlimit;  // FFT sizes
  int r12_range;          // width of the separation range, whole Angstroms
  int r12_substeps;       // sub-steps of the final search per R12 step
  int restraint_enable;
  double receptor_stepsize, ligand_stepsize, alpha_stepsize;  // degrees
  double restraint_energy;
  double restraint_distance;  // Angstrom
  double r12_step;            // Angstrom
  double separation;          // start separation, Angstrom
  double grid_size;           // coefficient sampling grid, Angstrom
  double potential_grid_size; // potential sampling grid, Angstrom
  double grid_margin;         // radius limit of the coefficient calculators, Angstrom
  double receptor_range_angle, ligand_range_angle, twist_range_angle;  // radians
};

enum { SEARCH_DOCKING = 0, SEARCH_MATCHING = 1 };

// The docking and matching blocks; they hold their defaults from the start.
extern search_params ds, ss;

// Fills p with the start-up defaults of the docking (SEARCH_DOCKING) or the
// matching (SEARCH_MATCHING) block; -1 after an error for any other kind.
int vok_search_defaults(search_params *p, int kind);
// Puts ds and ss back to their defaults (the application's start-up).
void vok_search_settings_init(void);
