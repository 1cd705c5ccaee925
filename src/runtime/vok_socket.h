// Loopback TCP sockets for the message-window link.
//
// A thin layer over IPv4 TCP stream sockets for the one connection between a
// Vok process and its message-window process. The listening side binds to a
// named host (the callers name the loopback host) on a port the system
// chooses, reads the port back, hands it to the child on its command line and
// accepts exactly one connection. The connecting side retries while the
// listener is not ready yet. Data is a raw byte stream without framing.
//
// Every function returns a descriptor, a count or a port, or -1 after a
// message through vok_err; a socket whose lookup, bind or connect failed is
// closed, never leaked. The caller closes the descriptors it gets.
#pragma once

#include <cstddef>

// One-time start-up of the socket layer (on this platform only a flag).
void vok_socket_startup(void);
// A TCP socket bound to the host's first address on a system-chosen port.
int vok_socket_create(const char *host);
// The port the socket is bound to, as a host number.
int vok_socket_port(int sock);
// Listens (backlog 1) and accepts one connection, left in blocking mode.
int vok_socket_accept(int sock);
// A socket connected to host:port; a refused connection is retried every
// second, at most 5 times.
int vok_socket_connect(const char *host, int port);
// Called after each refused attempt that will be retried, with the attempt
// number from 0, before the wait; null (the default) calls nothing. Lets a
// test know for certain that a refusal happened.
typedef void (*socket_refusal_hook)(int attempt);
void vok_socket_on_refusal(socket_refusal_hook hook);
// One send / one recv, no flags: the count moved.
int vok_socket_send(int sock, const void *bytes, int length);
int vok_socket_recv(int sock, void *buffer, int length);
// Dotted-quad text of the host's first address, in a static buffer; "" when
// the host is unknown.
const char *vok_hostaddr(const char *host);
