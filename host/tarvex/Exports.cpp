// The PcbApi_ functions of the stand-in host module, exported by their plain
// names with exactly the types of the shared boundary header (checked at the
// end of this file). Every function catches everything: a failure answers the
// failure status (1), a handle of 0 or nothing.
//
// Record functions take the direction first: qdRead (1) copies the host's
// values into the caller's variables, qdWrite (0) and qdWritePlacement (2)
// copy the caller's values into the host object. Any other direction, a
// handle that is not of the record's kind, or a null address answers 1 and
// changes nothing.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/tarvex/Model.h"
#include "hostapi/PcbApiAbi.h"
#include "hostapi/ShortString.h"

using tarvex::Document;
using tarvex::kFail;
using tarvex::kOk;
using tarvex::Model;
using tarvex::Object;
using tarvex::SparseTable;
using tarvex::TheModel;

namespace {

// The model, taken once when the module loads: every exported function
// reaches it, the progress step once per character a reader takes, so not
// through TheModel()'s guard at every call.
Model& gModel = TheModel();

// Each exported function reaches the model through this accessor, so the one guarded lookup in
// TheModel() happens only when gModel is initialised as the module loads. PcbApi_Percent_Update
// skips even this call and names gModel directly.
Model& M() { return gModel; }

// Answers true only when every pointer given is non-null. An empty pack folds to true, so a call
// with no pointers passes.
template <class... P>
bool NonNull(P*... p) {
  // A fold over &&, evaluated left to right; it stops at the first null pointer.
  return ((p != nullptr) && ...);
}

// Accepts the directions 0 to qdWritePlacement (qdWrite 0, qdRead 1, qdWritePlacement 2). For
// example, 3 or 255 fails. This check must come before any Transfer is built, because Transfer
// treats every value other than qdRead as a write.
bool ValidDirection(uint8_t direction) { return direction <= pcbabi::qdWritePlacement; }

// Runs a status-returning body and turns any exception into kFail (1). Exported functions that
// return a handle or nothing cannot use it, because their failure value is 0 or no value at all;
// they keep their own try blocks.
template <class F>
int32_t Guard(F&& body) {
  // The body's own result, normally kOk or kFail, passes through unchanged.
  try {
    return body();
  } catch (...) {
    return kFail;
  }
}

// The text of a short string, cut to `capacity`; empty for none.
std::string_view ShortText(const uint8_t* s, int capacity) {
  // A null pointer gives an empty view, so a write of a missing text stores "". The view points
  // into the caller's buffer, so it must be used or copied before the call returns.
  return s ? hostapi::ShortStringView(s, static_cast<size_t>(capacity)) : std::string_view();
}

// Copies the text out of the caller's buffer so it can be stored in the model after the call.
std::string ReadShort(const uint8_t* s, int capacity) { return std::string(ShortText(s, capacity)); }

// Has no null check of its own. Every caller first passes the pointer through NonNull, through
// Record or BoardRecord, or through an explicit test.
void WriteShort(uint8_t* s, std::string_view text, int capacity) {
  // The capacity is the text limit of that record's field, such as kNameChars or kTextChars, as
  // the boundary header defines it.
  hostapi::ToShortString(text, s, static_cast<size_t>(capacity));
}

// Copies one field in the direction of the call.
struct Transfer {
  // True only for qdRead. qdWrite and qdWritePlacement both copy into the object; any difference
  // between those two is handled by the caller, as in PcbApi_QueryComponent.
  bool read;
  // Explicit, so a bare uint8_t cannot quietly become a Transfer.
  explicit Transfer(uint8_t direction) : read(direction == pcbabi::qdRead) {}
  // P is the caller's type and F the field's type; they need not match.
  template <class P, class F>
  void operator()(P* p, F& field) const {
    // The static_cast goes the other way on a write, so a field can be stored wider or narrower
    // than the boundary type.
    if (read) *p = static_cast<P>(field);
    else field = static_cast<F>(*p);
  }
  // S must accept assign from a string_view and convert to one for WriteShort.
  template <class S>  // std::string or SmallString
  void Text(uint8_t* p, S& field, int capacity) const {
    // A read writes the stored text into the caller's short string. A write assigns the caller's
    // text, cut to the same capacity.
    if (read) WriteShort(p, field, capacity);
    else field.assign(ShortText(p, capacity));
  }
};

// A table of texts of an object, in the direction of the call. A read takes
// what stands (an unmade table reads as empty), and a write of nothing but
// empty texts leaves an unmade table unmade: a board's components write
// their empty source links with every record. `table` gives the table to
// write, made when it is not.
template <size_t N, class Table>
void TransferTexts(uint8_t direction, const SparseTable<std::string, N>& current, Table&& table,
                   uint8_t* const (&p)[N], int capacity) {
  // A read copies all N texts out, so each of the caller's N buffers is filled even when the table
  // holds nothing.
  if (direction == pcbabi::qdRead) {
    // The const `current` is used here, so a read never calls `table` and never makes a table.
    for (size_t i = 0; i < N; ++i) WriteShort(p[i], current[i], capacity);
    // Returns early so the write path below never runs on a read.
    return;
  }
  // A text counts as empty when its first byte is 0. Every pointer here was already checked
  // non-null by Record.
  const bool allEmpty = std::all_of(std::begin(p), std::end(p), [](const uint8_t* s) { return s[0] == 0; });
  // A write of only empty texts to a table that already exists does not return here. It goes on
  // and overwrites every entry with "".
  if (allEmpty && !current.Made()) return;
  // Only here is the table made. For example, a component writing seven empty links makes nothing,
  // but one non-empty link makes the table and stores all seven texts.
  SparseTable<std::string, N>& texts = table();
  // The direction here is always a write (0 or 2), so each Text call copies into texts[i].
  for (size_t i = 0; i < N; ++i) Transfer(direction).Text(p[i], texts[i], capacity);
}

// The object of a record call, or nullptr when the call must answer 1.
template <class... P>
Object* Record(uint8_t direction, uint32_t handle, std::initializer_list<uint8_t> kinds,
               P*... fields) {
  // Both checks come before the lookup, so a bad direction or a null field fails even for a valid
  // handle, and nothing is touched.
  if (!ValidDirection(direction) || !NonNull(fields...)) return nullptr;
  // The kinds list goes to ObjectOfKind unchanged. The bit-field and primitive records pass an
  // empty list.
  return M().ObjectOfKind(handle, kinds);
}

// The same rules as Record, but the handle names a document rather than an object.
template <class... P>
Document* BoardRecord(uint8_t direction, uint32_t board, P*... fields) {
  // Any invalid direction or null field fails before the document is looked up.
  if (!ValidDirection(direction) || !NonNull(fields...)) return nullptr;
  // The mutable document is fetched even for reads, since Transfer writes into it on the write
  // directions.
  return M().GetDocumentMutable(board);
}

// Layer 0 (no layer) is rejected along with anything past kLastLayer. The accepted id is then used
// directly as an index into the document's per-layer tables.
bool ValidLayer(int layer) { return layer >= 1 && layer <= tarvex::kLastLayer; }

}  // namespace

// ---- Objects and containers -------------------------------------------------------

PCB_EXPORT uint32_t PCBAPI_CALL PcbApi_GetCurrentBoardHandle(void) {
  // Handle-returning functions answer 0 on an exception rather than kFail, because 1 could be read
  // as a handle.
  try {
    // Whatever handle the model holds as current is passed out as it stands.
    return M().CurrentBoard();
  } catch (...) {
    return 0;
  }
}

// The kind is passed to the model unchecked. Whatever handle the model answers is returned, and 0
// is returned on an exception.
PCB_EXPORT uint32_t PCBAPI_CALL PcbApi_CreateObject(uint8_t kind) {
  try {
    // The model decides whether the kind is one it can make.
    return M().CreateObject(kind);
  } catch (...) {
    return 0;
  }
}

// Rules are made through their own model call with the rule kind, not through CreateObject.
PCB_EXPORT uint32_t PCBAPI_CALL PcbApi_CreateRuleObject(uint8_t ruleKind) {
  try {
    // An exception answers 0, the same as the other creators.
    return M().CreateRule(ruleKind);
  } catch (...) {
    return 0;
  }
}

// The class is made for one member kind, which PcbApi_QueryClass later reads back as MemberKind.
PCB_EXPORT uint32_t PCBAPI_CALL PcbApi_CreateClassObjectEx(uint8_t memberKind) {
  try {
    // The model's handle is returned unchanged.
    return M().CreateClass(memberKind);
  } catch (...) {
    return 0;
  }
}

// Answers the object's Kind byte, or 0 when the handle names no object.
PCB_EXPORT uint8_t PCBAPI_CALL PcbApi_GetObjectIdFromObjectHandle(uint32_t handle) {
  try {
    const Object* o = M().GetObject(handle);
    // A document handle is not found by GetObject, so it also answers 0 here.
    return o ? o->Kind : 0;
  } catch (...) {
    // 0 is also the answer on an exception, so a caller cannot tell a failure from an unknown
    // handle.
    return 0;
  }
}

// The model's status is returned as it stands; an exception answers 1.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_AddObjectToContainer(uint32_t container, uint32_t object) {
  // Both handles are checked by the model, not here.
  return Guard([&] { return M().AddToContainer(container, object); });
}

// Mirrors AddObjectToContainer, with the same status passing.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_DeleteObjectFromContainer(uint32_t container,
                                                                uint32_t object) {
  // An exception thrown while deleting answers 1.
  return Guard([&] { return M().DeleteFromContainer(container, object); });
}

