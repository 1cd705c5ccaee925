// The matching panel: a search panel (vok_dock_panel.h) with the matching
// rows and states.
#include "vok_match_panel.h"

#include "vok_display.h"
#include "vok_jobs.h"

namespace {

// Each option list ends with a null entry that marks its length. The receptor and ligand range
// rows below share kRange.
const char *const kMatchType[] = {"Shape Density", "Shape + Skin", "Charge Density", "Potential", "Test", nullptr};
const char *const kGrid[] = {"0.4", "0.5", "0.6", "0.75", "1.0", nullptr};
const char *const kSolutions[] = {"1", "2", "5", "10", "20", "50", "100", "200", "500", nullptr};
const char *const kRange[] = {"0", "15", "30", "45", "60", "75", "90", "180", nullptr};
const char *const kSamples[] = {"42", "92", "162", "252", "362", "492", nullptr};
const char *const kTwist[] = {"0", "15", "30", "60", "90", "180", "360", nullptr};
const char *const kAlphaSamples[] = {"64", "128", "256", nullptr};
const char *const kDistance[] = {"1", "2", "5", "10", "20", "30", "40", "50", "60", nullptr};
const char *const kStep[] = {"0.1", "0.2", "0.25", "0.5", "0.75", "1.0", nullptr};

// The three "Samples" rows have the same label and differ in their list, index and setting name.
// The quoted upper-case strings are the settings each row posts.
const search_choice kMatchingChoices[] = {
    {"Match Type", 120, 'n', 0, kMatchType, 0, "MATCHING_SEARCH_MODE", 1, nullptr, nullptr},
    {"Grid Dimension", 120, 't', 0, kGrid, 2, "MATCHING_GRID_SIZE", 0, nullptr, nullptr},
    {"Solutions", 246, 't', 1, kSolutions, 5, "MAX_MATCHING_SOLUTIONS", 0, nullptr, nullptr},
    {"Receptor Range", 120, 't', 0, kRange, 7, "RECEPTOR_RANGE_ANGLE", 0, nullptr, nullptr},
    {"Samples", 246, 't', 1, kSamples, 1, "MATCHING_RECEPTOR_SAMPLES", 0, nullptr, nullptr},
    {"Ligand Range", 120, 't', 0, kRange, 7, "LIGAND_RANGE_ANGLE", 0, nullptr, nullptr},
    {"Samples", 246, 't', 1, kSamples, 2, "MATCHING_LIGAND_SAMPLES", 0, nullptr, nullptr},
    {"Twist Range", 120, 't', 0, kTwist, 6, "TWIST_RANGE_ANGLE", 0, nullptr, nullptr},
    {"Samples", 246, 't', 1, kAlphaSamples, 1, "MATCHING_ALPHA_SAMPLES", 0, nullptr, nullptr},
    {"Distance Range", 120, 't', 0, kDistance, 3, "MATCHING_R12_RANGE", 0, nullptr, nullptr},
    {"Step Size", 246, 't', 1, kStep, 2, "MATCHING_R12_STEP", 0, nullptr, nullptr},
};

// The matcher's expansions stop at order 12 for the scan.
search_panel matching_panel = {
    "Matching Control", 314, 328, 120, kMatchingChoices, (int)(sizeof kMatchingChoices / sizeof kMatchingChoices[0]),
    "  Steric Scan", 5, 12, 12, 5, "MATCHING_MAIN_SCAN", "MATCHING_MAIN_SEARCH", "VIEW_MATCHING_SOLUTION",
    "ACTIVATE_MATCHING",
    1, 6, 0, 0, 128, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

void gui_create_matching(void) { search_panel_open(&matching_panel); }
void post_matching_solution(int n) { search_panel_solution(&matching_panel, n); }
void post_matching_max(int n) { search_panel_max(&matching_panel, n); }
search_panel *gui_matching_panel(void) { return matching_panel.panel ? &matching_panel : nullptr; }

// The current hooks record is copied and only the two matching members are changed before it is
// written back. Hooks already placed in the record by other installers, such as the docking
// mirrors, are kept whichever installer runs first. The hook check expects these two members to be
// set by this function.
void gui_install_matching_panel(void) {
  gui_register_panel("Matching", gui_create_matching);
  job_view_hooks h = *vok_job_view_hooks();
  h.matching_solution = post_matching_solution;
  h.matching_max = post_matching_max;
  vok_set_job_view_hooks(&h);
}
