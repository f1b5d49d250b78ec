/* The limit of Ferrix's data-loop design, for the transfer benchmark: one
 * blocking recv() of BLOCK bytes and one write() to the file per chunk when
 * receiving, one read() of BLOCK bytes and one send() per chunk when sending.
 * It logs on anonymously, takes the data port from PASV itself and reads the
 * completion reply, so it pays what Ferrix pays on the control connection.
 *
 *   bare_loop get|put HOST PORT REMOTE LOCAL BLOCK
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static int control = -1;
static char line[1024];

static void die(const char *what) {
  fprintf(stderr, "bare_loop: %s (last reply: %s)\n", what, line);
  exit(1);
}

/* One reply, multi-line ones to their last line; returns its code. */
static int reply(void) {
  char code[4] = "";
  for (;;) {
    size_t n = 0;
    char c;
    while (n + 1 < sizeof line && recv(control, &c, 1, 0) == 1 && c != '\n') line[n++] = c;
    line[n] = '\0';
    if (n == 0) die("control connection closed");
    if (!code[0]) memcpy(code, line, 3);
    if (n >= 4 && memcmp(line, code, 3) == 0 && line[3] == ' ') return atoi(code);
  }
}

static int command(const char *text) {
  char buf[1100];
  int n = snprintf(buf, sizeof buf, "%s\r\n", text);
  if (send(control, buf, (size_t)n, 0) != n) die("send on the control connection");
  return reply();
}

static int connectTo(const char *host, int port) {
  struct sockaddr_in a;
  int s = socket(AF_INET, SOCK_STREAM, 0);
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons((unsigned short)port);
  if (inet_pton(AF_INET, host, &a.sin_addr) != 1) die("host must be an IPv4 address");
  if (connect(s, (struct sockaddr *)&a, sizeof a) != 0) die("connect");
  return s;
}

int main(int argc, char **argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: bare_loop get|put HOST PORT REMOTE LOCAL BLOCK\n");
    return 2;
  }
  int sending = strcmp(argv[1], "put") == 0;
  size_t block = (size_t)atoi(argv[6]);
  static char buffer[65536];
  if (block == 0 || block > sizeof buffer) die("block size out of range");

  control = connectTo(argv[2], atoi(argv[3]));
  if (reply() / 100 != 2) die("greeting");
  if (command("USER anonymous") / 100 == 3 && command("PASS bench@localhost") / 100 != 2) die("logon");
  if (command("TYPE I") / 100 != 2) die("TYPE I");
  if (command("PASV") != 227) die("PASV");
  unsigned h1, h2, h3, h4, p1, p2;
  const char *paren = strchr(line, '(');
  if (!paren || sscanf(paren, "(%u,%u,%u,%u,%u,%u)", &h1, &h2, &h3, &h4, &p1, &p2) != 6) die("PASV reply");
  int data = connectTo(argv[2], (int)(p1 * 256 + p2));

  char text[1100];
  snprintf(text, sizeof text, "%s %s", sending ? "STOR" : "RETR", argv[4]);
  if (command(text) / 100 != 1) die(text);

  int fd = sending ? open(argv[5], O_RDONLY) : open(argv[5], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) die("local file");
  unsigned long long total = 0;
  for (;;) {
    ssize_t n = sending ? read(fd, buffer, block) : recv(data, buffer, block, 0);
    if (n <= 0) break;
    ssize_t done = 0;
    while (done < n) {
      ssize_t k = sending ? send(data, buffer + done, (size_t)(n - done), 0)
                          : write(fd, buffer + done, (size_t)(n - done));
      if (k <= 0) die(sending ? "send" : "write");
      done += k;
    }
    total += (unsigned long long)n;
  }
  close(fd);
  close(data);
  if (reply() / 100 != 2) die("completion reply");
  command("QUIT");
  close(control);
  fprintf(stderr, "bare_loop: %s %llu bytes in blocks of %zu\n", sending ? "sent" : "received", total, block);
  return 0;
}
