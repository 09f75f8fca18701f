// The board as KiCad 6 takes it: pcbhost writes a board document as a KiCad
// board (OUT.kicad_pcb, s-expression version 20211014) with its custom
// design rules (OUT.kicad_dru) and project (OUT.kicad_pro, the net classes),
// and a library document as a footprint library folder (OUT.pretty, one
// .kicad_mod per library component). docs/kicad-export.md has the layer
// table and what becomes what.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/pcbhost/CodePage.h"
#include "host/tarvex/TarvexHost.h"
#include "host/tarvex/TarvexLayers.h"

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

// A KiCad layer: its number in the board file (F.Cu 0, In1.Cu 1, ...,
// B.Cu 31, B.Adhes 32, ..., User.9 58) and its name; -1 and "" for none.
struct KicadLayer {
  int Number = -1;
  std::string Name;
  bool Exists() const { return Number >= 0; }
};

// The KiCad layer of a name ("F.Cu", "In3.Cu", "Dwgs.User", "User.2", ...,
// in any case); none for another name.
KicadLayer KicadLayerOfName(const std::string& name);

// The layer table of one document: host layer id -> KiCad layer, and the
// board's copper stack. The copper rows come from the document's stack
// (docs/kicad-export.md), the others from a fixed table; the user's rows
// change either.
struct KicadLayerTable {
  std::array<KicadLayer, tarvex::kLayerCount> Rows;
  int CopperCount = 2;               // an even number, 2 to 32
  std::array<bool, 32> Power{};      // inner copper layers (by KiCad number) that are planes
  std::array<std::string, 59> UserNames;  // the host's name of a non-copper KiCad layer
  int EdgeLayer = 0;                 // host layer outlining the board, 0 for none
};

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

// The layer table ExportKicad uses for the document of `board`.
bool KicadLayersOf(const tarvex::ITarvexHost& host, tarvex::THandle board, const KicadOptions& o,
                   KicadLayerTable& table, std::string& error);

// The export's lines for the summary: the files written, then one line per
// kind of object or rule not carried ("kicad: nothing left behind" when all
// arrived).
std::string KicadSummary(const KicadExportResult& result);

}  // namespace pcbhost
