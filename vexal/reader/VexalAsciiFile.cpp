/*
 * Reads a Vexal ASCII file into section objects and translates them into a host board.
 * ParseSections checks the header word and reads the source name, then hands each section keyword
 * to a maker from Sections. A library or netlist met again moves the earlier one into
 * ReplacedSections instead of destroying it. Translate asks OptionsDialog first, then translates
 * the netlist before the design, clearing board lookups on entry and exit. While it runs, a
 * TPolygonCollection gathers polygons through the global gCollectedPolygons, and each is announced
 * with the closing events.
 */
#include "vexal/reader/VexalAsciiFile.h"

#include <utility>

#include "hostapi/BoardLookup.h"
#include "hostapi/HostPcbApi.h"
#include "platform/Platform.h"
#include "vexal/report/ReportManager.h"

namespace {

// Event codes the root sends to the host's event router (their meaning is
// the host's).
constexpr uint16_t kEventTranslationStarts = 13;
constexpr uint16_t kEventClosing1 = 14;
constexpr uint16_t kEventBoardChanged = 12;
constexpr uint16_t kEventClosing2 = 7;
constexpr uint16_t kEventPolygonOfBoard = 2;
constexpr uint16_t kEventPolygon = 3;
constexpr uint16_t kEventClosing3 = 8;
constexpr uint16_t kEventClosing4 = 10;
constexpr uint16_t kEventBoardDone = 11;

// The second argument is always 0; the sender is 0 except for the per-polygon event that names the
// board.
void SendEvent(THandle sender, uint16_t code, THandle data) {
  hostapi::PcbApi_EventRouter_SendMessage(sender, 0, code, data);
}

// The polygons of the running translation; none outside one.
std::vector<THandle>* gCollectedPolygons = nullptr;

// The list of collected polygons exists while one translation runs.
class TPolygonCollection {
 public:
  // Collections nest: each saves the list that was current and restores it on destruction, so an
  // inner one ends without losing the outer. Copying is deleted because the global points at this
  // object's own vector.
  TPolygonCollection() : Previous(gCollectedPolygons) { gCollectedPolygons = &Polygons; }
  ~TPolygonCollection() { gCollectedPolygons = Previous; }
  TPolygonCollection(const TPolygonCollection&) = delete;
  TPolygonCollection& operator=(const TPolygonCollection&) = delete;

  std::vector<THandle> Polygons;

 private:
  std::vector<THandle>* Previous;
};

}  // namespace

// Answers true and touches neither the table nor the report, so Translate goes on as after OK.
bool OptionsDialogStandIn_AcceptDefaults(const std::string&, TLayerTable&, TReportManager*) {
  return true;
}

// Outside a translation the global is null and the polygon is dropped.
void CollectPolygon(THandle polygon) {
  if (gCollectedPolygons) gCollectedPolygons->push_back(polygon);
}

const std::vector<THandle>& CollectedPolygons() {
  // A static empty vector keeps the answer a valid reference when no collection exists.
  static const std::vector<THandle> none;
  return gCollectedPolygons ? *gCollectedPolygons : none;
}

// ---- Header ------------------------------------------------------------------------------

void TVexalAsciiHeader::Parse() {
  // Answering false hands a token the header does not know back to ParseLoop.
  ParseLoop([this](int32_t token) {
    switch (token) {
      case kwAsciiVersion:
        MajorVersion = ReadInteger();
        MinorVersion = ReadInteger();
        return true;
      case kwTimeStamp:
        // Reads exactly six integers, one for each element of TimeStamp.
        for (int32_t& value : TimeStamp) value = ReadInteger();
        return true;
      case kwFileAuthor:
        FileAuthor = ReadString();
        return true;
      case kwCopyright:
        Copyright = ReadString();
        return true;
      case kwProgram:
        ProgramName = ReadString();
        ProgramVersion = ReadString();
        return true;
      case kwHeaderString:
        HeaderString = ReadString();
        return true;
      case kwGuidString:
        GuidString = ReadString();
        return true;
      case kwFileUnits: {
        const std::string units = ReadString();
        // Case is ignored, so "MM" gives millimetres and "In" gives inches; any other word,
        // including an empty one, gives mils.
        Units = SameTextIgnoringCase(units, "mm")   ? kUnitsMillimetres
                : SameTextIgnoringCase(units, "in") ? kUnitsInches
                                                    : kUnitsMils;
        return true;
      }
      default:
        return false;
    }
  });
}

// ---- Root --------------------------------------------------------------------------------

