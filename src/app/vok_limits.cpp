// The values each numeric keyword's setting can use.
//
// A value outside is refused before it reaches its state when the state has
// no use for it and a job or a drawing would otherwise run on it: a
// distance step of 0 docks at one distance, a range of two thousand million
// Angstrom wraps the count of distances, a grid of 1e300 A docks on no cell
// at all, a cache of matrices to 1e5 A fills the disc, and an order of 999
// overflows the matrix sizes. Where the state itself gives an outside value
// a meaning (a zoom or a step clamped into its range, a count of solutions
// of at least one, a symmetry mode that falls back to none, a ramp that
// does not exist and changes nothing), the row says so, and the line runs
// with the value the state takes and a warning naming it: a macro written
// with such a value then does what the user sees it do.
#include "vok_cmd.h"

#include "vok_molecule.h"
#include "vok_state.h"
#include "vok_state_cases.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Ranges

constexpr double kHuge = HUGE_VAL;
// A bound for values that have no natural one (view angles and shifts,
// energy weights, ramp levels): far beyond any use, and small enough that
// sums, squares and the float a display keeps stay finite.
constexpr double kBig = 1.0e6;

constexpr vok_limit span(double low, double high) {
  return {low, high, 0, 0u, nullptr, nullptr, 0};
}
// The low end excluded: sizes and steps that must be positive.
constexpr vok_limit above(double low, double high) {
  return {low, high, VOK_LIMIT_ABOVE, 0u, nullptr, nullptr, 0};
}
constexpr vok_limit one_of(unsigned bits, const char *said) {
  return {0, 31, 0, bits, said, nullptr, 0};
}
constexpr vok_limit ignored() { return {0, 0, VOK_LIMIT_IGNORED, 0u, nullptr, nullptr, 0}; }
// The state clamps a value into low..high.
constexpr vok_limit clamped(double low, double high) {
  return {low, high, VOK_LIMIT_CLAMP_LOW | VOK_LIMIT_CLAMP_HIGH, 0u, nullptr, nullptr, 0};
}
// Below low the state takes low; past high is refused.
constexpr vok_limit floored(double low, double high) {
  return {low, high, VOK_LIMIT_CLAMP_LOW, 0u, nullptr, nullptr, 0};
}
// Any whole number, and past high the state takes high.
constexpr vok_limit capped(double high) {
  return {INT_MIN, high, VOK_LIMIT_CLAMP_HIGH, 0u, nullptr, nullptr, 0};
}
// The state takes `otherwise` for a value outside low..high.
constexpr vok_limit or_else(double low, double high, double otherwise) {
  return {low, high, VOK_LIMIT_OTHERWISE, 0u, nullptr, nullptr, otherwise};
}
// The state changes nothing for a value outside low..high.
constexpr vok_limit no_change_outside(double low, double high) {
  return {low, high, VOK_LIMIT_NO_CHANGE, 0u, nullptr, nullptr, 0};
}

// A whole number the state reads as a switch, a mode, a colour number or a
// count it bounds itself: any that parses is usable.
constexpr vok_limit kAnyInt = span(INT_MIN, INT_MAX);
constexpr vok_limit kAnyReal = span(-kBig, kBig);
constexpr vok_limit kFraction = span(0, 1);
// Probe radii and skins, Angstrom: far past any solvent probe, and small
// enough that grown atoms still make a grid that fits in memory.
constexpr vok_limit kProbe = span(0, 20);
// Grid spacings, Angstrom: a skin grid finer than 0.1 A would not fit in
// memory for a protein, and one coarser than 10 A has no cell inside it.
constexpr vok_limit kGrid = span(0.1, 10);
// Display sizes: sphere and stick scales, cartoon widths, line and dot
// widths in pixels. The states store them as given and the drawing takes
// any (0 draws the thinnest); a negative one would turn a shape inside out,
// or draw a line OpenGL refuses.
constexpr vok_limit kDrawSize = span(0, kBig);
// Rotation step sizes, degrees, clamped by the states: 5.5 to 30 for the
// receptor's and the ligand's point sets, 2 to 30 for the twist.
constexpr vok_limit kStep = clamped(5.5, 30);
constexpr vok_limit kTwistStep = clamped(2, 30);
// Counts of solutions and clusters and the cluster window are at least one.
// The results of a job are held whole: a million solutions take about
// 80 MB, and more are refused.
constexpr vok_limit kSolutions = floored(1, 1000000);
// Point-set sizes of the docking: past the largest set, 1280 points, a
// count is 1280; a count that names no set takes the finest.
constexpr vok_limit kDockSamples = capped(1280);

