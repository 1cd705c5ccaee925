// Secondary structure from the outside assignment program.
#include "vok_stride.h"

#include "vok_file.h"
#include "vok_log.h"
#include "vok_mol.h"
#include "vok_system.h"
#include "vok_text.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

enum { STRIDE_LINE = 132 };

struct letter_class {
  char letter;
  int cls;
};

const letter_class classes[] = {
    {'C', SS_COIL}, {'E', SS_STRAND},    {'T', SS_TURN},  {'B', SS_COIL},
    {'b', SS_COIL}, {'G', SS_HELIX_310}, {'H', SS_HELIX}, {'I', SS_HELIX_PI},
};

int class_of(char letter) {
  for (const letter_class &c : classes)
    if (c.letter == letter) return c.cls;
  return SS_COIL;
}

// One "ASG" line: the letter goes to the first residue of the named chain
// whose number text matches; lines naming no known residue are skipped, and
// so is a line too short to hold its letter.
void assign(mol_store *s, const char *line) {
  if (strncmp(line, "ASG", 3) != 0 || strlen(line) < 25) return;
  char id = line[9] == '-' ? '_' : line[9];
  char number[6];
  str_field(line, 11, 15, 1, number);
  int chain = mol_lookup_chain(id);
  if (chain < 0) return;
  int k = mol_lookup_resnum(chain, number);
  int r = k < 0 ? -1 : mol_resnum_residue(chain, k);
  if (r >= 0 && r < s->residues->count) s->residues->ss[r] = line[24];
}

// Whether the program can be run. One that cannot is said once a run,
// with what to do, however many molecules ask (the receptor and the ligand
// both do when cartoons are switched on): the child that would fail to run
// it says only that it failed, once for each. VOK_STRIDE is read at each
// request, so a program named anew is looked for and reported anew.
int program_usable(const char *program) {
  static std::string reported;
  if (vok_program_found(program)) return 1;
  if (reported == program) return 0;
  reported = program;
  vok_err("The secondary-structure program \"%s\" cannot be run [%s]: no secondary structure is assigned.\n"
          "** Set VOK_STRIDE to the program's path, or to tools/stride_standin.sh from Vok's sources, which "
          "stands in for it.\n",
          program, strerror(errno));
  return 0;
}

}  // namespace

int mol_stride_pipe(void) {
  mol_store *s = mol_current();
  if (!s || !s->residues) return -1;
  const char *program = vok_getenv("VOK_STRIDE")[0] ? vok_getenv("VOK_STRIDE") : "stride";
  if (!program_usable(program)) return -1;
  vok_msg("Trying to run stride program: %s\n", program);
  file_stream *fs = vok_popen_read(program, mol_filename(), nullptr);
  if (!fs) {
    vok_err("Failed to run stride on: %s\n", mol_filename());
    return -1;
  }
  vok_logger_buffer(1);
  char line[STRIDE_LINE + 1];
  while (vok_freadln(fs, sizeof line, line) >= 0) {
    vok_msg("%s\n", line);
    assign(s, line);
  }
  vok_logger_buffer(0);
  return vok_fclose(fs);
}

int mol_residue_sstype(int r) {
  mol_store *s = mol_current();
  if (!s || !s->used || !s->residues) return SS_COIL;
  if (!s->ss_done) {
    if (!s->ss_none) mol_stride_pipe();
    s->ss_done = 1;  // once per store, whatever came of it
  }
  if (r < 0 || r >= s->residues->count) return SS_COIL;
  return class_of(s->residues->ss[r]);
}
