// The request file's layout, line by line, and its writer.
//
//   1-14  the group's logo (RequestLogo)
//   15    empty
//   16    "handle - " handle
//   17    "groups - " groups
//   18    "email - " email
//   19    "country - " country
//   20    "where they got this release - " whereFound
//   21    "why did they choose velmorra and not some other group? -"   (the name as it always was)
//   22    " " whyChosen1
//   23    " " whyChosen2
//   24    the kind line
//   25-27 " " who1, " " who2, " " who3
//   28    "exact description of what is required -"
//   29-32 " " description1 .. " " description4
//   33    "willing to pay for this - " willingToPay
//   34    empty
//   35    "now, send this req to " ContactAddress ", or find a senior on irc."
//   36    "thanks for requesting from velmora!"
//
// Every line ends in CR LF; texts go out byte for byte as typed, nothing trimmed or escaped.
#include "orderform/request_file.h"

#include <cstdint>
#include <span>

#include "contact_address.h"
#include "orderform/art/order_art.h"
#include "toolkit/program_exit.h"

namespace velmora {

RequestFile::RequestFile(OutputFile& file, std::string_view name, std::function<void()> stopSong)
    : file_(file), name_(name), stopSong_(std::move(stopSong)) {}

void RequestFile::EndOnFileError(int error, std::string_view place) {
  stopSong_();
  throw RuntimeError(error, place);
}

void RequestFile::Open() {
  if (const int error = file_.Create(name_); error != 0) {
    EndOnFileError(error, "create " + name_);
  }
}

void RequestFile::WriteLine(std::string_view label, std::string_view value) {
  ++lineNumber_;
  std::string line;
  line.reserve(label.size() + value.size() + 2);
  line.append(label).append(value).append("\r\n");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.data());
  if (const int error = file_.Write(std::span(bytes, line.size())); error != 0) {
    EndOnFileError(error, "write " + name_ + " line " + std::to_string(lineNumber_));
  }
}

void RequestFile::Close() {
  if (const int error = file_.Close(); error != 0) {
    EndOnFileError(error, "close " + name_);
  }
}

void WriteRequestBanner(RequestFile& file) {
  for (const std::string_view line : RequestLogo) {
    file.WriteLine(line);
  }
  file.WriteLine("");
}

void WriteContactSection(RequestFile& file, const RequestForm& form) {
  file.WriteLine("handle - ", form.handle);
  file.WriteLine("groups - ", form.groups);
  file.WriteLine("email - ", form.email);
  file.WriteLine("country - ", form.country);
  file.WriteLine("where they got this release - ", form.whereFound);
  file.WriteLine("why did they choose velmorra and not some other group? -");
  file.WriteLine(" ", form.whyChosen1);
  file.WriteLine(" ", form.whyChosen2);
}

void WriteOrderSection(RequestFile& file, const RequestForm& form) {
  file.WriteLine(" ", form.who1);
  file.WriteLine(" ", form.who2);
  file.WriteLine(" ", form.who3);
  file.WriteLine("exact description of what is required -");
  file.WriteLine(" ", form.description1);
  file.WriteLine(" ", form.description2);
  file.WriteLine(" ", form.description3);
  file.WriteLine(" ", form.description4);
  file.WriteLine("willing to pay for this - ", form.willingToPay);
  file.WriteLine("");
  file.WriteLine("now, send this req to " + std::string(ContactAddress),
                 ", or find a senior on irc.");
  file.WriteLine("thanks for requesting from velmora!");
  file.Close();
}

void SaveRequest(Host& host, RequestKind kind, const RequestForm& form,
                 const std::function<void()>& stopSong) {
  if (!IsKind(kind)) {
    return;
  }
  const KindTraits& traits = TraitsOf(kind);
  RequestFile file(host.File(), traits.fileName, stopSong);
  file.Open();
  WriteRequestBanner(file);
  WriteContactSection(file, form);
  file.WriteLine(traits.kindLine);
  WriteOrderSection(file, form);
}

}  // namespace velmora
