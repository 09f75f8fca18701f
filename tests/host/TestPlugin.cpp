// A small importer plug-in for the host's end-to-end tests. Like the real
// plug-ins it binds everything by name: the client function in the host
// executable, the PcbApi_ functions in the already loaded host module.
//
// It reads "test board" files: the first line holds TESTBOARD, then one
// object per line (lengths in mils):
//   NET name
//   TRACK layer x1 y1 x2 y2 width [net]
//   COMP designator pattern x y rotation T|B      (a pad "1" and a track inside)
//   POLY layer x y x y ...
//   RULE name gap                                  (a clearance rule on a net scope)
//   CLASS name member ...
//   ASK kind caption text...                       (a message box; its answer becomes a net)
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/PcbApiAbi.h"
#include "hostclient/ClientAbi.h"
#include "platform/Platform.h"

namespace {

// The client interface the host hands over when it creates the server module.
clientabi::IHostClient* Client = nullptr;

// One function pointer per name in the PCBAPI_CALLED_FUNCTIONS list, typed by the ABI header's
// name_t alias. Each starts null, so a table that Bind never filled fails Complete.
struct Api {
#define TEST_PLUGIN_ENTRY(name, result, params) pcbabi::name##_t name = nullptr;
  PCBAPI_CALLED_FUNCTIONS(TEST_PLUGIN_ENTRY)
#undef TEST_PLUGIN_ENTRY
  bool Complete() const {
    // Answers true only when every pointer is set. A single null entry makes the whole table
    // unusable, and ImportFileIntoPcb then gives up before it touches the board.
    bool all = true;
#define TEST_PLUGIN_CHECK(name, result, params) all = all && name != nullptr;
    PCBAPI_CALLED_FUNCTIONS(TEST_PLUGIN_CHECK)
#undef TEST_PLUGIN_CHECK
    return all;
  }
};

// Looks each function up by its own name in a host module that is already loaded; it never loads
// one. An entry the lookup cannot resolve keeps whatever FindExport answers, and Complete checks
// that before any call.
Api Bind() {
  Api api;
  platform::ModuleHandle host = platform::FindLoadedModule("Tarvex.dll");
#define TEST_PLUGIN_BIND(name, result, params) \
  api.name = reinterpret_cast<pcbabi::name##_t>(platform::FindExport(host, #name));
  PCBAPI_CALLED_FUNCTIONS(TEST_PLUGIN_BIND)
#undef TEST_PLUGIN_BIND
  return api;
}

// Reads a length-prefixed byte string: byte 0 holds the count and the characters follow, so
// {3,'a','b','c'} gives "abc". A null pointer gives an empty string.
std::string FromShort(const uint8_t* s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

// Builds the host's length-prefixed form in a full 256-byte buffer. Byte 0 is the length, at most
// 255 characters follow and the rest stay zero, so "abc" becomes {3,'a','b','c',0,...} and a
// 300-character text keeps its first 255.
std::vector<uint8_t> ToShort(const std::string& text) {
  std::vector<uint8_t> s(256, 0);
  const size_t n = std::min<size_t>(text.size(), 255);
  s[0] = static_cast<uint8_t>(n);
  std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), s.begin() + 1);
  return s;
}

// Turns a decimal word into host units at 10000 per mil, rounded to nearest: "12.5" gives 125000
// and "-3" gives -30000. A word that from_chars cannot parse leaves v at 0, so it becomes 0
// instead of throwing.
int32_t Mils(const std::string& word) {
  double v = 0;
  std::from_chars(word.data(), word.data() + word.size(), v);
  return static_cast<int32_t>(std::nearbyint(v * 10000.0));
}

// Asks the executable's ClientAPI_ExistSpecific, looked up again on each call. When the executable
// does not export it, every file counts as missing.
bool Exists(const std::string& file) {
  auto exists = reinterpret_cast<clientabi::ClientAPI_ExistSpecific_t>(
      platform::FindExport(platform::ExecutableModule(), "ClientAPI_ExistSpecific"));
  return exists && exists(file.c_str()) != 0;
}

// A file is a test board when it exists and its first line contains TESTBOARD anywhere, not only
// at the start. An empty file gives an empty first line and is refused.
bool IsTestBoard(const std::string& file) {
  if (!Exists(file)) return false;
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  return first.find("TESTBOARD") != std::string::npos;
}

// Holds the bound functions, the target board and the nets made so far. Line dispatches each file
// line, and TRACK lines look their net up in nets, so a NET line must come before the tracks that
// name it.
struct Importer {
  Api api;
  uint32_t board = 0;
  // Maps a net name to its handle. A repeated NET line creates a second net object, and the name
  // then maps to the newer one.
  std::map<std::string, uint32_t> nets;

