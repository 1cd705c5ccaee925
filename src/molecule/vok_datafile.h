// Finding and opening the data-directory tables.
//
// The tables of the molecule layer (colours, rotamers) are searched by name
// in the directory named by VOK_DATA, then, for some tables, VOK_ROOT's
// "examples" directory, then VOK_ROOT's "data" directory. A table given by an
// explicit path is opened as it is. The caller reports a failure in its own
// words, naming the path tried.
#pragma once

struct file_stream;

enum data_search { DATA_ONLY, DATA_AND_EXAMPLES };

// Opens the table for reading: path when it is not empty, else name found
// along the search; *tried (257-byte static text) is the path opened or
// tried. Null when it cannot be opened.
file_stream *vok_open_table(const char *path, const char *name, data_search search,
                            const char **tried);
// Copies line into text and cuts line at its first '#'.
void vok_table_line(char *line, char *text, int size);
