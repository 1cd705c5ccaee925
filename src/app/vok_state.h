// The settings blocks at start-up.
//
// The settings blocks live in the lowest layer that reads them: gs (general
// settings), ds and ss (search settings) in the surface layer, cs, ms and ys
// (clustering, assembly normals, harmonic display) in the docking layer, and
// the results record `docking` in the molecule layer. vok_init_state gives
// them all their start values; the program entry calls it once at start-up,
// and a test may call it again to start from a clean state.
#pragma once

// Start values for every settings block; the results record is emptied.
void vok_init_state(void);
