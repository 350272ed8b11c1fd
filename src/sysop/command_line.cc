// SPDX-License-Identifier: MIT
#include "sysop/command_line.h"

#include <CLI/CLI.hpp>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include "answers/dates.h"
#include "format/about.h"
#include "format/answer_layout.h"
#include "format/nearest_word.h"
#include "format/register_record.h"
#include "sysop/answer_outputs.h"
#include "sysop/answers_command.h"
#include "sysop/check_command.h"
#include "sysop/collect_command.h"
#include "sysop/host_command.h"
#include "sysop/mail_command.h"
#include "sysop/netmail_command.h"
#include "sysop/post_command.h"
#include "sysop/register_report.h"

#ifndef ZARVO_VERSION
// The value is appended to std::string in the version text and in post's pid, so a build that sets
// it must give a quoted string. Without one the program still compiles and calls itself
// "zarvo-sysop unknown".
#define ZARVO_VERSION "unknown"
#endif

namespace zarvo::sysop {

using answers::ParseTypedDate;

/// Every command's options, filled in by the parse.
struct CommandValues {
  // The options made by the commands' define functions hold references to these fields, and the
  // parse writes through them. The struct must therefore stay at one address as long as the parser
  // is in use; CommandLine keeps it behind a unique_ptr.
  CheckOptions check;

  AnswersOptions answers;
  // These hold the text as typed, where an empty string means the option was not given. settle
  // turns the dates into answers.since and answers.until, and run copies the other two.
  std::string since, until, user, board;
  // References to a std::map's values survive later insertions, so each flag can be bound to its
  // own entry while the table loop is still adding more. A container that moves its elements would
  // leave the earlier flags writing to stale memory.
  std::map<std::string, bool> outputs;  // by the output's name: its flag was given

  RegisterOptions reg;
  std::string regUser;
  // Kept so that run can ask the parser whether --user was given at all, which an empty regUser
  // alone could not tell.
  CLI::Option* regUserOption = nullptr;

  // The same type as for the answers command, but a separate object with its own typed strings, so
  // the defaults and bindings of one command do not touch those of the other.
  AnswersOptions report;
  std::string reportSince, reportUntil, reportUser, reportPage, reportBoard;

  MailOptions mail;

  NetmailOptions netmail;
  // FidoNet addresses are bound as text first, because the structured address is filled in by
  // ParseFidoAddress in settle, where a bad one can be refused with the option's name.
  std::string fromAddr, toAddr;

  PostOptions post;
  std::string postFrom, postTo;

  CollectOptions collect;
  std::string hub;

  HostOptions host;
};

namespace {

// Used for directories as well as files, since the script's compgen -f offers both. The second
// member is the word list, which BashCompletion reads for kWords only.
const Completion kFiles{Completion::Kind::kFiles, {}};
// Also what BashCompletion falls back to for an option that was never passed to Completes.
const Completion kNothing{Completion::Kind::kNothing, {}};

/// A --since/--until value as yyyy-mm-dd.
std::string TypedDate(const std::string& value) {
  const auto date = ParseTypedDate(value);
  // ValidationError is one of CLI's parse errors. The settle functions call this inside Run's try
  // block, so a bad date ends as a one-line message and exit status 2.
  if (!date) throw CLI::ValidationError("date " + value + " is neither mm-dd-yyyy nor yyyy-mm-dd");
  return *date;
}

/// The width help is wrapped to: the terminal's, 80 when it is none.
size_t HelpWidth() {
  struct winsize size{};
  // A terminal that reports fewer than 40 columns, or 0 because it does not know its size, also
  // falls through to 80: the help's description column would leave hardly any room there.
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40)
    return size.ws_col;
  return 80;
}

/// The text with every line longer than `width` broken at spaces; a
/// broken line goes on under its description (after its first gap of two
/// spaces), or under its own start.
std::string Wrapped(const std::string& text, size_t width) {
  // Each line read is written back with its own newline, so existing line breaks and blank lines
  // are kept, and a text without a final newline gains one.
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) indent = 0;
    // With width 80, "  --area TEXT" padded to a description at column 30 has its text at 2 and
    // its gap at 13; both 13 and 30 are below 40, so continuation lines start at column 30. A
    // description that begins in the right half is not used as the indent, as too little room
    // would be left beside it.
    if (const size_t gap = line.find("  ", indent); gap != std::string::npos && gap < width / 2) {
      const size_t desc = line.find_first_not_of(' ', gap);
      if (desc != std::string::npos && desc < width / 2) indent = desc;
    }
    while (line.size() > width) {
      // The search includes index width itself: a space there leaves a piece of exactly width
      // characters.
      size_t cut = line.rfind(' ', width);
      // A space at or before the indent belongs to the margin or to the option's name column.
      // Cutting there would not shorten the line, as the indent is put back on the rest, so the
      // cut moves to the first space from width on and an overlong word is left whole.
      if (cut == std::string::npos || cut <= indent) cut = line.find(' ', width);
      // No space remains to break at, so the rest goes out as it is, wider than the width. A long
      // path or address is not split.
      if (cut == std::string::npos) break;
      out += line.substr(0, cut) + '\n';
      const size_t rest = line.find_first_not_of(' ', cut);
      if (rest == std::string::npos) {
        line.clear();
        break;
      }
      // The indent counts toward the width in the next round: at width 80 and indent 30, each
      // continuation line has 50 columns of text.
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
      // CLI takes a non-empty result as the error message and an empty one as acceptance. A lone
      // "-" has size 1 and passes, and "./-x" passes because it starts with a dot.
      if (name.size() > 1 && name[0] == '-')
        return "needs a file name, not the option " + name + " (write ./" + name +
               " for a file of that name)";
      return "";
    },
    "");

