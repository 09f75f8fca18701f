// sarnovik_generate COMPONENTS OUT.pcb [--nets-after-components]: writes a
// large Sarnovik board; with the option the nets of each four components
// follow them (COMP and NETDEF records by turns) instead of ending the file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/GeneratorArguments.h"
#include "bench/sarnovik/SarnovikBoardGenerator.h"

int main(int argc, char** argv) {
  long long components = 0;
  const bool alternate = argc == 4 && std::string(argv[3]) == "--nets-after-components";
  const char* problem = argc != 3 && !alternate ? "two arguments are needed, and at most the option after them"
                        : !benchargs::WholeNumber(argv[1], 1, 10000000, components) ? "COMPONENTS must be a whole number from 1 to 10000000"
                        : !benchargs::OutputName(argv[2])                         ? "OUT.pcb must not be an option"
                                                                                  : nullptr;
  if (problem) {
    std::cerr << "sarnovik_generate: " << problem
              << "\nusage: sarnovik_generate COMPONENTS OUT.pcb [--nets-after-components]\n";
    return 2;
  }
  sarnovikbench::BoardSize size;
  size.Components = static_cast<int>(components);
  size.NetsAfterTheirComponents = alternate;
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
