// Pictures on a disk that fills up: a PNG, JPEG, PostScript or EPS file that
// cannot be written whole leaves the earlier picture of that name as it was,
// with no temporary beside it; with room, the same write replaces it. Once a
// full disk left a cut picture in place of the earlier one. No drawing is
// needed: the writers take a picture in memory and a bare PostScript page.
#include <gtest/gtest.h>

#include "../runtime/vok_capture.h"
#include "../runtime/vok_child.h"
#include "vok_image.h"
#include "vok_ps.h"
#include "vok_test_util.h"

#include <functional>

namespace {

const rlim_t kRoom = 100;
const char kEarlier[] = "the earlier picture, which a failed write must leave whole\n";

// A picture of noise, which no compressor fits into the room left.
struct noise_picture {
  rgb_image image;
  noise_picture() {
    vok_image_alloc(&image, 64, 48);
    unsigned x = 12345;
    for (int i = 0; i < 64 * 48 * 3; i++) image.pixels[i] = (unsigned char)((x = x * 1103515245u + 12345u) >> 16);
  }
  ~noise_picture() { vok_image_free(&image); }
};

const double kBackground[3] = {0.1, 0.2, 0.4};

}  // namespace

TEST(FailedPicture, FailedSaveKeepsTheOldFile) {
  noise_picture noise;
  const rgb_image *image = &noise.image;
  const struct {
    const char *name, *file;
    std::function<int(const std::string &path)> write;  // 1 when written
  } cases[] = {
      {"PNG", "view.png", [&](const std::string &p) { return vok_png_write(p.c_str(), image); }},
      {"JPEG", "view.jpg", [&](const std::string &p) { return vok_jpeg_write(p.c_str(), image); }},
      {"PostScript", "view.ps",
       [&](const std::string &p) { return vok_ps_open(p.c_str(), 0, kBackground, 64, 48) && vok_ps_close(); }},
      {"EPS", "view.eps",
       [&](const std::string &p) { return vok_ps_open(p.c_str(), 1, kBackground, 64, 48) && vok_ps_close(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    scratch_dir dir("vok_failed_picture");
    const std::string path = dir.file(c.file);
    ASSERT_TRUE(write_file(path, kEarlier));
    const auto before = folder_files(dir.path);
    std::string out;
    int status = child_with_file_limit(kRoom, [&] {
      message_capture said;
      int written = c.write(path);
      return !written && said.text().find("*Error* ") != std::string::npos ? 1 : 0;
    }, &out);
    EXPECT_EQ(status, 1) << "the failure was not reported:\n" << out;
    EXPECT_EQ(folder_files(dir.path), before);

    message_capture quiet;
    EXPECT_EQ(c.write(path), 1);
    EXPECT_GT(slurp(path).size(), (size_t)kRoom);
    EXPECT_EQ(folder_files(dir.path).size(), 1u);
  }
}