// The last model of a slot: a model number names one of them, or with 0
// all of them, so a number past the last reads beyond the model table.
double last_model(int slot) {
  return state_slot_open(slot) ? (double)molecule[slot].n_models : 0.0;
}
double last_receptor_model(void) { return last_model(0); }
double last_ligand_model(void) { return last_model(1); }

constexpr vok_limit models_of(double (*last)(void)) {
  return {0, 0, 0, 0u, nullptr, last, 0};
}

// One row per state, named by one of its keywords (the others of the same
// state share it); a range per value, in the order of the values.
struct limit_row {
  const char *keyword;
  vok_limit v[VOK_MAX_ARGS];
};

const limit_row kRows[] = {
    // --- The view and the window.
    {"CURSOR_ROTATION", {kAnyInt, kAnyReal, kAnyReal}},
    {"ROTATE", {kAnyReal, kAnyReal, kAnyReal}},
    {"TRANSLATE", {kAnyReal, kAnyReal}},
    {"ZOOM_FACTOR", {clamped(0.1, 12)}},
    {"PROJECTION_TYPE", {kAnyInt}},
    {"ORTHO_WIDTH", {above(0, kBig)}},
    {"Z_NEAR_FAR", {kAnyReal, kAnyReal}},
    {"CENTRE_MOLECULE", {span(-2, 3)}},  // the user point, the scene, a slot
    {"BUTTON_ACTIVE", {kAnyInt}},
    {"MOVING_THING", {span(-1, 3)}},  // the scene or a slot
    {"BUTTON_PICK", {kAnyInt, kAnyReal, kAnyReal}},
    {"POINTER_MODE", {kAnyInt}},
    {"LOCK_HOME_VIEW", {kAnyInt}},
    // Window sizes, pixels: 0 is the screen's width or height, and the
    // window fits a size to its screen, none of which is wider than 32768.
    {"RESIZE_WINDOW", {span(0, 32768), span(0, 32768)}},
    {"FULL_SCREEN", {kAnyInt}},
    {"MOVIE_TYPE", {kAnyInt}},
    {"MOVIE_CYCLE", {kAnyInt}},
    {"MOVIE_RATE", {clamped(0.1, 100)}},  // frames a second
    {"ACTIVATE_MOVIE", {kAnyInt}},
    {"ACTIVATE_SPIN", {kAnyInt, kAnyReal, kAnyReal}},
    {"SPIN_ANGLE", {kAnyReal}},
    {"ENABLE_SPIN", {kAnyInt}},
    {"ENABLE_PARALLAX", {kAnyInt}},
    {"PIXEL_PARALLAX", {kAnyReal}},
    {"PRINT_SIZE", {kAnyInt}},
    {"DISPLAY_SYMMETRY", {kAnyInt}},

    // --- Files and the program.
    // None, crystal or biological; another mode is none. SYMMETRY_ELEMENT
    // shares the setting and its state.
    {"SAVE_SYMMETRY", {or_else(0, 2, 0)}},
    {"SYMMETRY_ELEMENT", {or_else(0, 2, 0)}},
    {"SESSION_LOG", {kAnyInt}},
    {"MEMORY_REPORTS", {kAnyInt}},
    {"SMALL_MEMORY", {kAnyInt}},  // no longer used, and says so
    {"TRIG_CACHE", {kAnyInt}},    // as above
    {"STICKY_FSB", {kAnyInt}},
    {"WINDOWS_MOUSE", {kAnyInt}},
    {"ENABLE_PROGRESS", {kAnyInt}},
    {"POPUP_PROGRESS", {kAnyInt}},
    {"DISC_CACHE", {kAnyInt}},  // another value reports the cache
    // Orientation numbers of a range: the first counts from 1, and the
    // state saves only the numbers the results hold (a last past them is
    // the usual "save up to N").
    {"SAVE_RANGE", {floored(1, INT_MAX), kAnyInt}},

    // --- Molecule styles: switches, modes and colour numbers (an unknown
    // colour number draws in the default colour).
    {"MOLECULE_STYLE", {kAnyInt}},
    {"SOLID_STYLE", {kAnyInt}},
    {"MODEL_DISPLAY", {kAnyInt}},
    {"MOLECULE_ATOMFILL", {kAnyInt}},
    {"MOLECULE_ATOMRES", {kAnyInt}},
    {"MOLECULAR_ORIGIN", {kAnyInt}},
    {"MOLECULE_BONDWIDTH", {kDrawSize}},  // pixels
    {"DISPLAY_HETERO", {kAnyInt}},
    {"DISPLAY_SOLID_PEPTIDES", {kAnyInt}},
    {"DISPLAY_SOLID_AROMATICS", {kAnyInt}},
    {"SOLID_PEPTIDE_COLOUR", {kAnyInt}},
    {"SOLID_AROMATIC_COLOUR", {kAnyInt}},
    {"SOLID_AROMATIC_FACETS", {kAnyInt}},  // a switch: faceted or flat rings
    {"SOLID_AROMATIC_THICKNESS", {kDrawSize}},
    {"SOLID_PEPTIDE_THICKNESS", {kDrawSize}},
    {"SOLID_COLOUR_SCHEME", {kAnyInt}},
    {"SOLID_SPHERE_SIZE", {kDrawSize}},
    {"SOLID_CYLINDER_SIZE", {kDrawSize}},
    {"DISPLAY_CARTOON", {kAnyInt}},
    {"CARTOON_HELIX_COLOUR_ID", {kAnyInt}},
    {"CARTOON_SHEET_COLOUR_ID", {kAnyInt}},
    {"CARTOON_TURN_COLOUR_ID", {kAnyInt}},
    {"CARTOON_LOOP_COLOUR_ID", {kAnyInt}},
    {"CARTOON_310_COLOUR_ID", {kAnyInt}},
    {"CARTOON_HELIX_EDGE_COLOUR_ID", {kAnyInt}},
    {"CARTOON_SHEET_EDGE_COLOUR_ID", {kAnyInt}},
    {"CARTOON_TURN_EDGE_COLOUR_ID", {kAnyInt}},
    {"CARTOON_310_EDGE_COLOUR_ID", {kAnyInt}},
    {"CARTOON_RADIUS", {kDrawSize}},
    {"CARTOON_WIDTH", {kDrawSize}},
    {"CARTOON_RESOLUTION", {kAnyInt}},  // a level; an unknown one draws as the default
    {"CARTOON_COLOUR_SCHEME", {kAnyInt}},
    {"MOLECULE_DISPLAY", {kAnyInt}},
    {"DISPLAY_SKELETON", {kAnyInt}},
    {"DISPLAY_SIDECHAIN", {kAnyInt}},
    {"DISPLAY_HYDROGEN", {kAnyInt}},
    {"MOLECULE_RESIDUE_ID", {kAnyInt}},
    {"ENABLE_HETERO", {kAnyInt}},
    {"SYMMETRY_TYPE", {kAnyInt}},
    {"CARTOON_STYLE", {kAnyInt}},
    {"MOLECULE_COLOUR_ID", {kAnyInt}},
    {"SOLID_SCOPE", {kAnyInt}},
    {"MOLECULE_SCOPE", {kAnyInt}},
    {"CARTOON_SCOPE", {kAnyInt}},
    {"SOLID_RESOLUTION", {kAnyInt}},  // as above
    {"BACKGROUND_COLOUR", {kAnyInt}},
    {"FOREGROUND_COLOUR", {kAnyInt}},
    {"DISPLAY_AXES", {kAnyInt}},
    {"MOLECULAR_AXIS", {kAnyInt}},
    {"DISPLAY_SCORE", {kAnyInt}},
    {"DISPLAY_BACKGROUND", {kAnyInt}},
    // The light: a position, colour levels, and OpenGL's shininess range.
    {"LIGHT_POSITION", {kAnyReal, kAnyReal, kAnyReal}},
    {"LIGHT_COLOUR", {kFraction, kFraction, kFraction}},
    {"LIGHT_EXPONENT", {span(0, 128)}},
    {"LIGHT_SPECULAR", {kFraction}},

    // --- Docking and matching.
    {"PROBE_SIZE", {kProbe}},
    {"DOCKING_POLAR_PROBE", {kProbe}},
    {"DOCKING_APOLAR_PROBE", {kProbe}},
    {"DOCKING_ALPHA_SAMPLES", {ignored()}},  // the twist sampling is fixed
    {"MATCHING_ALPHA_SAMPLES", {ignored()}},
    {"R12_SAMPLES_D", {ignored()}},
    {"R12_CALCULATE", {ignored()}},
    {"DOCKING_RADIAL_FILTER", {ignored()}},
    // Sizes of the rotation point sets; the matching's are not capped.
    {"DOCKING_LIGAND_SAMPLES", {kDockSamples}},
    {"DOCKING_RECEPTOR_SAMPLES", {kDockSamples}},
    {"MATCHING_LIGAND_SAMPLES", {kAnyInt}},
    {"MATCHING_RECEPTOR_SAMPLES", {kAnyInt}},
    {"DOCKING_MOTION", {span(0, 1)}},  // which molecule moves: the receptor or the ligand
    // Expansion orders; a scan order of 0 means no scan.
    {"DOCKING_MAIN_SCAN", {span(0, 33)}},
    {"DOCKING_MAIN_SEARCH", {span(1, 33)}},
    {"MATCHING_MAIN_SEARCH", {span(1, 33)}},
    {"MATCHING_MAIN_SCAN", {span(0, 33)}},
    {"MATCHING_ELECTROSTATICS", {span(0, 1)}},
    {"MATCHING_GRID_SIZE", {kGrid}},
    {"DOCKING_GRID_SIZE", {kGrid}},
    {"POTENTIAL_GRID_SIZE", {kGrid}},
    // Separations: a pair id codes 0 to 63.9 A, in steps no finer than
    // 0.05 A, so a whole range past 128 A, a step outside 0.05 to 64 A or
    // more substeps than 0.05 A steps in 64 A reach nothing more.
    {"MATCHING_R12_RANGE", {span(0, 128)}},
    {"DOCKING_R12_RANGE", {span(0, 128)}},
    {"MATCHING_R12_STEP", {span(0.05, 64)}},
    {"DOCKING_R12_STEP", {span(0.05, 64)}},
    {"DOCKING_R12_SUBSTEPS", {span(0, 1280)}},
    {"MATCHING_SEARCH_MODE", {span(0, 4)}},
    // Rotational, translational, orbital; any other mode is the rotational
    // search.
    {"DOCKING_SEARCH_MODE", {or_else(0, 2, 0)}},
    // Angular ranges, degrees; a twist range above 359 is the full turn.
    {"TWIST_RANGE_ANGLE", {span(0, INT_MAX)}},
    {"RECEPTOR_RANGE_ANGLE", {span(0, 360)}},
    {"LIGAND_RANGE_ANGLE", {span(0, 360)}},
    // Weights of the energy terms.
    {"FACTOR_Q", {kAnyReal}},
    {"FACTOR_E", {kAnyReal}},
    {"FACTOR_F", {kAnyReal}},
    {"FACTOR_G", {kAnyReal}},
    {"FACTOR_P", {kAnyReal}},
    {"FACTOR_Z", {kAnyReal}},
    {"PIPER_WEIGHTS", {kAnyReal, kAnyReal, kAnyReal, kAnyReal}},
    {"DOCKING_ELECTROSTATICS", {span(0, 4)}},  // correlation types, as below
    {"DOCKING_CORRELATION", {span(0, 4)}},
    {"DOCKING_REFINE", {span(0, 3)}},  // post-processing levels
    {"THREEFOLD_HACK", {kAnyInt}},
    {"MAX_DOCKING_SOLUTIONS", {kSolutions}},
    {"MAX_MATCHING_SOLUTIONS", {kSolutions}},
    {"DOCKING_FFT_TYPE", {one_of(1u << 1 | 1u << 3 | 1u << 5, "1, 3 or 5")}},
    {"DOCKING_RECEPTOR_STEPSIZE", {kStep}},
    {"DOCKING_LIGAND_STEPSIZE", {kStep}},
    {"DOCKING_ALPHA_STEPSIZE", {kTwistStep}},
    {"MATCHING_RECEPTOR_STEPSIZE", {kStep}},
    {"MATCHING_LIGAND_STEPSIZE", {kStep}},
    {"MATCHING_ALPHA_STEPSIZE", {kTwistStep}},
    {"VIEW_DOCKING_SOLUTION", {kAnyInt}},  // a number without a solution shows none
    {"VIEW_MATCHING_SOLUTION", {kAnyInt}},
    // Cached translation matrices: an order the expansions have, and
    // separations a docking reaches (its pair ids end at 63.9 A), so the
    // cache holds at most 64 whole Angstroms and their parts.
    {"MAKE_TM", {span(1, 33), above(0, 64)}},

    // --- Clustering and restraints.
    {"DOCKING_SORT_MODE", {span(0, 1)}},     // as found, or by cluster
    {"DOCKING_CLUSTER_MODE", {span(0, 1)}},  // by energy, or by cluster
    // An RMS distance, Angstrom: at 0 every solution is a cluster of its
    // own; a negative distance has no meaning.
    {"DOCKING_CLUSTER_THRESHOLD", {span(0, 1000)}},
    {"DOCKING_CLUSTER_BUMPS", {span(0, INT_MAX)}},
    {"DOCKING_CLUSTER_WINDOW", {kSolutions}},
    {"MAX_DOCKING_CLUSTERS", {kSolutions}},
    {"RESTRAINT_DISTANCE", {span(0, 1000)}},
    {"RESTRAINT_ENERGY", {kAnyReal}},
    {"RESTRAINT_ENABLE", {kAnyInt}},

    // --- Assembly models.
    {"MACRO_NORMAL_DISPLAY", {kAnyInt}},
    {"MACRO_SPHERE_DISPLAY", {kAnyInt}},
    {"MACRO_DOCKING_SEPARATION", {span(0, 1000)}},
    {"MACRO_SPHERE_RADIUS", {above(0, 1000)}},
    {"MACRO_WEIGHTING", {kAnyReal}},
    {"MACRO_MIN_COVERAGE", {span(0, INT_MAX)}},
    {"MACRO_AUTO_COVERAGE", {kAnyInt}},
    {"DISPLAY_RECEPTOR_MODEL", {models_of(last_receptor_model)}},
    {"DISPLAY_LIGAND_MODEL", {models_of(last_ligand_model)}},
    // The models to dock are a setting for the jobs to come, which check
    // it against the molecules they dock: a macro may give it before it
    // opens them.
    {"DOCK_RECEPTOR_MODEL", {kAnyInt}},
    {"DOCK_LIGAND_MODEL", {kAnyInt}},
    {"EDIT_MODEL_SCOPE", {kAnyInt}},
    {"UNIFY_MODELS", {kAnyInt}},
    {"DISPLAY_HBONDS", {kAnyInt}},
    {"ENABLE_ARGLYS", {kAnyInt}},

    // --- Placing molecules.
    {"MOLECULE_SEPARATION", {kAnyReal}},
    {"MOLECULE_SHIFT", {kAnyReal}},
    {"SET_ROTATION", {kAnyReal, kAnyReal, kAnyReal}},  // degrees, reduced by the state
    {"NORMALISE_MOLECULE", {kAnyInt}},                  // 0, 1 a slot; else the scene
    {"MOVE_NORMAL", {kAnyReal}},
    {"SNAP_ORIGINS", {kAnyInt}},
    {"AUTO_POSITIONING", {kAnyInt}},

    // --- Surfaces and meshes.
    {"DOT_SCOPE", {kAnyInt}},
    {"POLY_SCOPE", {kAnyInt}},
    {"SOLVENT_SCOPE", {kAnyInt}},
    {"MESH_SCOPE", {kAnyInt}},
    {"DOT_DISPLAY", {kAnyInt}},
    {"DOT_STYLE", {kAnyInt}},
    {"DOT_SIZE", {kDrawSize}},  // pixels
    {"DOT_COLOUR_ID", {kAnyInt}},
    {"DOT_PROBE", {kProbe}},
    {"DOT_SKIN", {kProbe}},
    {"DOT_GRID", {kGrid}},
    {"DOT_DENSITY", {kAnyInt}},
    {"SURFACE_DOTS", {kAnyInt}},
    {"HARMONIC_DISPLAY", {kAnyInt}},
    {"SURFACE_DISPLAY", {kAnyInt}},
    {"SURFACE_STYLE", {kAnyInt}},
    {"VOK_MESH", {kAnyInt}},
    {"SURFACE_DATA", {kAnyInt}},
    {"POLY_COLOUR_ID", {kAnyInt}},
    {"SURFACE_CULLING", {kAnyInt}},
    {"SURFACE_TRANSPARENCY", {kAnyInt}},
    {"SURFACE_ALPHA", {kFraction}},
    // Past 50 the sphere mesh is 50's; below -1 the state lowers the mesh
    // by one.
    {"SURFACE_DENSITY", {capped(50)}},
    {"MOTION_FILL", {kAnyInt}},
    {"SOLID_ORDER", {span(1, 33)}},
    {"MESH_DISPLAY", {kAnyInt}},
    {"MESH_STYLE", {kAnyInt}},
    {"MESH_DRAW", {kAnyInt}},
    {"MESH_CULLING", {kAnyInt}},
    {"MESH_COLOUR", {kAnyInt}},
    {"MESH_GRID", {kGrid}},
    {"MESH_VIEWING_PROBE", {kProbe}},
    {"MESH_SOFTNESS", {above(0, 100)}},
    {"SIGMA_TAU_SHIFT", {kAnyReal}},
    {"MESH_TRANSPARENCY", {kAnyInt}},
    {"MESH_ALPHA", {kFraction}},
    {"MESH_TYPE", {kAnyInt}},
    {"DISPLAY_SOLVENT", {kAnyInt}},
    {"SOLVENT_COLOUR_ID", {kAnyInt}},
    {"ENABLE_SOLVENT", {kAnyInt}},
    {"ELLIPSOID_ARCS", {kAnyInt}},
    {"ELLIPSOID_AXES", {kAnyInt}},
    {"RADIAL_CUTOFF", {kAnyInt}},
    {"RADIAL_DISTANCE", {span(0, kBig)}},
    // The shown spherical harmonic, degree L and order M with |M| <= L (the
    // drawing shows none past that), up to the 32 the expansions hold; and
    // an Euler angle by its number.
    {"HARMONIC_ORDER", {span(0, 32), span(-32, 32)}},
    {"HARMONIC_ANGLE", {no_change_outside(1, 3), kAnyInt}},
    {"HARMONIC_PROPERTY", {kAnyInt}},
    {"HARMONIC_RECURSION", {kAnyInt}},  // obsolete, and says so
    // The colour ramps of the tables; a ramp that does not exist is no
    // change.
    {"MESH_RAMP_TYPE", {no_change_outside(0, 5)}},
    {"SURFACE_RAMP_TYPE", {no_change_outside(0, 4)}},
    {"MESH_RAMP_VALUES", {kAnyReal, kAnyReal, kAnyReal, kAnyReal}},
    {"SURFACE_RAMP_VALUES", {kAnyReal, kAnyReal, kAnyReal, kAnyReal}},
    {"MESH_RAMP_MINCOL", {kAnyInt}},
    {"MESH_RAMP_MIDCOL", {kAnyInt}},
    {"MESH_RAMP_MAXCOL", {kAnyInt}},
    {"SURFACE_RAMP_MINCOL", {kAnyInt}},
    {"SURFACE_RAMP_MIDCOL", {kAnyInt}},
    {"SURFACE_RAMP_MAXCOL", {kAnyInt}},
};