  void Track(uint32_t container, uint8_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             int32_t width, uint32_t net) {
    // The record is read first so that the fields this importer never sets (flags, extras, aux
    // values) go back with the host's own values instead of uninitialised stack contents. Only
    // layer, both ends, width and net change before the write.
    const uint32_t h = api.PcbApi_CreateObject(4);
    uint16_t flags, extraWord;
    uint8_t l, extraByte;
    uint32_t n, extraLong;
    int32_t x, y, xx, yy, w, a1, a2, a3;
    api.PcbApi_QueryTrack(pcbabi::qdRead, h, &flags, &extraWord, &l, &n, &extraByte, &extraLong,
                          &x, &y, &xx, &yy, &w, &a1, &a2, &a3);
    l = layer;
    x = x1, y = y1, xx = x2, yy = y2, w = width, n = net;
    api.PcbApi_QueryTrack(pcbabi::qdWrite, h, &flags, &extraWord, &l, &n, &extraByte, &extraLong,
                          &x, &y, &xx, &yy, &w, &a1, &a2, &a3);
    api.PcbApi_AddObjectToContainer(container, h);
  }

  void Net(const std::string& name) {
    // Written without a read first: the extra word and both aux bytes go as zero, and a name over
    // 255 characters is cut by ToShort.
    const uint32_t h = api.PcbApi_CreateObject(8);
    uint16_t extraWord = 0;
    uint8_t aux1 = 0, aux2 = 0;
    auto text = ToShort(name);
    api.PcbApi_QueryNet(pcbabi::qdWrite, h, &extraWord, text.data(), &aux1, &aux2);
    api.PcbApi_AddObjectToContainer(board, h);
    nets[name] = h;
  }

  void Component(const std::vector<std::string>& w) {
    // Takes a COMP line: word 1 is the designator, 2 the pattern, 3 and 4 the position in mils, 5
    // the rotation and 6 the side letter. Callers pass at least seven words.
    const uint32_t comp = api.PcbApi_CreateObject(9);
    // A pad and a track at the component's own origin, then placement.
    const uint32_t pad = api.PcbApi_CreateObject(2);
    uint16_t flags, extraWord;
    uint8_t layer, extraByte, ts, ms, bs, aux1, aux2;
    uint32_t net, extraLong;
    int32_t x, y, txs, tys, mxs, mys, bxs, bys, hole;
    double rot;
    auto name = ToShort("");
    api.PcbApi_QueryPad(pcbabi::qdRead, pad, &flags, &extraWord, &layer, &net, &extraByte,
                        &extraLong, &x, &y, &txs, &tys, &mxs, &mys, &bxs, &bys, &hole, &ts, &ms,
                        &bs, name.data(), &aux1, &aux2, &rot);
    // 1000000 units is 100 mil to the right of the component's own origin.
    x = 1000000;
    y = 0;
    // A through pad: 60 mil on the top, middle and bottom alike.
    txs = tys = mxs = mys = bxs = bys = 600000;
    name = ToShort("1");
    api.PcbApi_QueryPad(pcbabi::qdWrite, pad, &flags, &extraWord, &layer, &net, &extraByte,
                        &extraLong, &x, &y, &txs, &tys, &mxs, &mys, &bxs, &bys, &hole, &ts, &ms,
                        &bs, name.data(), &aux1, &aux2, &rot);
    api.PcbApi_AddObjectToContainer(comp, pad);
    // A 10 mil wide track on layer 33 with no net, running from the origin to 200 mil, placed
    // inside the component.
    Track(comp, 33, 0, 0, 2000000, 0, 100000, 0);

    uint8_t side, cExtraByte, dVis, cVis, aux;
    uint32_t designator, comment;
    int32_t cx, cy, caux1;
    double crot;
    auto pattern = ToShort("");
    // This read supplies the designator text handle that the block below edits.
    api.PcbApi_QueryComponent(pcbabi::qdRead, comp, &flags, &extraWord, &side, &cExtraByte,
                              &designator, &comment, pattern.data(), &dVis, &cVis, &cx, &cy,
                              &caux1, &crot, &aux);
    // The designator text.
    {
      uint16_t f, ew;
      uint8_t l, eb, mir;
      uint32_t n, el;
      int32_t tx, ty, h, font, sw, a2, a3;
      double r;
      auto text = ToShort("");
      api.PcbApi_QueryText(pcbabi::qdRead, designator, &f, &ew, &l, &n, &eb, &el, &tx, &ty, &h,
                           &font, &r, &mir, text.data(), &sw, &a2, &a3);
      text = ToShort(w[1]);
      tx = 0;
      // Puts the designator 100 mil above the component origin.
      ty = 1000000;
      api.PcbApi_QueryText(pcbabi::qdWrite, designator, &f, &ew, &l, &n, &eb, &el, &tx, &ty, &h,
                           &font, &r, &mir, text.data(), &sw, &a2, &a3);
    }
    pattern = ToShort(w[2]);
    // std::stod throws on a rotation that is not a number. The exception ends the whole import in
    // ImportFileIntoPcb, which then answers 0.
    crot = std::stod(w[5]);
    // Any side word other than "B" takes the top-side value.
    side = w[6] == "B" ? 32 : 1;
    // The first placement write sends side, rotation and pattern at the position read back. The
    // second repeats it with the file's position.
    api.PcbApi_QueryComponent(pcbabi::qdWritePlacement, comp, &flags, &extraWord, &side,
                              &cExtraByte, &designator, &comment, pattern.data(), &dVis, &cVis,
                              &cx, &cy, &caux1, &crot, &aux);
    cx = Mils(w[3]);
    cy = Mils(w[4]);
    api.PcbApi_QueryComponent(pcbabi::qdWritePlacement, comp, &flags, &extraWord, &side,
                              &cExtraByte, &designator, &comment, pattern.data(), &dVis, &cVis,
                              &cx, &cy, &caux1, &crot, &aux);
    api.PcbApi_AddObjectToContainer(board, comp);
  }

