// What the applicant joins as, and every answer of the run: one record, empty at start and never
// cleared, so answers survive a return to the menu and a change of role.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

enum class ApplicantRole : std::uint8_t { kNone = 0, kArtist = 1, kCoder = 2, kDistro = 3 };

struct ApplicationForm {
  // Page 1, every role.
  std::string handle;
  std::string realName;
  std::string email;
  std::string age;
  std::string phone;
  std::string cityCountry;
  std::string postalCode;
  // Artist.
  std::string formats;
  std::string drawingMonths;
  std::string abbreviation;
  std::string piecesPerMonth;
  // Artist and coder.
  std::string groupsNow;
  std::string groupsBefore;
  // Coder.
  std::string languages;
  std::string codingMonths;
  std::string vgaIntros;
  // Distro; country is asked and kept but no file carries it.
  std::string boardName;
  std::string node1Number;
  std::string nodes;
  std::string onlineSince;
  std::string boardSoftware;
  std::string boardAffiliations;
  std::string callsPerMonth;
  std::string country;
  // Page 3, every role.
  std::string whyLine1;
  std::string whyLine2;
};

// One answer of the record, as the page and file tables name it.
using Answer = std::string ApplicationForm::*;

}  // namespace velmora
