// A stand-in for a released program in the update tests: it says that it was started, with
// its arguments, and ends.
#include <iostream>

int main(int argc, char** argv) {
  std::cout << "QuillStack update stub started";
  for (int i = 1; i < argc; ++i) std::cout << ' ' << argv[i];
  std::cout << std::endl;
  return 0;
}
