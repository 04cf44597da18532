// Process entry of the desktop application.
#include <cstdio>

int main() {
  std::fputs("velmar: the desktop window is not part of this build yet; use build/velmar-harness\n", stderr);
  return 1;
}
