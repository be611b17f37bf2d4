// The fifteen answers of a request, shared by all four kinds and kept for the whole run.
#pragma once

#include <string>

namespace velmora {

struct RequestForm {
  // The contact page.
  std::string handle;
  std::string groups;
  std::string email;
  std::string country;
  std::string whereFound;
  std::string whyChosen1;
  std::string whyChosen2;
  // The order page.
  std::string who1;
  std::string who2;
  std::string who3;
  std::string description1;
  std::string description2;
  std::string description3;
  std::string description4;
  std::string willingToPay;
};

}  // namespace velmora