/// One command of the table: its name and help, its options, the checks
/// made once it is parsed (they throw CLI's errors) and the run.
struct Command {
  // Typed on the command line, looked up again with get_subcommand, and written into the
  // completion script as a case pattern, so it must be a plain word without spaces or shell
  // characters.
  const char* name;
  const char* description;
  // Called once per command, from CommandLine's constructor. It binds options to fields of v and
  // tells line what the shell should offer after each of them.
  void (*define)(CLI::App& command, CommandValues& v, CommandLine& line);
  // May be null when nothing is left to check. Run calls it inside its try block, so CLI errors
  // thrown here are reported like parse errors.
  void (*settle)(CommandValues& v);
  // Called after Run's try block has ended, so a CLI error thrown here would not be turned into a
  // message. Its result is the program's exit status.
  int (*run)(CommandValues& v, std::ostream& out, std::ostream& err);
};

// The one list of commands. The constructor calls each define, Run calls settle and run of the
// command that was parsed, and IsCommand, CommandNames and BashCompletion walk the same rows. A
// new command needs a row here and its fields in CommandValues; help, typing hints and completion
// then follow. The lambdas capture nothing, which is what lets them convert to plain function
// pointers, so all state has to go through v.
const Command kCommands[] = {
    {"check",
     "List what a sysop should know about a question script before callers meet it. Exit "
     "status: 0 clean, 1 with findings, 2 when the script cannot be read.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       CheckOptions& check = v.check;
       line.Completes(c.add_option("script", check.script, "the question script (default ZARVO.QUE)"),
                      kFiles);
       c.add_flag("-v,--verbose", check.verbose,
                  "also show, for every valid-response list, the answers the door accepts");
       CLI::Option* preview = c.add_flag(
           "--preview", check.preview,
           "play the script through the door's questionnaire and show what the caller receives");
       CLI::Option* graphics = c.add_flag(
           "--graphics", check.graphics,
           "preview as a caller with graphics (G lines shown, N lines not)");
       graphics->needs(preview);
       // TRUE and FALSE are offered by completion but not enforced by a check: any other spelling
       // reaches RunCheck as typed, which the help text relies on when it speaks of "True". It
       // excludes --graphics because both choose the caller's graphics setting.
       line.Completes(c.add_option("--graphics-flag", check.graphicsFlag,
                                   "preview for this graphics flag of the drop file, as the host "
                                   "writes it: the door shows G lines for TRUE only, N lines for "
                                   "FALSE only (so neither for True)")
                          ->needs(preview)
                          ->excludes(graphics),
                      {Completion::Kind::kWords, {"TRUE", "FALSE"}});
       // Unlike the graphics options this one does not need --preview, since the width also
       // decides which script lines are reported as too wide.
       line.Completes(c.add_option("--width", check.width,
                                   "the caller's screen width, for the preview and the lines too "
                                   "wide for it (default: ZARVO_SCREEN's, else 80)")
                          ->check(CLI::Range(10, 1000)),
                      kNothing);
     },
     nullptr,
     [](CommandValues& v, std::ostream& out, std::ostream& err) {
       return RunCheck(v.check, out, err);
     }},
    {"answers",
     "Read answer files (one per node, or shared), pair every entry with its script line and "
     "print each caller's answers, merged in header date and time order. Exit status: 0, 1 "
     "when some lines fit no script line or with findings, 2 when a file cannot be read.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       AnswersOptions& answers = v.answers;
       line.Completes(
           c.add_option("--script", answers.script,
                        "the question script the answers were given to (default ZARVO.QUE)"),
           kFiles);
       line.Completes(c.add_option("files", answers.files, "answer files (default ZARVO.ANS)"),
                      kFiles);
       // One flag per output of the table; at most one of them.
       std::vector<CLI::Option*> flags;
       // A row with an empty option string has no flag and is skipped. Wrapping the literal in
       // string_view makes this a comparison of text, not of pointers.
       for (const AnswerOutputKind& kind : AnswerOutputKinds())
         if (kind.command == std::string_view("answers") && *kind.option)
           flags.push_back(c.add_flag(kind.option, v.outputs[kind.name], kind.help));
       // Exclusion works both ways in CLI, so each pair is declared once: three flags give (0,1),
       // (0,2) and (1,2). The run step depends on this, as it expects at most one entry of outputs
       // to be true.
       for (size_t i = 0; i < flags.size(); ++i)
         for (size_t j = i + 1; j < flags.size(); ++j) flags[i]->excludes(flags[j]);
       line.Completes(c.add_option("--since", v.since,
                                   "only callers from this date on (mm-dd-yyyy or yyyy-mm-dd)"),
                      kNothing);
       line.Completes(c.add_option("--until", v.until,
                                   "only callers up to this date (mm-dd-yyyy or yyyy-mm-dd)"),
                      kNothing);
       line.Completes(c.add_option("--user", v.user,
                                   "only this caller: letters in any case, the name as the "
                                   "listing shows it or by its bytes"),
                      kNothing);
       line.Completes(c.add_option("--board", v.board,
                                   "only the blocks of this board (its address), in a network "
                                   "answer file"),
                      kNothing);
       // An option bound to a vector would otherwise go on taking the words after it: in
       // "--register zarvo.dat NODE1.ANS" the answer file would become a second register. With
       // extra arguments off, each --register takes one name and repeats add up.
       line.Completes(c.add_option("--register", answers.registers,
                                   "check against this register (may be given more than once): "
                                   "a complete block needs a record, a record a complete block")
                          ->allow_extra_args(false),
                      kFiles);
       // The range is checked on a typed value only, so 0 cannot be typed, and the default in
       // AnswersOptions need not lie within 1 to 1024.
       line.Completes(c.add_option("--jobs", answers.jobs,
                                   "threads that read a large file in pieces (default: one per "
                                   "CPU the program may run on; 1 reads on one)")
                          ->check(CLI::Range(1u, 1024u)),
                      kNothing);
     },
     [](CommandValues& v) {
       // An option that was not given leaves the field in AnswersOptions as it was. The check for
       // empty text also keeps TypedDate from refusing a date nobody typed.
       if (!v.since.empty()) v.answers.since = TypedDate(v.since);
       if (!v.until.empty()) v.answers.until = TypedDate(v.until);
     },
     [](CommandValues& v, std::ostream& out, std::ostream& err) {
       AnswersOptions& answers = v.answers;
       // The default name is added here and not before the parse, so it cannot end up in the list
       // beside files the sysop named.
       if (answers.files.empty()) answers.files.push_back(kAnswerFileName);
       if (!v.user.empty()) answers.user = v.user;
       if (!v.board.empty()) answers.board = v.board;
       // At most one flag can be true, so the order of the map does not matter. With none given,
       // output keeps its default.
       for (const auto& [name, given] : v.outputs)
         if (given) answers.output = name;
       return RunAnswers(answers, out, err);
     }},
    {"register",
     "List the callers in the participation register: completed runs, first and last date. "
     "Exit status: 0, 1 when malformed lines were found, 2 when it cannot be read.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       // Empties whatever list RegisterOptions starts with, so that after the parse an empty list
       // means no file was named and run can put in kRegisterName.
       v.reg.files.clear();
       line.Completes(c.add_option("files", v.reg.files,
                                   "registers, one per node or shared (default zarvo.dat)"),
                      kFiles);
       c.add_flag("--today", v.reg.today, "only runs completed today");
       v.regUserOption = c.add_option("--user", v.regUser,
                                      "only this caller: letters in any case, the name as the "
                                      "listing shows it or by its bytes");
       line.Completes(v.regUserOption, kNothing);
     },
     nullptr,
     [](CommandValues& v, std::ostream& out, std::ostream& err) {
       // Asks the parser, not the string: --user "" counts as given and is passed on as an empty
       // name, where a test for empty text would drop the filter and list everybody.
       if (v.regUserOption->count()) v.reg.user = v.regUser;
       if (v.reg.files.empty()) v.reg.files.push_back(kRegisterName);
       return RunRegister(v.reg, out, err);
     }},
    {"report",
     "Write the answers as one self-contained HTML page (no script, nothing fetched): per "
     "question its text, a bar chart of the accepted answers with a table beside it, the "
     "essays; per caller their answers and flags. Exit status as for answers; 2 also when the "
     "page cannot be written.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       // The option's name and help come from the same table as the flags of answers, but here the
       // option takes a file name and must be given. kNotAnOption matters because CLI hands a
       // required value the next word even when that word begins with dashes.
       for (const AnswerOutputKind& kind : AnswerOutputKinds())
         if (kind.command == std::string_view("report"))
           line.Completes(c.add_option(kind.option, v.reportPage, kind.help)
                              ->required()
                              ->check(kNotAnOption),
                          kFiles);
       line.Completes(
           c.add_option("--script", v.report.script,
                        "the question script the answers were given to (default ZARVO.QUE)"),
           kFiles);
       line.Completes(c.add_option("files", v.report.files, "answer files (default ZARVO.ANS)"),
                      kFiles);
       line.Completes(c.add_option("--since", v.reportSince,
                                   "only callers from this date on (mm-dd-yyyy or yyyy-mm-dd)"),
                      kNothing);
       line.Completes(c.add_option("--until", v.reportUntil,
                                   "only callers up to this date (mm-dd-yyyy or yyyy-mm-dd)"),
                      kNothing);
       line.Completes(c.add_option("--user", v.reportUser,
                                   "only this caller: letters in any case, the name as the "
                                   "listing shows it or by its bytes"),
                      kNothing);
       line.Completes(c.add_option("--jobs", v.report.jobs,
                                   "threads that read a large file in pieces (default: one per "
                                   "CPU the program may run on; 1 reads on one)")
                          ->check(CLI::Range(1u, 1024u)),
                      kNothing);
       line.Completes(c.add_option("--board", v.reportBoard,
                                   "only the blocks of this board (its address), in a network "
                                   "answer file"),
                      kNothing);
     },
     [](CommandValues& v) {
       // The same conversion as for answers, on this command's own strings.
       if (!v.reportSince.empty()) v.report.since = TypedDate(v.reportSince);
       if (!v.reportUntil.empty()) v.report.until = TypedDate(v.reportUntil);
     },
     [](CommandValues& v, std::ostream&, std::ostream& err) {
       // RunReport takes no output stream, as the page goes to the file in reportPage; that is why
       // the out parameter has no name.
       if (v.report.files.empty()) v.report.files.push_back(kAnswerFileName);
       if (!v.reportUser.empty()) v.report.user = v.reportUser;
       if (!v.reportBoard.empty()) v.report.board = v.reportBoard;
       return RunReport(v.report, v.reportPage, err);
     }},
    {"mail",
     "Send each caller's block read on standard input (as the door's ZARVO_ON_ANSWERS hook "
     "gets it, or from answers --json) as a letter to ADDRESS, through sendmail -t (or the "
     "program ZARVO_SENDMAIL names). Exit status: 0 sent, 1 sendmail failed, 2 bad input.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       line.Completes(
           c.add_option("address", v.mail.to, "where the letter goes, e.g. sysop@localhost")
               ->required(),
           kNothing);
       line.Completes(c.add_option("--from", v.mail.from,
                                   "the sender's address (default: this user at this host)"),
                      kNothing);
     },
     nullptr,
     [](CommandValues& v, std::ostream&, std::ostream& err) {
       // The run signature carries no input stream, so standard input is named here and RunMail
       // itself can read from any stream.
       return RunMail(v.mail, std::cin, err);
     }},
    {"netmail",
     "Write each caller's block read on standard input as a FidoNet stored message (N.msg, "
     "the next free number) into a netmail directory. Exit status: 0 written, 1 the "
     "directory failed, 2 bad input.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       NetmailOptions& netmail = v.netmail;
       line.Completes(c.add_option("directory", netmail.directory, "the netmail directory")
                          ->required(),
                      kFiles);
       line.Completes(
           c.add_option("--to", netmail.to, "the recipient's name, e.g. the sysop's")->required(),
           kNothing);
       line.Completes(c.add_option("--from", netmail.from, "the sender's name (default Zarvo)"),
                      kNothing);
       line.Completes(c.add_option("--from-addr", v.fromAddr,
                                   "this system's address, zone:net/node[.point]")
                          ->required(),
                      kNothing);
       line.Completes(c.add_option("--to-addr", v.toAddr,
                                   "the recipient's address, zone:net/node[.point]")
                          ->required(),
                      kNothing);
     },
     [](CommandValues& v) {
       // ParseFidoAddress returns false for text it cannot read; otherwise netmail.fromAddress is
       // filled in before RunNetmail sees it. The error repeats the typed text, so the sysop can
       // see which of the two addresses was refused.
       if (!ParseFidoAddress(v.fromAddr, &v.netmail.fromAddress))
         throw CLI::ValidationError("--from-addr " + v.fromAddr + " is no zone:net/node[.point]");
       if (!ParseFidoAddress(v.toAddr, &v.netmail.toAddress))
         throw CLI::ValidationError("--to-addr " + v.toAddr + " is no zone:net/node[.point]");
     },
     [](CommandValues& v, std::ostream& out, std::ostream& err) {
       return RunNetmail(v.netmail, std::cin, out, err);
     }},
    {"post",
     "Post each caller's block read on standard input (as the door's ZARVO_ON_ANSWERS hook "
     "gets it) as echomail to the network's hub: a FidoNet packet in this board's outbound, "
     "listed in the hub's flow file for the mailer (binkd) to send. The packet password is "
     "read from --password-file or ZARVO_PACKET_PASSWORD, never from the command line. Exit "
     "status: 0 posted, 1 the outbound failed, 2 bad input.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       PostOptions& post = v.post;
       line.Completes(c.add_option("--area", post.area, "the echo area (default ZARVO_DATA)"),
                      kNothing);
       line.Completes(c.add_option("--from", v.postFrom,
                                   "this board's address, zone:net/node[.point]")
                          ->required(),
                      kNothing);
       line.Completes(
           c.add_option("--to", v.postTo, "the hub's address, zone:net/node[.point]")->required(),
           kNothing);
       line.Completes(c.add_option("--outbound", post.outbound,
                                   "the outbound directory of the hub's zone, as the mailer has it")
                          ->required(),
                      kFiles);
       line.Completes(
           c.add_option("--board", post.board, "this board's name, for the origin line")->required(),
           kNothing);
       line.Completes(
           c.add_option("--script", post.script,
                        "the question script the answers were given to (default ZARVO.QUE)"),
           kFiles);
       // The option takes a file's name because the arguments of a running process can be listed
       // by other users of the machine.
       line.Completes(c.add_option("--password-file", post.passwordFile,
                                   "a file whose first line is the packet password for the hub"),
                      kFiles);
       // 0 is within the range, and an hour is the longest wait that can be asked for.
       line.Completes(c.add_option("--wait", post.waitSeconds,
                                   "seconds to wait for the mailer's busy file (default 60)")
                          ->check(CLI::Range(0, 3600)),
                      kNothing);
     },
     [](CommandValues& v) {
       if (!ParseFidoAddress(v.postFrom, &v.post.from))
         throw CLI::ValidationError("--from " + v.postFrom + " is no zone:net/node[.point]");
       if (!ParseFidoAddress(v.postTo, &v.post.to))
         throw CLI::ValidationError("--to " + v.postTo + " is no zone:net/node[.point]");
     },
     [](CommandValues& v, std::ostream& out, std::ostream& err) {
       // Set here because ZARVO_VERSION is defined in this source file; the text is the same as
       // the first line of --version.
       v.post.pid = std::string("zarvo-sysop ") + ZARVO_VERSION;
       return RunPost(v.post, std::cin, out, err);
     }},
    {"collect",
     "At the network's hub: append the blocks the boards posted (from the packets the mailer "
     "left in its inbound, or a *.MSG area the hub's tosser wrote) to a network answer file, "
     "each once, each followed by an origin line naming its board. Packets that are not "
     "whole, from no board of the network, with a wrong password, of another area or another "
     "script are findings and stay where they are. Exit status: 0, 1 with findings, 2 when a "
     "file or directory cannot be read or written.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       CollectOptions& collect = v.collect;
       // The name is required and has no default. kNotAnOption stops a mistyped option from
       // becoming the name of a file that is then created or appended to.
       line.Completes(c.add_option("file", collect.answers, "the network answer file (appended to)")
                          ->required()
                          ->check(kNotAnOption),
                      kFiles);
       // One directory per --inbound. Otherwise "--inbound in net.ans --hub ..." would take
       // net.ans as a second directory and leave the answer file missing.
       line.Completes(c.add_option("--inbound", collect.inbound,
                                   "the mailer's inbound directory (may be given more than once)")
                          ->allow_extra_args(false),
                      kFiles);
       line.Completes(c.add_option("--msg-area", collect.msgAreas,
                                   "a *.MSG directory the hub's tosser tossed the area into (may "
                                   "be given more than once)")
                          ->allow_extra_args(false),
                      kFiles);
       line.Completes(
           c.add_option("--hub", v.hub, "this hub's address: packets must be addressed to it")
               ->required(),
           kNothing);
       line.Completes(c.add_option("--boards", collect.boards,
                                   "the network's boards, a line each: its address and its packet "
                                   "password (none for a board without one)")
                          ->required(),
                      kFiles);
       line.Completes(c.add_option("--area", collect.area, "the echo area (default ZARVO_DATA)"),
                      kNothing);
       line.Completes(c.add_option("--script", collect.script,
                                   "the question script the boards ask (default ZARVO.QUE)"),
                      kFiles);
       c.add_flag("--keep", collect.keep, "leave every packet in the inbound");
     },
     [](CommandValues& v) {
       if (!ParseFidoAddress(v.hub, &v.collect.hub))
         throw CLI::ValidationError("--hub " + v.hub + " is no zone:net/node[.point]");
       // Either source is enough and both may be given, a rule that required() on a single option
       // cannot express, so it is checked once the parse is done.
       if (v.collect.inbound.empty() && v.collect.msgAreas.empty())
         throw CLI::ValidationError("collect needs --inbound or --msg-area");
     },
     [](CommandValues& v, std::ostream& out, std::ostream& err) {
       return RunCollect(v.collect, out, err);
     }},
    {"host",
     "Say what the door would do in a node directory: the drop file and its format, the "
     "caller, the caller's line and why it was chosen, telnet, the code pages, the deadline, "
     "the node and the files it would open. Read with the door's own code; the caller's line "
     "is never opened. Exit status: 0, 1 where the door would stop (its report on standard "
     "error), 2 when the directory cannot be entered.",
     [](CLI::App& c, CommandValues& v, CommandLine& line) {
       line.Completes(
           c.add_option("dir", v.host.dir, "the node directory (default: the current directory)"),
           kFiles);
     },
     nullptr,
     [](CommandValues& v, std::ostream& out, std::ostream& err) {
       return RunHost(v.host, out, err);
     }},
};

