// The picture of a document (pcbhost --svg): drawn from tiny documents built
// in the stand-in host module, and end to end through pcbhost with the test
// plug-in. The SVG is read back with a small XML reader that refuses what is
// not well-formed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/pcbhost/SvgExport.h"
#include "tests/host/HostTestSupport.h"
#include "tests/support/PcbhostRunner.h"

namespace {

namespace fs = std::filesystem;
using tarvex::Object;
using tarvex::THandle;

// ---- A small XML reader ---------------------------------------------------------------

struct Element {
  std::string Name;
  // Values are stored decoded. A repeated attribute name makes Parse fail, so each key appears
  // once.
  std::map<std::string, std::string> Attrs;
  std::string Text;     // character data directly inside, entities decoded
  int Parent = -1;      // index of the enclosing element
  std::string Layer;    // data-layer of the enclosing layer group ("holes" for holes)

  // A missing attribute reads as the empty string, which the tests use to check absence, as with a
  // pad's rx or a solid polygon's fill.
  std::string Attr(const std::string& name) const {
    const auto it = Attrs.find(name);
    return it == Attrs.end() ? std::string() : it->second;
  }
  // std::stod throws std::invalid_argument on the empty string of a missing attribute, so reading
  // Num of an absent attribute ends the test with an exception.
  double Num(const std::string& name) const { return std::stod(Attr(name)); }
  // Both the element name and its class must match. An element without a class attribute matches
  // only an empty cls.
  bool Is(const std::string& name, const std::string& cls) const {
    return Name == name && Attr("class") == cls;
  }
};

// Elements holds every start tag in document order, each parent before its children. Error stays
// empty on success; on failure it carries the reason and a byte offset.
struct Xml {
  std::vector<Element> Elements;
  std::string Error;

  // Keeps document order, so index i in the result is the i-th such element the exporter wrote.
  // The pointers point into Elements.
  std::vector<const Element*> All(const std::string& name, const std::string& cls) const {
    std::vector<const Element*> found;
    for (const Element& e : Elements)
      if (e.Is(name, cls)) found.push_back(&e);
    return found;
  }
  size_t Count(const std::string& name, const std::string& cls) const {
    return All(name, cls).size();
  }
};

// Checks structure only: each lead byte's length (one byte below 0x80, then 110xxxxx, 1110xxxx and
// 11110xxx lead bytes) and that the bytes after it are 10xxxxxx. A continuation byte where a lead
// is expected, or a sequence running past the end, fails; overlong forms and surrogates are not
// checked.
bool ValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // For example, 0xE2 >> 4 is 14, giving three bytes. 0xBF >> 5 is 5, which matches no lead, so
    // n is 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Decodes the entities the exporter writes; anything else is an error.
bool Decode(const std::string& raw, std::string& out) {
  out.clear();
  // Only the five named entities are known. A numeric reference such as &#38; fails because its
  // name is not in the list, as do a bare '<' and an '&' with no ';' after it.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '<') return false;
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const size_t semi = raw.find(';', i);
    if (semi == std::string::npos) return false;
    const std::string name = raw.substr(i + 1, semi - i - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else return false;
    // Jumps to the ';', and the loop's ++i moves past it, so "a&lt;b" gives "a<b".
    i = semi;
  }
  return true;
}

Xml Parse(const std::string& s) {
  Xml x;
  // Records the reason with its byte offset and returns a copy of x. Each return of fail therefore
  // yields the elements parsed so far, plus Error.
  const auto fail = [&](const std::string& why, size_t at) {
    x.Error = why + " at byte " + std::to_string(at);
    return x;
  };
  // Checked before anything else, so a byte error is reported at offset 0 wherever it lies.
  if (!ValidUtf8(s)) return fail("not UTF-8", 0);
  // Indices of the open elements, innermost last. They are indices rather than pointers because
  // push_back on Elements can reallocate.
  std::vector<int> open;
  size_t i = 0;
  int roots = 0;
  // An XML declaration is skipped only when the text starts with it.
  if (s.rfind("<?xml ", 0) == 0) i = s.find("?>") + 2;
  while (i < s.size()) {
    const size_t lt = s.find('<', i);
    // The character data up to the next '<', or up to the end of the text.
    const std::string between = s.substr(i, (lt == std::string::npos ? s.size() : lt) - i);
    std::string text;
    if (!Decode(between, text)) return fail("bad character data", i);
    // Outside the root only spaces and newlines may appear; a tab or carriage return there fails.
    if (open.empty() && between.find_first_not_of(" \n") != std::string::npos)
      return fail("text outside the root", i);
    // Text goes to the innermost open element only, so an element's Text excludes its children's
    // text.
    if (!open.empty()) x.Elements[static_cast<size_t>(open.back())].Text += text;
    if (lt == std::string::npos) break;
    const size_t gt = s.find('>', lt);
    if (gt == std::string::npos) return fail("unclosed tag", lt);
    std::string tag = s.substr(lt + 1, gt - lt - 1);
    i = gt + 1;
    // A closing tag must name the innermost open element, so "</a>" while "b" is open fails.
    if (!tag.empty() && tag[0] == '/') {
      if (open.empty() || x.Elements[static_cast<size_t>(open.back())].Name != tag.substr(1))
        return fail("mismatched </" + tag.substr(1) + ">", lt);
      open.pop_back();
      continue;
    }
    // A trailing '/' marks an empty element, which is never pushed onto the open stack and so
    // takes no text or children.
    const bool empty = !tag.empty() && tag.back() == '/';
    if (empty) tag.pop_back();
    Element e;
    // The name ends at the first space or newline.
    size_t k = tag.find_first_of(" \n");
    e.Name = tag.substr(0, k);
    if (e.Name.empty()) return fail("element without a name", lt);
    // Attributes must be name="value", with no blanks around '=' and double quotes only.
    while (k != std::string::npos && k < tag.size()) {
      k = tag.find_first_not_of(" \n", k);
      if (k == std::string::npos) break;
      const size_t eq = tag.find('=', k);
      if (eq == std::string::npos || eq + 1 >= tag.size() || tag[eq + 1] != '"')
        return fail("attribute without a quoted value", lt);
      const size_t close = tag.find('"', eq + 2);
      if (close == std::string::npos) return fail("unterminated attribute", lt);
      std::string value;
      if (!Decode(tag.substr(eq + 2, close - eq - 2), value)) return fail("bad attribute", lt);
      // emplace returns false for a name already present.
      if (!e.Attrs.emplace(tag.substr(k, eq - k), value).second)
        return fail("attribute given twice", lt);
      k = close + 1;
      // After a closing quote only a space, a newline or the end of the tag may follow, so
      // a="1"b="2" fails.
      if (k < tag.size() && tag[k] != ' ' && tag[k] != '\n') return fail("attributes run together", lt);
    }
    e.Parent = open.empty() ? -1 : open.back();
    if (e.Parent >= 0) {
      const Element& parent = x.Elements[static_cast<size_t>(e.Parent)];
      // Layer is inherited. A child of a g of class layer takes its data-layer, a child of a g of
      // class holes takes "holes", and deeper elements copy their parent's, so a shape nested one
      // group further in still reports the layer.
      e.Layer = parent.Is("g", "layer")   ? parent.Attr("data-layer")
                : parent.Is("g", "holes") ? "holes"
                                          : parent.Layer;
    } else if (++roots > 1) {
      return fail("more than one root", lt);
    }
    x.Elements.push_back(e);
    if (!empty) open.push_back(static_cast<int>(x.Elements.size() - 1));
  }
  // An element still open at the end is reported at the text's length.
  if (!open.empty()) return fail("unclosed <" + x.Elements[static_cast<size_t>(open.back())].Name + ">", s.size());
  // The single root must be svg, which makes it Elements[0]. An empty text has no root and fails
  // here.
  if (roots != 1 || x.Elements[0].Name != "svg") return fail("no svg root", 0);
  return x;
}

struct Box {
  double X = 0, Y = 0, W = 0, H = 0;
  // Edges are included, so a point on the border counts as inside.
  bool Holds(double x, double y) const { return x >= X && x <= X + W && y >= Y && y <= Y + H; }
};

// Reads "x y w h" separated by blanks. A missing or short viewBox leaves the unread fields at 0.
Box ViewBox(const Element& svg) {
  std::istringstream in(svg.Attr("viewBox"));
  Box b;
  in >> b.X >> b.Y >> b.W >> b.H;
  return b;
}

// ---- Documents built in the host module --------------------------------------------------

class SvgPicture : public hosttest::HostTest {
 protected:
  // HostTest::SetUp runs first to prepare host and api. Each test then starts from one empty PCB
  // document whose file name, tiny.PcbDoc, becomes the picture's title.
  void SetUp() override {
    HostTest::SetUp();
    board = host.NewDocument("PCB", "/boards/tiny.PcbDoc");
    ASSERT_NE(board, 0u);
  }

