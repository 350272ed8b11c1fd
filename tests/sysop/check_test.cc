// SPDX-License-Identifier: MIT
// zarvo-sysop check: a table of small scripts with their findings, the
// verbose list of accepted answers, the preview, and input that is no script.
#include <gtest/gtest.h>

#include "pty_harness.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

TEST(SysopCheck, FindingsOfEachScript) {
  const struct {
    std::string script, findings;
    int status;
  } cases[] = {
      {" Question?\r\n!Y N\r\n", "S: 2 lines, 1 question, no findings\n", 0},
      // Line ends LF alone read as the door reads them; after a character 26
      // nothing is played, and a sysop is told when something follows it.
      {" Q\n:Y N\n\x1a!\x01\n",
       "S:3: a character 26 ends the script here: what follows it is never played\n"
       "S: 2 lines, 1 question, 1 finding\n", 1},
      {" Q\n:Y N\n\x1a", "S: 2 lines, 1 question, no findings\n", 0},
      {" Q\n:Y N\n\x1a\r\n", "S: 2 lines, 1 question, no findings\n", 0},
      {" Q\n:Y N\x1a\n!\n",
       "S:2: a character 26 ends the script here: what follows it is never played\n"
       "S: 2 lines, 1 question, 1 finding\n", 1},
      // Lines that read as text but are not.
      {" Q\r\n!Y,N\r\nThank you for answering.\r\nCome again.\r\nT\r\nC \r\n",
       "S:2: the list entry \"Y,N\" is one answer: entries are separated by spaces, not commas\n"
       "S:3: a \"T\" line shows the time left and does not show its text \"hank you for "
       "answering.\" (a forgotten leading space?)\n"
       "S:4: a \"C\" line clears the screen and does not show its text \"ome again.\" (a "
       "forgotten leading space?)\n"
       "S: 6 lines, 1 question, 3 findings\n", 1},
      {" Do you own a modem?\r\n\r\n!Y N\r\n Speed?\r\n;\r\n:\r\n",
       "S:3: a blank line between the question's text (line 1) and the question: its text is read "
       "as no question's\n"
       "S:6: a pause between the question's text (line 4) and the question: its text is read as "
       "no question's\n"
       "S: 6 lines, 2 questions, 2 findings\n", 1},
      // Colours are what G lines are for.
      {"G\x1b[1;33mColour\x1b[0m\r\nNPlain\r\n Q\r\n!\r\n", "S: 4 lines, 1 question, no findings\n", 0},
      {"!Y N\r\n Shown after\r\n",
       "S:1: a question (\"!\") with no display line before it: the caller sees no question\n"
       "S: 2 lines, 1 question, 1 finding\n", 1},
      // A display line before the previous question does not count.
      {" Q\r\nE\r\n@note\r\nC\r\n:\r\n",
       "S:5: a question (\":\") with no display line before it: the caller sees no question\n"
       "S: 5 lines, 2 questions, 1 finding\n", 1},
      {" Pick\r\n!\"Y\" \"N\"\r\n Pick again\r\n:y n Y\r\n Tilde\r\n!~ ok\r\n",
       "S:2: the list entry \"\\\"Y\\\"\" cannot be typed: the answer editor does not take '\"'\n"
       "S:2: the list entry \"\\\"N\\\"\" cannot be typed: the answer editor does not take '\"'\n"
       "S:2: no typed answer can match the list \"\\\"Y\\\" \\\"N\\\"\": a caller can never get "
       "past this question\n"
       "S:4: the list names \"Y\" twice (letters in any case)\n"
       "S:6: the list entry \"~\" cannot be typed: the answer editor does not take '~'\n"
       "S: 6 lines, 3 questions, 5 findings\n", 1},
      // A double space lets spaces alone through: not stuck.
      {" Q\r\n!\x81  \x82\r\n",
       "S:2: the list entry \"\xc3\xbc\" cannot be typed: the answer editor does not take 0x81\n"
       "S:2: the list entry \"\xc3\xa9\" cannot be typed: the answer editor does not take 0x82\n"
       "S: 2 lines, 1 question, 2 findings\n", 1},
      {" " + std::string(80, 'x') + "\r\n \x1b[1m" + std::string(79, 'y') + "\x1b[0m\r\n;" +
           std::string(81, 'z') + "\r\n!\r\n",
       "S:1: the text is 80 columns wide on the caller's screen (more than 79)\n"
       "S:2: control characters, not code page 437 text: 0x1B (ESC) in column 2, 0x1B (ESC) in "
       "column 85\n"
       "S:3: the text is 81 columns wide on the caller's screen (more than 79)\n"
       "S:4: a pause between the question's text (line 2) and the question: its text is read as "
       "no question's\n"
       "S: 4 lines, 1 question, 4 findings\n", 1},
      {" Bell\x07 and\ttab \x0c feed\x7f\r\n:\r\n",
       "S:1: control characters, not code page 437 text: 0x07 (BEL) in column 6, 0x09 (TAB) in "
       "column 11, 0x7F (DEL) in column 22\n"
       "S: 2 lines, 1 question, 1 finding\n", 1},
      {"GColour only\r\n Q\r\n!\r\n 1\r\n 2\r\n 3\r\n 4\r\nNPlain only\r\nGNear\r\n",
       "S:1: a G line with no N line near it: plain-text callers see nothing here\n"
       "S: 9 lines, 1 question, 1 finding\n", 1},
      {"NPlain\r\n 1\r\n 2\r\n 3\r\n 4\r\n 5\r\nGToo far\r\n Q\r\n!\r\n",
       "S:1: an N line with no G line near it: graphics callers see nothing here\n"
       "S:7: a G line with no N line near it: plain-text callers see nothing here\n"
       "S: 9 lines, 1 question, 2 findings\n", 1},
      {"Hello\r\ngreen\r\n Q\r\n!\r\n",
       "S:1: the first character 'H' is no line type and is not shown (a forgotten leading "
       "space?): the caller sees \"ello\"\n"
       "S:2: the first character 'g' is no line type and is not shown (a forgotten leading "
       "space?): the caller sees \"reen\"\n"
       "S: 4 lines, 1 question, 2 findings\n", 1},
      {" Just text\r\n;\r\n@note\r\n",
       "S: the script has no question (no \"!\", \":\" or \"E\" line)\n"
       "S: 3 lines, 0 questions, 1 finding\n", 1},
      {"", "S: the script has no question (no \"!\", \":\" or \"E\" line)\n"
           "S: 0 lines, 0 questions, 1 finding\n", 1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("S", c.script);
    const SysopResult r = RunSysop(dir.path(), {"check", "S"}, {"LANG=C.UTF-8"});
    EXPECT_EQ(r.out, c.findings) << c.script;
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_EQ(r.err, "");
  }
}

TEST(SysopCheck, TheNodesScreenAndLettersAsTheDoorReadsThem) {
  const std::string wide = " " + std::string(45, 'w') + "\r\n";
  const std::string script = " Q\r\n!Y \x90T\x90\r\n" + wide + " a\r\n b\r\nGc\r\nNd\r\n;\r\n";
  const std::string untypeable =
      "S:2: the list entry \"\xc3\x89T\xc3\x89\" cannot be typed: the answer editor does not take 0x90\n";
  const struct {
    std::vector<std::string> args, env;
    std::string findings;
  } cases[] = {
      {{}, {}, untypeable + "S: 8 lines, 1 question, 1 finding\n"},
      {{}, {"ZARVO_LETTERS=cp437"}, "S: 8 lines, 1 question, no findings\n"},
      {{"--width", "40"}, {"ZARVO_LETTERS=cp437"},
       "S:3: the text is 45 columns wide on the caller's screen (more than 39)\nS: 8 lines, 1 "
       "question, 1 finding\n"},
      {{}, {"ZARVO_LETTERS=cp437", "ZARVO_SCREEN=40x20"},
       "S:3: the text is 45 columns wide on the caller's screen (more than 39)\nS: 8 lines, 1 "
       "question, 1 finding\n"},
      // --width wins over the setting's.
      {{"--width", "80"}, {"ZARVO_LETTERS=cp437", "ZARVO_SCREEN=40x20"},
       "S: 8 lines, 1 question, no findings\n"},
      // Four rows (the wide line takes two at 40 columns) and the prompt's.
      {{}, {"ZARVO_LETTERS=cp437", "ZARVO_SCREEN=40x5"},
       "S:3: the text is 45 columns wide on the caller's screen (more than 39)\n"
       "S:6: 5 rows shown from line 3 without a pause or a question (with graphics): a screen of 5 "
       "rows scrolls the first away before the caller stops\n"
       "S: 8 lines, 1 question, 2 findings\n"},
      {{}, {"ZARVO_LETTERS=cp437", "ZARVO_SCREEN=80x5"}, "S: 8 lines, 1 question, no findings\n"},
      {{}, {"ZARVO_SCREEN=auto", "ZARVO_LETTERS=cp437"}, "S: 8 lines, 1 question, no findings\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("S", script);
    std::vector<std::string> args = {"check", "S"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env = {"LANG=C.UTF-8"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const SysopResult r = RunSysop(dir.path(), args, env);
    EXPECT_EQ(r.out, c.findings) << testing::PrintToString(c.env);
    EXPECT_EQ(r.err, "");
  }
  ScratchDir dir;
  dir.Write("ZARVO.QUE", script);
  const SysopResult wrong = RunSysop(dir.path(), {"check"}, {"ZARVO_SCREEN=10x2"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, "zarvo-sysop: ZARVO_SCREEN=10x2: not auto or WxH with 20 to 255 columns and "
                       "5 to 255 rows\n");
  // The letters' capitals are the same answer: the list names it twice.
  dir.Write("ZARVO.QUE", " Q\r\n!\x82T\x82 \x90T\x90\r\n");
  const SysopResult twice = RunSysop(dir.path(), {"check", "--verbose"},
                                     {"LANG=C.UTF-8", "ZARVO_LETTERS=cp437"});
  EXPECT_EQ(twice.out,
            "ZARVO.QUE:2: the list names \"\xc3\x89T\xc3\x89\" twice (letters in any case)\n"
            "ZARVO.QUE:2: question 1, list \"\xc3\xa9T\xc3\xa9 \xc3\x89T\xc3\x89\" accepts: "
            "\"\xc3\xa9T\xc3\xa9\", \"\xc3\xa9T\xc3\xa9 \xc3\x89T\xc3\x89\" (letters in any case)\n"
            "ZARVO.QUE: 2 lines, 1 question, 1 finding\n");
}

TEST(SysopCheck, VerboseShowsWhatTheValidatorAccepts) {
  ScratchDir dir;
  dir.Write("ZARVO.QUE", " Q\r\n!Y N\r\n Speed\r\n:300  2400\r\n Any\r\n!\r\n");
  const SysopResult r = RunSysop(dir.path(), {"check", "--verbose"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "ZARVO.QUE:2: question 1, list \"Y N\" accepts: \"Y\", \"Y N\", \"N\" (letters in "
            "any case)\n"
            "ZARVO.QUE:4: question 2, list \"300  2400\" accepts: \"300\", \"300  2400\", \"2400\"; also an "
            "empty answer or spaces (letters in any case)\n"
            "ZARVO.QUE:6: question 3, list \"\": any answer that is not empty\n"
            "ZARVO.QUE: 6 lines, 3 questions, no findings\n");
}

TEST(SysopCheck, PreviewPlaysTheScriptWithoutKeys) {
  ScratchDir dir;
  dir.Write("ZARVO.QUE",
            "C\r\n Welcome \xc9\xcd\xbb\r\n\r\nGColour\r\nNPlain\r\nT\r\n Modem? (Y N)\r\n!Y N\r\n"
            "@note\r\n;\r\n;Go on\r\nE\r\n:\r\n 123456789012\r\n:300 1200\r\n:Y  N\r\n");
  const SysopResult plain =
      RunSysop(dir.path(), {"check", "--preview", "--width", "10"}, {"LANG=C.UTF-8"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out,
            "[clear screen]\n"
            "Welcome \xe2\x95\x94\xe2\x95\x90\n\xe2\x95\x97\n"
            " \n"
            "Plain\n"
            "[time-left line]\n"
            "Modem? (Y \nN)\n"
            "[1. answer required: Y N]\n"
            // No line end after a pause's Enter: the next text goes on in
            // its row.
            "Press ENTE\nR to conti\nnue [Enter]Go on[Enter]\n"
            "[2. essay: lines until an empty one]\n"
            "[3. answer optional, any text]\n"
            "1234567890\n12\n"
            // A ":" with a list takes no empty answer, unless the list lets
            // spaces through.
            "[4. answer required: 300 1200]\n"
            "[5. answer optional: Y  N]\n");
  const SysopResult graphics =
      RunSysop(dir.path(), {"check", "--preview", "--graphics"}, {"LANG=C"});
  EXPECT_NE(graphics.out.find("Welcome \xc9\xcd\xbb\n \nColour\n[time-left line]\n"),
            std::string::npos)
      << graphics.out;
  // The door compares the flag's bytes: "True" shows neither kind.
  const struct {
    std::string flag, shown;
  } flags[] = {{"TRUE", "Colour\n"}, {"FALSE", "Plain\n"}, {"True", ""}};
  for (const auto& f : flags) {
    const SysopResult r =
        RunSysop(dir.path(), {"check", "--preview", "--graphics-flag", f.flag}, {"LANG=C"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Welcome \xc9\xcd\xbb\n \n" + f.shown + "[time-left line]\n"),
              std::string::npos)
        << f.flag << "\n" << r.out;
  }
}

TEST(SysopCheck, InputThatIsNoScriptEndsWithStatusTwo) {
  ScratchDir dir;
  dir.Write("binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + "rest");
  dir.Write("long", " " + std::string(10 * 1024 * 1024, 'a') + "\r\n!\r\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"check", "binary"}, "zarvo-sysop: binary line 1 holds a NUL byte: a binary file, no question script\n"},
      {{"check", "long"}, "zarvo-sysop: long line 1 is longer than 65536 bytes: this is no question script\n"},
      {{"check", "missing"}, "zarvo-sysop: missing: cannot read the question script: No such file or directory\n"},
      {{"check"}, "zarvo-sysop: ZARVO.QUE: cannot read the question script: No such file or directory\n"},
      {{"check", "."}, "zarvo-sysop: .: cannot read the question script: Is a directory\n"},
      {{"answers", "--script", "binary", "x"}, "zarvo-sysop: binary line 1 holds a NUL byte: a binary file, no question script\n"},
      {{"answers", "--script", "/dev/null", "binary"}, "zarvo-sysop: binary line 1 holds a NUL byte: a binary file, no answer file\n"},
      {{"answers", "--script", "/dev/null", "long"}, "zarvo-sysop: long line 1 is longer than 1048576 bytes: this is no answer file\n"},
      {{"answers", "--script", "/dev/null"}, "zarvo-sysop: ZARVO.ANS: cannot read the answer file: No such file or directory\n"},
      {{"register", "binary"}, "zarvo-sysop: binary line 1 holds a NUL byte: a binary file, no register\n"},
      {{"register", "long"}, "zarvo-sysop: long line 1 is longer than 1048576 bytes: this is no register\n"},
      {{"register"}, "zarvo-sysop: zarvo.dat: cannot read the register: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const SysopResult r = RunSysop(dir.path(), c.args);
    EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(r.err, c.message);
  }
  // A mistyped command line is status 2 too, named as every error is, with
  // the nearest command or option where one was mistyped, and the help of
  // the command it was given to.
  const struct {
    std::vector<std::string> args;
    std::string message;
    std::string help;  // the help it points to
  } usage[] = {
      {{"answers", "--csv", "--json"}, "zarvo-sysop: --csv excludes --json\n", "answers --help"},
      {{}, "zarvo-sysop: A subcommand is required\n", "--help"},
      {{"answers", "--since", "24.12.2026"},
       "zarvo-sysop: date 24.12.2026 is neither mm-dd-yyyy nor yyyy-mm-dd\n", "answers --help"},
      {{"answers", "--cvs"}, "zarvo-sysop: answers: no option --cvs (did you mean --csv?)\n",
       "answers --help"},
      {{"answers", "--sumary"}, "zarvo-sysop: answers: no option --sumary (did you mean --summary?)\n",
       "answers --help"},
      {{"check", "--wdith=5"}, "zarvo-sysop: check: no option --wdith (did you mean --width?)\n",
       "check --help"},
      {{"answers", "--xyzzy-plugh"}, "zarvo-sysop: answers: no option --xyzzy-plugh\n", "answers --help"},
      {{"mial", "x"}, "zarvo-sysop: no command mial (did you mean mail?)\n", "--help"},
      {{"regster"}, "zarvo-sysop: no command regster (did you mean register?)\n", "--help"},
      {{"frobnicate"}, "zarvo-sysop: no command frobnicate\n", "--help"},
      {{"report", "--html", "--script", "x"},
       "zarvo-sysop: --html: needs a file name, not the option --script (write ./--script for a "
       "file of that name)\n",
       "report --help"},
  };
  for (const auto& u : usage) {
    const SysopResult r = RunSysop(dir.path(), u.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, u.message + "zarvo-sysop: see zarvo-sysop " + u.help + "\n");
  }
  EXPECT_FALSE(dir.Exists("--script"));
}

TEST(SysopCheck, HelpExplainsEveryOption) {
  ScratchDir dir;
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  } cases[] = {
      {{"--help"}, {"check", "answers", "register"}},
      {{"check", "--help"},
       {"--verbose", "--preview", "--graphics", "--graphics-flag", "--width", "Exit status"}},
      {{"answers", "--help"},
       {"--script", "--summary", "--csv", "--json", "--since", "--until", "--user", "Exit status"}},
      {{"register", "--help"}, {"--today", "--user", "Exit status"}},
  };
  for (const auto& c : cases) {
    const SysopResult r = RunSysop(dir.path(), c.args);
    EXPECT_EQ(r.status, 0);
    // Words as they read, wherever the wrap broke the lines.
    std::string flat;
    for (const char ch : r.out) {
      const bool blank = ch == ' ' || ch == '\n';
      if (!blank) flat += ch;
      else if (!flat.empty() && flat.back() != ' ') flat += ' ';
    }
    for (const auto& m : c.mentions) EXPECT_NE(flat.find(m), std::string::npos) << m;
    // Not a terminal: wrapped to 80 columns.
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
  }
  const SysopResult version = RunSysop(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  // The version, then the copyright and the licence, as the door's.
  const std::string first = version.out.substr(0, version.out.find('\n') + 1);
  EXPECT_TRUE(first.starts_with("zarvo-sysop ") &&
              first.find_first_not_of("0123456789.\n", 12) == std::string::npos)
      << version.out;
  EXPECT_EQ(version.out.substr(first.size()),
            "Copyright (C) 2026 The Zarvo developers\n"
            "MIT licence: free to use, change and share; there is NO WARRANTY.\n");
}

}  // namespace
}  // namespace zarvo::test
