// Texts for message IDs. Every text the user sees is looked up by its ID; a missing entry
// gives the ID itself.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class Strings {
public:
  virtual ~Strings() = default;

  // The text of the ID, or the ID itself when the table has none. Safe from any thread.
  virtual std::string text(std::string_view id) const = 0;

  // The table the program installed at start-up; until then every ID stands for itself.
  static const Strings& shared();
  // Installs the process-wide table (not owned; nullptr removes it); answers the former one.
  static const Strings* install(const Strings* strings);
};

// Strings::shared().text(id).
std::string localizedString(std::string_view id);

}  // namespace platform
