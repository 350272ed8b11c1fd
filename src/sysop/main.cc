// SPDX-License-Identifier: MIT
// zarvo-sysop: the sysop's look at the door's files: checks and previews the
// question script, reads the answers, looks into the register.
#include <CLI/CLI.hpp>
#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "sysop/answers_command.h"
#include "sysop/check_command.h"
#include "answers/dates.h"
#include "sysop/host_command.h"
#include "sysop/mail_command.h"
#include "sysop/netmail_command.h"
#include "sysop/register_report.h"

namespace {

using namespace zarvo::sysop;

/// A --since/--until value as yyyy-mm-dd.
std::string TypedDate(const std::string& value) {
  const auto date = ParseTypedDate(value);
  if (!date) throw CLI::ValidationError("date " + value + " is neither mm-dd-yyyy nor yyyy-mm-dd");
  return *date;
}

/// The width help is wrapped to: the terminal's, 80 when it is none.
size_t HelpWidth() {
  struct winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40)
    return size.ws_col;
  return 80;
}

/// The text with every line longer than `width` broken at spaces; a
/// broken line goes on under its description (after its first gap of two
/// spaces), or under its own start.
std::string Wrapped(const std::string& text, size_t width) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) indent = 0;
    if (const size_t gap = line.find("  ", indent); gap != std::string::npos && gap < width / 2) {
      const size_t desc = line.find_first_not_of(' ', gap);
      if (desc != std::string::npos && desc < width / 2) indent = desc;
    }
    while (line.size() > width) {
      size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut <= indent) cut = line.find(' ', width);
      if (cut == std::string::npos) break;
      out += line.substr(0, cut) + '\n';
      const size_t rest = line.find_first_not_of(' ', cut);
      if (rest == std::string::npos) {
        line.clear();
        break;
      }
      line = std::string(indent, ' ') + line.substr(rest);
    }
    out += line + '\n';
  }
  return out;
}

/// A file to be written whose name looks like an option is far likelier an
/// option given without the name before it ("--html --script X").
const CLI::Validator kNotAnOption(
    [](std::string& name) -> std::string {
      if (name.size() > 1 && name[0] == '-')
        return "needs a file name, not the option " + name + " (write ./" + name +
               " for a file of that name)";
      return "";
    },
    "");

}  // namespace

