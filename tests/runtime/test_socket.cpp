// Loopback TCP sockets: listener, connection with retries, failures.
#include "vok_capture.h"
#include "vok_child.h"
#include "vok_socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

const char *kHost = "localhost";

// The lowest free descriptor: a leaked socket would take it.
int lowest_free_fd() {
  int fd = open("/dev/null", O_RDONLY);
  close(fd);
  return fd;
}

TEST(Socket, ListenerGetsASystemPortAndCarriesBytes) {
  int sock = vok_socket_create(kHost);
  ASSERT_GE(sock, 0);
  int port = vok_socket_port(sock);
  EXPECT_GT(port, 0);
  EXPECT_EQ(std::string(vok_hostaddr(kHost)), "127.0.0.1");

  // The connecting side in a child, as the message window connects.
  child_run c = child_start([&](child_ends) {
    close(sock);
    int conn = vok_socket_connect(kHost, port);
    if (conn < 0) _exit(3);
    const char text[] = "BUFFER_ON\n";
    _exit(vok_socket_send(conn, text, (int)strlen(text)) == (int)strlen(text) ? 0 : 4);
  });
  int conn = vok_socket_accept(sock);
  ASSERT_GE(conn, 0);
  char buf[64] = {0};
  int got = 0;
  for (int r; got < 10 && (r = vok_socket_recv(conn, buf + got, (int)sizeof buf - 1 - got)) > 0;) got += r;
  EXPECT_EQ(std::string(buf, got), "BUFFER_ON\n");
  EXPECT_EQ(exit_code(child_finish(c)), 0) << c.out;
  close(conn);
  close(sock);
}

// The connecting side runs in a child. The socket layer calls its refusal
// hook after a refused attempt, before it waits to retry; the child's hook
// tells the parent through the report pipe, and only then does the parent
// start listening: the first attempt was refused for certain, and a retry
// finds the listener ready.
static int refusal_fd = -1;
static void report_first_refusal(int attempt) {
  if (attempt == 0 && write(refusal_fd, &attempt, sizeof attempt) != (ssize_t)sizeof attempt) _exit(5);
}

TEST(Socket, ConnectRetriesUntilTheListenerIsReady) {
  int sock = vok_socket_create(kHost);
  ASSERT_GE(sock, 0);
  int port = vok_socket_port(sock);
  child_run c = child_start([&](child_ends e) {
    close(sock);
    refusal_fd = e.report;
    vok_socket_on_refusal(report_first_refusal);
    double start = child_now();
    int conn = vok_socket_connect(kHost, port);
    double took = child_now() - start;
    child_report(e, &took, sizeof took);
    _exit(conn < 0 ? 3 : 0);
  });
  int attempt = -1;
  if (!child_read(c, &attempt, sizeof attempt, 30.0)) {
    child_finish(c);
    close(sock);
    FAIL() << "no refused attempt reported: " << c.out;
  }
  EXPECT_EQ(attempt, 0);
  int conn = vok_socket_accept(sock);
  EXPECT_GE(conn, 0);
  double took = 0;
  EXPECT_TRUE(child_read(c, &took, sizeof took));
  EXPECT_EQ(exit_code(child_finish(c)), 0) << c.out;
  EXPECT_EQ(c.out, "") << "a retry is silent";
  // A refusal costs a whole second before the retry; whatever the load, the
  // connection comes within the retries allowed (one second each).
  EXPECT_GE(took, 1.0);
  EXPECT_LT(took, 6.0);
  if (conn >= 0) close(conn);
  close(sock);
}

// Six attempts with a full second's sleep between each two: the refusal
// hook counts the five waits (a seventh attempt would make a sixth), and
// the five seconds of waiting are a floor, never a ceiling, on a loaded
// machine.
static int refusals = 0;
static void count_refusal(int) { refusals++; }

TEST(Socket, RefusedSixTimesGivesUpWithOneMessageAndNoLeak) {
  // Bound but never listening: every attempt is refused.
  int sock = vok_socket_create(kHost);
  ASSERT_GE(sock, 0);
  int port = vok_socket_port(sock);
  int free_fd = lowest_free_fd();
  message_capture cap;
  refusals = 0;
  vok_socket_on_refusal(count_refusal);
  double start = child_now();
  EXPECT_EQ(vok_socket_connect(kHost, port), -1);
  double took = child_now() - start;
  vok_socket_on_refusal(nullptr);
  EXPECT_EQ(refusals, 5);
  EXPECT_GE(took, 5.0);
  EXPECT_EQ(cap.text(), "*Error* connect() failed: [Connection refused]\n");
  EXPECT_EQ(lowest_free_fd(), free_fd) << "a failed socket was left open";
  close(sock);
}

TEST(Socket, UnknownHostIsReportedAndLeaksNothing) {
  int free_fd = lowest_free_fd();
  struct row {
    int (*call)(void);
    const char *text;
  } rows[] = {
      {[] { return vok_socket_create(""); },
       "*Error* vok_socket_create: gethostbyname() failed. Bad hosts file? Try: vok -stdout\n"},
      {[] { return vok_socket_connect("", 80); },
       "*Error* vok_socket_connect: gethostbyname() failed. Bad hosts file? Try: vok -stdout\n"},
  };
  for (const row &r : rows) {
    message_capture cap;
    EXPECT_EQ(r.call(), -1);
    EXPECT_EQ(cap.text(), r.text);
    EXPECT_EQ(lowest_free_fd(), free_fd);
  }
  EXPECT_EQ(std::string(vok_hostaddr("")), "");
}

TEST(Socket, BadDescriptorsFailWithTheirMessages) {
  message_capture cap;
  EXPECT_EQ(vok_socket_port(-1), -1);
  EXPECT_EQ(vok_socket_accept(-1), -1);
  EXPECT_EQ(cap.text(), "*Error* getsockname() failed: -1*Error* listen() failed: [Bad file descriptor]\n");
}

}  // namespace
