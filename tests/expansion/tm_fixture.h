// Shared pieces of the translation tests: reference rows written by
// tools/make_translation_oracles.py (optionally led by a one-letter basis
// kind, 'h' GTO or 'e' ETO: kind_rows in oracle_rows.h), the scratch cache
// directory and the message capture.
#pragma once

#include "../numerics/oracle_rows.h"
#include "../runtime/cache_fixture.h"
#include "../runtime/vok_capture.h"

// The basis kind of tm_get for an oracle letter.
inline int basis_kind(char letter) { return letter == 'h' ? 1 : 0; }