// The mode argument is accepted for the boundary type but never reaches the model. Only the
// container, kind and layer filter the iteration.
PCB_EXPORT uint32_t PCBAPI_CALL PcbApi_CreateIterator(uint32_t container, uint8_t kind,
                                                      uint8_t /*mode*/, uint8_t layer) {
  try {
    // The iterator handle is created by the model; 0 on an exception.
    return M().CreateIterator(container, kind, layer);
  } catch (...) {
    return 0;
  }
}

// Starts the walk of an iterator from CreateIterator; 0 on an exception.
PCB_EXPORT uint32_t PCBAPI_CALL PcbApi_GetFirstObject(uint32_t iterator) {
  try {
    // The model keeps the iterator's position, so FirstObject and NextObject share that state.
    return M().FirstObject(iterator);
  } catch (...) {
    return 0;
  }
}

// Continues from the position FirstObject or a previous NextObject left.
PCB_EXPORT uint32_t PCBAPI_CALL PcbApi_GetNextObject(uint32_t iterator) {
  try {
    // An exception answers 0.
    return M().NextObject(iterator);
  } catch (...) {
    return 0;
  }
}

// Returns nothing, so any failure, including an unknown iterator, is silent.
PCB_EXPORT void PCBAPI_CALL PcbApi_DestroyIterator(uint32_t iterator) {
  try {
    // After this call the iterator handle is not passed to FirstObject or NextObject again.
    M().DestroyIterator(iterator);
  } catch (...) {
  }
}

// The record carries one byte and accepts objects of any kind.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_GetObjectBitField2(uint8_t direction, uint32_t handle,
                                                         uint8_t* value) {
  // All failures answer 1.
  return Guard([&] {
    // An empty kinds list is passed, unlike the typed records below.
    Object* o = Record(direction, handle, {}, value);
    if (!o) return kFail;
    // A read copies BitField2 out; either write direction stores the caller's byte.
    Transfer{direction}(value, o->BitField2);
    // kOk after the single field moves.
    return kOk;
  });
}

// The same as BitField2, for the 16-bit field.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_GetObjectBitField3(uint8_t direction, uint32_t handle,
                                                         uint16_t* value) {
  // Exceptions answer 1.
  return Guard([&] {
    // Again no kind restriction.
    Object* o = Record(direction, handle, {}, value);
    if (!o) return kFail;
    // The value moves in the call's direction.
    Transfer{direction}(value, o->BitField3);
    // kOk after the field moves.
    return kOk;
  });
}

// This call has no direction: it only reads, and fills all four corners or none.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryObjectBoundingRectangle(uint32_t handle, int32_t* x1,
                                                                   int32_t* y1, int32_t* x2,
                                                                   int32_t* y2) {
  // Guarded like the records.
  return Guard([&] {
    // A local rectangle, so the caller's variables stay untouched unless the model succeeds.
    tarvex::Rect r;
    // Null pointers are checked first, so the model is not asked when the answer could not be
    // delivered.
    if (!NonNull(x1, y1, x2, y2) || !M().BoundingRectangle(handle, r)) return kFail;
    *x1 = r.X1;
    *y1 = r.Y1;
    *x2 = r.X2;
    *y2 = r.Y2;
    // All four corners were written before this.
    return kOk;
  });
}

// Only checks that the handle names an object; nothing is read or changed.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryObjectImport_FromUser(uint32_t handle) {
  // A document handle answers 1 here.
  return Guard([&] { return M().GetObject(handle) ? kOk : kFail; });
}

// Accepts either an object or a document handle.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryObjectGraphicallyInvalidate(uint32_t handle) {
  // No drawing state is kept; the answer only reports whether the handle is known.
  return Guard([&] {
    // Objects are looked up first, then documents.
    return (M().GetObject(handle) || M().GetDocument(handle)) ? kOk : kFail;
  });
}

// ---- Primitive and group records ----------------------------------------------------

PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryPrimitive(uint8_t direction, uint32_t handle,
                                                     uint16_t* flags, uint16_t* extraWord,
                                                     uint8_t* layer, uint32_t* net,
                                                     uint32_t* extraLong, uint8_t* extraByte) {
  // The generic primitive record for any object kind.
  return Guard([&] {
    // An empty kinds list lets any object through. The six pointers are listed in the order of
    // this function's parameters.
    Object* o = Record(direction, handle, {}, flags, extraWord, layer, net, extraLong, extraByte);
    // A bad direction, a null field or an unknown handle answers 1.
    if (!o) return kFail;
    // One Transfer serves all six fields.
    const Transfer t(direction);
    // The flags word.
    t(flags, o->Flags);
    // The extra word.
    t(extraWord, o->ExtraWord);
    // The layer byte.
    t(layer, o->Layer);
    // The net handle.
    t(net, o->Net);
    // This record takes extraLong before extraByte, the reverse of CommonFields, so it transfers
    // the fields itself instead of calling that helper.
    t(extraLong, o->ExtraLong);
    // The extra byte comes last in this record.
    t(extraByte, o->ExtraByte);
    // kOk once all six fields have moved.
    return kOk;
  });
}

namespace {
// The six common fields in the order of the primitive records.
void CommonFields(const Transfer& t, Object& o, uint16_t* flags, uint16_t* extraWord,
                  uint8_t* layer, uint32_t* net, uint8_t* extraByte, uint32_t* extraLong) {
  // The caller's pointers were all checked non-null by Record before this is reached.
  t(flags, o.Flags);
  // The extra word.
  t(extraWord, o.ExtraWord);
  // The layer.
  t(layer, o.Layer);
  // The net.
  t(net, o.Net);
  // Here extraByte comes before extraLong, matching the parameter order of every typed record
  // below.
  t(extraByte, o.ExtraByte);
  // The extra long.
  t(extraLong, o.ExtraLong);
}
}  // namespace

// The track record: the six common fields, then two end points, a width and three further
// integers.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryTrack(uint8_t direction, uint32_t handle,
                                                 uint16_t* flags, uint16_t* extraWord,
                                                 uint8_t* layer, uint32_t* net,
                                                 uint8_t* extraByte, uint32_t* extraLong,
                                                 int32_t* x, int32_t* y, int32_t* x2, int32_t* y2,
                                                 int32_t* width, int32_t* aux1, int32_t* aux2,
                                                 int32_t* aux3) {
  // Guarded.
  return Guard([&] {
    // Only kTrack objects are accepted. All sixteen pointers must be non-null, even for a write
    // that changes only a few fields.
    Object* o = Record(direction, handle, {tarvex::kTrack}, flags, extraWord, layer, net,
                       extraByte, extraLong, x, y, x2, y2, width, aux1, aux2, aux3);
    // A failure answers 1 and changes nothing.
    if (!o) return kFail;
    // One Transfer for every field.
    const Transfer t(direction);
    // The common fields are handled first.
    CommonFields(t, *o, flags, extraWord, layer, net, extraByte, extraLong);
    // The start point's X.
    t(x, o->X);
    // The start point's Y.
    t(y, o->Y);
    // The end point's X.
    t(x2, o->X2);
    // The end point's Y.
    t(y2, o->Y2);
    // The track width.
    t(width, o->Width);
    // The first further integer.
    t(aux1, o->Aux1);
    // The second further integer.
    t(aux2, o->Aux2);
    // The third further integer.
    t(aux3, o->Aux3);
    // kOk.
    return kOk;
  });
}

// The arc record, with its angles as doubles.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryArc(uint8_t direction, uint32_t handle,
                                               uint16_t* flags, uint16_t* extraWord,
                                               uint8_t* layer, uint32_t* net, uint8_t* extraByte,
                                               uint32_t* extraLong, int32_t* x, int32_t* y,
                                               int32_t* radius, double* startAngle,
                                               double* endAngle, int32_t* width, int32_t* aux1) {
  // Guarded.
  return Guard([&] {
    // Only kArc objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kArc}, flags, extraWord, layer, net, extraByte,
                       extraLong, x, y, radius, startAngle, endAngle, width, aux1);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The common fields first.
    CommonFields(t, *o, flags, extraWord, layer, net, extraByte, extraLong);
    // The centre's X.
    t(x, o->X);
    // The centre's Y.
    t(y, o->Y);
    // The radius.
    t(radius, o->Radius);
    // Angles move as doubles with no conversion.
    t(startAngle, o->StartAngle);
    // The end angle.
    t(endAngle, o->EndAngle);
    // The width.
    t(width, o->Width);
    // The further integer.
    t(aux1, o->Aux1);
    // kOk.
    return kOk;
  });
}

// The fill record: two corners and a rotation.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryFill(uint8_t direction, uint32_t handle,
                                                uint16_t* flags, uint16_t* extraWord,
                                                uint8_t* layer, uint32_t* net, uint8_t* extraByte,
                                                uint32_t* extraLong, int32_t* x, int32_t* y,
                                                int32_t* x2, int32_t* y2, int32_t* aux1,
                                                double* rotation) {
  // Guarded.
  return Guard([&] {
    // Only kFill objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kFill}, flags, extraWord, layer, net,
                       extraByte, extraLong, x, y, x2, y2, aux1, rotation);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The common fields first.
    CommonFields(t, *o, flags, extraWord, layer, net, extraByte, extraLong);
    // The first corner's X.
    t(x, o->X);
    // The first corner's Y.
    t(y, o->Y);
    // The second corner's X.
    t(x2, o->X2);
    // The second corner's Y.
    t(y2, o->Y2);
    // The further integer.
    t(aux1, o->Aux1);
    // The rotation as a double.
    t(rotation, o->Rotation);
    // kOk.
    return kOk;
  });
}

