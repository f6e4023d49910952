#include <string>

#include "calculator/calculator.hpp"
#include "console/errors.hpp"

namespace calculator {

std::string stopReportHint(int error, int location) {
  if (error != console::kErrorOverflow) return {};
  const std::string range =
      " prend un nombre de " + std::to_string(kFieldMin) + " \xc3\xa0 " + std::to_string(kFieldMax);
  if (const FieldStep* field = fieldAt(location); field != nullptr) {
    std::string hint = std::string("le champ \xc2\xab ") + field->name + " \xc2\xbb" + range;
    if (field->location == kLocationField3) hint += " ; crc16calc --frame prend l'adresse de 0 \xc3\xa0 65535";
    if (field->location == kLocationField4) hint += " ; crc16calc --frame prend le nombre de 0 \xc3\xa0 65535";
    return hint + ".";
  }
  if (location == kLocationCrcLine) {
    return "le CRC d\xc3\xa9passe 65535, ce qui n'arrive qu'avec un champ n\xc3\xa9gatif, ou un num\xc3\xa9ro "
           "d'automate ou une "
           "fonction au-del\xc3\xa0 de 255 ; crc16calc --frame prend l'esclave et la fonction de 0 \xc3\xa0 255, "
           "l'adresse et "
           "le nombre de 0 \xc3\xa0 65535.";
  }
  return {};
}

}  // namespace calculator
