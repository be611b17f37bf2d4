// The application files. Every line ends in CR LF, the last one too, and nothing follows it;
// the bytes are the answers as typed, in code page 437.
//
//   lines 1-10  the group's banner
//   line 11     empty
//   line 12..   the role's lines below: a label followed directly by its answer (an empty
//               answer leaves the label alone, trailing blank included), a label alone, an empty
//               line, or a reason line: one blank and the answer.
//
//   artist  VEL_ART.APP    17 lines   "post/zipcode - ", "why :-"
//   coder   VEL_CODE.APP   16 lines   "post/ziupcode - ", "why join us :-"
//   distro  VEL_DIST.APP   18 lines   "post/ziupcode - ", "why join us :-"; country is in none
#include "joinform/application_file.h"

#include <string>

#include "toolkit/program_exit.h"

namespace velmora {
namespace {

using F = ApplicationForm;

struct FileLine {
  std::string_view label;
  Answer answer = nullptr;  // none: the label alone
};

// Lines 1-6 are the same in every file; line 7 differs only in its label, line 8 is empty.
constexpr FileLine kPersonalLines[] = {
    {"handle/nick - ", &F::handle},  {"real name - ", &F::realName},
    {"email address - ", &F::email}, {"age - ", &F::age},
    {"phone number - ", &F::phone},  {"city, country - ", &F::cityCountry},
};

constexpr FileLine kArtistLines[] = {
    {"formats - ", &F::formats},
    {"time drawing - ", &F::drawingMonths},
    {"currently a member of - ", &F::groupsNow},
    {"previously a member of - ", &F::groupsBefore},
    {"abbreviation - ", &F::abbreviation},
    {"pieces of art per month - ", &F::piecesPerMonth},
    {"why :-"},
    {" ", &F::whyLine1},
    {" ", &F::whyLine2},
};

constexpr FileLine kCoderLines[] = {
    {"languages they code in - ", &F::languages},
    {"time coding - ", &F::codingMonths},
    {"do vga intros? - ", &F::vgaIntros},
    {"currently a member of - ", &F::groupsNow},
    {"previously a member of - ", &F::groupsBefore},
    {"why join us :-"},
    {" ", &F::whyLine1},
    {" ", &F::whyLine2},
};

constexpr FileLine kDistroLines[] = {
    {"board name - ", &F::boardName},
    {"node1 number - ", &F::node1Number},
    {"nodes - ", &F::nodes},
    {"online since - ", &F::onlineSince},
    {"board s/w - ", &F::boardSoftware},
    {"board affils - ", &F::boardAffiliations},
    {"calls/month - ", &F::callsPerMonth},
    {"why join us :-"},
    {" ", &F::whyLine1},
    {" ", &F::whyLine2},
};

struct RoleFile {
  ApplicantRole role;
  std::string_view name;
  std::string_view postLabel;
  std::span<const FileLine> roleLines;  // from line 9
};

constexpr RoleFile kRoleFiles[] = {
    {ApplicantRole::kArtist, "VEL_ART.APP", "post/zipcode - ", kArtistLines},
    {ApplicantRole::kCoder, "VEL_CODE.APP", "post/ziupcode - ", kCoderLines},
    {ApplicantRole::kDistro, "VEL_DIST.APP", "post/ziupcode - ", kDistroLines},
};

const RoleFile* RoleFileOf(ApplicantRole role) {
  for (const RoleFile& file : kRoleFiles) {
    if (file.role == role) {
      return &file;
    }
  }
  return nullptr;
}

constexpr int kNoteColumn = 71;
constexpr int kNoteRow = 1;
constexpr std::uint16_t kSavedPauseMs = 3000;

}  // namespace

std::string_view ApplicationFileName(ApplicantRole role) {
  const RoleFile* file = RoleFileOf(role);
  return file ? file->name : std::string_view();
}

void ApplicationWriter::Check(int error, std::string_view step) {
  if (error == 0) {
    return;
  }
  stopSong_();
  console_.Present();
  throw RuntimeError(error, step);
}

void ApplicationWriter::WriteLine(std::string_view text) {
  ++lineNumber_;
  std::string line(text);
  line += "\r\n";
  Check(file_.Write({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}),
        "write " + std::string(name_) + " line " + std::to_string(lineNumber_));
}

void ApplicationWriter::StartApplicationFile(std::string_view name) {
  console_.HideCursor();
  console_.MoveCursor(kNoteColumn, kNoteRow);
  console_.SetTextColor(15);
  console_.SetTextBackground(0);
  console_.WriteText("saving...");
  name_ = name;
  lineNumber_ = 0;
  Check(file_.Create(name), "create " + std::string(name));
  for (const std::string_view line : banner_) {
    WriteLine(line);
  }
  WriteLine("");
}

void ApplicationWriter::SaveApplication(ApplicantRole role, const ApplicationForm& form) {
  const RoleFile* file = RoleFileOf(role);
  if (file == nullptr) {
    return;
  }
  StartApplicationFile(file->name);
  const auto writeAll = [&](std::span<const FileLine> lines) {
    for (const FileLine& line : lines) {
      WriteLine(line.answer ? std::string(line.label) + form.*line.answer
                            : std::string(line.label));
    }
  };
  writeAll(kPersonalLines);
  WriteLine(std::string(file->postLabel) + form.postalCode);
  WriteLine("");
  writeAll(file->roleLines);
  Check(file_.Close(), "close " + std::string(file->name));

  console_.DelayMs(kSavedPauseMs);
  console_.SetTextColor(8);
  console_.MoveCursor(kNoteColumn, kNoteRow);
  console_.WriteText("  done...");
  // 8 on 7 is what the join form's editor draws its field in; it goes on editing after this.
  console_.SetTextBackground(7);
  console_.RestoreCursor();
}

}  // namespace velmora
