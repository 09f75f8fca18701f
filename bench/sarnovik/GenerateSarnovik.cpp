// sarnovik_generate COMPONENTS OUT.pcb [--nets-after-components]: writes a
// large Sarnovik board; with the option the nets of each four components
// follow them (COMP and NETDEF records by turns) instead of ending the file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/sarnovik/SarnovikBoardGenerator.h"

int main(int argc, char** argv) {
  const bool alternate = argc == 4 && std::string(argv[3]) == "--nets-after-components";
  if (argc != 3 && !alternate) {
    std::cerr << "usage: sarnovik_generate COMPONENTS OUT.pcb [--nets-after-components]\n";
    return 2;
  }
  sarnovikbench::BoardSize size;
  size.NetsAfterTheirComponents = alternate;
  size.Components = std::atoi(argv[1]);
  if (size.Components < 1) {
    std::cerr << "COMPONENTS must be at least 1\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  if (!out) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  const auto lines = sarnovikbench::WriteSarnovikBoard(out, size);
  out.close();
  if (!out) {
    std::cerr << "cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << argv[2] << ": " << size.Components << " components, " << lines << " lines\n";
  return 0;
}