// The via record: position, size, hole size and the layer span.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryVia(uint8_t direction, uint32_t handle,
                                               uint16_t* flags, uint16_t* extraWord,
                                               uint8_t* layer, uint32_t* net, uint8_t* extraByte,
                                               uint32_t* extraLong, int32_t* x, int32_t* y,
                                               int32_t* size, int32_t* holeSize,
                                               uint8_t* startLayer, uint8_t* endLayer) {
  // Guarded.
  return Guard([&] {
    // Only kVia objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kVia}, flags, extraWord, layer, net, extraByte,
                       extraLong, x, y, size, holeSize, startLayer, endLayer);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The common fields first.
    CommonFields(t, *o, flags, extraWord, layer, net, extraByte, extraLong);
    // X.
    t(x, o->X);
    // Y.
    t(y, o->Y);
    // The size.
    t(size, o->Size);
    // The hole size.
    t(holeSize, o->HoleSize);
    // The start and end layers are stored as given; this record does not check them against
    // ValidLayer.
    t(startLayer, o->StartLayer);
    // The end layer.
    t(endLayer, o->EndLayer);
    // kOk.
    return kOk;
  });
}

// The text record, whose string is a short string of up to kTextChars.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryText(uint8_t direction, uint32_t handle,
                                                uint16_t* flags, uint16_t* extraWord,
                                                uint8_t* layer, uint32_t* net, uint8_t* extraByte,
                                                uint32_t* extraLong, int32_t* x, int32_t* y,
                                                int32_t* height, int32_t* font, double* rotation,
                                                uint8_t* mirrored, uint8_t* text,
                                                int32_t* strokeWidth, int32_t* aux2,
                                                int32_t* aux3) {
  // Guarded.
  return Guard([&] {
    // Only kText objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kText}, flags, extraWord, layer, net,
                       extraByte, extraLong, x, y, height, font, rotation, mirrored, text,
                       strokeWidth, aux2, aux3);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The common fields first.
    CommonFields(t, *o, flags, extraWord, layer, net, extraByte, extraLong);
    // X.
    t(x, o->X);
    // Y.
    t(y, o->Y);
    // The height.
    t(height, o->Height);
    // The font.
    t(font, o->Font);
    // The rotation.
    t(rotation, o->Rotation);
    // The mirrored flag.
    t(mirrored, o->Mirrored);
    // The string goes through Transfer::Text with the text capacity, not the name capacity used
    // elsewhere.
    t.Text(text, o->Text, pcbabi::kTextChars);
    // The stroke width.
    t(strokeWidth, o->StrokeWidth);
    // The second further integer.
    t(aux2, o->Aux2);
    // The third further integer.
    t(aux3, o->Aux3);
    // kOk.
    return kOk;
  });
}

// The pad record, with top, mid and bottom sizes and shapes. Per-layer sizes and shapes have their
// own calls further down.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryPad(
    uint8_t direction, uint32_t handle, uint16_t* flags, uint16_t* extraWord, uint8_t* layer,
    uint32_t* net, uint8_t* extraByte, uint32_t* extraLong, int32_t* x, int32_t* y,
    int32_t* topXSize, int32_t* topYSize, int32_t* midXSize, int32_t* midYSize,
    int32_t* bottomXSize, int32_t* bottomYSize, int32_t* holeSize, uint8_t* topShape,
    uint8_t* midShape, uint8_t* bottomShape, uint8_t* name, uint8_t* padAux1, uint8_t* padAux2,
    double* rotation) {
  // Guarded.
  return Guard([&] {
    // Only kPad objects are accepted, and all twenty-four pointers must be non-null.
    Object* o = Record(direction, handle, {tarvex::kPad}, flags, extraWord, layer, net, extraByte,
                       extraLong, x, y, topXSize, topYSize, midXSize, midYSize, bottomXSize,
                       bottomYSize, holeSize, topShape, midShape, bottomShape, name, padAux1,
                       padAux2, rotation);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The common fields first.
    CommonFields(t, *o, flags, extraWord, layer, net, extraByte, extraLong);
    // X.
    t(x, o->X);
    // Y.
    t(y, o->Y);
    // The top X size.
    t(topXSize, o->TopXSize);
    // The top Y size.
    t(topYSize, o->TopYSize);
    // The mid X size.
    t(midXSize, o->MidXSize);
    // The mid Y size.
    t(midYSize, o->MidYSize);
    // The bottom X size.
    t(bottomXSize, o->BottomXSize);
    // The bottom Y size.
    t(bottomYSize, o->BottomYSize);
    // The hole size.
    t(holeSize, o->HoleSize);
    // The top shape.
    t(topShape, o->TopShape);
    // The mid shape.
    t(midShape, o->MidShape);
    // The bottom shape.
    t(bottomShape, o->BottomShape);
    // The pad name uses kPadNameChars.
    t.Text(name, o->Name, pcbabi::kPadNameChars);
    // The first pad byte.
    t(padAux1, o->PadAux1);
    // The second pad byte.
    t(padAux2, o->PadAux2);
    // The rotation.
    t(rotation, o->Rotation);
    // kOk.
    return kOk;
  });
}

// The polygon record carries its vertices as one fixed array of kVertexRecords records, copied
// whole in either direction.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryPolygon(
    uint8_t direction, uint32_t handle, uint16_t* flags, uint16_t* extraWord, uint8_t* layer,
    uint32_t* net, uint8_t* extraByte, uint8_t* removeIslands, uint8_t* polyAux1,
    uint8_t* polyOption, int32_t* gridSize, int32_t* trackWidth, uint8_t* polyAux2,
    uint8_t* hatchStyle, int32_t* polyAux3, uint8_t* onInternalPlane, int32_t* vertexCount,
    pcbabi::TVertexRecord* vertices) {
  // Guarded.
  return Guard([&] {
    // Board outlines share this record with polygons, so either kind is accepted.
    Object* o = Record(direction, handle, {tarvex::kPolygon, tarvex::kBoardOutline}, flags,
                       extraWord, layer, net, extraByte, removeIslands, polyAux1, polyOption,
                       gridSize, trackWidth, polyAux2, hatchStyle, polyAux3, onInternalPlane,
                       vertexCount, vertices);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // At most 500 vertices and the closing record fit the 501 records.
    if (!t.read && (*vertexCount < 0 || *vertexCount > pcbabi::kVertexRecords - 1)) return kFail;
    // The vertex table lives in the object's records, reached here for reads as well as writes.
    std::vector<pcbabi::TVertexRecord>& records = o->Records().Vertices;
    // The table is set to exactly kVertexRecords zeroed records whenever its size differs. This
    // runs before the copy, so the memcpy below always has room. A read of a polygon never written
    // returns that zeroed array.
    if (records.size() != static_cast<size_t>(pcbabi::kVertexRecords))
      records.assign(pcbabi::kVertexRecords, pcbabi::TVertexRecord{});
    // The flags word; this record has no extraLong.
    t(flags, o->Flags);
    // The extra word.
    t(extraWord, o->ExtraWord);
    // The layer.
    t(layer, o->Layer);
    // The net.
    t(net, o->Net);
    // The extra byte.
    t(extraByte, o->ExtraByte);
    // The remove-islands flag.
    t(removeIslands, o->RemoveIslands);
    // The first polygon byte.
    t(polyAux1, o->PolyAux1);
    // The polygon option.
    t(polyOption, o->PolyOption);
    // The grid size.
    t(gridSize, o->GridSize);
    // The track width.
    t(trackWidth, o->TrackWidth);
    // The second polygon byte.
    t(polyAux2, o->PolyAux2);
    // The hatch style.
    t(hatchStyle, o->HatchStyle);
    // The polygon integer.
    t(polyAux3, o->PolyAux3);
    // The internal-plane flag.
    t(onInternalPlane, o->OnInternalPlane);
    // On a write the count was checked above to be 0 to kVertexRecords - 1. On a read it is
    // returned as stored.
    t(vertexCount, o->VertexCount);
    // The whole array is copied whatever the count, so the caller's buffer must hold
    // kVertexRecords records.
    const size_t bytes = sizeof(pcbabi::TVertexRecord) * pcbabi::kVertexRecords;
    // A raw byte copy, so TVertexRecord is moved as plain data in both directions.
    if (t.read) std::memcpy(static_cast<void*>(vertices), records.data(), bytes);
    else std::memcpy(records.data(), static_cast<const void*>(vertices), bytes);
    // kOk.
    return kOk;
  });
}

// One integer of a component, in either direction.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryComponentChannelOffset(uint8_t direction,
                                                                  uint32_t handle,
                                                                  int32_t* offset) {
  // Guarded.
  return Guard([&] {
    // Only kComponent objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kComponent}, offset);
    // A failure answers 1.
    if (!o) return kFail;
    // The channel offset.
    Transfer{direction}(offset, o->ChannelOffset);
    // kOk.
    return kOk;
  });
}

// The component kind byte.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryComponentKind(uint8_t direction, uint32_t handle,
                                                         uint8_t* kind) {
  // Guarded.
  return Guard([&] {
    // Only components are accepted.
    Object* o = Record(direction, handle, {tarvex::kComponent}, kind);
    // A failure answers 1.
    if (!o) return kFail;
    // The kind byte, as stored.
    Transfer{direction}(kind, o->ComponentKind);
    // kOk.
    return kOk;
  });
}