  // An object of `kind` with its fields set, added to `container`.
  THandle Add(uint8_t kind, THandle container, const std::function<void(Object&)>& set) {
    // The set callback fills the object's fields before it lands in container.
    return hosttest::AddObject(api, host, container, kind, set);
  }

  // Vertices are given in mils and stored at 10000 units per mil, so {100, -200} becomes (1000000,
  // -2000000). VertexCount follows the list's size.
  THandle Polygon(uint8_t layer, const std::vector<std::pair<int32_t, int32_t>>& mils,
                  int32_t grid, int32_t width, uint8_t style) {
    return Add(tarvex::kPolygon, board, [&](Object& o) {
      o.Layer = layer;
      o.GridSize = grid;
      o.TrackWidth = width;
      o.HatchStyle = style;
      o.VertexCount = static_cast<int32_t>(mils.size());
      for (size_t i = 0; i < mils.size(); ++i) {
        o.Records().Vertices[i].X = mils[i].first * 10000;
        o.Records().Vertices[i].Y = mils[i].second * 10000;
      }
    });
  }

  // Uses EXPECT rather than ASSERT, so a failed write is recorded and whatever was written is
  // still returned for parsing.
  std::string Svg(THandle document) {
    std::ostringstream out;
    EXPECT_TRUE(pcbhost::WriteDocumentSvg(host, document, out));
    return out.str();
  }

  // A parse error is reported together with the full SVG text.
  Xml Picture() {
    const std::string text = Svg(board);
    Xml x = Parse(text);
    EXPECT_EQ(x.Error, "") << text;
    return x;
  }