TVexalAsciiFile::TVexalAsciiFile(TVexalParser* parser, std::string fileName)
    : FileName(std::move(fileName)), Sections(&VexalSectionClasses()) {
  // Parser belongs to the base class, so it is set in the body rather than in the initializer
  // list.
  Parser = parser;
}

// The design and the netlist refer to the library, so the library goes last.
TVexalAsciiFile::~TVexalAsciiFile() {
  Design.reset();
  NetlistSection.reset();
  Header.reset();
  LibrarySection.reset();
  while (!ReplacedSections.empty()) ReplacedSections.pop_back();
}

TLayerTable& TVexalAsciiFile::LayerTable() {
  // When there is no library, no LayerTableOf, or a null answer, the root's own EmptyLayerTable is
  // used, so callers always get a valid reference.
  if (LibrarySection && Sections->LayerTableOf)
    if (TLayerTable* table = Sections->LayerTableOf(*LibrarySection)) return *table;
  return EmptyLayerTable;
}

void TVexalAsciiFile::Parse() {
  // ReportAbort runs even when ParseSections returned early; it reports only when the parser says
  // the user aborted.
  ParseSections(false);
  ReportAbort("board");
}

void TVexalAsciiFile::ParseLibraryFile() {
  ParseSections(true);
  ReportAbort("library");
}

void TVexalAsciiFile::ReportAbort(const char* document) {
  if (!Report || !Parser || !Parser->Aborted()) return;
  Report->AddLoadError(leText, "Load aborted by the user on line " + std::to_string(Parser->LineNumber()) +
                                   ": the " + document + " holds only what was read up to there");
}

void TVexalAsciiFile::ReportLayersLeftOut() {
  if (!Report) return;
  TLayerTable& table = LayerTable();
  for (size_t number = 0; number < table.size(); ++number) {
    const TLayerTableEntry& entry = table[number];
    if (entry.ObjectsLeftOut <= 0) continue;
    // Entry 3 named "Top" with 2 objects gives "Layer Top (file layer 3) is not imported: 2
    // objects on it were left out"; unnamed entry 5 with 1 gives "File layer 5 is not imported: 1
    // object on it was left out".
    const std::string layer = entry.Name.empty() ? "File layer " + std::to_string(number)
                                                 : "Layer " + entry.Name + " (file layer " + std::to_string(number) + ")";
    const bool one = entry.ObjectsLeftOut == 1;
    Report->AddImportWarning(iwText, layer + " is not imported: " + std::to_string(entry.ObjectsLeftOut) +
                                         (one ? " object on it was left out" : " objects on it were left out"));
  }
}

void TVexalAsciiFile::ParseSections(bool libraryOnly) {
  if (!Parser) return;
  if (Parser->NextToken() != kwVEXAL_ASCII) {
    if (Report) Report->AddLoadError(leNoHeaderWord);
    return;
  }
  Parser->NextValueToken();  // a file without a name goes on with its first group
  SourceName = Parser->TokenText();
  // In library-only mode, the first netlist, design or schematic keyword returns at once and
  // leaves the rest of the file unread.
  while (!ReadingStopped()) {
    switch (Parser->NextToken()) {
      case kwAsciiHeader:
        ParseHeader();
        break;
      case kwLibrary:
        ParseLibrary();
        break;
      case kwNetlist:
        if (libraryOnly) return;
        ParseNetlist();
        break;
      case kwPcbDesign:
        if (libraryOnly) return;
        ParseDesign();
        break;
      case kwSchematicDesign:
        if (libraryOnly) return;
        // Only the flag is set; the schematic's contents are not parsed, and their tokens fall to
        // the default case on later passes.
        InSchematic = true;
        break;
      default:
        break;  // brackets and everything else between the sections
    }
  }
}

std::unique_ptr<TVexalObject> TVexalAsciiFile::ParseSection(TVexalSectionClasses::TMake make) {
  // Skipping the group whole when there is no section means the next token read is the one after
  // the section.
  std::unique_ptr<TVexalObject> section = make ? make(this) : nullptr;
  if (!section) {
    SkipGroup();
    return nullptr;
  }
  section->Parse();
  return section;
}

void TVexalAsciiFile::ParseHeader() {
  Header.reset();
  Header = std::make_unique<TVexalAsciiHeader>(this);
  Header->Parse();
  // Copied after the header has parsed, so every section read later uses these units.
  FileUnits = Header->Units;
}