// The component record. Designator and comment are handles to text objects, and the pattern is a
// short string.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryComponent(
    uint8_t direction, uint32_t handle, uint16_t* flags, uint16_t* extraWord, uint8_t* layer,
    uint8_t* extraByte, uint32_t* designatorText, uint32_t* commentText, uint8_t* pattern,
    uint8_t* designatorVisible, uint8_t* commentVisible, int32_t* x, int32_t* y,
    int32_t* compAux1, double* rotation, uint8_t* compAux2) {
  // Guarded.
  return Guard([&] {
    // Only components are accepted.
    Object* o = Record(direction, handle, {tarvex::kComponent}, flags, extraWord, layer,
                       extraByte, designatorText, commentText, pattern, designatorVisible,
                       commentVisible, x, y, compAux1, rotation, compAux2);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The old position is captured before the transfers overwrite it, so ApplyPlacement below can
    // compare old and new values.
    const int32_t oldX = o->X, oldY = o->Y;
    // The old rotation.
    const double oldRotation = o->Rotation;
    // The old layer.
    const uint8_t oldLayer = o->Layer;
    // The flags.
    t(flags, o->Flags);
    // The extra word.
    t(extraWord, o->ExtraWord);
    // The layer.
    t(layer, o->Layer);
    // The extra byte.
    t(extraByte, o->ExtraByte);
    // The designator text handle.
    t(designatorText, o->DesignatorText);
    // The comment text handle.
    t(commentText, o->CommentText);
    // The pattern lives in the component's extras and is cut to kPatternChars.
    t.Text(pattern, o->Extras().Pattern, pcbabi::kPatternChars);
    // The designator visibility.
    t(designatorVisible, o->DesignatorVisible);
    // The comment visibility.
    t(commentVisible, o->CommentVisible);
    // X.
    t(x, o->X);
    // Y.
    t(y, o->Y);
    // The component integer.
    t(compAux1, o->CompAux1);
    // The rotation.
    t(rotation, o->Rotation);
    // The component byte.
    t(compAux2, o->CompAux2);
    // Both write directions hand the two text handles to the model, even when they did not change.
    if (!t.read) {
      // The designator text.
      M().AdoptComponentText(*o, o->DesignatorText);
      // The comment text.
      M().AdoptComponentText(*o, o->CommentText);
    }
    // Only qdWritePlacement applies the move. For example, moving from X 1000 to 1500 passes old X
    // 1000 with the new X already stored. A plain qdWrite stores the same fields without this
    // call.
    if (direction == pcbabi::qdWritePlacement)
      M().ApplyPlacement(*o, oldX, oldY, oldRotation, oldLayer);
    // kOk.
    return kOk;
  });
}

// Four more component fields.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryComponentEx(uint8_t direction, uint32_t handle,
                                                       int32_t* extra1, uint8_t* extra2,
                                                       uint8_t* extra3, uint8_t* extra4) {
  // Guarded.
  return Guard([&] {
    // Only components are accepted.
    Object* o = Record(direction, handle, {tarvex::kComponent}, extra1, extra2, extra3, extra4);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The first extra field.
    t(extra1, o->CompExtra1);
    // The second extra field.
    t(extra2, o->CompExtra2);
    // The third extra field.
    t(extra3, o->CompExtra3);
    // The fourth extra field.
    t(extra4, o->CompExtra4);
    // kOk.
    return kOk;
  });
}

// Seven source-link texts of a component, each up to kNameChars.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryComponentSourceLinks(uint8_t direction,
                                                                uint32_t handle, uint8_t* link1,
                                                                uint8_t* link2, uint8_t* link3,
                                                                uint8_t* link4, uint8_t* link5,
                                                                uint8_t* link6, uint8_t* link7) {
  // Guarded.
  return Guard([&] {
    // All seven buffers must be non-null, even when they are empty.
    Object* o = Record(direction, handle, {tarvex::kComponent}, link1, link2, link3, link4, link5,
                       link6, link7);
    // A failure answers 1.
    if (!o) return kFail;
    // The buffers are gathered into an array so TransferTexts can loop over them.
    uint8_t* const links[7] = {link1, link2, link3, link4, link5, link6, link7};
    // std::as_const selects the const Extras() for the current table. The lambda reaches the
    // mutable Extras() only if TransferTexts decides to write.
    TransferTexts(direction, std::as_const(*o).Extras().SourceLinks,
                  [o]() -> auto& { return o->Extras().SourceLinks; }, links, pcbabi::kNameChars);
    // kOk.
    return kOk;
  });
}

// The net record: the extra word, name and two bytes.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryNet(uint8_t direction, uint32_t handle,
                                               uint16_t* extraWord, uint8_t* name,
                                               uint8_t* netAux1, uint8_t* netAux2) {
  // Guarded.
  return Guard([&] {
    // Only kNet objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kNet}, extraWord, name, netAux1, netAux2);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The extra word.
    t(extraWord, o->ExtraWord);
    // The name.
    t.Text(name, o->Name, pcbabi::kNameChars);
    // The first net byte.
    t(netAux1, o->NetAux1);
    // The second net byte.
    t(netAux2, o->NetAux2);
    // kOk.
    return kOk;
  });
}

// The class record. Its members are reached through the member calls further down.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryClass(uint8_t direction, uint32_t handle,
                                                 uint16_t* extraWord, uint8_t* memberKind,
                                                 uint8_t* classAux, uint8_t* name) {
  // Guarded.
  return Guard([&] {
    // Only kClass objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kClass}, extraWord, memberKind, classAux, name);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The extra word.
    t(extraWord, o->ExtraWord);
    // A write can change the member kind set when the class was made.
    t(memberKind, o->MemberKind);
    // The class byte.
    t(classAux, o->ClassAux);
    // The class name.
    t.Text(name, o->Name, pcbabi::kNameChars);
    // kOk.
    return kOk;
  });
}

// The from-to record: two end points, their layers, and the net.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryFromTo(uint8_t direction, uint32_t handle,
                                                  uint16_t* extraWord, int32_t* x, int32_t* y,
                                                  uint8_t* fromLayer, int32_t* x2, int32_t* y2,
                                                  uint8_t* toLayer, uint32_t* net) {
  // Guarded.
  return Guard([&] {
    // Only kFromTo objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kFromTo}, extraWord, x, y, fromLayer, x2, y2,
                       toLayer, net);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The extra word.
    t(extraWord, o->ExtraWord);
    // The first point's X.
    t(x, o->X);
    // The first point's Y.
    t(y, o->Y);
    // The from layer.
    t(fromLayer, o->FromLayer);
    // The second point's X.
    t(x2, o->X2);
    // The second point's Y.
    t(y2, o->Y2);
    // The to layer.
    t(toLayer, o->ToLayer);
    // The net.
    t(net, o->Net);
    // kOk.
    return kOk;
  });
}

// The manual from-to record: three texts and a value.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryManualFromTo(uint8_t direction, uint32_t handle,
                                                        uint16_t* extraWord, uint8_t* text1,
                                                        uint8_t* text2, uint8_t* text3,
                                                        int32_t* value) {
  // Guarded.
  return Guard([&] {
    // Only kManualFromTo objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kManualFromTo}, extraWord, text1, text2, text3,
                       value);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The extra word.
    t(extraWord, o->ExtraWord);
    // The three text buffers, gathered for TransferTexts.
    uint8_t* const texts[3] = {text1, text2, text3};
    // The same make-only-when-needed rule as the source links applies to ManualTexts.
    TransferTexts(direction, std::as_const(*o).Records().ManualTexts,
                  [o]() -> auto& { return o->Records().ManualTexts; }, texts, pcbabi::kNameChars);
    // The value moves after the texts.
    t(value, o->ManualValue);
    // kOk.
    return kOk;
  });
}

// The coordinate record: position, layer and six values.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryCoordinate(uint8_t direction, uint32_t handle,
                                                      uint16_t* flags, uint16_t* extraWord,
                                                      uint8_t* extraByte, int32_t* x, int32_t* y,
                                                      uint8_t* layer, int32_t* v1, int32_t* v2,
                                                      int32_t* v3, int32_t* v4, int32_t* v5,
                                                      int32_t* v6) {
  // Guarded.
  return Guard([&] {
    // Only kCoordinate objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kCoordinate}, flags, extraWord, extraByte, x, y,
                       layer, v1, v2, v3, v4, v5, v6);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The flags.
    t(flags, o->Flags);
    // The extra word.
    t(extraWord, o->ExtraWord);
    // The extra byte.
    t(extraByte, o->ExtraByte);
    // X.
    t(x, o->X);
    // Y.
    t(y, o->Y);
    // The layer.
    t(layer, o->Layer);
    // The six values are gathered in order so index i pairs with CoordinateValues[i].
    int32_t* values[6] = {v1, v2, v3, v4, v5, v6};
    // Each value moves in the call's direction.
    for (size_t i = 0; i < 6; ++i) t(values[i], o->CoordinateValues[i]);
    // kOk.
    return kOk;
  });
}

