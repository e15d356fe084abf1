// The removal's registry side: the product's values deleted, its keys taken
// away only when they hold nothing else, what other software put there
// kept, and each failure shown and passed over.
#include "settings/remove_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/seams.h"
#include "registry_spy.h"

namespace {

const char kOstrel[] = "SOFTWARE\\Ostrel";
const char kKestrune[] = "SOFTWARE\\Ostrel\\Kestrune";
const char kVersion[] = "SOFTWARE\\Ostrel\\Kestrune\\1.2";
const char kRecord[] = "SOFTWARE\\Ostrel\\Kestrune\\1.2\\Configured";

// Missing parent keys are created along the way. A null name makes the key alone; otherwise the
// value is "x" with its terminator, 2 bytes.
void PutValue(const char* path, const char* name) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  if (name) RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
  RegCloseKey(key);
}

std::string failingName;  // the value or key the seam refuses to delete

LONG WINAPI FailingDeleteValue(HKEY key, LPCSTR name) {
  // Compares the bare name, so a rule of "1.2" takes effect when the key is deleted by its own
  // name from its parent, not by a full path.
  if (failingName == name) return ERROR_ACCESS_DENIED;
  return realSystemCalls.regDeleteValue(key, name);
}

LONG WINAPI FailingDeleteKey(HKEY key, LPCSTR name) {
  if (failingName == name) return ERROR_ACCESS_DENIED;
  return realSystemCalls.regDeleteKey(key, name);
}

class RemoveRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteKeyTree(HKEY_LOCAL_MACHINE, kOstrel); }
  void TearDown() override { DeleteKeyTree(HKEY_LOCAL_MACHINE, kOstrel); }
};

TEST_F(RemoveRegistryTest, TakesOffTheProductsValuesAndOnlyEmptyKeys) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> before;  // key, value (null: the key)
    bool removeWorkingDir, removeMaxClients;
    const char* failing;  // a value or key whose deletion fails; "" none
    bool work;            // RegistryHasWork before
    // After: which of these are there.
    bool wd, max, version, kestrune, ostrel;
    std::vector<std::string> boxes;
  };
  const Row rows[] = {
      {"the install's values", {{kVersion, "WD"}, {kVersion, "KRRA_IPXSPX_MAX_CLIENTS"}},
       true, true, "", true, false, false, false, false, false, {}},
      {"another value in 1.2 keeps the keys",
       {{kVersion, "WD"}, {kVersion, "KRRA_IPXSPX_MAX_CLIENTS"}, {kVersion, "Other"}},
       true, true, "", true, false, false, true, true, true, {}},
      {"another product of the vendor keeps Ostrel",
       {{kVersion, "WD"}, {"SOFTWARE\\Ostrel\\Other", "V"}},
       true, false, "", true, false, false, false, false, true, {}},
      {"a value of a component not named stays, and its keys",
       {{kVersion, "WD"}, {kVersion, "KRRA_IPXSPX_MAX_CLIENTS"}},
       true, false, "", true, false, true, true, true, true, {}},
      {"nothing there", {}, true, true, "", false, false, false, false, false, false, {}},
      {"empty keys a killed removal left", {{kKestrune, nullptr}},
       true, true, "", true, false, false, false, false, false, {}},
      {"a value that cannot be deleted", {{kVersion, "WD"}, {kVersion, "KRRA_IPXSPX_MAX_CLIENTS"}},
       true, true, "WD", true, true, false, true, true, true,
       {"Error deleting the WD value in the Registry."}},
      // The record of the configuration goes with the product's values, and
      // alone in a removal of no registry value's components.
      {"the record goes too", {{kVersion, "WD"}, {kRecord, "When"}, {kRecord, "StateDir"}},
       true, true, "", true, false, false, false, false, false, {}},
      {"the record alone", {{kRecord, "When"}},
       false, false, "", true, false, false, false, false, false, {}},
      {"a record that cannot be deleted keeps the keys", {{kVersion, "WD"}, {kRecord, "When"}},
       true, true, "Configured", true, false, false, true, true, true,
       {"Error deleting the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2\\"
        "Configured in the Registry."}},
      {"a key that cannot be deleted", {{kVersion, "WD"}},
       true, true, "1.2", true, false, false, true, true, true,
       {"Error deleting the key HKEY_LOCAL_MACHINE\\SOFTWARE\\Ostrel\\Kestrune\\1.2 in the "
        "Registry."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kOstrel);
    for (const auto& entry : row.before) PutValue(entry.first, entry.second);
    const unsigned components = ComponentsOf(row.removeWorkingDir, row.removeMaxClients, false);
    EXPECT_EQ(RegistryHasWork(ReadProductRegistry(), components), row.work);
    std::vector<std::string> boxes;
    {
      RegistrySpy spy;
      failingName = row.failing;
      sys.regDeleteValue = FailingDeleteValue;
      sys.regDeleteKey = FailingDeleteKey;
      RemoveProductRegistry(components);
      boxes = spy.Boxes();
    }
    EXPECT_EQ(boxes, row.boxes) << JoinLines(boxes);
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kVersion, "WD").present, row.wd);
    EXPECT_EQ(ReadValue(HKEY_LOCAL_MACHINE, kVersion, "KRRA_IPXSPX_MAX_CLIENTS").present,
              row.max);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kVersion), row.version);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kKestrune), row.kestrune);
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kOstrel), row.ostrel);
    // What the removal left, it leaves again: nothing more to do.
    if (row.boxes.empty()) {
      EXPECT_FALSE(RegistryHasWork(ReadProductRegistry(), components));
    }
  }
}

TEST_F(RemoveRegistryTest, ReadsTheWorkingDirectoryAndWhatTheVersionKeyHolds) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kVersion, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "WD", 0, REG_SZ, reinterpret_cast<const BYTE*>("D:\\S\\"), 6);
  RegCloseKey(key);
  const ProductRegistry found = ReadProductRegistry();
  EXPECT_TRUE(found.Value(kWorkingDirValue).present);
  EXPECT_EQ(found.Value(kWorkingDirValue).text, "D:\\S\\");
  EXPECT_FALSE(found.Value(kMaxClientsValue).present);
  EXPECT_TRUE(found.keysOnlyProducts);
  EXPECT_EQ(found.versionValues, 1u);
}

}  // namespace
