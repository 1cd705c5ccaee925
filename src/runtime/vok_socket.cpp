// Loopback TCP sockets: see vok_socket.h.
#include "vok_socket.h"

#include "vok_log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const int kConnectRetries = 5;  // a refused connect is tried 6 times in all
int first_time = 1;

}  // namespace

// The host's first IPv4 address, or null when the lookup fails.
static const in_addr *lookup(const char *host) {
  hostent *h = gethostbyname(host);
  if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) return nullptr;
  return (const in_addr *)h->h_addr_list[0];
}

// The host's address with the port (host order); 0 after the message naming
// the caller when the lookup fails.
static int host_address(sockaddr_in *addr, const char *host, int port, const char *caller) {
  const in_addr *a = lookup(host);
  if (!a) {
    vok_err("%s: gethostbyname(%s) failed. Bad hosts file? Try: vok -stdout\n", caller, host);
    return 0;
  }
  memset(addr, 0, sizeof *addr);
  addr->sin_family = AF_INET;
  addr->sin_port = htons((unsigned short)port);
  addr->sin_addr = *a;
  return 1;
}

// A whole second, even when a signal (a child ending) cuts the sleep short.
static void sleep_one_second(void) {
  unsigned left = 1;
  while ((left = sleep(left)) > 0) {
  }
}

// One connect attempt on a fresh socket: a socket whose connect failed is in
// an unspecified state, so every attempt starts anew and a failed one is
// closed. The descriptor, or -1 with errno kept.
static int connect_once(const sockaddr_in *addr) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock == -1) return -1;
  if (connect(sock, (const sockaddr *)addr, sizeof *addr) == 0) return sock;
  int err = errno;
  close(sock);
  errno = err;
  return -1;
}

void vok_socket_startup(void) { first_time = 0; }

int vok_socket_create(const char *host) {
  vok_socket_startup();
  sockaddr_in addr;
  if (!host_address(&addr, host, 0, "vok_socket_create")) return -1;
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  if (sock == -1 || bind(sock, (sockaddr *)&addr, sizeof addr) == -1) {
    vok_err("bind() failed: [%s]\n", strerror(errno));
    if (sock != -1) close(sock);
    return -1;
  }
  return sock;
}

int vok_socket_port(int sock) {
  sockaddr_in addr;
  socklen_t len = sizeof addr;
  int r = getsockname(sock, (sockaddr *)&addr, &len);
  if (r == -1) {
    vok_err("getsockname() failed: %d", r);
    return -1;
  }
  return ntohs(addr.sin_port);
}

int vok_socket_accept(int sock) {
  if (listen(sock, 1) == -1) {
    vok_err("listen() failed: [%s]\n", strerror(errno));
    return -1;
  }
  int conn = accept(sock, nullptr, nullptr);
  if (conn == -1) {
    vok_err("accept() failed: [%s]\n", strerror(errno));
    return -1;
  }
  return conn;
}

static socket_refusal_hook on_refusal = nullptr;

void vok_socket_on_refusal(socket_refusal_hook hook) { on_refusal = hook; }

int vok_socket_connect(const char *host, int port) {
  sockaddr_in addr;
  if (!host_address(&addr, host, port, "vok_socket_connect")) return -1;
  for (int attempt = 0;; attempt++) {
    int sock = connect_once(&addr);
    if (sock != -1) return sock;
    if (errno != ECONNREFUSED || attempt == kConnectRetries) break;
    if (on_refusal) on_refusal(attempt);
    sleep_one_second();
  }
  vok_err("connect() failed: [%s]\n", strerror(errno));
  return -1;
}

int vok_socket_send(int sock, const void *bytes, int length) {
  return (int)send(sock, bytes, (size_t)length, 0);
}

int vok_socket_recv(int sock, void *buffer, int length) {
  return (int)recv(sock, buffer, (size_t)length, 0);
}

const char *vok_hostaddr(const char *host) {
  static char text[INET_ADDRSTRLEN];
  const in_addr *a = lookup(host);
  text[0] = 0;
  if (a) inet_ntop(AF_INET, a, text, sizeof text);
  return text;
}