  THandle board = 0;
};

// Host units per mil. The SVG is in mils, so host rectangles are divided by 1e4 before comparison
// with the viewBox.
constexpr int32_t kMil = 10000;

TEST_F(SvgPicture, EveryKindIsDrawnInItsShape) {
  // A 12-mil track to (100, 50) mil. With Y turned, it ends at (100, -50) in the picture.
  Add(tarvex::kTrack, board, [](Object& o) {
    o.X = 0, o.Y = 0, o.X2 = 100 * kMil, o.Y2 = 50 * kMil, o.Width = 12 * kMil;
  });
  // Quarter and three-quarter arcs, counter-clockwise; a full circle.
  Add(tarvex::kArc, board, [](Object& o) {
    o.X = 1000 * kMil, o.Radius = 100 * kMil, o.StartAngle = 0, o.EndAngle = 90, o.Width = 10 * kMil;
  });
  Add(tarvex::kArc, board, [](Object& o) {
    o.X = 1000 * kMil, o.Radius = 100 * kMil, o.StartAngle = 0, o.EndAngle = 270;
  });
  // With both angles left at 0, the arc is drawn as a circle.
  Add(tarvex::kArc, board, [](Object& o) { o.Y = 500 * kMil, o.Radius = 40 * kMil; });
  // Pads on the top layer: round, rectangle (turned), octagon, oblong.
  const auto pad = [&](int32_t x, int32_t xs, int32_t ys, uint8_t shape, double rotation) {
    Add(tarvex::kPad, board, [&](Object& o) {
      o.Layer = tarvex::kTopLayer;
      o.X = x, o.Y = 200 * kMil;
      o.TopXSize = xs, o.TopYSize = ys, o.TopShape = shape;
      o.Rotation = rotation;
    });
  };
  // A round pad with equal sides is a circle of radius 60 / 2 = 30.
  pad(0, 60 * kMil, 60 * kMil, tarvex::kRound, 45);
  // A 60 x 40 rectangle at (200, 200) mil, turned 30 degrees, gives rotate(-30 200 -200): both the
  // angle and the centre's Y are negated because Y runs downwards.
  pad(200 * kMil, 60 * kMil, 40 * kMil, tarvex::kRectangle, 30);
  pad(400 * kMil, 80 * kMil, 80 * kMil, tarvex::kOctagonal, 0);
  // A round pad with unequal sides becomes a rectangle whose corner radius is half its shorter
  // side, 40 / 2 = 20.
  pad(600 * kMil, 100 * kMil, 40 * kMil, tarvex::kRound, 0);
  // No sizes are given, so the host's defaults apply.
  Add(tarvex::kVia, board, [](Object& o) { o.X = 300 * kMil, o.Y = 300 * kMil; });
  Add(tarvex::kFill, board, [](Object& o) {
    // Corners (10, 20) and (110, 70) mil give x 10, y -70, width 100 and height 50. The 90-degree
    // turn is about the centre (60, -45).
    o.X = 10 * kMil, o.Y = 20 * kMil, o.X2 = 110 * kMil, o.Y2 = 70 * kMil, o.Rotation = 90;
  });
  // A solid pour carries no pattern fill. The second polygon gets a pattern 20 wide, turned 45
  // degrees.
  Polygon(tarvex::kTopLayer, {{0, -100}, {100, -100}, {100, -200}}, 8 * kMil, 8 * kMil, 0);
  Polygon(tarvex::kTopLayer, {{200, -100}, {300, -100}, {300, -200}}, 20 * kMil, 8 * kMil, 1);
  Add(tarvex::kText, board, [](Object& o) {
    // At the default 60-mil height, 3 characters take 3 x 40 = 120 mil. Its font-size of 84 is 1.4
    // times the height.
    o.Text = "R12", o.X = 0, o.Y = -300 * kMil, o.Rotation = 90;
  });
  Add(tarvex::kText, board, [](Object& o) {
    // A height of 30 gives 2 x 20 = 40 mil of text length, and Mirrored adds scale(-1 1).
    o.Layer = tarvex::kBottomOverlay, o.Text = "AB", o.X = 500 * kMil, o.Y = -300 * kMil;
    o.Height = 30 * kMil, o.Mirrored = 1;
  });

  const Xml x = Picture();
  ASSERT_EQ(x.Error, "");
  // One element per object, of the kind's shape.
  const std::pair<std::pair<const char*, const char*>, size_t> counts[] = {
      {{"line", "track"}, 1}, {{"path", "arc"}, 2},   {{"circle", "arc"}, 1},
      {{"circle", "pad"}, 1}, {{"rect", "pad"}, 2},   {{"polygon", "pad"}, 1},
      {{"circle", "via"}, 1}, {{"circle", "hole"}, 1}, {{"rect", "fill"}, 1},
      {{"path", "polygon"}, 2}, {{"text", "text"}, 2},
  };
  // Each (element, class) pair must occur exactly the given number of times. The only hole counted
  // is the via's.
  for (const auto& [shape, n] : counts)
    EXPECT_EQ(x.Count(shape.first, shape.second), n) << shape.first << " " << shape.second;

  // Mils with Y downwards.
  const Element& track = *x.All("line", "track")[0];
  EXPECT_EQ(track.Attr("x2"), "100");
  EXPECT_EQ(track.Attr("y2"), "-50");
  EXPECT_EQ(track.Attr("stroke-width"), "12");
  // Counter-clockwise with Y up: sweep flag 0; past 180 degrees the large arc.
  const auto arcs = x.All("path", "arc");
  // A quarter arc from angle 0 at (1100, 0) to 90 degrees at board (1000, 100), which turned is
  // (1000, -100). The flags 0 0 mean the small arc, swept anticlockwise in SVG terms.
  EXPECT_EQ(arcs[0]->Attr("d"), "M1100 0 A100 100 0 0 0 1000 -100");
  EXPECT_EQ(arcs[0]->Attr("stroke-width"), "10");
  // Sweeping 270 degrees sets the large-arc flag. The end at board (1000, -100) turns to (1000,
  // 100).
  EXPECT_EQ(arcs[1]->Attr("d"), "M1100 0 A100 100 0 1 0 1000 100");
  EXPECT_EQ(x.All("circle", "arc")[0]->Attr("r"), "40");

  const auto rects = x.All("rect", "pad");
  EXPECT_EQ(rects[0]->Attr("width"), "60");
  EXPECT_EQ(rects[0]->Attr("height"), "40");
  EXPECT_EQ(rects[0]->Attr("transform"), "rotate(-30 200 -200)");
  EXPECT_EQ(rects[0]->Attr("rx"), "");
  EXPECT_EQ(rects[1]->Attr("rx"), "20");  // an oblong round pad
  EXPECT_EQ(x.All("circle", "pad")[0]->Attr("r"), "30");
  // Each blank-separated token of points is taken as one corner.
  std::istringstream octagon(x.All("polygon", "pad")[0]->Attr("points"));
  int corners = 0;
  for (std::string p; octagon >> p;) ++corners;
  EXPECT_EQ(corners, 8);

  // The via's ring and its hole (the host's defaults: 50 and 28 mil).
  EXPECT_EQ(x.All("circle", "via")[0]->Attr("r"), "25");
  // The default 50-mil via gives r 25 and its 28-mil hole gives r 14. The ring sits in the
  // multi-layer group, the hole in the holes group.
  EXPECT_EQ(x.All("circle", "via")[0]->Layer, std::to_string(tarvex::kMultiLayer));
  EXPECT_EQ(x.All("circle", "hole")[0]->Attr("r"), "14");
  EXPECT_EQ(x.All("circle", "hole")[0]->Layer, "holes");

  const Element& fill = *x.All("rect", "fill")[0];
  EXPECT_EQ(fill.Attr("x") + " " + fill.Attr("y") + " " + fill.Attr("width") + " " + fill.Attr("height"),
            "10 -70 100 50");
  EXPECT_EQ(fill.Attr("transform"), "rotate(-90 60 -45)");

  // A solid pour and a 45-degree hatch whose pattern is defined.
  const auto polygons = x.All("path", "polygon");
  EXPECT_EQ(polygons[0]->Attr("d"), "M0 100 L100 100 L100 200 Z");
  EXPECT_EQ(polygons[0]->Attr("fill"), "");
  const std::string hatch = polygons[1]->Attr("fill");
  ASSERT_EQ(hatch.rfind("url(#", 0), 0u) << hatch;
  // Strips "url(#" and ")" to leave the pattern id; "url(#h1)", for example, gives "h1".
  const std::string id = hatch.substr(5, hatch.size() - 6);
  bool defined = false;
  for (const Element& e : x.Elements)
    if (e.Name == "pattern" && e.Attr("id") == id) {
      defined = true;
      EXPECT_EQ(e.Attr("width"), "20");
      EXPECT_EQ(e.Attr("patternTransform"), "rotate(45)");
    }
  EXPECT_TRUE(defined) << id;

  // Texts: at their height, 2/3 of it per character, turned and mirrored;
  // the bottom overlay's text comes first.
  const auto texts = x.All("text", "text");
  // Groups are drawn bottom first, so the bottom-overlay text comes before R12 although it was
  // added later.
  EXPECT_EQ(texts[0]->Text, "AB");
  EXPECT_EQ(texts[0]->Attr("transform"), "translate(500 300) scale(-1 1)");
  EXPECT_EQ(texts[0]->Attr("textLength"), "40");
  EXPECT_EQ(texts[0]->Layer, std::to_string(tarvex::kBottomOverlay));
  EXPECT_EQ(texts[1]->Text, "R12");
  EXPECT_EQ(texts[1]->Attr("transform"), "translate(0 300) rotate(-90)");
  EXPECT_EQ(texts[1]->Attr("textLength"), "120");
  EXPECT_EQ(texts[1]->Attr("font-size"), "84");  // 60 mil high

  // The viewBox holds every object's host rectangle (texts by the host's
  // stroke-font model), Y turned.
  const Box view = ViewBox(*x.All("svg", "board")[0]);
  // Each object's host rectangle, in mils with Y negated (so Y2 becomes the top edge), must fit
  // inside the board panel's viewBox at both corners.
  for (THandle h : host.ContainerObjects(board)) {
    tarvex::Rect r;
    ASSERT_TRUE(host.BoundingRectangle(h, r));
    EXPECT_TRUE(view.Holds(r.X1 / 1e4, -r.Y2 / 1e4) && view.Holds(r.X2 / 1e4, -r.Y1 / 1e4))
        << "object " << h << " outside the viewBox";
  }
}

TEST_F(SvgPicture, LayersInTheirColoursBottomFirst) {
  // Horizontal 100-mil tracks, one per call, told apart by their Y.
  const auto track = [&](uint8_t layer, int32_t y) {
    Add(tarvex::kTrack, board, [&](Object& o) { o.Layer = layer, o.Y = o.Y2 = y, o.X2 = 100 * kMil; });
  };
  track(tarvex::kTopOverlay, 0);
  track(tarvex::kTopLayer, 10 * kMil);
  // kMidLayer1 + 2, which the legend names "Mid Layer 3".
  track(tarvex::kMidLayer1 + 2, 20 * kMil);
  track(tarvex::kBottomLayer, 30 * kMil);
  track(tarvex::kTopLayer, 40 * kMil);
  track(tarvex::kMechanical1, 50 * kMil);
  const Xml x = Picture();
  ASSERT_EQ(x.Error, "");

  std::vector<std::string> order;
  std::map<std::string, std::string> colour;
  for (const Element& e : x.Elements)
    if (e.Is("g", "layer")) {
      order.push_back(e.Attr("data-layer"));
      colour[e.Attr("data-name")] = e.Attr("stroke");
    }
  // One group per layer in use, bottom layer first. The two top-layer tracks share one group, so
  // six tracks give five groups.
  EXPECT_EQ(order, (std::vector<std::string>{"32", "4", "1", "33", "57"}));
  EXPECT_EQ(colour["Top Layer"], "#FF0000");
  EXPECT_EQ(colour["Bottom Layer"], "#3A5BFF");
  EXPECT_EQ(colour["Top Overlay"], "#FFFF00");
  EXPECT_EQ(colour.size(), 5u);
  // Every pair of the five stroke colours must differ.
  for (const auto& [name, c] : colour) {
    for (const auto& [other, d] : colour) {
      if (name != other) {
        EXPECT_NE(c, d) << name << " and " << other;
      }
    }
  }
  // Objects stay in board order within their layer.
  const auto tracks = x.All("line", "track");
  std::vector<std::string> topYs;
  for (const Element* t : tracks)
    if (t->Layer == "1") topYs.push_back(t->Attr("y1"));
  // Both top-layer tracks appear in the order they were added: Y 10, then 40, turned to -10 and
  // -40.
  EXPECT_EQ(topYs, (std::vector<std::string>{"-10", "-40"}));

  // The legend: the layers drawn, top first, with their counts.
  std::vector<std::string> legend;
  for (const Element& e : x.Elements)
    if (e.Is("text", "legend-label")) legend.push_back(e.Text);
  // The legend lists the same five layers in reverse drawing order, each with its object count.
  EXPECT_EQ(legend, (std::vector<std::string>{"Mechanical Layer 1 (1)", "Top Overlay (1)",
                                              "Top Layer (2)", "Mid Layer 3 (1)",
                                              "Bottom Layer (1)"}));
}

// Every layer a board may draw at once keeps a colour of its own in the
// legend: no two closer than 40 in RGB, mid and mechanical layers no purple
// (only the keep-out and the solder masks are), and the holes' swatch has a
// light rim on the dark page.
TEST_F(SvgPicture, TheLegendsColoursStayApart) {
  // Eleven named layers plus 10 mid, 8 mechanical and 8 plane layers make 37, each carrying one
  // track.
  std::vector<uint8_t> layers = {tarvex::kTopLayer, tarvex::kBottomLayer, tarvex::kTopOverlay,
                                 tarvex::kBottomOverlay, tarvex::kTopPaste, tarvex::kBottomPaste,
                                 tarvex::kTopSolder, tarvex::kBottomSolder, tarvex::kKeepOutLayer,
                                 tarvex::kDrillGuide, tarvex::kDrillDrawing};
  for (int i = 0; i < 10; ++i) layers.push_back(static_cast<uint8_t>(tarvex::kMidLayer1 + i));
  for (int i = 0; i < 8; ++i) layers.push_back(static_cast<uint8_t>(tarvex::kMechanical1 + i));
  for (int i = 0; i < 8; ++i) layers.push_back(static_cast<uint8_t>(tarvex::kInternalPlane1 + i));
  for (uint8_t layer : layers)
    Add(tarvex::kTrack, board, [&](Object& o) { o.Layer = layer, o.X2 = 100 * kMil; });
  // The via adds two more legend entries, its multi-layer and its holes. That makes 39 swatches
  // and 741 pairs compared below.
  Add(tarvex::kVia, board, [](Object& o) { o.X = 50 * kMil, o.Size = 40 * kMil, o.HoleSize = 20 * kMil; });
  const Xml x = Picture();
  ASSERT_EQ(x.Error, "");
  struct Swatch {
    std::string Name, Fill;
    int R, G, B;
  };
  std::vector<Swatch> swatches;
  const auto labels = x.All("text", "legend-label");
  const auto rects = x.All("rect", "swatch");
  // Labels and swatches are paired by position, so both lists must be the same length.
  ASSERT_EQ(labels.size(), rects.size());
  ASSERT_EQ(rects.size(), layers.size() + 2);  // the via's multi-layer and its hole
  for (size_t i = 0; i < rects.size(); ++i) {
    const std::string fill = rects[i]->Attr("fill");
    ASSERT_EQ(fill.size(), 7u) << fill;
    // "#3A5BFF" parses to 0x3A5BFF: R 58, G 91, B 255.
    const int rgb = std::stoi(fill.substr(1), nullptr, 16);
    swatches.push_back({labels[i]->Text, fill, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF});
  }
  for (size_t i = 0; i < swatches.size(); ++i)
    for (size_t j = i + 1; j < swatches.size(); ++j) {
      const Swatch &a = swatches[i], &b = swatches[j];
      // Straight-line distance in RGB. For #FF0000 and #3A5BFF it is sqrt(197² + 91² + 255²),
      // about 335.
      const double distance = std::hypot(a.R - b.R, a.G - b.G, a.B - b.B);
      EXPECT_GE(distance, 40) << a.Name << " " << a.Fill << " and " << b.Name << " " << b.Fill;
    }
  for (const Swatch& s : swatches) {
    // Keep-out, solder and internal-plane layers are exempt from the purple rule, matched by their
    // legend labels.
    const bool may = s.Name.rfind("Keep Out", 0) == 0 || s.Name.find("Solder") != std::string::npos ||
                     s.Name.rfind("Internal Plane", 0) == 0;
    // Purple: red and blue both well above green.
    const bool purple = std::min(s.R, s.B) - s.G > 60;
    // For example, #FF00FF gives min(255, 255) - 0 = 255, above 60, so it is purple. #3A5BFF gives
    // 58 - 91, below 0, so it is not.
    EXPECT_TRUE(may || !purple) << s.Name << " " << s.Fill;
  }
  const Element* holes = nullptr;
  // The holes swatch is found by its label, with either case of the first letter.
  for (size_t i = 0; i < rects.size(); ++i)
    if (labels[i]->Text.rfind("Holes", 0) == 0 || labels[i]->Text.rfind("holes", 0) == 0) holes = rects[i];
  ASSERT_NE(holes, nullptr);
  const int rim = std::stoi(holes->Attr("stroke").substr(1), nullptr, 16);
  // Every channel of the rim must exceed 0xC0 (192).
  EXPECT_GT(std::min({rim >> 16, (rim >> 8) & 0xFF, rim & 0xFF}), 0xC0) << holes->Attr("stroke");
  // The holes group is stroked in the same colour as its swatch.
  EXPECT_EQ(x.All("g", "holes").at(0)->Attr("stroke"), holes->Attr("stroke"));
}

TEST_F(SvgPicture, MultiLayerPadsShowTheirStackPerLayer) {
  // A four-layer stack: top, mid 1, mid 2, bottom.
  tarvex::Document* d = host.GetDocumentMutable(board);
  // NextLayer links make the stack top, mid 1, mid 2, bottom.
  d->Layers[tarvex::kTopLayer].NextLayer = tarvex::kMidLayer1;
  d->Layers[tarvex::kMidLayer1].NextLayer = tarvex::kMidLayer1 + 1;
  d->Layers[tarvex::kMidLayer1 + 1].NextLayer = tarvex::kBottomLayer;
  // Stack mode 0: one shape, drawn once on the multi-layer.
  Add(tarvex::kPad, board, [](Object&) {});
  // Top, middle, bottom: the bottom differs, the middle is the top's.
  Add(tarvex::kPad, board, [](Object& o) {
    o.X = 200 * kMil;
    o.StackMode = tarvex::kStackTopMidBottom;
    o.BottomXSize = o.BottomYSize = 90 * kMil;
    o.BottomShape = tarvex::kRectangle;
  });
  // Per layer: mid layer 2 larger; a layer with no size shows nothing.
  Add(tarvex::kPad, board, [](Object& o) {
    o.X = 400 * kMil;
    o.StackMode = tarvex::kStackPerLayer;
    for (int l = tarvex::kTopLayer; l <= tarvex::kBottomLayer; ++l) {
      o.Records().XSizeOnLayer[static_cast<size_t>(l)] = o.Records().YSizeOnLayer[static_cast<size_t>(l)] = 50 * kMil;
      o.Records().ShapeOnLayer[static_cast<size_t>(l)] = tarvex::kRound;
    }
    o.Records().XSizeOnLayer[tarvex::kMidLayer1 + 1] = 70 * kMil;
    o.Records().YSizeOnLayer[tarvex::kMidLayer1 + 1] = 30 * kMil;
    o.Records().ShapeOnLayer[tarvex::kMidLayer1 + 1] = tarvex::kOctagonal;
    o.Records().XSizeOnLayer[tarvex::kBottomLayer] = 0;
  });
  const Xml x = Picture();
  ASSERT_EQ(x.Error, "");
  std::vector<std::string> seen;
  for (const Element& e : x.Elements)
    if (e.Attr("class") == "pad") {
      // Circles report r and other shapes width. A polygon has neither, hence the empty size in "3
      // polygon ".
      const std::string size = e.Name == "circle" ? e.Attr("r") : e.Attr("width");
      seen.push_back(e.Layer + " " + e.Name + " " + size);
    }
  // Groups come bottom first. The third pad's mid layer 1 and its zero-width bottom add nothing of
  // their own.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "32 rect 90",       // the second pad's bottom
                      "3 polygon ",       // the third pad's mid layer 2
                      "74 circle 30",     // the top shapes, seen from above
                      "74 circle 30", "74 circle 25"}));
  // One hole per pad, whatever its stack mode.
  EXPECT_EQ(x.Count("circle", "hole"), 3u);
}

