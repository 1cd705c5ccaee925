// Reads the reference tables that tools/make_transform_oracle.py writes:
// one case per line, whitespace-separated numbers, '#' lines are comments.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::vector<double>> oracle_rows(const std::string &name) {
  std::vector<std::vector<double>> rows;
  std::ifstream in(std::string(VOK_TEST_DATA) + "/" + name);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<double> row;
    for (double v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}