// Twelve integers of a dimension.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryDimension(uint8_t direction, uint32_t handle,
                                                     int32_t* v1, int32_t* v2, int32_t* v3,
                                                     int32_t* v4, int32_t* v5, int32_t* v6,
                                                     int32_t* v7, int32_t* v8, int32_t* v9,
                                                     int32_t* v10, int32_t* v11, int32_t* v12) {
  // Guarded.
  return Guard([&] {
    // Only kDimension objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kDimension}, v1, v2, v3, v4, v5, v6, v7, v8,
                       v9, v10, v11, v12);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The twelve values, in parameter order.
    int32_t* values[12] = {v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12};
    // They are stored in DimensionRecord.
    for (size_t i = 0; i < 12; ++i) t(values[i], o->Records().DimensionRecord[i]);
    // kOk.
    return kOk;
  });
}

// Eight more integers of the same dimension object, kept in a separate table from the twelve
// above.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryExtDimension(uint8_t direction, uint32_t handle,
                                                        int32_t* v1, int32_t* v2, int32_t* v3,
                                                        int32_t* v4, int32_t* v5, int32_t* v6,
                                                        int32_t* v7, int32_t* v8) {
  // Guarded.
  return Guard([&] {
    // Also only kDimension objects.
    Object* o =
        Record(direction, handle, {tarvex::kDimension}, v1, v2, v3, v4, v5, v6, v7, v8);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The eight values, in parameter order.
    int32_t* values[8] = {v1, v2, v3, v4, v5, v6, v7, v8};
    // They are stored in ExtDimensionRecord.
    for (size_t i = 0; i < 8; ++i) t(values[i], o->Records().ExtDimensionRecord[i]);
    // kOk.
    return kOk;
  });
}

// The number of references a dimension holds, read only.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_References_Count(uint32_t handle, int32_t* count) {
  // Guarded.
  return Guard([&] {
    // qdRead is passed so the direction check in Record always passes; only the handle and the
    // count pointer can fail.
    Object* o = Record(pcbabi::qdRead, handle, {tarvex::kDimension}, count);
    // A failure answers 1.
    if (!o) return kFail;
    *count = static_cast<int32_t>(o->Records().References.size());
    // kOk.
    return kOk;
  });
}

// One reference of four integers, by index.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_References_At(uint8_t direction, uint32_t handle,
                                                    int32_t index, int32_t* v1, int32_t* v2,
                                                    int32_t* v3, int32_t* v4) {
  // Guarded.
  return Guard([&] {
    // Only dimensions are accepted.
    Object* o = Record(direction, handle, {tarvex::kDimension}, v1, v2, v3, v4);
    // A negative index fails before it is cast to size_t.
    if (!o || index < 0) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The index is known to be non-negative here, so the cast is exact.
    const size_t i = static_cast<size_t>(index);
    // Writing at the end of the list appends a reference.
    std::vector<std::array<int32_t, 4>>& references = o->Records().References;
    // A read needs index < size; a write allows index == size. With 2 references, a write at 2
    // appends a third, while a write at 3 or a read at 2 fails.
    if (i > references.size() || (t.read && i == references.size())) return kFail;
    // Only a write reaches this with i == size, and it adds a zeroed entry before the four values
    // are stored.
    if (i == references.size()) references.push_back({});
    // The four values, in parameter order.
    int32_t* values[4] = {v1, v2, v3, v4};
    // Each moves to or from the reference's four slots.
    for (size_t k = 0; k < 4; ++k) t(values[k], references[i][k]);
    // kOk.
    return kOk;
  });
}

// Twenty-three integers of a rule.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryRule(
    uint8_t direction, uint32_t handle, int32_t* v1, int32_t* v2, int32_t* v3, int32_t* v4,
    int32_t* v5, int32_t* v6, int32_t* v7, int32_t* v8, int32_t* v9, int32_t* v10, int32_t* v11,
    int32_t* v12, int32_t* v13, int32_t* v14, int32_t* v15, int32_t* v16, int32_t* v17,
    int32_t* v18, int32_t* v19, int32_t* v20, int32_t* v21, int32_t* v22, int32_t* v23) {
  // Guarded.
  return Guard([&] {
    // Only kRule objects are accepted.
    Object* o = Record(direction, handle, {tarvex::kRule}, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10,
                       v11, v12, v13, v14, v15, v16, v17, v18, v19, v20, v21, v22, v23);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The values, gathered so index i pairs with RuleRecord[i].
    int32_t* values[23] = {v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8,  v9,  v10, v11, v12,
                           v13, v14, v15, v16, v17, v18, v19, v20, v21, v22, v23};
    // Each value moves in the call's direction.
    for (size_t i = 0; i < 23; ++i) t(values[i], o->Records().RuleRecord[i]);
    // kOk.
    return kOk;
  });
}

// The rule kind and two rule bytes.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryRuleExt(uint8_t direction, uint32_t handle,
                                                   uint8_t* ruleKind, uint8_t* ruleAux1,
                                                   uint8_t* ruleAux2) {
  // Guarded.
  return Guard([&] {
    // Only rules are accepted.
    Object* o = Record(direction, handle, {tarvex::kRule}, ruleKind, ruleAux1, ruleAux2);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // All three fields live in the object's records.
    tarvex::ObjectRecords& r = o->Records();
    // A write here can change the kind the rule was made with.
    t(ruleKind, r.RuleKind);
    // The first rule byte.
    t(ruleAux1, r.RuleAux1);
    // The second rule byte.
    t(ruleAux2, r.RuleAux2);
    // kOk.
    return kOk;
  });
}

// The rule's name only.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryRuleExtEx(uint8_t direction, uint32_t handle,
                                                     uint8_t* name) {
  // Guarded.
  return Guard([&] {
    // Only rules are accepted.
    Object* o = Record(direction, handle, {tarvex::kRule}, name);
    // A failure answers 1.
    if (!o) return kFail;
    // The name is cut to kNameChars.
    Transfer{direction}.Text(name, o->Name, pcbabi::kNameChars);
    // kOk.
    return kOk;
  });
}

// ---- Pads and vias per layer ----------------------------------------------------------

PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryPadStackMode(uint8_t direction, uint32_t handle,
                                                        uint8_t* mode) {
  // The pad's stack mode; a write goes through the model rather than a plain store.
  return Guard([&] {
    // Only pads are accepted.
    Object* o = Record(direction, handle, {tarvex::kPad}, mode);
    // A failure answers 1.
    if (!o) return kFail;
    // The read path copies the mode and returns.
    if (direction == pcbabi::qdRead) {
      *mode = o->StackMode;
      return kOk;
    }
    // Both write directions reject modes above kStackPerLayer, and the stored mode stays
    // unchanged.
    if (*mode > tarvex::kStackPerLayer) return kFail;
    // SetStackMode is the model's way to change the mode, so any work it does alongside the change
    // happens there.
    M().SetStackMode(*o, *mode);
    // kOk.
    return kOk;
  });
}

// Read only: the model works out the shape on one layer for a pad or a via.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryPadOrViaShapeOnLayer(uint32_t handle, uint8_t layer,
                                                                uint8_t* shape) {
  // Guarded.
  return Guard([&] {
    // Pads and vias are both accepted here, unlike the setters below.
    const Object* o = M().ObjectOfKind(handle, {tarvex::kPad, tarvex::kVia});
    // A local value, so *shape is written only on success.
    uint8_t value = 0;
    // A null shape is checked before the model is asked.
    if (!o || !shape || !M().ShapeOnLayer(*o, layer, value)) return kFail;
    *shape = value;
    // kOk.
    return kOk;
  });
}

// Read only: the sizes on one layer for a pad or a via.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryPadOrViaSizeOnLayer(uint32_t handle, uint8_t layer,
                                                               int32_t* xSize, int32_t* ySize) {
  // Guarded.
  return Guard([&] {
    // Pads and vias are both accepted.
    const Object* o = M().ObjectOfKind(handle, {tarvex::kPad, tarvex::kVia});
    // Locals keep the caller's variables unchanged on failure.
    int32_t x = 0, y = 0;
    // Both pointers are checked before the model is asked.
    if (!o || !NonNull(xSize, ySize) || !M().SizeOnLayer(*o, layer, x, y)) return kFail;
    *xSize = x;
    *ySize = y;
    // kOk.
    return kOk;
  });
}

// Sets a pad's shape on one copper layer directly in its per-layer table. Vias are not accepted.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_SetPadShapeOnLayer(uint32_t handle, uint8_t layer,
                                                         uint8_t shape) {
  // Guarded.
  return Guard([&] {
    // Only pads are accepted.
    Object* o = M().ObjectOfKind(handle, {tarvex::kPad});
    // The IsCopperLayer test guards the index used on the next line.
    if (!o || !tarvex::IsCopperLayer(layer)) return kFail;
    // The shape is stored as given, with no range check, and does not pass through SetStackMode.
    o->Records().ShapeOnLayer[layer] = shape;
    // kOk.
    return kOk;
  });
}

// Sets both sizes of a pad on one copper layer.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_SetPadSizeOnLayer(uint32_t handle, uint8_t layer,
                                                        int32_t xSize, int32_t ySize) {
  // Guarded.
  return Guard([&] {
    // Only pads are accepted.
    Object* o = M().ObjectOfKind(handle, {tarvex::kPad});
    // Non-copper layers fail before either table is touched.
    if (!o || !tarvex::IsCopperLayer(layer)) return kFail;
    // Both sizes are stored; neither is checked against a range.
    o->Records().XSizeOnLayer[layer] = xSize;
    // The Y size.
    o->Records().YSizeOnLayer[layer] = ySize;
    // kOk.
    return kOk;
  });
}

// ---- Classes ----------------------------------------------------------------------------