TEST_F(SvgPicture, ComponentsDrawTheirPrimitivesAndShownTexts) {
  THandle comp = 0;
  // The component holds the handles of its designator and comment texts. CommentVisible 0 hides
  // the comment from the start.
  comp = Add(tarvex::kComponent, board, [](Object& o) { o.CommentVisible = 0; });
  Object* c = host.GetObjectMutable(comp);
  ASSERT_NE(c, nullptr);
  // Handles are kept rather than pointers.
  const THandle designator = c->DesignatorText, comment = c->CommentText;
  host.GetObjectMutable(designator)->Text = "U7";
  host.GetObjectMutable(comment)->Text = "hidden value";
  Add(tarvex::kPad, comp, [](Object& o) { o.X = 100 * kMil; });
  Add(tarvex::kTrack, comp, [](Object& o) { o.Layer = tarvex::kTopOverlay, o.X2 = 200 * kMil; });
  Add(tarvex::kText, comp, [](Object& o) { o.Text = "pin 1"; });
  Xml x = Picture();
  ASSERT_EQ(x.Error, "");
  EXPECT_EQ(x.Count("circle", "pad"), 1u);
  EXPECT_EQ(x.Count("line", "track"), 1u);
  std::vector<std::string> texts;
  for (const Element* t : x.All("text", "text")) texts.push_back(t->Text);
  // The component's own text comes first, then the designator. The hidden comment is left out.
  EXPECT_EQ(texts, (std::vector<std::string>{"pin 1", "U7"}));

  // Shown comment, hidden designator.
  c = host.GetObjectMutable(comp);
  // The object is fetched again after the other objects were added, rather than reusing c.
  c->DesignatorVisible = 0;
  c->CommentVisible = 1;
  x = Picture();
  texts.clear();
  for (const Element* t : x.All("text", "text")) texts.push_back(t->Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"pin 1", "hidden value"}));
  // The title counts what the document holds, hidden texts included.
  ASSERT_EQ(x.Count("text", "summary"), 1u);
  const std::string summary = x.All("text", "summary")[0]->Text;
  EXPECT_NE(summary.find("1 component"), std::string::npos) << summary;
  // Counts pin 1, the designator and the comment: three texts, although only two are drawn.
  EXPECT_NE(summary.find("3 texts"), std::string::npos) << summary;
  // The title is the file name of the document's path, without its folders.
  EXPECT_EQ(x.All("text", "title")[0]->Text, "tiny.PcbDoc");
}

