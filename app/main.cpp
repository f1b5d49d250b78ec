// The program's entry point: start-up, then the message loop.
#include <cstdio>

int main(int argc, char** argv) {
  std::printf("Ferrix 94.12.31\n");
  return 0;
}