/// The words of a bash `case` pattern: a | b | c.
std::string Pattern(const std::vector<std::string>& names) {
  // An empty list gives an empty pattern, which bash does not accept in a case, so BashCompletion
  // writes a branch only for lists that have names.
  std::string pattern;
  for (const auto& name : names) pattern += (pattern.empty() ? "" : " | ") + name;
  return pattern;
}

/// The names an option is typed as: -v --verbose.
std::vector<std::string> OptionNames(const CLI::Option& option) {
  // CLI stores the names without their dashes. A positional has neither short nor long names and
  // gives an empty list, which is how BashCompletion recognizes one.
  std::vector<std::string> names;
  for (const auto& s : option.get_snames()) names.push_back("-" + s);
  for (const auto& l : option.get_lnames()) names.push_back("--" + l);
  return names;
}

// The result is split at spaces again by compgen -W, so a word must not contain a space itself.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

}  // namespace

CommandLine::CommandLine()
    : app_(std::make_unique<CLI::App>(
          "zarvo-sysop: check and preview the question script, read the answers, look into the "
          "register. Files default to their names in the current directory, as the door opens "
          "them.",
          "zarvo-sysop")),
      values_(std::make_unique<CommandValues>()) {
  // Exactly one command must be given. Run relies on this: after a parse that did not throw, one
  // row of the table has been parsed and chosen is not null.
  app_->require_subcommand(1);
  app_->set_version_flag("--version", std::string("zarvo-sysop ") + ZARVO_VERSION,
                         "print the version and exit");
  // Each define also fills completes_ through Completes, so the completion data is ready without
  // any command line having been parsed.
  for (const Command& command : kCommands)
    command.define(*app_->add_subcommand(command.name, command.description), *values_, *this);
}