TEST_F(SvgPicture, TextsBecomeUtf8FromTheirCodePage) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  // Each pair is an input and the XmlText output expected for it.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"A<&>\"'", "A&lt;&amp;&gt;&quot;'"},
      {"\xE9\xFC\xB5", "\xC3\xA9\xC3\xBC\xC2\xB5"},      // é ü µ
      {"\x80\x9F\x8A", "\xE2\x82\xAC\xC5\xB8\xC5\xA0"},  // € Ÿ Š
      {"\x81\x8D\x8F\x90\x9D", bad + bad + bad + bad + bad},  // undefined in the code page
      {std::string("a\0b\x01\x7F", 5), "a" + bad + "b" + bad + bad},
  };
  // The apostrophe stays as it is; only <, &, > and " are escaped.
  for (const auto& [in, expected] : cases) EXPECT_EQ(pcbhost::XmlText(in), expected) << in;

  // In a document: the text and the file name of the title. A file name
  // that is UTF-8 stays as it is.
  Add(tarvex::kText, board, [](Object& o) { o.Text = "<\xE9\x80\x01>"; });
  // A name that is already UTF-8 is kept. Its '&' is escaped in the SVG and decoded back by Parse.
  const THandle named = host.NewDocument("PCB", "/boards/pl\xC3\xA4tt & \xC2\xB5.PcbDoc");
  // This name is not valid UTF-8, so it is read in the code page.
  const THandle latin = host.NewDocument("PCB", "/boards/pl\xE4tt.PcbDoc");
  Xml x = Picture();
  ASSERT_EQ(x.Error, "");
  // A single text combines an escaped bracket, code-page bytes and a control byte that becomes
  // U+FFFD.
  EXPECT_EQ(x.All("text", "text")[0]->Text, "<\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD>");
  for (const auto& [document, title] :
       {std::pair{named, std::string("pl\xC3\xA4tt & \xC2\xB5.PcbDoc")},
        std::pair{latin, std::string("pl\xC3\xA4tt.PcbDoc")}}) {
    // Each document is drawn on its own. Parse decodes the escaped '&' before the comparison.
    x = Parse(Svg(document));
    ASSERT_EQ(x.Error, "");
    EXPECT_EQ(x.All("text", "title")[0]->Text, title);
  }
}