  void Polygon(const std::vector<std::string>& w) {
    const uint32_t h = api.PcbApi_CreateObject(10);
    uint16_t flags, extraWord;
    uint8_t layer, extraByte, islands, a1, option, a2, hatch, plane;
    uint32_t net;
    int32_t grid, width, a3, count;
    std::vector<pcbabi::TVertexRecord> v(pcbabi::kVertexRecords);
    api.PcbApi_QueryPolygon(pcbabi::qdRead, h, &flags, &extraWord, &layer, &net, &extraByte,
                            &islands, &a1, &option, &grid, &width, &a2, &hatch, &a3, &plane,
                            &count, v.data());
    // std::stoi throws on a non-number, and the result is cut to 8 bits, so "257" becomes layer 1.
    layer = static_cast<uint8_t>(std::stoi(w[1]));
    count = 0;
    // Takes words in x y pairs from word 2 on, at most 500 vertices, and drops an odd trailing
    // word. "POLY 1 0 0 10 0 10 10" gives count 3.
    for (size_t i = 2; i + 1 < w.size() && count < 500; i += 2, ++count) {
      v[static_cast<size_t>(count)].X = Mils(w[i]);
      v[static_cast<size_t>(count)].Y = Mils(w[i + 1]);
    }
    // Copies the first vertex to index count, just after the last one, without counting it. For
    // the example above, v[3] equals v[0].
    v[static_cast<size_t>(count)] = v[0];
    api.PcbApi_QueryPolygon(pcbabi::qdWrite, h, &flags, &extraWord, &layer, &net, &extraByte,
                            &islands, &a1, &option, &grid, &width, &a2, &hatch, &a3, &plane,
                            &count, v.data());
    api.PcbApi_AddObjectToContainer(board, h);
    // Sent only after the polygon is in the board container, with the polygon's handle as its last
    // argument.
    api.PcbApi_EventRouter_SendMessage(0, 0, 3, h);
  }

  void Rule(const std::vector<std::string>& w) {
    const uint32_t h = api.PcbApi_CreateRuleObject(0);
    auto name = ToShort(w[1]);
    api.PcbApi_QueryRuleExtEx(pcbabi::qdWrite, h, name.data());
    // Clears scope 0 first, so the single sub-scope added next is the only one left.
    api.PcbApi_SetState_DeleteAllSubScopes(h, 0);
    auto netName = ToShort(w.size() > 3 ? w[3] : "");
    // Accepts an optional fourth word, a net name. With it, the sub-scope gets kind 8 and that
    // name; without it, kind 0 and an empty name.
    api.PcbApi_SetState_AddSubscope(h, 0, w.size() > 3 ? 8 : 0, netName.data(), 0, 0, 0, 0, 0, 0);
    // The gap goes through Mils like every length: "10" gives 100000.
    int32_t gap = Mils(w[2]);
    api.PcbApi_QueryRuleClearanceConstraint(pcbabi::qdWrite, h, &gap);
    api.PcbApi_AddObjectToContainer(board, h);
  }

