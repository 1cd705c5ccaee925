// States by name for tests: a macro keyword, or one of the states that no
// keyword names (the window, its keys and the lesson recorder post them),
// so that a test says which setting it posts rather than a bare id.
#pragma once

#include "vok_cmd.h"
#include "vok_state.h"

#include <gtest/gtest.h>

#include <cstring>

inline int state_id(const char *name) {
  static const struct {
    const char *name;
    int id;
  } unnamed[] = {
      {"WINDOW_RESIZED", 22}, {"TRANSLATION_DRAG", 25}, {"VIEW_SIZE", 98},
      {"KEY_P", 139},         {"RUN_MACRO", STATE_RUN_MACRO}, {"LEARNING_ON", 153},
      {"LEARNING_SAVE", 154}, {"LEARNING_OFF", 155},          {"KEY_Q", 168},
      {"KEY_B", 284},
  };
  if (const vok_keyword *row = vok_find_keyword(name)) return row->id;
  for (const auto &u : unnamed)
    if (strcmp(u.name, name) == 0) return u.id;
  ADD_FAILURE() << name << " names no state";
  return -1;
}
