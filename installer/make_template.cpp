// Build tool of the package, built for the host: makes one of the product's
// template files from its vdb description, as `vdb make` does (the same
// parser and encoder), so that the 32-bit build can put the templates into
// the package without running a Windows program.
//
//   make_template DESCRIPTION DATABASE
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "vornel/codec.h"
#include "vornel/description.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_template DESCRIPTION DATABASE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  vornel::Database db;
  vornel::DescriptionError error;
  if (!vornel::ParseDescription(text, db, error)) {
    std::cerr << argv[1] << ":" << error.line << ": " << error.message << "\n";
    return 1;
  }
  const std::vector<uint8_t> image = vornel::EncodeDatabase(db);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
