// Shared pieces of the translation tests: reference rows written by
// tools/make_translation_oracles.py (optionally led by a one-letter basis
// kind, 'h' GTO or 'e' ETO), the scratch cache directory and the message
// capture.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../numerics/oracle_rows.h"
#include "../runtime/cache_fixture.h"
#include "../runtime/vok_capture.h"

struct kind_row {
  char kind;  // 'h' or 'e'
  std::vector<double> v;
};

inline std::vector<kind_row> kind_rows(const std::string &name) {
  std::vector<kind_row> rows;
  std::ifstream in(std::string(VOK_TEST_DATA) + "/" + name);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line.substr(1));
    kind_row r{line[0], {}};
    for (double x; fields >> x;) r.v.push_back(x);
    rows.push_back(r);
  }
  return rows;
}

// The basis kind of tm_get for an oracle letter.
inline int basis_kind(char letter) { return letter == 'h' ? 1 : 0; }
