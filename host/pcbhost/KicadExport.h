// The board as KiCad 6 takes it: pcbhost writes a board document as a KiCad
// board (OUT.kicad_pcb, s-expression version 20211014) with its custom
// design rules (OUT.kicad_dru) and project (OUT.kicad_pro, the net classes),
// and a library document as a footprint library folder (OUT.pretty, one
// .kicad_mod per library component). docs/kicad-export.md has the layer
// table and what becomes what.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/pcbhost/CodePage.h"
#include "host/tarvex/TarvexHost.h"

namespace pcbhost {

// What the user asked of the export on the command line.
struct KicadOptions {
  bool Wanted = false;
  std::string Out;  // --kicad OUT
  // --kicad-layer "HOST=KICAD", in order: a row of the layer table changed
  // (KICAD "none" leaves the host layer out).
  std::vector<std::string> LayerRows;
  // --kicad-edge "HOST LAYER": the host layer whose tracks and arcs outline
  // the board (Edge.Cuts); empty for none.
  std::string EdgeLayer;
};

// Takes args[i] when it is --kicad, --kicad-layer or --kicad-edge, with its
// value (i then stands on the value): 1 when taken, 0 when not one of them,
// -1 with the reason for a missing value.
int TakeKicadOption(const std::vector<std::string>& args, size_t& i, KicadOptions& o,
                    std::string& error);

// False, with the reason, for a layer row or edge layer that names no host
// or KiCad layer, or layer options without --kicad.
bool CheckKicadOptions(const KicadOptions& o, std::string& error);

// What one export wrote and what it could not carry.
struct KicadExportResult {
  std::vector<std::string> Files;  // written, in order
  // What KiCad has no place for: a description and how many, in the order
  // first met.
  std::vector<std::pair<std::string, int64_t>> NotCarried;
};

// Writes the document of `board`. A board document: `o.Out` (the board),
// and beside it the same name with .kicad_dru and .kicad_pro; a library
// document: the folder of `o.Out` with the extension .pretty. False, with a
// message, when a file cannot be written or `board` is no document.
bool ExportKicad(const tarvex::ITarvexHost& host, tarvex::THandle board, const KicadOptions& o,
                 CodePage page, KicadExportResult& result, std::string& error);

// The export's lines for the summary: the files written, then one line per
// kind of object or rule not carried ("kicad: nothing left behind" when all
// arrived).
std::string KicadSummary(const KicadExportResult& result);

}  // namespace pcbhost
