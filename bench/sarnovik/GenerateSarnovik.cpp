// sarnovik_generate COMPONENTS OUT.pcb: writes a large Sarnovik board.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "bench/GeneratorArguments.h"
#include "bench/sarnovik/SarnovikBoardGenerator.h"

int main(int argc, char** argv) {
  long long components = 0;
  const char* problem = argc != 3                                                 ? "two arguments are needed"
                        : !benchargs::WholeNumber(argv[1], 1, 10000000, components) ? "COMPONENTS must be a whole number from 1 to 10000000"
                        : !benchargs::OutputName(argv[2])                         ? "OUT.pcb must not be an option"
                                                                                  : nullptr;
  if (problem) {
    std::cerr << "sarnovik_generate: " << problem << "\nusage: sarnovik_generate COMPONENTS OUT.pcb\n";
    return 2;
  }
  sarnovikbench::BoardSize size;
  size.Components = static_cast<int>(components);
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