#ifndef ZARVO_VERSION
#define ZARVO_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  // The outputs go through std::cout alone: its own buffer, not stdio's.
  std::ios::sync_with_stdio(false);
  CLI::App app{
      "zarvo-sysop: check and preview the question script, read the answers, look into the "
      "register. Files default to their names in the current directory, as the door opens them.",
      "zarvo-sysop"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("zarvo-sysop ") + ZARVO_VERSION,
                       "print the version and exit");

  CheckOptions check;
  CLI::App* checkCmd = app.add_subcommand(
      "check",
      "List what a sysop should know about a question script before callers meet it. Exit "
      "status: 0 clean, 1 with findings, 2 when the script cannot be read.");
  checkCmd->add_option("script", check.script, "the question script (default ZARVO.QUE)");
  checkCmd->add_flag("-v,--verbose", check.verbose,
                     "also show, for every valid-response list, the answers the door accepts");
  CLI::Option* preview = checkCmd->add_flag(
      "--preview", check.preview,
      "play the script through the door's questionnaire and show what the caller receives");
  CLI::Option* graphics = checkCmd->add_flag(
      "--graphics", check.graphics, "preview as a caller with graphics (G lines shown, N lines not)");
  graphics->needs(preview);
  checkCmd->add_option("--graphics-flag", check.graphicsFlag,
                       "preview for this graphics flag of the drop file, as the host writes it: "
                       "the door shows G lines for TRUE only, N lines for FALSE only (so "
                       "neither for True)")
      ->needs(preview)
      ->excludes(graphics);
  checkCmd->add_option("--width", check.width, "the caller's screen width for the preview (default 80)")
      ->check(CLI::Range(10, 1000))
      ->needs(preview);

  AnswersOptions answers;
  std::string since, until, user;
  CLI::App* answersCmd = app.add_subcommand(
      "answers",
      "Read answer files (one per node, or shared), pair every entry with its script line and "
      "print each caller's answers, merged in header date and time order. Exit status: 0, 1 "
      "when some lines fit no script line or with findings, 2 when a file cannot be read.");
  answersCmd->add_option("--script", answers.script,
                         "the question script the answers were given to (default ZARVO.QUE)");
  answersCmd->add_option("files", answers.files, "answer files (default ZARVO.ANS)");
  bool wantSummary = false, wantCsv = false, wantJson = false;
  CLI::Option* summary = answersCmd->add_flag(
      "--summary", wantSummary, "runs and distinct callers; per question: how many callers gave an "
                   "answer with text, and a tally of the accepted answers with bars");
  CLI::Option* csv =
      answersCmd->add_flag("--csv", wantCsv, "CSV (RFC 4180): a row per caller, a column per question");
  CLI::Option* json =
      answersCmd->add_flag("--json", wantJson, "JSON Lines: one object per caller with every entry");
  summary->excludes(csv)->excludes(json);
  csv->excludes(json);
  answersCmd->add_option("--since", since, "only callers from this date on (mm-dd-yyyy or yyyy-mm-dd)");
  answersCmd->add_option("--until", until, "only callers up to this date (mm-dd-yyyy or yyyy-mm-dd)");
  answersCmd->add_option("--user", user,
                         "only this caller: letters in any case, the name as the listing shows it "
                         "or by its bytes");
  answersCmd->add_option("--register", answers.registers,
                         "check against this register (may be given more than once): a complete "
                         "block needs a record, a record a complete block")
      ->allow_extra_args(false);
  answersCmd->add_option("--jobs", answers.jobs,
                         "threads that read a large file in pieces (default: one per CPU the "
                         "program may run on; 1 reads on one)")
      ->check(CLI::Range(1u, 1024u));

  RegisterOptions reg;
  std::string regUser;
  CLI::App* registerCmd = app.add_subcommand(
      "register",
      "List the callers in the participation register: completed runs, first and last date. "
      "Exit status: 0, 1 when malformed lines were found, 2 when it cannot be read.");
  reg.files.clear();
  registerCmd->add_option("files", reg.files, "registers, one per node or shared (default zarvo.dat)");
  registerCmd->add_flag("--today", reg.today, "only runs completed today");
  registerCmd->add_option("--user", regUser, "only this caller (exact name, as the door compares)");

  AnswersOptions report;
  std::string reportSince, reportUntil, reportUser, reportPage;
  CLI::App* reportCmd = app.add_subcommand(
      "report",
      "Write the answers as one self-contained HTML page (no script, nothing fetched): per "
      "question its text, a bar chart of the accepted answers with a table beside it, the "
      "essays; per caller their answers and flags. Exit status as for answers; 2 also when the "
      "page cannot be written.");
  reportCmd->add_option("--html", reportPage, "the page to write (replaced whole)")
      ->required()
      ->check(kNotAnOption);
  reportCmd->add_option("--script", report.script,
                        "the question script the answers were given to (default ZARVO.QUE)");
  reportCmd->add_option("files", report.files, "answer files (default ZARVO.ANS)");
  reportCmd->add_option("--since", reportSince, "only callers from this date on (mm-dd-yyyy or yyyy-mm-dd)");
  reportCmd->add_option("--until", reportUntil, "only callers up to this date (mm-dd-yyyy or yyyy-mm-dd)");
  reportCmd->add_option("--user", reportUser, "only this caller (letters in any case)");

  MailOptions mail;
  CLI::App* mailCmd = app.add_subcommand(
      "mail",
      "Send each caller's block read on standard input (as the door's ZARVO_ON_ANSWERS hook "
      "gets it, or from answers --json) as a letter to ADDRESS, through sendmail -t (or the "
      "program ZARVO_SENDMAIL names). Exit status: 0 sent, 1 sendmail failed, 2 bad input.");
  mailCmd->add_option("address", mail.to, "where the letter goes, e.g. sysop@localhost")->required();
  mailCmd->add_option("--from", mail.from, "the sender's address (default: this user at this host)");

  NetmailOptions netmail;
  std::string fromAddr, toAddr;
  CLI::App* netmailCmd = app.add_subcommand(
      "netmail",
      "Write each caller's block read on standard input as a FidoNet stored message (N.msg, "
      "the next free number) into a netmail directory. Exit status: 0 written, 1 the "
      "directory failed, 2 bad input.");
  netmailCmd->add_option("directory", netmail.directory, "the netmail directory")->required();
  netmailCmd->add_option("--to", netmail.to, "the recipient's name, e.g. the sysop's")->required();
  netmailCmd->add_option("--from", netmail.from, "the sender's name (default Zarvo)");
  netmailCmd->add_option("--from-addr", fromAddr, "this system's address, zone:net/node[.point]")
      ->required();
  netmailCmd->add_option("--to-addr", toAddr, "the recipient's address, zone:net/node[.point]")
      ->required();
  HostOptions host;
  CLI::App* hostCmd = app.add_subcommand(
      "host",
      "Say what the door would do in a node directory: the drop file and its format, the "
      "caller, the caller's line and why it was chosen, telnet, the code pages, the deadline, "
      "the node and the files it would open. Read with the door's own code; the caller's line "
      "is never opened. Exit status: 0, 1 where the door would stop (its report on standard "
      "error), 2 when the directory cannot be entered.");
  hostCmd->add_option("dir", host.dir, "the node directory (default: the current directory)");

  try {
    app.parse(argc, argv);
    if (netmailCmd->parsed()) {
      if (!ParseFidoAddress(fromAddr, &netmail.fromAddress))
        throw CLI::ValidationError("--from-addr " + fromAddr + " is no zone:net/node[.point]");
      if (!ParseFidoAddress(toAddr, &netmail.toAddress))
        throw CLI::ValidationError("--to-addr " + toAddr + " is no zone:net/node[.point]");
    }
    if (!since.empty()) answers.since = TypedDate(since);
    if (!until.empty()) answers.until = TypedDate(until);
    if (!reportSince.empty()) report.since = TypedDate(reportSince);
    if (!reportUntil.empty()) report.until = TypedDate(reportUntil);
  } catch (const CLI::CallForHelp&) {
    std::cout << Wrapped(app.help(), HelpWidth()) << std::flush;
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << Wrapped(app.help("", CLI::AppFormatMode::All), HelpWidth()) << std::flush;
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::cout << std::string("zarvo-sysop ") + ZARVO_VERSION << '\n' << std::flush;
    return 0;
  } catch (const CLI::ParseError& e) {
    // As every other error of this program: one line, named.
    std::cerr << "zarvo-sysop: " << e.what() << "\nzarvo-sysop: see zarvo-sysop --help\n";
    return 2;
  }
  if (checkCmd->parsed()) return RunCheck(check, std::cout, std::cerr);
  if (answersCmd->parsed()) {
    if (answers.files.empty()) answers.files.push_back("ZARVO.ANS");
    if (!user.empty()) answers.user = user;
    if (wantSummary) answers.format = AnswersOptions::Format::kSummary;
    if (wantCsv) answers.format = AnswersOptions::Format::kCsv;
    if (wantJson) answers.format = AnswersOptions::Format::kJson;
    return RunAnswers(answers, std::cout, std::cerr);
  }
  if (reportCmd->parsed()) {
    if (report.files.empty()) report.files.push_back("ZARVO.ANS");
    if (!reportUser.empty()) report.user = reportUser;
    return RunReport(report, reportPage, std::cerr);
  }
  if (mailCmd->parsed()) return RunMail(mail, std::cin, std::cerr);
  if (netmailCmd->parsed()) return RunNetmail(netmail, std::cin, std::cout, std::cerr);
  if (hostCmd->parsed()) return RunHost(host, std::cout, std::cerr);
  if (registerCmd->count("--user")) reg.user = regUser;
  if (reg.files.empty()) reg.files.push_back("zarvo.dat");
  return RunRegister(reg, std::cout, std::cerr);
}
