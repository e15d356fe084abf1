// Fuzz target: the DSC resource's instance from any bytes. The reader must
// never crash or read past the input, and an instance it takes must write
// a state that reads back as the same instance.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "app/dsc_instance.h"
#include "core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Json json;
  std::string error;
  ReadJson(text, &json, &error);
  DscInstance instance;
  if (!ParseDscInstance(text, &instance, &error)) return 0;
  DscState state;
  state.instance = instance;
  DscInstance back;
  if (!ParseDscInstance(DscStateDocument(state), &back, &error) ||
      DscArgument(back) != DscArgument(instance) || back.exist != instance.exist ||
      back.values.stateDir != instance.values.stateDir ||
      back.values.tempDir != instance.values.tempDir ||
      back.values.maxConnections != instance.values.maxConnections ||
      back.values.adminChoice != instance.values.adminChoice)
    abort();
  return 0;
}
