// SPDX-License-Identifier: MIT
// zarvo-sysop's command line: one table of commands (sysop/command_line.cc),
// from which the parser, its help and the bash completion are all made.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace zarvo::sysop {

/// What the bash completion offers for an option's value or a command's
/// words.
struct Completion {
  enum class Kind { kNothing, kFiles, kWords } kind = Kind::kNothing;
  std::vector<std::string> words;  // for kWords
};

struct CommandValues;

class CommandLine {
 public:
  CommandLine();
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  /// Parses and runs the command: its exit status. Help and version go to
  /// `out`, a parse error to `err` (status 2).
  int Run(int argc, char** argv, std::ostream& out, std::ostream& err);

  /// The commands, in the order --help lists them.
  std::vector<std::string> CommandNames() const;

  /// The bash completion script: every command and each one's options.
  std::string BashCompletion() const;

  /// Registers the completion of `option`'s value (or a positional's words).
  void Completes(const CLI::Option* option, Completion completion);

 private:
  /// The word that names the command, or "" when there is none.
  std::string CommandWord(int argc, char** argv) const;
  bool IsCommand(const std::string& word) const;
  /// The parse error as the sysop should read it: a command or an option
  /// that does not exist named with the nearest one that does, else `error`.
  std::string Mistyped(const std::string& command, int argc, char** argv,
                       const std::string& error) const;

  std::unique_ptr<CLI::App> app_;
  std::unique_ptr<CommandValues> values_;
  std::map<const CLI::Option*, Completion> completes_;
};

}  // namespace zarvo::sysop
