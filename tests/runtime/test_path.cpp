// Path names and file search.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "vok_capture.h"
#include "vok_path.h"
#include "vok_test_util.h"

namespace {

struct pointer_case {
  const char *path;
  const char *expect;  // the text the result points at
};

// Results that point into the argument: both the text and that it is a
// pointer into the caller's string matter.
void check_pointer_cases(const char *(*op)(const char *), const pointer_case *cases, int n,
                         const char *what) {
  for (int i = 0; i < n; i++) {
    const char *path = cases[i].path;
    const char *got = op(path);
    EXPECT_STREQ(got, cases[i].expect) << what << "(\"" << path << "\")";
    EXPECT_TRUE(got >= path && got <= path + strlen(path)) << what << "(\"" << path << "\")";
  }
}

TEST(PathParts, EndBaseAndExtension) {
  const pointer_case endname[] = {
      {"a.b/c", ".b/c"}, {"name", ""}, {"x.", "."}, {"dir/model.pdb.gz", ".gz"},
      {"dir.gz/model.pdb", ".pdb"}, {"", ""},
  };
  const pointer_case basename[] = {
      {"dir/", "dir/"}, {"/x", "x"}, {"a/b", "b"}, {"/", "/"}, {"a/b/", "b/"},
      {"a\\b", "b"}, {"x", "x"}, {"", ""}, {"dir/model.pdb.gz", "model.pdb.gz"},
  };
  const pointer_case extname[] = {
      {"dir/model.pdb.gz", ".pdb.gz"}, {"dir/.hidden", ".hidden"}, {"dir/model", ""},
      {"a.d/b", ""}, {"c:\\x\\m.sd", ".sd"}, {"model.pdb", ".pdb"},
  };
  check_pointer_cases(vok_endname, endname, sizeof endname / sizeof *endname, "vok_endname");
  check_pointer_cases(vok_basename, basename, sizeof basename / sizeof *basename, "vok_basename");
  check_pointer_cases(vok_extname, extname, sizeof extname / sizeof *extname, "vok_extname");
}

TEST(PathParts, RootAndDirectory) {
  const struct {
    const char *path, *root, *dir;
  } cases[] = {
      {"dir/1abc.pdb.gz", "1abc", "dir"},
      {"a/b/", "", "a/b"},
      {"/etc", "etc", "/"},
      {"file", "file", "file"},
      {"d/.hidden", "", "d"},
      {"x\\y\\z.mac", "z", "x\\y"},
      {"//", "", "/"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(vok_rootname(c.path), c.root) << c.path;
    EXPECT_STREQ(vok_dirname(c.path), c.dir) << c.path;
  }
  EXPECT_STREQ(vok_fileslash(), "/");
}

TEST(PathJoin, CatpathCases) {
  const struct {
    const char *dir, *name, *expect;
  } cases[] = {
      {"/", "x", "/x"},     {"a/b/", "..", "a"},    {"", "x", "/x"},
      {"a/b", "c", "a/b/c"}, {"a/b/", "c", "a/b/c"}, {"a/b", ".", "a/b"},
      {"a/b/", ".", "a/b"}, {"a/b", "../", "a"},    {"a/b", "..\\", "a"},
      {"/a", "..", "/"},    {"a\\b\\", "c", "a\\b/c"}, {"a/b", "..x", "a/b/..x"},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(vok_catpath(c.dir, c.name), c.expect) << c.dir << " + " << c.name;
}

// A scratch directory, entered for the test and removed afterwards.
class PathFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path.empty());
    ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(old_cwd_), 0);
    EXPECT_TRUE(dir_.remove());
  }
  std::string path(const std::string &name) const { return dir_.file(name); }
  void write(const std::string &name, const char *text) const { ASSERT_TRUE(write_file(path(name), text)); }
  scratch_dir dir_{"vok_path"};
  char old_cwd_[4096];
};

