// The program with its window, run end to end on a private X server.
#include <gtest/gtest.h>  // before X11

#include "gui_run.h"
#include "vok_test_ipc.h"

#include <sys/sem.h>
#include <sys/shm.h>

namespace {

const std::string k2SNI = std::string(VOK_SOURCE_DIR) + "/examples/2SNI/2SNI_";

struct quit_case {
  const char *name;
  int how;  // 0 the Q key, 1 Escape, 2 the window manager's close
};

}  // namespace

// However the user leaves, the program ends with status 0 and its worker
// tasks take their semaphores and segments with them.
TEST(GuiRun, OpensTheWindowAndEveryWayOutEndsCleanly) {
  for (quit_case c : {quit_case{"Q", 0}, quit_case{"Escape", 1}, quit_case{"close", 2}}) {
    SCOPED_TRACE(c.name);
    gui_run run;
    ASSERT_TRUE(run.start_server()) << "no Xvfb";
    ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-debug", "-ntask", "2", k2SNI + "r_u.pdb", k2SNI + "l_u.pdb"}));
    Window w = run.wait_mapped("Vok 5.1");
    ASSERT_NE(w, 0u) << run.out;
    int width, height;
    run.size_of(w, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    if (c.how == 2) {
      run.close_window(w);
    } else {
      run.move_to(w, 400, 300);  // focus follows the pointer into the view
      run.key(c.how ? XK_Escape : XK_q);
    }
    EXPECT_EQ(run.finish(), 0) << run.out;
    ipc_ids ids = named_ipc(run.out);
    ASSERT_GE(ids.sem, 0) << run.out;
    semid_ds sem_info;
    EXPECT_EQ(semctl(ids.sem, 0, IPC_STAT, &sem_info), -1);
    for (int id : ids.shm) {
      shmid_ds shm_info;
      EXPECT_EQ(shmctl(id, IPC_STAT, &shm_info), -1);
    }
    run.stop();
  }
}

TEST(GuiRun, AServerWithoutOpenGLEndsWithStatusOne) {
  gui_run run;
  ASSERT_TRUE(run.start_server({"-extension", "GLX"}));
  ASSERT_TRUE(run.launch({"-gui", "-nomessages"}));
  EXPECT_EQ(run.finish(), 1);
  EXPECT_NE(run.out.find("*Error* The X server does not seem to have OpenGL. Exiting."), std::string::npos)
      << run.out;
  run.stop();
}

// Xvfb offers no stereo visual: a stereo request opens on the plain one.
TEST(GuiRun, StereoRequestOpensOnThePlainVisual) {
  gui_run run;
  ASSERT_TRUE(run.start_server());
  std::string mac = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/vok_status_" +
                    std::to_string(getpid()) + ".mac";
  FILE *f = fopen(mac.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("print_info\nexit\n", f);
  fclose(f);
  ASSERT_TRUE(run.launch({"-gui", "-nomessages", "-stereo", "-e", mac}));
  EXPECT_EQ(run.finish(), 0);
  unlink(mac.c_str());
  EXPECT_NE(run.out.find("Double buffer:   True"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Stereo:          False"), std::string::npos);
  run.stop();
}