constexpr int kNRows = (int)(sizeof kRows / sizeof kRows[0]);

// The row of each state id, resolved from the rows' keywords once. A name
// that is no keyword is a fault of the table, reported on first use.
const limit_row *const *rows_by_id(void) {
  static const limit_row *by_id[VOK_N_STATES];
  static bool built = false;
  if (!built) {
    for (const limit_row &r : kRows) {
      const vok_keyword *k = vok_find_keyword(r.keyword);
      if (!k) {
        fprintf(stderr, "Limits table: %s is no keyword.\n", r.keyword);
        continue;
      }
      by_id[k->id] = &r;
    }
    built = true;
  }
  return by_id;
}

std::string number(double v) {
  char text[32];
  snprintf(text, sizeof text, "%.10g", v);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------

const vok_limit *vok_keyword_limit(int id, int k) {
  if (id < 0 || id >= VOK_N_STATES || k < 0 || k >= VOK_MAX_ARGS) return nullptr;
  const limit_row *r = rows_by_id()[id];
  if (!r) return nullptr;
  const vok_keyword *row = vok_state_row(id);
  if (!row || k >= (int)strlen(row->kinds)) return nullptr;
  return &r->v[k];
}

double vok_limit_high(const vok_limit &l) { return l.last ? l.last() : l.high; }

bool vok_limit_allows(const vok_limit &l, double v) {
  if (l.flags & VOK_LIMIT_IGNORED) return true;
  const double high = vok_limit_high(l);
  if (!(v <= high) || !((l.flags & VOK_LIMIT_ABOVE) ? v > l.low : v >= l.low)) return false;
  return !l.only || (v == std::floor(v) && v < 32 && (l.only >> (int)v & 1u));
}

int vok_limit_take(const vok_limit &l, double v, double *used) {
  *used = v;
  if ((l.flags & VOK_LIMIT_IGNORED) || vok_limit_allows(l, v)) return VOK_VALUE_WITHIN;
  if (l.flags & VOK_LIMIT_NO_CHANGE) return VOK_VALUE_NO_CHANGE;
  if (l.flags & VOK_LIMIT_OTHERWISE) {
    *used = l.otherwise;
    return VOK_VALUE_BECOMES;
  }
  if ((l.flags & VOK_LIMIT_CLAMP_LOW) && v < l.low) {
    *used = l.low;
    return VOK_VALUE_BECOMES;
  }
  const double high = vok_limit_high(l);
  if ((l.flags & VOK_LIMIT_CLAMP_HIGH) && v > high) {
    *used = high;
    return VOK_VALUE_BECOMES;
  }
  return VOK_VALUE_REFUSED;
}

std::string vok_limit_words(const vok_limit &l) {
  if (l.said) return std::string("be ") + l.said;
  const double high = vok_limit_high(l);
  const bool open_low = l.low <= INT_MIN, open_high = high >= INT_MAX;
  const char *low_word = (l.flags & VOK_LIMIT_ABOVE) ? "above " : "at least ";
  if (open_low && open_high) return "be a number";
  if (open_low) return "be at most " + number(high);
  if (open_high) return std::string("be ") + low_word + number(l.low);
  if (l.flags & VOK_LIMIT_ABOVE) return "lie above " + number(l.low) + ", up to " + number(high);
  return "lie within " + number(l.low) + " to " + number(high);
}