// Defined here because destroying values_ needs the full CommandValues, which is declared in this
// source file.
CommandLine::~CommandLine() = default;

// Keyed by the option's address, which holds because the parser owns its options and does not move
// them. A second call for the same option replaces the first.
void CommandLine::Completes(const CLI::Option* option, Completion completion) {
  completes_[option] = std::move(completion);
}

std::string CommandLine::CommandWord(int argc, char** argv) const {
  // The top level takes only --help and --version: the first other word
  // names the command.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') return argv[i];
  // With options only, or nothing at all, there is no command; Mistyped and Run both read the
  // empty string that way.
  return "";
}

bool CommandLine::IsCommand(const std::string& word) const {
  for (const Command& command : kCommands)
    if (word == command.name) return true;
  return false;
}

// Chooses the message for a failed parse by looking at the words again: first an unknown command,
// then an unknown long option of a known command, and otherwise the parser's own text.
std::string CommandLine::Mistyped(const std::string& command, int argc, char** argv,
                                  const std::string& error) const {
  if (!command.empty() && !IsCommand(command)) {
    // The third argument grows with the word: "anwsers" has 7 letters and gives 2 + 7/3 = 4. When
    // NearestWord returns nothing, the suggestion is left out.
    const std::string near = NearestWord(command, CommandNames(), 2 + command.size() / 3);
    return "no command " + command + (near.empty() ? "" : " (did you mean " + near + "?)");
  }
  // Past this point command is a name from the table, so the get_subcommand below finds it. For an
  // unknown name it would throw, and this runs inside Run's handler, where nothing would catch it.
  if (command.empty()) return error;
  // An option the command does not have: the nearest one it has.
  std::vector<std::string> names;
  for (const CLI::Option* option : app_->get_subcommand(command)->get_options())
    for (const std::string& name : OptionNames(*option)) names.push_back(name);
  // Options are compared only once the command's own name has gone by, since what stands before it
  // belongs to the top level.
  bool seen = false;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (word == command) seen = true;
    if (!seen || !word.starts_with("--")) continue;
    // Cuts "--width=20" to "--width" before the comparison. Without an equals sign find returns
    // npos and the whole word is kept.
    word = word.substr(0, word.find('='));
    if (std::find(names.begin(), names.end(), word) != names.end()) continue;
    const std::string near = NearestWord(word, names, 2 + word.size() / 3);
    return command + ": no option " + word + (near.empty() ? "" : " (did you mean " + near + "?)");
  }
  // No long option was unknown, so the trouble is something else, such as a missing required
  // option or a date that settle refused, and the given message already says so.
  return error;
}