// The one conversion of the writers: every byte of every code page gives
// valid UTF-8, one character per byte; bytes a code page leaves undefined
// give U+FFFD.
TEST(CodePage, EveryByteOfEveryCodePageGivesOneCharacterOfValidUtf8) {
  using pcbhost::CodePage;
  const std::string bad = "\xEF\xBF\xBD";
  const struct {
    CodePage Page;
    std::string In, Out;
  } cases[] = {
      {CodePage::Cp1252, "\x80\xE9\xFF", "\xE2\x82\xAC\xC3\xA9\xC3\xBF"},   // € é ÿ
      {CodePage::Cp1251, "\xC0\xE0\xFF", "\xD0\x90\xD0\xB0\xD1\x8F"},       // А а я
      {CodePage::Cp1251, "\x88\xA8\xB9", "\xE2\x82\xAC\xD0\x81\xE2\x84\x96"},  // € Ё №
      {CodePage::Cp1250, "\x8A\xA3\xF8", "\xC5\xA0\xC5\x81\xC5\x99"},       // Š Ł ř
      {CodePage::Cp1252, "\x81\x9D", bad + bad},
      {CodePage::Cp1251, "\x98", bad},
      {CodePage::Cp1250, "\x81\x83\x88\x90\x98", bad + bad + bad + bad + bad},
  };
  for (const auto& c : cases) EXPECT_EQ(pcbhost::CodePageToUtf8(c.In, c.Page), c.Out) << c.In;

  std::string all;
  // All 256 byte values in order, so each page's whole table is converted at once.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (CodePage page : {CodePage::Cp1252, CodePage::Cp1251, CodePage::Cp1250}) {
    const std::string out = pcbhost::CodePageToUtf8(all, page);
    EXPECT_TRUE(ValidUtf8(out));
    EXPECT_TRUE(pcbhost::IsUtf8(out));
    size_t characters = 0;
    // Stepping by sequence length counts characters. A count of 256 means every byte, undefined
    // ones included, gave exactly one.
    for (size_t i = 0; i < out.size(); i += pcbhost::Utf8SequenceLength(out, i)) ++characters;
    EXPECT_EQ(characters, 256u);
  }

  CodePage page = CodePage::Cp1252;
  // Only the exact number of a supported page is accepted.
  EXPECT_TRUE(pcbhost::CodePageOfNumber("1251", page));
  EXPECT_EQ(page, CodePage::Cp1251);
  // Empty, unsupported, extended and signed forms are all refused.
  for (const char* number : {"", "1253", "65001", "12510", "-1252"})
    EXPECT_FALSE(pcbhost::CodePageOfNumber(number, page)) << number;
}

TEST(CodePage, NamesThatAreNotUtf8AreReadInTheCodePage) {
  using pcbhost::CodePage;
  const struct {
    std::string In, Out;
  } cases[] = {
      {"pl\xC3\xA4tt", "pl\xC3\xA4tt"},           // UTF-8 stays
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},   // also beyond U+FFFF
      {"a\xC3", "a\xC3\x83"},                     // cut short
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},           // overlong
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},       // cut short
      {"\xBF\xC3\xA4", "\xC2\xBF\xC3\x83\xC2\xA4"},  // stray continuation byte
  };
  // One invalid sequence anywhere makes the whole name be read byte by byte in the code page. So
  // in the last case the valid C3 A4 after the stray byte is converted as well.
  for (const auto& c : cases) {
    EXPECT_EQ(pcbhost::NameToUtf8(c.In, CodePage::Cp1252), c.Out) << c.In;
  }
  // XmlText can take the code page as a second argument; here the middle byte is read in Cp1251
  // between escaped brackets.
  EXPECT_EQ(pcbhost::XmlText("<\xC0>", CodePage::Cp1251), "&lt;\xD0\x90&gt;");
}