  void Class(const std::vector<std::string>& w) {
    // Kind and aux go as 0, and each word after the name is added as a member in file order, cut
    // to 255 characters.
    const uint32_t h = api.PcbApi_CreateClassObjectEx(0);
    uint16_t extraWord = 0;
    uint8_t kind = 0, aux = 0;
    auto name = ToShort(w[1]);
    api.PcbApi_QueryClass(pcbabi::qdWrite, h, &extraWord, &kind, &aux, name.data());
    for (size_t i = 2; i < w.size(); ++i) api.PcbApi_AddMemberToClass(h, ToShort(w[i]).data());
    api.PcbApi_AddObjectToContainer(board, h);
  }

  // Splits on whitespace. An empty line, an unknown keyword or too few words is skipped without
  // error, but a bad number in TRACK, POLY, COMP or ASK throws out of Line and ends the import.
  void Line(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    if (w.empty()) return;
    if (w[0] == "NET" && w.size() >= 2) Net(w[1]);
    else if (w[0] == "TRACK" && w.size() >= 7)
      Track(board, static_cast<uint8_t>(std::stoi(w[1])), Mils(w[2]), Mils(w[3]), Mils(w[4]),
            Mils(w[5]), Mils(w[6]), w.size() > 7 && nets.count(w[7]) ? nets[w[7]] : 0);
    else if (w[0] == "COMP" && w.size() >= 7) Component(w);
    else if (w[0] == "POLY" && w.size() >= 4) Polygon(w);
    else if (w[0] == "RULE" && w.size() >= 3) Rule(w);
    else if (w[0] == "CLASS" && w.size() >= 2) Class(w);
    else if (w[0] == "ASK" && w.size() >= 3) Ask(w);
  }

  // Asks the user through a message box and keeps the answer as a net
  // named after it ("ANSWER6" for Yes).
  void Ask(const std::vector<std::string>& w) {
    // Words from 3 on are joined by single spaces, so the message text may be empty. Word 2 is the
    // caption as one word, and word 1 is the box kind as an unsigned number.
    std::string text;
    for (size_t i = 3; i < w.size(); ++i) text += (i > 3 ? " " : "") + w[i];
    const int32_t answer =
        platform::ShowMessageBox(text, w[2], static_cast<uint32_t>(std::stoul(w[1])));
    // Every ASK adds a net, even when its answer repeats an earlier one.
    Net("ANSWER" + std::to_string(answer));
  }
};

}  // namespace

// Returns a string literal, so the pointer stays valid after the call.
PCB_EXPORT const char* PCBAPI_CALL GetPcbImporterDescription() {
  return "Test Board Files (*.tbd)";
}

// Any exception from reading the file becomes 0, so the host only ever sees 0 or 1.
PCB_EXPORT uint8_t PCBAPI_CALL RecognisedPCBFile(const uint8_t* fileName) {
  try {
    return IsTestBoard(FromShort(fileName)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Recognises the file, binds the host functions, finds the board opened under the same file name
// and then imports line by line. Any failing step answers 0, and objects already added stay on the
// board because nothing is undone. The second argument is ignored.
PCB_EXPORT uint8_t PCBAPI_CALL ImportFileIntoPcb(const uint8_t* fileName, const uint8_t*) {
  try {
    const std::string file = FromShort(fileName);
    if (!IsTestBoard(file)) return 0;
    Importer importer;
    importer.api = Bind();
    if (!importer.api.Complete()) return 0;
    // Passes the raw length-prefixed name, not the converted string.
    importer.board = importer.api.PcbApi_GetBoardHandleFromFullFileName(fileName);
    if (!importer.board) return 0;
    std::vector<std::string> lines;
    std::ifstream in(file);
    // All lines are read first so that the progress display gets its total before the first
    // update.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto title = ToShort("Loading test board");
    importer.api.PcbApi_Percent_Init(title.data(), static_cast<int32_t>(lines.size()));
    for (const std::string& line : lines) {
      importer.api.PcbApi_Percent_Update();
      importer.Line(line);
    }
    importer.api.PcbApi_Percent_Finish();
    // Sent once, after every line is imported and the progress display is finished.
    importer.api.PcbApi_EventRouter_SendMessage(importer.board, 0, 13, 0);
    // Tells the host which main window its client gave, when it gave one.
    if (Client)
      importer.api.PcbApi_EventRouter_SendMessage(0, 0, 99,
                                                  static_cast<uint32_t>(Client->GetMainWindow()));
    // Answers 1 even when lines were skipped as unknown or too short.
    return 1;
  } catch (...) {
    return 0;
  }
}

// No server module of its own; it only keeps the client interface.
PCB_EXPORT void PCBAPI_CALL ServerFactory(void** module, clientabi::IHostClient* client) {
  // Creates no module. The client goes into the shared Client pointer that ImportFileIntoPcb reads
  // later, so a null client, or a factory that never ran, only skips the main-window message.
  if (module) *module = nullptr;
  Client = client;
}