PCB_EXPORT int32_t PCBAPI_CALL PcbApi_GetMemberFromClassAt(uint32_t handle, int32_t index,
                                                           uint8_t* name) {
  // One member name of a class, by index.
  return Guard([&] {
    // Only classes are accepted.
    const Object* o = M().ObjectOfKind(handle, {tarvex::kClass});
    // The index must lie in 0 to size - 1, and the buffer must be non-null.
    if (!o || !name || index < 0 || static_cast<size_t>(index) >= o->Records().Members.size())
      return kFail;
    // The name is cut to kNameChars.
    WriteShort(name, o->Records().Members[static_cast<size_t>(index)], pcbabi::kNameChars);
    // kOk.
    return kOk;
  });
}

// Appends a member name.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_AddMemberToClass(uint32_t handle, const uint8_t* name) {
  // Guarded.
  return Guard([&] {
    // Only classes are accepted.
    Object* o = M().ObjectOfKind(handle, {tarvex::kClass});
    // A null name fails, and no member is added.
    if (!o || !name) return kFail;
    // No lookup is made first, so a name already in the list is added again.
    o->Records().Members.push_back(ReadShort(name, pcbabi::kNameChars));
    // kOk.
    return kOk;
  });
}

// Empties a class's member list.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_RemoveAllMembersFromClass(uint32_t handle) {
  // Guarded.
  return Guard([&] {
    // Only classes are accepted.
    Object* o = M().ObjectOfKind(handle, {tarvex::kClass});
    // A failure answers 1.
    if (!o) return kFail;
    // The class keeps its name and kind; only the members go.
    o->Records().Members.clear();
    // kOk.
    return kOk;
  });
}

// ---- Rules and their scopes ---------------------------------------------------------------

namespace {
// Each rule holds two scope lists, chosen by scope 0 or 1. Any other scope, or a handle that is
// not a rule, gives nullptr.
std::vector<tarvex::Subscope>* ScopeOf(uint32_t rule, uint8_t scope) {
  // Only rules are accepted.
  Object* o = M().ObjectOfKind(rule, {tarvex::kRule});
  // Scope values above 1 are rejected before the index is used.
  if (!o || scope > 1) return nullptr;
  // A pointer into the rule's records, used at once by the callers.
  return &o->Records().Scopes[scope];
}
}  // namespace

// Has no status, so an unknown rule or scope is silently ignored.
PCB_EXPORT void PCBAPI_CALL PcbApi_SetState_DeleteAllSubScopes(uint32_t rule, uint8_t scope) {
  // Exceptions are swallowed.
  try {
    // Clears only the chosen list.
    if (auto* list = ScopeOf(rule, scope)) list->clear();
  } catch (...) {
  }
}

// Appends one subscope to a rule's scope list. Failures are silent.
PCB_EXPORT void PCBAPI_CALL PcbApi_SetState_AddSubscope(uint32_t rule, uint8_t scope,
                                                        uint8_t kind, const uint8_t* name,
                                                        uint8_t layer, uint8_t objectKinds,
                                                        int32_t v1, int32_t v2, int32_t v3,
                                                        int32_t v4) {
  // Exceptions are swallowed.
  try {
    // The rule and scope are checked by ScopeOf.
    auto* list = ScopeOf(rule, scope);
    // A null name adds nothing.
    if (!list || !name) return;
    // The name is copied out of the caller's buffer, and the four values are kept in order.
    list->push_back(tarvex::Subscope{kind, ReadShort(name, pcbabi::kNameChars), layer,
                                     objectKinds, {v1, v2, v3, v4}});
  } catch (...) {
  }
}

// Answers 0 both for an empty list and for an unknown rule or scope.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_GetState_SubScopesCount(uint32_t rule, uint8_t scope) {
  // Exceptions answer 0.
  try {
    // The list is looked up afresh for the count.
    auto* list = ScopeOf(rule, scope);
    // The size is cast to the boundary's int32_t.
    return list ? static_cast<int32_t>(list->size()) : 0;
  } catch (...) {
    // 0 on an exception.
    return 0;
  }
}

// Copies one subscope out. With no status, a bad index or null pointer leaves every output
// untouched.
PCB_EXPORT void PCBAPI_CALL PcbApi_GetState_SubscopeAt(uint32_t rule, uint8_t scope,
                                                       int32_t index, uint8_t* kind,
                                                       uint8_t* name, uint8_t* layer,
                                                       uint8_t* objectKinds, int32_t* v1,
                                                       int32_t* v2, int32_t* v3, int32_t* v4) {
  // Exceptions are swallowed.
  try {
    // The rule and scope are checked by ScopeOf.
    auto* list = ScopeOf(rule, scope);
    // The index must lie in 0 to size - 1 and all eight pointers must be non-null before anything
    // is written.
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size() ||
        !NonNull(kind, name, layer, objectKinds, v1, v2, v3, v4))
      return;
    // A reference to the stored entry, read field by field below.
    const tarvex::Subscope& s = (*list)[static_cast<size_t>(index)];
    *kind = s.Kind;
    // The name is cut to kNameChars.
    WriteShort(name, s.Name, pcbabi::kNameChars);
    *layer = s.LayerId;
    *objectKinds = s.KindId;
    *v1 = s.Values[0];
    *v2 = s.Values[1];
    *v3 = s.Values[2];
    *v4 = s.Values[3];
  } catch (...) {
  }
}

// The clearance gap of a rule.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryRuleClearanceConstraint(uint8_t direction,
                                                                   uint32_t handle,
                                                                   int32_t* gap) {
  // Guarded.
  return Guard([&] {
    // Only rules are accepted.
    Object* o = Record(direction, handle, {tarvex::kRule}, gap);
    // A failure answers 1.
    if (!o) return kFail;
    // The gap is kept in the object's records.
    Transfer{direction}(gap, o->Records().ClearanceGap);
    // kOk.
    return kOk;
  });
}

// Three widths of a rule.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryRuleMaxMinWidthConstraintExt(uint8_t direction,
                                                                        uint32_t handle,
                                                                        int32_t* w1, int32_t* w2,
                                                                        int32_t* w3) {
  // Guarded.
  return Guard([&] {
    // Only rules are accepted.
    Object* o = Record(direction, handle, {tarvex::kRule}, w1, w2, w3);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The three widths, in parameter order.
    std::array<int32_t, 3>& widths = o->Records().Widths;
    // The first width.
    t(w1, widths[0]);
    // The second width.
    t(w2, widths[1]);
    // The third width.
    t(w3, widths[2]);
    // kOk.
    return kOk;
  });
}

// The maximum and minimum lengths of a rule.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryRuleMaxMinLengthConstraint(uint8_t direction,
                                                                      uint32_t handle,
                                                                      int32_t* maxLength,
                                                                      int32_t* minLength) {
  // Guarded.
  return Guard([&] {
    // Only rules are accepted.
    Object* o = Record(direction, handle, {tarvex::kRule}, maxLength, minLength);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The maximum length.
    t(maxLength, o->Records().MaxLength);
    // The minimum length.
    t(minLength, o->Records().MinLength);
    // kOk.
    return kOk;
  });
}

// Six via-style values of a rule.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryRuleRoutingViaStyleRuleExt(
    uint8_t direction, uint32_t handle, int32_t* v1, int32_t* v2, int32_t* v3, int32_t* v4,
    int32_t* v5, int32_t* v6) {
  // Guarded.
  return Guard([&] {
    // Only rules are accepted.
    Object* o = Record(direction, handle, {tarvex::kRule}, v1, v2, v3, v4, v5, v6);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The six values, gathered in order.
    int32_t* values[6] = {v1, v2, v3, v4, v5, v6};
    // Each value pairs with ViaStyle[i].
    for (size_t i = 0; i < 6; ++i) t(values[i], o->Records().ViaStyle[i]);
    // kOk.
    return kOk;
  });
}

// The confinement kind, rectangle and layer of a rule.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryRuleConfinementConstraint(
    uint8_t direction, uint32_t handle, uint8_t* kind, int32_t* minX, int32_t* minY,
    int32_t* maxX, int32_t* maxY, uint8_t* layer) {
  // Guarded.
  return Guard([&] {
    // Only rules are accepted.
    Object* o = Record(direction, handle, {tarvex::kRule}, kind, minX, minY, maxX, maxY, layer);
    // A failure answers 1.
    if (!o) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // All fields live in the object's records.
    tarvex::ObjectRecords& r = o->Records();
    // The confinement kind.
    t(kind, r.ConfinementKind);
    // The rectangle is kept as minX, minY, maxX, maxY at indices 0 to 3; the order of min and max
    // is not checked.
    t(minX, r.ConfinementRect[0]);
    // minY.
    t(minY, r.ConfinementRect[1]);
    // maxX.
    t(maxX, r.ConfinementRect[2]);
    // maxY.
    t(maxY, r.ConfinementRect[3]);
    // The layer is not checked against ValidLayer.
    t(layer, r.ConfinementLayer);
    // kOk.
    return kOk;
  });
}

// ---- Board, layers and options -------------------------------------------------------------

PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoard(uint8_t direction, uint32_t board,
                                                 int32_t* boardAux, uint8_t* fileName,
                                                 int32_t* v1, int32_t* v2, int32_t* v3,
                                                 int32_t* v4, int32_t* v5, int32_t* v6,
                                                 int32_t* v7, int32_t* v8) {
  // The board record of a document.
  return Guard([&] {
    // The fileName buffer must be non-null even on a write, where it is ignored.
    Document* d = BoardRecord(direction, board, boardAux, fileName, v1, v2, v3, v4, v5, v6, v7, v8);
    // A failure answers 1.
    if (!d) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The board integer.
    t(boardAux, d->BoardAux);
    // The file name is the document's path: the host reports it and keeps it.
    if (t.read) WriteShort(fileName, d->Path, pcbabi::kNameChars);
    // The eight values, gathered in order.
    int32_t* values[8] = {v1, v2, v3, v4, v5, v6, v7, v8};
    // Each pairs with BoardRecord[i].
    for (size_t i = 0; i < 8; ++i) t(values[i], d->BoardRecord[i]);
    // kOk.
    return kOk;
  });
}

// Six grid values of a document.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardGridsEx(uint8_t direction, uint32_t board,
                                                        int32_t* v1, int32_t* v2, int32_t* v3,
                                                        int32_t* v4, int32_t* v5, int32_t* v6) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, v1, v2, v3, v4, v5, v6);
    // A failure answers 1.
    if (!d) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The six values, gathered in order.
    int32_t* values[6] = {v1, v2, v3, v4, v5, v6};
    // Each pairs with Grids[i].
    for (size_t i = 0; i < 6; ++i) t(values[i], d->Grids[i]);
    // kOk.
    return kOk;
  });
}

// One layer's info value.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardLayerInfo(uint8_t direction, uint32_t board,
                                                          uint8_t layer, int32_t* info,
                                                          int32_t* extra1, int32_t* extra2) {
  // Guarded.
  return Guard([&] {
    // The two extra pointers must be non-null in both directions.
    Document* d = BoardRecord(direction, board, info, extra1, extra2);
    // The layer must pass ValidLayer before it indexes Layers.
    if (!d || !ValidLayer(layer)) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // Only Info is stored; on a write the extras are not read.
    t(info, d->Layers[layer].Info);
    // The two further values carry nothing; they read as 0.
    if (t.read) {
      *extra1 = 0;
      *extra2 = 0;
    }
    // kOk.
    return kOk;
  });
}

// The number of layer pairs, read only.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardLayerPairsCount(uint32_t board, int32_t* count) {
  // Guarded.
  return Guard([&] {
    // qdRead always passes the direction check; only the board and the pointer can fail.
    Document* d = BoardRecord(pcbabi::qdRead, board, count);
    // A failure answers 1.
    if (!d) return kFail;
    *count = static_cast<int32_t>(d->LayerPairs.size());
    // kOk.
    return kOk;
  });
}

// One existing layer pair, by index. Unlike PcbApi_References_At, a write cannot append a pair.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardLayerPairAt(uint8_t direction, uint32_t board,
                                                            int32_t index, uint8_t* layer1,
                                                            uint8_t* layer2, uint8_t* pairAux2,
                                                            uint8_t* pairAux1) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, layer1, layer2, pairAux2, pairAux1);
    // The index must lie in 0 to size - 1 in both directions.
    if (!d || index < 0 || static_cast<size_t>(index) >= d->LayerPairs.size()) return kFail;
    // The pair is changed in place on a write.
    tarvex::LayerPair& p = d->LayerPairs[static_cast<size_t>(index)];
    // One Transfer.
    const Transfer t(direction);
    // The first layer.
    t(layer1, p.Layer1);
    // The second layer.
    t(layer2, p.Layer2);
    // The parameters give pairAux2 before pairAux1, and the fields follow that order.
    t(pairAux2, p.PairAux2);
    // The remaining pair byte.
    t(pairAux1, p.PairAux1);
    // kOk.
    return kOk;
  });
}

// Six output-option values of a document.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardOutputOptions(uint8_t direction, uint32_t board,
                                                              int32_t* v1, int32_t* v2,
                                                              int32_t* v3, int32_t* v4,
                                                              int32_t* v5, int32_t* v6) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, v1, v2, v3, v4, v5, v6);
    // A failure answers 1.
    if (!d) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The six values, gathered in order.
    int32_t* values[6] = {v1, v2, v3, v4, v5, v6};
    // Each pairs with OutputOptions[i].
    for (size_t i = 0; i < 6; ++i) t(values[i], d->OutputOptions[i]);
    // kOk.
    return kOk;
  });
}

// One plot-layer flag by plot-layer number.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardOutputOptionsPlotLayers(uint8_t direction,
                                                                        uint32_t board,
                                                                        int32_t plotLayer,
                                                                        uint8_t* value) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, value);
    // Numbers run from 1 to kPlotLayerCount. The number is used as the index as it stands, so
    // index 0 is never reached from here.
    if (!d || plotLayer < 1 || plotLayer > pcbabi::kPlotLayerCount) return kFail;
    // The flag moves in the call's direction.
    Transfer{direction}(value, d->PlotLayers[static_cast<size_t>(plotLayer)]);
    // kOk.
    return kOk;
  });
}

// One flip flag, with the same numbering as the plot layers.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardOutputOptionsFlipLayers(uint8_t direction,
                                                                        uint32_t board,
                                                                        int32_t plotLayer,
                                                                        uint8_t* value) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, value);
    // The same 1 to kPlotLayerCount range and direct indexing as PlotLayers.
    if (!d || plotLayer < 1 || plotLayer > pcbabi::kPlotLayerCount) return kFail;
    // The flag moves in the call's direction.
    Transfer{direction}(value, d->FlipLayers[static_cast<size_t>(plotLayer)]);
    // kOk.
    return kOk;
  });
}

// Eight Gerber-option values of a document.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardGerberOptions(uint8_t direction, uint32_t board,
                                                              int32_t* v1, int32_t* v2,
                                                              int32_t* v3, int32_t* v4,
                                                              int32_t* v5, int32_t* v6,
                                                              int32_t* v7, int32_t* v8) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, v1, v2, v3, v4, v5, v6, v7, v8);
    // A failure answers 1.
    if (!d) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The eight values, gathered in order.
    int32_t* values[8] = {v1, v2, v3, v4, v5, v6, v7, v8};
    // Each pairs with GerberOptions[i].
    for (size_t i = 0; i < 8; ++i) t(values[i], d->GerberOptions[i]);
    // kOk.
    return kOk;
  });
}

// Six printer-option values of a document.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardPrinterOptions(uint8_t direction, uint32_t board,
                                                               int32_t* v1, int32_t* v2,
                                                               int32_t* v3, int32_t* v4,
                                                               int32_t* v5, int32_t* v6) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, v1, v2, v3, v4, v5, v6);
    // A failure answers 1.
    if (!d) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The six values, gathered in order.
    int32_t* values[6] = {v1, v2, v3, v4, v5, v6};
    // Each pairs with PrinterOptions[i].
    for (size_t i = 0; i < 6; ++i) t(values[i], d->PrinterOptions[i]);
    // kOk.
    return kOk;
  });
}

// Two values of one plotter pen, by pen number.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardPrinterOptionsPlotterPen(uint8_t direction,
                                                                         uint32_t board,
                                                                         int32_t pen,
                                                                         int32_t* v1,
                                                                         int32_t* v2) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, v1, v2);
    // Pens run from 1 to kPlotterPenCount and index the table as they stand.
    if (!d || pen < 1 || pen > pcbabi::kPlotterPenCount) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The pen's first value.
    t(v1, d->PlotterPens[static_cast<size_t>(pen)][0]);
    // The pen's second value.
    t(v2, d->PlotterPens[static_cast<size_t>(pen)][1]);
    // kOk.
    return kOk;
  });
}

// One composite-layer flag, by layer id.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardPrinterOptionsCompositeLayer(uint8_t direction,
                                                                             uint32_t board,
                                                                             uint8_t layer,
                                                                             uint8_t* value) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, value);
    // The layer must pass ValidLayer before it indexes CompositeLayers.
    if (!d || !ValidLayer(layer)) return kFail;
    // The flag moves in the call's direction.
    Transfer{direction}(value, d->CompositeLayers[layer]);
    // kOk.
    return kOk;
  });
}

// Six placer-option values of a document.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardAdvancedPlacerOptions(uint8_t direction,
                                                                      uint32_t board,
                                                                      int32_t* v1, int32_t* v2,
                                                                      int32_t* v3, int32_t* v4,
                                                                      int32_t* v5, int32_t* v6) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, v1, v2, v3, v4, v5, v6);
    // A failure answers 1.
    if (!d) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The six values, gathered in order.
    int32_t* values[6] = {v1, v2, v3, v4, v5, v6};
    // Each pairs with PlacerOptions[i].
    for (size_t i = 0; i < 6; ++i) t(values[i], d->PlacerOptions[i]);
    // kOk.
    return kOk;
  });
}

// Four change-order option values of a document.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardEngineeringChangeOrderOptions(
    uint8_t direction, uint32_t board, int32_t* v1, int32_t* v2, int32_t* v3, int32_t* v4) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, v1, v2, v3, v4);
    // A failure answers 1.
    if (!d) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The four values, gathered in order.
    int32_t* values[4] = {v1, v2, v3, v4};
    // Each pairs with ChangeOrderOptions[i].
    for (size_t i = 0; i < 4; ++i) t(values[i], d->ChangeOrderOptions[i]);
    // kOk.
    return kOk;
  });
}

