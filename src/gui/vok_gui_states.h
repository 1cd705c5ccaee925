// State ids the window posts. Several have no macro keyword (the view's
// size, drags, the keys that only the window sends), so the window names
// them by number here, once.
#pragma once

enum gui_state_id {
  S_RESIZE_VIEWPORT = 22,
  S_CURSOR_ROTATION = 24,
  S_CURSOR_TRANSLATION = 25,
  S_BUTTON_ACTIVE = 61,
  S_BUTTON_PICK = 70,
  S_POINTER_MODE = 77,
  S_KEYBOARD_SPACE = 127,
  S_KEYBOARD_BACKSPACE = 128,
  S_KEYBOARD_PLUS = 129,
  S_KEYBOARD_MINUS = 130,
  S_KEYBOARD_EQUAL = 131,
  S_PAGE_UP = 132,
  S_PAGE_DOWN = 133,
  S_KEYBOARD_P = 139,
  S_KEYBOARD_T = 143,
  S_KEYPAD_HOME = 144,
  S_KEYPAD_END = 145,
  S_KEYBOARD_Q = 168,
  S_KEYBOARD_F = 266,
  S_ACTIVATE_SPIN = 272,
  S_KEYBOARD_S = 282,
  S_KEYBOARD_M = 283,
  S_KEYBOARD_B = 284,
  S_KEYPAD_LEFT = 324,
  S_KEYPAD_RIGHT = 325,
  S_KEYPAD_UP = 326,
  S_KEYPAD_DOWN = 327,
};
