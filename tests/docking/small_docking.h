// The smallest docking that still runs every stage: the two fixture
// molecules of the coefficient tests with coarse surfaces, and a 1D search
// at order 6 over 12 x 12 samples from a separation of 6 A. Tests of the
// docker and of its abort share it.
#pragma once

#include "../surface/coeffs_fixture.h"
#include "vok_search_params.h"

#include <gtest/gtest.h>

// Settings of the small search, r12_range A of separations about the start.
inline void small_docking_search(search_params *p, double r12_range) {
  ASSERT_EQ(vok_search_defaults(p, SEARCH_DOCKING), 0);
  p->problem_type = 2;
  p->main_scan = 0;
  p->main_search = 6;
  p->grid_size = 1.2;
  p->fft_type = 1;
  p->receptor_samples = p->ligand_samples = 12;
  p->r12_range = r12_range;
  p->r12_substeps = 0;
  p->separation = 6.0;
}

// The receptor and ligand with coarse surfaces and the start-up docking
// probes.
inline void small_docking_pair(molecule_slot *rec, molecule_slot *lig) {
  make_molecule(rec, 1, kReceptor);
  make_molecule(lig, 2, kLigand);
  for (molecule_slot *s : {rec, lig}) s->mesh = {0, 0, 0, 1.0, 1.0, 0.0, 1.4, 1.4, 1, 0, 1, 0, 0, 1.0};
}