TEST_F(SvgPicture, LayersChosenAreTheOnlyOnesDrawn) {
  Add(tarvex::kTrack, board, [](Object& o) { o.Layer = tarvex::kTopLayer, o.X2 = 100 * kMil; });
  Add(tarvex::kTrack, board, [](Object& o) {
    o.Layer = tarvex::kBottomLayer, o.X = 5000 * kMil, o.X2 = 5100 * kMil;
  });
  Add(tarvex::kVia, board, [](Object& o) { o.X = 50 * kMil; });
  const auto draw = [&](std::initializer_list<int> layers) {
    // Once Layers holds a set, only the layers whose bits are set are drawn.
    pcbhost::SvgOptions options;
    options.Layers.emplace();
    // The bit index is the layer number.
    for (int l : layers) options.Layers->set(static_cast<size_t>(l));
    std::ostringstream out;
    EXPECT_TRUE(pcbhost::WriteDocumentSvg(host, board, out, options));
    const Xml x = Parse(out.str());
    EXPECT_EQ(x.Error, "") << out.str();
    return x;
  };
  const auto groups = [](const Xml& x) {
    std::vector<std::string> layers;
    for (const Element& e : x.Elements)
      if (e.Is("g", "layer")) layers.push_back(e.Attr("data-layer"));
    return layers;
  };
  Xml x = draw({tarvex::kTopLayer});
  EXPECT_EQ(groups(x), std::vector<std::string>{"1"});
  // The via lies on the multi-layer, which was not chosen, so neither its ring nor its hole is
  // drawn.
  EXPECT_EQ(x.Count("circle", "via") + x.Count("circle", "hole"), 0u);
  EXPECT_EQ(x.Count("rect", "swatch"), 1u);
  // The view shows what is drawn: the bottom track far away is not in it.
  EXPECT_LT(ViewBox(*x.All("svg", "board")[0]).W, 1000);
  // The title still counts the document.
  EXPECT_NE(x.All("text", "summary")[0]->Text.find("2 tracks"), std::string::npos);

  x = draw({tarvex::kBottomLayer, tarvex::kMultiLayer});
  // A group for the bottom layer, then one for the multi-layer.
  EXPECT_EQ(groups(x), (std::vector<std::string>{"32", "74"}));
  EXPECT_EQ(x.Count("circle", "via"), 1u);
  EXPECT_EQ(x.Count("circle", "hole"), 1u);

  // Names match without regard to case, and a layer number written as text is accepted. "No Layer"
  // is layer 0.
  const std::pair<const char*, int> names[] = {
      {"Top Layer", tarvex::kTopLayer}, {"top layer", tarvex::kTopLayer},
      {"MULTI LAYER", tarvex::kMultiLayer}, {"No Layer", 0}, {"32", tarvex::kBottomLayer}};
  for (const auto& [name, id] : names) {
    int layer = -1;
    EXPECT_TRUE(pcbhost::LayerOfName(name, layer)) << name;
    EXPECT_EQ(layer, id) << name;
  }
  // A partial name, a number outside the host's layers, a negative number and a trailing character
  // are all refused.
  for (const char* name : {"", "Top", "83", "-1", "1x"}) {
    int layer = -1;
    EXPECT_FALSE(pcbhost::LayerOfName(name, layer)) << name;
  }
}

TEST_F(SvgPicture, EmptyAndOddDocumentsStillGiveAPicture) {
  // With no objects the viewBox still has positive size, and no layer groups or swatches appear.
  Xml x = Picture();
  ASSERT_EQ(x.Error, "");
  ASSERT_EQ(x.Count("svg", "board"), 1u);
  const Box view = ViewBox(*x.All("svg", "board")[0]);
  EXPECT_GT(view.W, 0);
  EXPECT_GT(view.H, 0);
  EXPECT_EQ(x.Count("g", "layer"), 0u);
  EXPECT_EQ(x.Count("rect", "swatch"), 0u);
  EXPECT_NE(x.All("text", "summary")[0]->Text.find("no objects"), std::string::npos);

  // Values no editor would write: no number of the picture is "nan" or
  // "inf", nothing is read past a polygon's records, the picture stays
  // well-formed.
  Add(tarvex::kArc, board, [](Object& o) {
    // A NaN start angle and a huge end angle.
    o.Radius = 10 * kMil, o.StartAngle = std::nan(""), o.EndAngle = 1e308;
  });
  // A negative radius with equal angles.
  Add(tarvex::kArc, board, [](Object& o) { o.Radius = -5, o.StartAngle = 10, o.EndAngle = 10; });
  Add(tarvex::kText, board, [](Object& o) { o.Text = "x", o.Rotation = -std::numeric_limits<double>::infinity(); });
  Add(tarvex::kTrack, board, [](Object& o) {
    // Coordinates at the int32 limits and a negative width.
    o.X = std::numeric_limits<int32_t>::min(), o.Y = std::numeric_limits<int32_t>::min();
    o.X2 = std::numeric_limits<int32_t>::max(), o.Width = -3;
  });
  // A zero size and a shape number outside the known shapes.
  Add(tarvex::kPad, board, [](Object& o) { o.TopXSize = 0, o.TopShape = 9; });
  // VertexCount far beyond the stored vertices, and an unknown hatch style.
  Add(tarvex::kPolygon, board, [](Object& o) { o.VertexCount = 100000, o.HatchStyle = 77; });
  // Layer 200 does not exist in the host.
  Add(tarvex::kFill, board, [](Object& o) { o.Layer = 200, o.X2 = kMil, o.Y2 = kMil; });
  const std::string text = Svg(board);
  x = Parse(text);
  ASSERT_EQ(x.Error, "") << text;
  // Checked over the whole text, so no number anywhere may print as nan or inf.
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  // The fill of a layer the host does not have is drawn with the objects
  // of no layer.
  ASSERT_EQ(x.Count("rect", "fill"), 1u);
  const Element& fill = *x.All("rect", "fill")[0];
  EXPECT_EQ(fill.Layer, "0");
  // Its enclosing group is the one named "No Layer".
  EXPECT_EQ(x.Elements[static_cast<size_t>(fill.Parent)].Attr("data-name"), "No Layer");
}

TEST_F(SvgPicture, LibraryDrawsEachComponentOnItsOwn) {
  const THandle lib = host.NewDocument("PCBLib", "/boards/parts.PcbLib");
  ASSERT_TRUE(host.AddLibraryComponent(lib, "R0805"));
  // Objects added to lib go to the component added last. The track count of the first panel below
  // confirms this.
  Add(tarvex::kTrack, lib, [](Object& o) { o.X2 = 100 * kMil; });
  ASSERT_TRUE(host.AddLibraryComponent(lib, "BIG"));
  Add(tarvex::kTrack, lib, [](Object& o) { o.X = 5000 * kMil, o.X2 = 9000 * kMil; });
  Add(tarvex::kPad, lib, [](Object& o) { o.X = 5000 * kMil; });
  const Xml x = Parse(Svg(lib));
  ASSERT_EQ(x.Error, "");
  // One svg panel of class board per component, in library order.
  const auto panels = x.All("svg", "board");
  ASSERT_EQ(panels.size(), 2u);
  std::vector<std::string> captions;
  for (const Element* e : x.All("text", "caption")) captions.push_back(e->Text);
  EXPECT_EQ(captions, (std::vector<std::string>{"R0805", "BIG"}));
  // Each panel shows its own component, all at one scale: square views of
  // one side (the largest component's) in cells of one size, each about its
  // component's centre.
  const Box small = ViewBox(*panels[0]), big = ViewBox(*panels[1]);
  EXPECT_TRUE(small.Holds(0, 0) && small.Holds(100, 0));
  EXPECT_TRUE(big.Holds(5000, 0) && big.Holds(9000, 0));
  EXPECT_FALSE(big.Holds(0, 0));
  EXPECT_FALSE(small.Holds(5000, 0));
  // Both panels share one side, set by BIG's extent of over 4000 mil, so both are drawn at one
  // scale.
  EXPECT_EQ(small.W, big.W);
  EXPECT_EQ(small.W, small.H);
  EXPECT_GT(big.W, 4000);
  EXPECT_EQ(panels[0]->Attr("width"), panels[1]->Attr("width"));
  EXPECT_NEAR(small.X + small.W / 2, 50, 1);
  // The track from 5000 to 9000 mil centres at 7000; the pad at 5000 moves the centre slightly
  // below that.
  EXPECT_NEAR(big.X + big.W / 2, 7000, 50);  // the pad widens the left side
  // The scale bar below them: a round length, drawn at the cells' scale.
  const auto bars = x.All("g", "scale-bar");
  ASSERT_EQ(bars.size(), 1u);
  // data-mil is the bar's length in mils.
  const double mil = bars[0]->Num("data-mil");
  EXPECT_EQ(mil, 1000);  // a quarter of a cell is about 1100 mil
  const Element* line = nullptr;
  const Element* label = nullptr;
  // The bar's children are its line and its label; any child that is not a line is taken as the
  // label.
  for (const Element& e : x.Elements)
    if (e.Parent >= 0 && &x.Elements[static_cast<size_t>(e.Parent)] == bars[0])
      (e.Name == "line" ? line : label) = &e;
  ASSERT_TRUE(line && label);
  // The drawn length is mils times pixels per mil, that is, panel width over viewBox width. For
  // example, a 400-wide panel over a 4400-mil view gives 1000 x 400 / 4400, about 90.9.
  EXPECT_NEAR(line->Num("x2") - line->Num("x1"), mil * panels[0]->Num("width") / big.W, 0.01);
  EXPECT_EQ(label->Text, "1000 mil");
  size_t inFirst = 0;
  for (const Element& e : x.Elements) {
    // Counts only the tracks before the second panel starts, which must all be R0805's.
    if (&e == panels[1]) break;
    inFirst += e.Is("line", "track");
  }
  EXPECT_EQ(inFirst, 1u);
  // The summary counts the library's components.
  EXPECT_NE(x.All("text", "summary")[0]->Text.find("2 library components"), std::string::npos);
}