// The top and bottom outer dielectrics, each with a material text, a type, a constant and a
// height.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryBoardExternalDielectrics(
    uint8_t direction, uint32_t board, uint8_t* topMaterial, uint8_t* topType,
    double* topConstant, int32_t* topHeight, uint8_t* bottomMaterial, uint8_t* bottomType,
    double* bottomConstant, int32_t* bottomHeight) {
  // Guarded.
  return Guard([&] {
    // All eight pointers must be non-null.
    Document* d = BoardRecord(direction, board, topMaterial, topType, topConstant, topHeight,
                              bottomMaterial, bottomType, bottomConstant, bottomHeight);
    // A failure answers 1.
    if (!d) return kFail;
    // One Transfer.
    const Transfer t(direction);
    // The top material text, cut to kNameChars.
    t.Text(topMaterial, d->TopDielectric.Material, pcbabi::kNameChars);
    // The top type.
    t(topType, d->TopDielectric.Type);
    // The top constant, as a double.
    t(topConstant, d->TopDielectric.Constant);
    // The top height.
    t(topHeight, d->TopDielectric.Height);
    // The bottom material text.
    t.Text(bottomMaterial, d->BottomDielectric.Material, pcbabi::kNameChars);
    // The bottom type.
    t(bottomType, d->BottomDielectric.Type);
    // The bottom constant.
    t(bottomConstant, d->BottomDielectric.Constant);
    // The bottom height.
    t(bottomHeight, d->BottomDielectric.Height);
    // kOk.
    return kOk;
  });
}

// One layer's stack data. The layer comes before the board in the parameters.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryLayer(uint8_t direction, uint8_t layer,
                                                 uint32_t board, uint8_t* name,
                                                 int32_t* copperThickness, uint8_t* layerAux1,
                                                 uint8_t* layerAux2, uint8_t* prevLayer,
                                                 uint8_t* nextLayer, uint8_t* layerAux3) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, name, copperThickness, layerAux1, layerAux2,
                              prevLayer, nextLayer, layerAux3);
    // The layer must pass ValidLayer before it indexes Layers.
    if (!d || !ValidLayer(layer)) return kFail;
    // The same LayerState is reached by PcbApi_QueryInternalPlane and PcbApi_QueryLayerDielectric,
    // so writes through either are seen here.
    tarvex::LayerState& l = d->Layers[layer];
    // One Transfer.
    const Transfer t(direction);
    // The layer name.
    t.Text(name, l.Name, pcbabi::kNameChars);
    // The copper thickness.
    t(copperThickness, l.CopperThickness);
    // The first layer byte.
    t(layerAux1, l.LayerAux1);
    // The second layer byte.
    t(layerAux2, l.LayerAux2);
    // The previous and next layers are stored as given, with no check.
    t(prevLayer, l.PrevLayer);
    // The next layer.
    t(nextLayer, l.NextLayer);
    // The third layer byte.
    t(layerAux3, l.LayerAux3);
    // kOk.
    return kOk;
  });
}

// A plane layer's stack data, with the plane's net name in place of the third layer byte.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryInternalPlane(uint8_t direction, uint8_t layer,
                                                         uint32_t board, uint8_t* name,
                                                         int32_t* copperThickness,
                                                         uint8_t* layerAux1, uint8_t* layerAux2,
                                                         uint8_t* prevLayer, uint8_t* nextLayer,
                                                         uint8_t* netName) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, name, copperThickness, layerAux1, layerAux2,
                              prevLayer, nextLayer, netName);
    // Only plane layers pass, a narrower test than ValidLayer.
    if (!d || !tarvex::IsPlaneLayer(layer)) return kFail;
    // The same LayerState as PcbApi_QueryLayer.
    tarvex::LayerState& l = d->Layers[layer];
    // One Transfer.
    const Transfer t(direction);
    // The layer name.
    t.Text(name, l.Name, pcbabi::kNameChars);
    // The copper thickness.
    t(copperThickness, l.CopperThickness);
    // The first layer byte.
    t(layerAux1, l.LayerAux1);
    // The second layer byte.
    t(layerAux2, l.LayerAux2);
    // The previous layer.
    t(prevLayer, l.PrevLayer);
    // The next layer.
    t(nextLayer, l.NextLayer);
    // The net name is a text kept on the layer, not a net handle.
    t.Text(netName, l.NetName, pcbabi::kNameChars);
    // kOk.
    return kOk;
  });
}

// One layer's dielectric.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_QueryLayerDielectric(uint8_t direction, uint8_t layer,
                                                           uint32_t board, uint8_t* material,
                                                           uint8_t* type, double* constant,
                                                           int32_t* height) {
  // Guarded.
  return Guard([&] {
    // The handle must name a document.
    Document* d = BoardRecord(direction, board, material, type, constant, height);
    // The layer must pass ValidLayer before it indexes Layers.
    if (!d || !ValidLayer(layer)) return kFail;
    // The layer's state.
    tarvex::LayerState& l = d->Layers[layer];
    // One Transfer.
    const Transfer t(direction);
    // The material text.
    t.Text(material, l.DielectricMaterial, pcbabi::kNameChars);
    // The type.
    t(type, l.DielectricType);
    // The constant.
    t(constant, l.DielectricConstant);
    // The height.
    t(height, l.DielectricHeight);
    // kOk.
    return kOk;
  });
}

// ---- Progress, commands and events ------------------------------------------------------------

PCB_EXPORT void PCBAPI_CALL PcbApi_Percent_Init(const uint8_t* title, int32_t total) {
  // A null title reads as an empty text through ReadShort.
  try {
    // The total is passed unchecked.
    M().PercentInit(ReadShort(title, pcbabi::kNameChars), total);
  } catch (...) {
  }
}

// Called once per character a reader takes, so it goes straight to gModel with no try block and no
// call through M().
PCB_EXPORT void PCBAPI_CALL PcbApi_Percent_Update(void) { gModel.PercentUpdate(); }

// Ends the progress started by PcbApi_Percent_Init.
PCB_EXPORT void PCBAPI_CALL PcbApi_Percent_Finish(void) {
  // Exceptions are swallowed.
  try {
    // The model ends its progress.
    M().PercentFinish();
  } catch (...) {
  }
}

// Only the common-dialog process is served. Any other process is recorded and answers 1. The
// context argument is ignored.
PCB_EXPORT int32_t PCBAPI_CALL PcbApi_SendCommand(const char* process, char* parameters,
                                                  uint16_t size, int32_t /*context*/) {
  // Guarded.
  return Guard([&] {
    // A null process fails before anything is recorded.
    if (!process) return kFail;
    // Reads at most 256 bytes, so a process name that lacks a 0 within them is cut there.
    const std::string name(process, strnlen(process, 256));
    // A lower-case copy for matching, while the original case is kept for the record.
    std::string lower = name;
    // Only ASCII A to Z are folded, so "Client:RunCommonDialog" matches and other bytes compare as
    // they stand.
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The match is exact after folding; surrounding spaces would stop it.
    if (lower == "client:runcommondialog") {
      // The parameter buffer and its size pass to the model unchanged, so it may read or fill
      // them.
      return M().RunCommonDialog("SendCommand", parameters, size) ? kOk : kFail;
    }
    // Every other process is logged with the route, the name as given, and the request.
    tarvex::CommandRecord record;
    // The route.
    record.Route = "SendCommand";
    // The process name, in its original case.
    record.Process = name;
    // A null buffer or zero size records an empty request.
    if (parameters && size > 0) {
      // The request stops at the first 0 within size bytes, or takes all size bytes. With size 10
      // and "abc\0...", it records "abc".
      const void* end = std::memchr(parameters, 0, size);
      record.Request.assign(parameters, end ? static_cast<const char*>(end) - parameters
                                            : static_cast<ptrdiff_t>(size));
    }
    // Fixes the status in the record to kFail.
    record.Status = kFail;  // the host knows no other process
    // The record is moved into the model's log.
    M().RecordCommand(std::move(record));
    // Always 1 for processes other than the common dialog.
    return kFail;
  });
}

// Passes the four values on as one message. Failures are silent.
PCB_EXPORT void PCBAPI_CALL PcbApi_EventRouter_SendMessage(uint32_t sender, uint32_t receiver,
                                                           uint16_t code, uint32_t data) {
  // Exceptions are swallowed.
  try {
    // The fields go in the order sender, receiver, code, data.
    M().SendMessage(tarvex::EventMessage{sender, receiver, code, data});
  } catch (...) {
  }
}

// Looks up a document by its full file name; 0 when the name is null, unknown or the lookup
// throws.
PCB_EXPORT uint32_t PCBAPI_CALL PcbApi_GetBoardHandleFromFullFileName(const uint8_t* name) {
  // Exceptions answer 0.
  try {
    // A null name answers 0 before any lookup.
    if (!name) return 0;
    // The name is cut to kNameChars before the search, so a match must fit that length.
    return M().FindDocument(ReadShort(name, pcbabi::kNameChars));
  } catch (...) {
    // 0 on an exception.
    return 0;
  }
}

// ---- The host-side interface ------------------------------------------------------------------

PCB_EXPORT tarvex::ITarvexHost* Tarvex_Host(void) { return &TheModel(); }

// Every function the plug-ins call exists here with exactly the declared type.
#define TARVEX_CHECK_EXPORT_TYPE(name, result, params)                  \
  static_assert(std::is_same_v<decltype(&::name), pcbabi::name##_t>, \
                #name " must have the type of the boundary header");
// Expands the check once for each function the boundary header lists. A signature here that
// differs from its _t type stops the build.
PCBAPI_CALLED_FUNCTIONS(TARVEX_CHECK_EXPORT_TYPE)
#undef TARVEX_CHECK_EXPORT_TYPE
static_assert(std::is_same_v<decltype(&::Tarvex_Host), Tarvex_Host_t>);
