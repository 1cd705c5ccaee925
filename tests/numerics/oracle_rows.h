// Reads the reference tables that the tools/make_*_oracle*.py scripts write:
// one case per line, whitespace-separated numbers, '#' lines are comments.
// Some expansion tables lead each row with a one-letter basis kind ('h' GTO,
// 'e' ETO); kind_rows splits it off.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Calls take(line) for every case line of data file name.
template <class F>
void for_each_oracle_line(const std::string &name, F take) {
  std::ifstream in(std::string(VOK_TEST_DATA) + "/" + name);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') take(line);
}

// The numbers of one line of text.
inline std::vector<double> oracle_numbers(const std::string &text) {
  std::istringstream fields(text);
  std::vector<double> row;
  for (double v; fields >> v;) row.push_back(v);
  return row;
}

inline std::vector<std::vector<double>> oracle_rows(const std::string &name) {
  std::vector<std::vector<double>> rows;
  for_each_oracle_line(name, [&](const std::string &line) { rows.push_back(oracle_numbers(line)); });
  return rows;
}

struct kind_row {
  char kind;  // 'h' or 'e'
  std::vector<double> v;
};

inline std::vector<kind_row> kind_rows(const std::string &name) {
  std::vector<kind_row> rows;
  for_each_oracle_line(name, [&](const std::string &line) {
    rows.push_back(kind_row{line[0], oracle_numbers(line.substr(1))});
  });
  return rows;
}