TEST_F(PathFiles, SizeDirectoryAndCurrentDirectory) {
  write("five", "12345");
  EXPECT_EQ(vok_filesize(path("five").c_str()), 5);
  EXPECT_EQ(vok_filesize(path("none").c_str()), -1);

  EXPECT_EQ(vok_make_dir(path("sub").c_str(), 0755), 0);
  struct stat st;
  ASSERT_EQ(stat(path("sub").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(vok_make_dir(path("sub").c_str(), 0755), -1);

  ASSERT_EQ(chdir(dir_.path.c_str()), 0);
  char real[4096];
  ASSERT_NE(realpath(dir_.path.c_str(), real), nullptr);
  EXPECT_STREQ(vok_cwdname(), real);
  EXPECT_STREQ(vok_dirname(""), real);
  EXPECT_STREQ(vok_dirname("."), real);
}

TEST_F(PathFiles, FindfileSearchesDirectoriesInOrder) {
  ASSERT_EQ(vok_make_dir(path("one").c_str(), 0755), 0);
  ASSERT_EQ(vok_make_dir(path("two").c_str(), 0755), 0);
  write("one/empty.dat", "");
  write("two/empty.dat", "x");
  write("one/both.dat", "1");
  write("two/both.dat", "2");
  write("two/only.dat", "2");
  write("here.dat", "h");
  const std::string one = path("one"), two = path("two");
  const char *d1 = one.c_str(), *d2 = two.c_str();

  EXPECT_EQ(vok_findfile("both.dat", 2, d1, d2), one + "/both.dat");
  EXPECT_EQ(vok_findfile("both.dat", 2, d2, d1), two + "/both.dat");
  EXPECT_EQ(vok_findfile("only.dat", 2, d1, d2), two + "/only.dat");
  // An empty file in a search directory does not count.
  EXPECT_EQ(vok_findfile("empty.dat", 2, d1, d2), two + "/empty.dat");
  // Null and empty directories are skipped.
  EXPECT_EQ(vok_findfile("only.dat", 3, (const char *)nullptr, "", d2), two + "/only.dat");
  // Not found anywhere, or no directories: the name as given.
  EXPECT_STREQ(vok_findfile("missing.dat", 2, d1, d2), "missing.dat");
  EXPECT_STREQ(vok_findfile("both.dat", 0), "both.dat");
  // Standard input and names with a directory part are never searched.
  EXPECT_STREQ(vok_findfile("-", 1, d1), "-");
  EXPECT_STREQ(vok_findfile("x/both.dat", 1, d1), "x/both.dat");
  // A file of that name in the current directory comes first.
  ASSERT_EQ(chdir(dir_.path.c_str()), 0);
  EXPECT_STREQ(vok_findfile("here.dat", 1, d1), "here.dat");
  write("both.dat", "");
  EXPECT_STREQ(vok_findfile("both.dat", 1, d1), "both.dat");
}

// A candidate longer than 256 characters is never cut: cut, it could name
// some other file, here one made to exist at exactly the cut name. Missing,
// it is passed over quietly; there, it is refused by name.
TEST_F(PathFiles, FindfileSkipsCandidatesTooLongToHold) {
  const std::string deep = path(std::string(200, 'd'));
  ASSERT_EQ(vok_make_dir(deep.c_str(), 0755), 0);
  const std::string name(270 - deep.size(), 'n');
  const std::string cut = (deep + "/" + name).substr(0, VOK_PATH_MAX);
  write(cut.substr(dir_.path.size() + 1), "decoy");
  message_capture heard;
  EXPECT_EQ(vok_findfile(name.c_str(), 1, deep.c_str()), name);
  EXPECT_EQ(heard.text(), "");
  // Found there whole, it is refused by name rather than passed on cut.
  write(deep.substr(dir_.path.size() + 1) + "/" + name, "found");
  EXPECT_EQ(vok_findfile(name.c_str(), 1, deep.c_str()), nullptr);
  EXPECT_EQ(heard.text(),
            "*Error* Path name longer than 256 characters refused: " + deep + "/" + name + "\n");
}

TEST(PathEnv, MakePath) {
  setenv("VOK_ROOT", "/opt/vok", 1);
  setenv("VOK_TEST_DIR", "/data/here", 1);
  EXPECT_STREQ(vok_make_path("VOK_TEST_DIR", "/examples"), "/data/here");
  setenv("VOK_TEST_DIR", "", 1);
  EXPECT_STREQ(vok_make_path("VOK_TEST_DIR", "/examples"), "/opt/vok/examples");
  unsetenv("VOK_TEST_DIR");
  EXPECT_STREQ(vok_make_path("VOK_TEST_DIR", "/pipes"), "/opt/vok/pipes");
}

// A path longer than 256 characters is never cut to fit a result buffer:
// cut, it names another file or folder (the first 256 characters of a log's
// name were once overwritten, a structure opened by the first 256
// characters of its name). Every operation that makes a new path refuses a
// result that long with an error naming it whole, and returns null.
TEST(PathLong, ResultsLongerThan256AreRefusedWholeNeverCut) {
  const std::string dir = "/" + std::string(250, 'd');  // 251 characters
  const struct {
    const char *name;
    std::function<const char *(const std::string &)> op;
    std::string arg, result;  // the argument and what comes of it, whole
  } cases[] = {
      {"dirname", [](const std::string &p) { return vok_dirname(p.c_str()); },
       dir + "/xxxxx/f.pdb", dir + "/xxxxx"},
      {"catpath", [&](const std::string &p) { return vok_catpath(dir.c_str(), p.c_str()); },
       "xxxxx", dir + "/xxxxx"},
      {"catpath to the parent", [](const std::string &p) { return vok_catpath(p.c_str(), ".."); },
       dir + "/xxxxx/sub", dir + "/xxxxx"},
      {"rootname", [](const std::string &p) { return vok_rootname(p.c_str()); },
       std::string(257, 'r') + ".pdb", std::string(257, 'r')},
      {"findfile of a name not found", [](const std::string &p) { return vok_findfile(p.c_str(), 0); },
       std::string(257, 'n'), std::string(257, 'n')},
      {"make_path", [](const std::string &p) {
         setenv("VOK_TEST_DIR", p.c_str(), 1);
         return vok_make_path("VOK_TEST_DIR", "/x");
       },
       dir + "/xxxxx", dir + "/xxxxx"},
      {"make_path under VOK_ROOT", [](const std::string &p) {
         unsetenv("VOK_TEST_DIR");
         setenv("VOK_ROOT", p.c_str(), 1);
         return vok_make_path("VOK_TEST_DIR", "/examples");
       },
       dir, dir + "/examples"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.result.size(), (size_t)VOK_PATH_MAX);
    message_capture heard;
    EXPECT_EQ(c.op(c.arg), nullptr);
    EXPECT_EQ(heard.text(), "*Error* Path name longer than 256 characters refused: " + c.result + "\n");
  }
  unsetenv("VOK_TEST_DIR");
  unsetenv("VOK_ROOT");
}

// The checks a caller makes on a path it holds or composes: whole or
// refused by name, never cut; a refused composition leaves nothing to open.
TEST(PathLong, FitsAndFormatNameTheWholePath) {
  const std::string at_limit(VOK_PATH_MAX, 'a'), over(VOK_PATH_MAX + 1, 'a');
  message_capture heard;
  EXPECT_EQ(vok_path_fits(at_limit.c_str()), 1);
  EXPECT_EQ(vok_path_fits(nullptr), 1);
  EXPECT_EQ(heard.text(), "");
  EXPECT_EQ(vok_path_fits(over.c_str()), 0);
  EXPECT_EQ(heard.text(), "*Error* Path name longer than 256 characters refused: " + over + "\n");

  char buf[VOK_PATH_MAX + 1];
  heard.clear();
  const std::string dir(VOK_PATH_MAX - 5, 'd');
  EXPECT_EQ(vok_path_format(buf, sizeof buf, "%s/%s", dir.c_str(), "x.pd"), 0);
  EXPECT_EQ(std::string(buf), dir + "/x.pd");
  EXPECT_EQ(heard.text(), "");
  EXPECT_EQ(vok_path_format(buf, sizeof buf, "%s/%s", dir.c_str(), "x.pdb"), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(heard.text(), "*Error* Path name longer than 256 characters refused: " + dir + "/x.pdb\n");
}

}  // namespace