TEST_F(SvgPicture, NotADocumentWritesNothing) {
  std::ostringstream out;
  // Handle 0 names no document.
  EXPECT_FALSE(pcbhost::WriteDocumentSvg(host, 0, out));
  // A track's handle is not a document either. Neither call writes anything.
  const THandle track = api.PcbApi_CreateObject(tarvex::kTrack);
  EXPECT_FALSE(pcbhost::WriteDocumentSvg(host, track, out));
  EXPECT_EQ(out.str(), "");
}

// ---- pcbhost end to end -------------------------------------------------------------------

using pcbhosttest::Quote;
using pcbhosttest::Slurp;

class PcbhostSvg : public pcbhosttest::PcbhostTest {
 protected:
  // The prefix of this fixture's temporary folder.
  PcbhostSvg() : PcbhostTest("pcbhost_svg_") {}
  using Result = pcbhosttest::Result;
};

TEST_F(PcbhostSvg, ImportDrawsTheBoardTheSameEveryTime) {
  // A board in the test plug-in's text format, written into the fixture's folder.
  const std::string board = Write("demo.tbd",
                                  "TESTBOARD demo\n"
                                  "NET GND\n"
                                  "TRACK 1 0 0 100 0 10 GND\n"
                                  "TRACK 32 0 0 0 25.4 8\n"
                                  "COMP U1 SO8 500 300 90 T\n"
                                  "COMP U2 SO8 800 300 0 B\n"
                                  "POLY 1 0 0 100 0 100 100\n");
  const std::string a = (folder / "a.svg").string(), b = (folder / "b.svg").string();
  const Result r1 = Run("import " + Quote(board) + " --plugin HostTestPlugin --svg " + Quote(a));
  // The second run also writes JSON, which must not change the picture. Comparing both SVG files
  // byte for byte shows the output is the same every run.
  const Result r2 = Run("import " + Quote(board) + " --plugin HostTestPlugin --json " +
                        Quote((folder / "b.json").string()) + " --svg " + Quote(b));
  ASSERT_EQ(r1.code, 0) << r1.err;
  ASSERT_EQ(r2.code, 0) << r2.err;
  const std::string svg = Slurp(a);
  EXPECT_EQ(svg, Slurp(b));
  EXPECT_FALSE(Slurp(folder / "b.json").empty());

  const Xml x = Parse(svg);
  ASSERT_EQ(x.Error, "") << svg;
  // Two board tracks and one overlay track per component; a pad and a
  // designator per component (comments are hidden); one polygon.
  EXPECT_EQ(x.Count("line", "track"), 4u);
  EXPECT_EQ(x.Count("circle", "pad"), 2u);
  EXPECT_EQ(x.Count("circle", "hole"), 2u);
  EXPECT_EQ(x.Count("text", "text"), 2u);
  EXPECT_EQ(x.Count("path", "polygon"), 1u);
  // The top track red, the bottom track blue, Y turned downwards.
  std::map<std::string, std::string> colours;
  for (const Element& e : x.Elements)
    if (e.Is("g", "layer")) colours[e.Attr("data-layer")] = e.Attr("stroke");
  std::map<std::string, std::string> colourOfTrackTo;  // by its end point
  for (const Element* t : x.All("line", "track"))
    colourOfTrackTo[t->Attr("x2") + " " + t->Attr("y2")] = colours[t->Layer];
  // Each track's colour is taken from its layer group: the top-layer track is red, the
  // bottom-layer one blue.
  EXPECT_EQ(colourOfTrackTo["100 0"], "#FF0000");
  // 25.4 mil stays a decimal, with Y turned to -25.4.
  EXPECT_EQ(colourOfTrackTo["0 -25.4"], "#3A5BFF");
  EXPECT_EQ(x.All("circle", "pad")[0]->Attr("cy"), "-400");  // U1's pad at (500, 400) mil
  EXPECT_EQ(x.All("text", "title")[0]->Text, "demo.tbd");
}

TEST_F(PcbhostSvg, EmptyBoardStandardOutputAndBadPaths) {
  const std::string empty = Write("empty.tbd", "TESTBOARD\n");
  // An empty board: a picture all the same. On standard output the
  // summary goes to standard error, so the output is the picture alone.
  Result r = Run("import " + Quote(empty) + " --plugin HostTestPlugin --svg -");
  // "-" sends the picture to standard output.
  ASSERT_EQ(r.code, 0) << r.err;
  const Xml x = Parse(r.out);
  EXPECT_EQ(x.Error, "") << r.out;
  EXPECT_EQ(x.Count("svg", "board"), 1u);
  // The import summary goes to standard error.
  EXPECT_NE(r.err.find("objects: none"), std::string::npos) << r.err;

  // A missing folder, a folder given as the file, both outputs sent to standard output, and --svg
  // with no path.
  const std::string bad[] = {
      "--svg " + Quote((folder / "no-such-folder" / "a.svg").string()),
      "--svg " + Quote(folder.string()),
      "--json - --svg -",
      "--svg",
  };
  for (const std::string& args : bad) {
    r = Run("import " + Quote(empty) + " --plugin HostTestPlugin " + args);
    // Each is a usage error with exit code 2 and a single line on standard error starting
    // "pcbhost: ".
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    EXPECT_EQ(r.err.rfind("pcbhost: ", 0), 0u) << r.err;
  }
}

}  // namespace
