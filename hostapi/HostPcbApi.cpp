// The binding table of the host PCB module and the binding routines that do
// more than pass their arguments on.
#include "hostapi/HostPcbApi.h"

#include <array>

#include "hostapi/PcbObjects.h"
#include "hostapi/PcbUtil.h"
#include "hostapi/ShortString.h"

namespace hostapi {

platform::ModuleHandle HostPcbModule = nullptr;

namespace {

// Built from the same name list as the Api enumeration, so kNames[i] is the exported name of Api
// value i and both stay in one order.
constexpr std::array<const char*, kHostPcbApiNameCount> kNames = {
#define HOSTAPI_API_NAME(name) #name,
    PCBAPI_ALL_NAMES(HOSTAPI_API_NAME)
#undef HOSTAPI_API_NAME
};

template <class Fn>
Fn Entry(Api api) {
  // The table holds nullptr for a name the module does not export, so every caller tests the
  // result before calling it.
  return reinterpret_cast<Fn>(detail::gBoundEntries[static_cast<size_t>(api)]);
}

}  // namespace

std::array<void*, kHostPcbApiNameCount> detail::gBoundEntries{};

void BindHostPcbApi() {
  HostPcbModule = platform::FindLoadedModule("Tarvex.dll");
  // Every slot is rewritten, so when the module is not found the entries of an earlier binding are
  // cleared rather than left behind.
  for (size_t i = 0; i < kHostPcbApiNameCount; ++i)
    detail::gBoundEntries[i] = HostPcbModule ? platform::FindExport(HostPcbModule, kNames[i]) : nullptr;
}

void OnModuleLoad() {
  // Deleting first lets a repeated load replace the wrappers of an earlier one without leaking
  // them; deleting nullptr does nothing.
  delete ScratchTrack;
  delete ScratchComponent;
  ScratchTrack = new TPcbTrack(0);
  ScratchComponent = new TPcbComponent(0);
  ComputeDecimalPlaces();
  HostPcbModule = nullptr;
  BindHostPcbApi();
}

void OnModuleUnload() {
  delete ScratchTrack;
  // Reset to nullptr so a later load's delete, or ReadComponent's null test, never touches freed
  // memory.
  ScratchTrack = nullptr;
  delete ScratchComponent;
  ScratchComponent = nullptr;
}

const char* ApiName(Api api) {
  const auto i = static_cast<size_t>(api);
  // Api::Count or any other out-of-range value gives an empty name instead of reading past the
  // table.
  return i < kHostPcbApiNameCount ? kNames[i] : "";
}

int32_t PcbApi_AddMemberToClass(THandle cls, std::string_view name) {
  const auto fn = Entry<pcbabi::PcbApi_AddMemberToClass_t>(Api::PcbApi_AddMemberToClass);
  if (!fn) return 1;
  // The copy lives until fn returns, so the buffer address stays valid for the whole host call.
  const ShortString copy(name);
  return fn(cls, copy.Data());
}

void PcbApi_SetState_AddSubscope(THandle rule, uint8_t scope, uint8_t kind, std::string_view name,
                                 uint8_t layer, uint8_t objectKinds, int32_t value1, int32_t value2,
                                 int32_t value3, int32_t value4) {
  const auto fn = Entry<pcbabi::PcbApi_SetState_AddSubscope_t>(Api::PcbApi_SetState_AddSubscope);
  if (!fn) return;
  const ShortString copy(name);
  fn(rule, scope, kind, copy.Data(), layer, objectKinds, value1, value2, value3, value4);
}

void PcbApi_Percent_Init(std::string_view title, int32_t total) {
  const auto fn = Entry<pcbabi::PcbApi_Percent_Init_t>(Api::PcbApi_Percent_Init);
  if (!fn) return;
  const ShortString copy(title);
  fn(copy.Data(), total);
}

void PcbApi_Percent_Update(int32_t /*count: accepted, not passed on*/) {
  const auto fn = Entry<pcbabi::PcbApi_Percent_Update_t>(Api::PcbApi_Percent_Update);
  if (fn) fn();
}

}  // namespace hostapi
