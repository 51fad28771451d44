/*
 * Tries German locale names until snprintf writes 0.5 with a comma; the destructor restores the
 * locale saved first.
 */
#include "tests/support/german_locale.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace Malvor {
namespace TestSupport {

GermanLocale::GermanLocale() {
  const char* current = std::setlocale(LC_ALL, nullptr);
  // The copy is needed because the next setlocale call may overwrite the string it returned.
  previous = current ? current : "C";
  for (const char* name : {"German_Germany.1252", "German", "de-DE", "de_DE.UTF-8", "de_DE"}) {
    if (!std::setlocale(LC_ALL, name)) continue;
    char text[16];
    std::snprintf(text, sizeof(text), "%g", 0.5);
    if (std::strcmp(text, "0,5") == 0) {
      isActive = true;
      return;
    }
  }
}

GermanLocale::~GermanLocale() { std::setlocale(LC_ALL, previous.c_str()); }

}  // namespace TestSupport
}  // namespace Malvor