// Parses, finds the command, settles its values and runs it. Help and version return 0, any parse
// or settle error returns 2, and otherwise the command's own status is passed on.
int CommandLine::Run(int argc, char** argv, std::ostream& out, std::ostream& err) {
  const Command* chosen = nullptr;
  try {
    app_->parse(argc, argv);
    for (const Command& command : kCommands)
      if (app_->get_subcommand(command.name)->parsed()) chosen = &command;
    // Inside the try block on purpose: the errors settle throws then get the same two lines and
    // exit status as those of the parser.
    if (chosen && chosen->settle) chosen->settle(*values_);
  } catch (const CLI::CallForHelp&) {
    // The help and version requests are themselves derived from ParseError, so their handlers must
    // stay above that one or --help would be reported as an error. help() passes on to the command
    // that was parsed, so "check --help" shows the options of check.
    out << Wrapped(app_->help(), HelpWidth()) << std::flush;
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << Wrapped(app_->help("", CLI::AppFormatMode::All), HelpWidth()) << std::flush;
    return 0;
  } catch (const CLI::CallForVersion&) {
    out << std::string("zarvo-sysop ") + ZARVO_VERSION << '\n' << kCopyrightLines << std::flush;
    return 0;
  } catch (const CLI::ParseError& e) {
    // As every other error of this program: one line, named, then the help
    // that would have told, that of the command where one was given.
    const std::string command = CommandWord(argc, argv);
    // The command is repeated in the hint only if it exists: a bad option of check points to
    // "zarvo-sysop check --help", while an unknown command points to "zarvo-sysop --help".
    err << "zarvo-sysop: " << Mistyped(command, argc, argv, e.what()) << "\nzarvo-sysop: see zarvo-sysop "
        << (IsCommand(command) ? command + " " : "") << "--help\n";
    return 2;
  }
  // Not null here, because require_subcommand(1) makes the parser throw when no command was given.
  return chosen->run(*values_, out, err);
}

