// Packed pair ids and distance codes.
//
// A docking orientation is named by the receptor sample, the ligand sample and
// the centre-to-centre separation. The search keeps millions of them, sorts
// them and passes them between processes, so the three numbers share one
// 32-bit pair_id:
//
//   bits  0..10  ligand id    0..2047
//   bits 11..21  receptor id  0..2047
//   bits 22..31  distance code: 6 bits of whole Angstroms (bits 26..31) and a
//                4-bit index into the table of hundredths
//                {0, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90, 91, 99, 99}
//
// The encoder writes only the indices 0..11, so a coded separation is a whole
// number of Angstroms plus one of .00 .10 .20 .25 .30 .40 .50 .60 .70 .75 .80
// .90, at most 63.90. A foreign index above the table (15) decodes as the last
// entry. The functions keep no state and report nothing.
#pragma once

#include <cstdint>

typedef uint32_t pair_id;

// The 10-bit distance code of a separation r in Angstrom: |r| clamped to 63.9,
// the thousandths rounded to the nearest step (ties to the lower step; .951
// and above round up to the next whole Angstrom).
unsigned vok_did_r12(double r);
// did << 22 | rid << 11 | lid, each field keeping only its own low bits.
pair_id vok_vid_pack(unsigned lid, unsigned rid, unsigned did);
// The ligand id (bits 0..10), receptor id (bits 11..21) and distance code
// (bits 22..31) of a pair id.
unsigned vok_lid_vid(pair_id id);
unsigned vok_rid_vid(pair_id id);
unsigned vok_did_vid(pair_id id);
// The separation in Angstrom that the distance code of id stands for.
double vok_r12_vid(pair_id id);
// All three fields at once; the separation as vok_r12_vid.
void vok_vid_unpack(pair_id id, unsigned *lid, unsigned *rid, double *r);
// The largest ligand id, receptor id (2047 each) and separation (63.9).
unsigned vok_lid_vid_max(void);
unsigned vok_rid_vid_max(void);
double vok_r12_vid_max(void);
