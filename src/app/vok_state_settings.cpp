// Settings that a state stores as given, or with a floor, and records.
#include "vok_state_cases.h"

#include "vok_dock_keys.h"
#include "vok_search_settings.h"

// The integer settings of the search blocks that a state stores unchanged.
struct int_setting {
  int id;
  int *field;
};

static const int_setting kIntSettings[] = {
    {92, &ds.main_scan},   {93, &ds.main_search}, {101, &ss.main_search},
    {102, &ss.main_scan},  {195, &ds.refine},     {353, &ds.fft_type},
};

static void int_setting_state(int id, const state_args *a, const vok_keyword *row) {
  for (const int_setting &s : kIntSettings)
    if (s.id == id) *s.field = a->i[0];
  state_record(row, a);
}

// The number of solutions kept is at least one; the line holds the value
// kept.
static void max_solutions_state(int id, const state_args *a, const vok_keyword *row) {
  int n = a->i[0] < 1 ? 1 : a->i[0];
  if (id == 319) max_docking_solutions(n);
  else ss.max_solutions = n;
  state_record_int(row, n);
}

const state_case vok_setting_states[] = {
    {92, int_setting_state},  {93, int_setting_state},  {101, int_setting_state},
    {102, int_setting_state}, {195, int_setting_state}, {353, int_setting_state},
    {319, max_solutions_state}, {320, max_solutions_state},
};
const int vok_n_setting_states = (int)(sizeof vok_setting_states / sizeof vok_setting_states[0]);