std::vector<std::string> CommandLine::CommandNames() const {
  std::vector<std::string> names;
  for (const Command& command : kCommands) names.push_back(command.name);
  return names;
}

// Builds the script from the options registered in the constructor: one case branch per command,
// listing its options and what to offer after each that takes a value. The result does not depend
// on a parse, so it can be made from a freshly constructed CommandLine.
std::string CommandLine::BashCompletion() const {
  const std::vector<std::string> commands = CommandNames();
  std::vector<std::string> top;
  for (const CLI::Option* option : app_->get_options())
    for (const auto& name : OptionNames(*option)) top.push_back(name);

  std::string cases;
  for (const Command& command : kCommands) {
    const CLI::App* c = app_->get_subcommand(command.name);
    // Every named option goes into options; one that takes a value also goes into nothing, files
    // or words, by what may follow it.
    std::vector<std::string> options, nothing, files;
    std::map<std::string, std::vector<std::string>> words;  // by the words offered
    bool wordsAreFiles = false;
    for (const CLI::Option* option : c->get_options()) {
      const auto found = completes_.find(option);
      const Completion completion = found == completes_.end() ? kNothing : found->second;
      const std::vector<std::string> names = OptionNames(*option);
      if (names.empty()) {  // a positional
        // One positional that takes files is enough to offer file names for plain words.
        wordsAreFiles = wordsAreFiles || completion.kind == Completion::Kind::kFiles;
        continue;
      }
      options.insert(options.end(), names.begin(), names.end());
      // A flag takes no value, so the word after it is completed as usual. Listed below, it would
      // make the script treat the next word as its value.
      if (option->get_expected_max() == 0) continue;  // a flag
      switch (completion.kind) {
        case Completion::Kind::kNothing:
          nothing.insert(nothing.end(), names.begin(), names.end());
          break;
        case Completion::Kind::kFiles: files.insert(files.end(), names.begin(), names.end()); break;
        case Completion::Kind::kWords: {
          // Options that offer the same words share one entry and so one branch in the script;
          // --graphics-flag is filed under "TRUE FALSE".
          auto& list = words[Joined(completion.words)];
          list.insert(list.end(), names.begin(), names.end());
          break;
        }
      }
    }
    cases += "        " + std::string(command.name) + ")\n";
    cases += "            options=\"" + Joined(options) + "\"\n";
    // Clears the script's default of files=yes, so its last branch does not offer file names. This
    // applies to mail, whose positional is an address, and to post, which has no positional.
    if (!wordsAreFiles) cases += "            files=\n";
    // host has no option with a value, so no case on the previous word is written for it.
    if (!nothing.empty() || !files.empty() || !words.empty()) {
      cases += "            case $prev in\n";
      // Returns without filling COMPREPLY, so nothing is offered. Falling through would suggest
      // file names where, say, a date is expected.
      if (!nothing.empty()) cases += "                " + Pattern(nothing) + ") return ;;\n";
      for (const auto& [offered, names] : words)
        cases += "                " + Pattern(names) + ")\n" +
                 "                    COMPREPLY=($(compgen -W \"" + offered +
                 "\" -- \"$cur\"))\n                    return\n                    ;;\n";
      // compopt -o filenames makes bash treat the offers as paths, with a slash after a directory;
      // its error output is dropped where the call fails.
      if (!files.empty())
        cases += "                " + Pattern(files) +
                 ")\n"
                 "                    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                 "                    compopt -o filenames 2>/dev/null\n"
                 "                    return\n"
                 "                    ;;\n";
      cases += "            esac\n";
    }
    cases += "            ;;\n";
  }

  // The script takes the words from _init_completion if it is loaded and otherwise from
  // COMP_WORDS. Its loop stops before cword, so the word being typed is not taken for the command.
  // For "zarvo-sysop answers --since " cword is 3: the loop finds answers at 1, prev is --since,
  // and that branch returns before the general option and file offers at the end. Those lines must
  // stay after the case, as they read the options and files it sets.
  return "# bash completion for zarvo-sysop                          -*- shell-script -*-\n"
         "# Made from zarvo-sysop's command table when zarvo-sysop is built.\n"
         "\n"
         "_zarvo_sysop() {\n"
         "    local cur prev words cword\n"
         "    if declare -F _init_completion >/dev/null; then\n"
         "        _init_completion || return\n"
         "    else\n"
         "        cur=${COMP_WORDS[COMP_CWORD]}\n"
         "        prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "        words=(\"${COMP_WORDS[@]}\")\n"
         "        cword=$COMP_CWORD\n"
         "    fi\n"
         "\n"
         "    local command=\"\" i\n"
         "    for ((i = 1; i < cword; i++)); do\n"
         "        case ${words[i]} in\n"
         "            " + Pattern(commands) + ")\n"
         "                command=${words[i]}\n"
         "                break\n"
         "                ;;\n"
         "        esac\n"
         "    done\n"
         "\n"
         "    local options files=yes\n"
         "    case $command in\n"
         "        \"\")\n"
         "            options=\"" + Joined(top) + "\"\n"
         "            if [[ $cur == -* ]]; then\n"
         "                COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "            else\n"
         "                COMPREPLY=($(compgen -W \"" + Joined(commands) + "\" -- \"$cur\"))\n"
         "            fi\n"
         "            return\n"
         "            ;;\n" +
         cases +
         "    esac\n"
         "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "    elif [[ -n $files ]]; then\n"
         "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "        compopt -o filenames 2>/dev/null\n"
         "    fi\n"
         "}\n"
         "complete -F _zarvo_sysop zarvo-sysop\n"
         "\n"
         "# ex: filetype=sh\n";
}

}  // namespace zarvo::sysop
