// One serine residue (chain A, residue 7) with its hydrogens and bonds, in an
// arbitrary but chemically shaped conformation, as record `record`.
#pragma once

#include "mol_fixture.h"

struct serine_atoms {
  int n, ca, c, o, cb, og, h, ha, hg;
};

inline serine_atoms make_serine(int record) {
  mol_fixture f(record);
  f.model(1, "1");
  f.chain('A');
  f.residue("SER", "7");
  serine_atoms s;
  s.n = f.atom("N", {-0.50, 1.36, 0.00});
  s.ca = f.atom("CA", {0.00, 0.00, 0.00});
  s.c = f.atom("C", {1.53, 0.00, 0.00});
  s.o = f.atom("O", {2.10, 1.10, 0.00});
  s.cb = f.atom("CB", {-0.53, -0.78, -1.21}, 's');
  s.og = f.atom("OG", {-0.20, -2.15, -1.10}, 's');
  s.h = f.atom("H", {-1.40, 1.60, 0.20});
  s.ha = f.atom("HA", {-0.35, -0.50, 0.90});
  s.hg = f.atom("HG", {-0.50, -2.60, -1.90}, 's');
  int bonds[][2] = {{s.n, s.ca}, {s.ca, s.c}, {s.c, s.o}, {s.ca, s.cb},
                    {s.cb, s.og}, {s.n, s.h}, {s.ca, s.ha}, {s.og, s.hg}};
  for (auto &b : bonds) f.bond(b[0], b[1]);
  f.finish();
  return s;
}
