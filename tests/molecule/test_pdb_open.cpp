// Opening a structure file into a molecule slot, as `vok FILE...` does: the
// messages a user sees, in their order, ending with each chain's sequence.
#include "../runtime/vok_capture.h"
#include "vok_mol.h"
#include "vok_molecule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PdbOpen, SlotPrintsWhatOpeningSays) {
  ASSERT_TRUE(vok_molecule_slots());
  message_capture m;
  const std::string path = VOK_SOURCE_DIR "/examples/1PPE/1PPE_l_u.pdb";
  ASSERT_EQ(open_molecule(&molecule[1], 1, 2, path.c_str()), 1);
  const std::string said = m.text();
  const std::string expected[] = {
      "Assuming " + path + " is a PDB file...\n",
      "\nOpened PDB file: " + path + ", ID = 1PPE_l_u\n",
      "Loaded PDB file: " + path + ", (29 residues, 277 atoms, 1 models)\n",
      ">1PPE_l_u B\nRVCPRILLECKKDSDCLAECVCLEHGYCG\n",
  };
  size_t at = 0;
  for (const std::string &e : expected) {
    size_t found = said.find(e, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << e << "\nin:\n" << said;
    at = found + e.size();
  }
  close_molecule(&molecule[1]);
  mol_close(2);
}

// The target of 1PPE splits chain B with a TER after residue 7 (residue 8
// is missing from the file); the 21 residues after the break used to vanish
// from the printed sequence, which showed "RVCPRIL".
TEST(PdbOpen, ChainSplitByTerPrintsEveryResidue) {
  ASSERT_TRUE(vok_molecule_slots());
  message_capture m;
  const std::string path = VOK_SOURCE_DIR "/examples/1PPE/1PPE_target.pdb";
  ASSERT_EQ(open_molecule(&molecule[1], 1, 2, path.c_str()), 1);
  const std::string chain_b = "RVCPRIL" "ECKKDSDCLAECVCLEHGYCG";
  ASSERT_EQ(chain_b.size(), 28u);
  EXPECT_NE(m.text().find(">1PPE_target B\n" + chain_b + "\n"), std::string::npos) << m.text();
  close_molecule(&molecule[1]);
  mol_close(2);
}

}  // namespace