void TVexalAsciiFile::AdoptLibrary(std::unique_ptr<TVexalObject> library) {
  // ChainLibraries, when the module has it, is called with the old and the new library. The old
  // one then moves into ReplacedSections rather than being destroyed, because objects made while
  // it was current still refer to it.
  if (LibrarySection && library && Sections->ChainLibraries) Sections->ChainLibraries(*LibrarySection, *library);
  if (LibrarySection) ReplacedSections.push_back(std::move(LibrarySection));
  LibrarySection = std::move(library);
  // Null when the maker made nothing.
  Library = LibrarySection ? LibrarySection->Library : nullptr;
}

void TVexalAsciiFile::AdoptNetlist(std::unique_ptr<TVexalObject> netlist) {
  if (NetlistSection) ReplacedSections.push_back(std::move(NetlistSection));
  NetlistSection = std::move(netlist);
  // Null when there is no section or the module has no AsNetlist.
  Netlist = NetlistSection && Sections->AsNetlist ? Sections->AsNetlist(*NetlistSection) : nullptr;
}

void TVexalAsciiFile::ParseLibrary() {
  // The section replaces the earlier one; it is made without it.
  Library = nullptr;
  AdoptLibrary(ParseSection(Sections->MakeLibrary));
}

void TVexalAsciiFile::ParseNetlist() {
  Netlist = nullptr;
  // A netlist met before any library gets an empty library first, so Library is set while it
  // parses.
  if (!Library) SupplyEmptyLibrary();
  AdoptNetlist(ParseSection(Sections->MakeNetlist));
}

void TVexalAsciiFile::SupplyEmptyLibrary() {
  if (Sections->MakeLibrary) AdoptLibrary(Sections->MakeLibrary(this));
}

void TVexalAsciiFile::ParseDesign() {
  InSchematic = false;
  Design.reset();
  // The design's layer definitions name their layers in the library's table.
  if (!Library) SupplyEmptyLibrary();
  bool closed;
  if (std::unique_ptr<TVexalObject> design = ParseSection(Sections->MakeDesign)) {
    // The design's own Depth tells whether its brackets were all closed; without a design object,
    // the root's Depth is checked instead.
    closed = design->Depth <= 0;
    Design = std::move(design);
  } else {
    closed = Depth <= 0;
  }
  // The file ended before the design's close bracket.
  if (!closed && Parser->EndOfFile())
    platform::ShowMessageBox("Unexpected End Of File", "Veltrix Error", platform::mbOK | platform::mbIconError);
}

void TVexalAsciiFile::Translate() {
  // The start event goes out even without a board; with Board 0 nothing else happens.
  SendEvent(0, kEventTranslationStarts, 0);
  if (Board == 0) return;
  // An empty OptionsDialog counts as OK. The dialog's layer choices reach the table before
  // anything is translated.
  const bool confirmed = OptionsDialog ? OptionsDialog(FileName, LayerTable(), Report) : true;
  if (!confirmed) return;

  // The board may have changed since an earlier import, and what this one
  // learns of it is not kept for the next.
  struct TFreshLookups {
    TFreshLookups() { hostapi::ForgetBoardLookups(); }
    ~TFreshLookups() { hostapi::ForgetBoardLookups(); }
  } lookups;
  // Lives to the end of Translate, so polygons made by the netlist and the design land in
  // collection.Polygons.
  TPolygonCollection collection;
  // Nets and net classes first: the design's objects look them up.
  if (NetlistSection) {
    NetlistSection->Container = Board;
    NetlistSection->Translate();
  }
  if (Design) {
    Design->Container = Board;
    Design->Translate();
  }
  ReportLayersLeftOut();
  SendEvent(0, kEventClosing1, 0);
  SendEvent(0, kEventBoardChanged, Board);
  SendEvent(0, kEventClosing2, 0);
  // The loop runs over a copy, so a polygon collected while the events are sent neither disturbs
  // the loop nor gets events of its own.
  const std::vector<THandle> polygons = collection.Polygons;
  for (const THandle polygon : polygons) {
    SendEvent(Board, kEventPolygonOfBoard, polygon);
    SendEvent(0, kEventPolygon, polygon);
  }
  SendEvent(0, kEventClosing3, 0);
  SendEvent(0, kEventClosing4, 0);
  SendEvent(0, kEventBoardDone, Board);
}

void TVexalAsciiFile::TranslateLibraryFile() {
  SendEvent(0, kEventTranslationStarts, 0);
  if (Board == 0) return;
  TPolygonCollection collection;
  // Without a library section or TranslateLibrary, nothing is translated and no layer warnings are
  // reported; no closing events are sent either way.
  if (LibrarySection && Sections->TranslateLibrary) {
    LibrarySection->Container = Board;
    Sections->TranslateLibrary(*LibrarySection);
    ReportLayersLeftOut();
  }
}
