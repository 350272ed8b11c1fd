// SPDX-License-Identifier: MIT
#include "posix/locale.h"

#include <langinfo.h>

#include <clocale>
#include <string>

#include "format/text_case.h"

namespace zarvo {

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (EqualNoCase(codeset, "UTF-8") || EqualNoCase(codeset, "utf8"));
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

}  // namespace zarvo
