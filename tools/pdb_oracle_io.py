"""Reading PDB files for the oracle scripts, independently of Vok: plain,
gzip- or bzip2-compressed text by the file's ending, and Biopython's PDB
parser with its construction warnings silenced (every alternate location an
atom of its own, as Vok stores them). Shared by make_pdb_count_oracle.py and
make_pdb_write_oracle.py; needs python3-biopython.
"""
import bz2
import gzip
import warnings

from Bio.PDB import PDBParser
from Bio.PDB.PDBExceptions import PDBConstructionWarning


def open_text(path):
    if path.endswith(".gz"):
        return gzip.open(path, "rt")
    if path.endswith(".bz2"):
        return bz2.open(path, "rt")
    return open(path)


def biopython_structure(path):
    """The whole file as Biopython's structure, all models."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PDBConstructionWarning)
        with open_text(path) as f:
            return PDBParser(QUIET=True).get_structure("x", f)
