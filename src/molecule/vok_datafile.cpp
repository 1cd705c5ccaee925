// Finding and opening the data-directory tables.
#include "vok_datafile.h"

#include "vok_file.h"
#include "vok_path.h"
#include "vok_system.h"

#include <cstdio>
#include <cstring>

file_stream *vok_open_table(const char *path, const char *name, data_search search,
                            const char **tried) {
  static char found[VOK_PATH_MAX + 1];
  // A path too long to hold whole is refused by name and nothing is opened.
  if (path && path[0]) {
    if (vok_path_format(found, sizeof found, "%s", path) != 0) {
      if (tried) *tried = found;
      return nullptr;
    }
  } else {
    char examples[VOK_PATH_MAX + 1] = "", data[VOK_PATH_MAX + 1] = "";
    const char *root = vok_getenv("VOK_ROOT");
    // A folder whose name does not fit is left out of the search.
    vok_path_format(examples, sizeof examples, "%s/examples", root);
    vok_path_format(data, sizeof data, "%s/data", root);
    const char *hit = search == DATA_AND_EXAMPLES
                          ? vok_findfile(name, 3, vok_getenv("VOK_DATA"), examples, data)
                          : vok_findfile(name, 2, vok_getenv("VOK_DATA"), data);
    snprintf(found, sizeof found, "%s", hit ? hit : "");
    if (!hit) {
      if (tried) *tried = found;
      return nullptr;
    }
  }
  if (tried) *tried = found;
  return vok_fopen(found, "r");
}

void vok_table_line(char *line, char *text, int size) {
  snprintf(text, (size_t)size, "%s", line);
  char *hash = strchr(line, '#');
  if (hash) *hash = 0;
}
