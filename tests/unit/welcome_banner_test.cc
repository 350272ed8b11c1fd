// SPDX-License-Identifier: MIT
// The welcome banner: both forms byte for byte, the choice between them, the
// order across the two screens, and the ANSI form painted on a model screen.
#include <gtest/gtest.h>

#include <array>

#include "door_fixture.h"

namespace zarvo::test {
namespace {

const std::string kEsc = "\x1b[";
const char kH = '\xCD', kV = '\xB3', kTL = '\xD5', kTR = '\xB8', kBL = '\xD4', kBR = '\xBE',
           kJoinL = '\xB5', kJoinR = '\xC6';
const std::string kTitle = " THE ZARVO UTILITY DOOR ";
const std::string kText5 = "Welcome to Zarvo Version 2.0 - A utility written for the";
const std::string kText6 = "Spitfire Bulletin Board System...";

std::string N(size_t n, char c) { return std::string(n, c); }

/// The plain form's rows, straight from the table of rows.
std::vector<std::string> PlainRows() {
  const std::string side = kV + N(67, ' ') + kV;
  std::vector<std::string> rows = {
      N(21, ' ') + kTL + N(24, kH) + kTR,
      kTL + N(20, kH) + kJoinL + kTitle + kJoinR + N(21, kH) + kTR,
      kV + N(20, ' ') + kBL + N(24, kH) + kBR + N(21, ' ') + kV,
      side,
      kV + N(3, ' ') + kText5 + N(8, ' ') + kV,
      kV + N(3, ' ') + kText6 + N(31, ' ') + kV,
  };
  for (int row = 7; row <= 17; ++row) rows.push_back(side);
  rows.push_back(kBL + N(67, kH) + kBR);
  return rows;
}

/// The ANSI drawing stream as tokens, step by step as the drawing is laid out.
std::vector<std::string> DrawingTokens() {
  std::vector<std::string> t;
  auto text = [&t](const std::string& bytes) {
    for (char c : bytes) t.push_back(std::string(1, c));
  };
  auto esc = [&t](const std::string& body) { t.push_back(kEsc + body); };
  esc("40m"), esc("2J"), esc("21C"), esc("0;1;40m");
  text(kTL + N(24, kH) + kTR);
  esc("2H"), text(kTL + N(20, kH) + kJoinL);
  esc("C"), text("THE"), esc("C"), text("ZARVO"), esc("C"), text("UTILITY"), esc("C");
  text("DOOR"), esc("C"), text(kJoinR + N(21, kH) + kTR);
  esc("3H"), text(std::string(1, kV)), esc("20C"), text(kBL + N(24, kH) + kBR), esc("21C");
  text(std::string(1, kV));
  for (int n = 4; n <= 17; ++n) {
    esc(std::to_string(n) + "H"), text(std::string(1, kV)), esc("67C");
    text(std::string(1, kV));
  }
  esc("18H"), text(kBL + N(67, kH) + kBR);
  // Typed right to left from the last character; a single space is jumped.
  for (const auto& [row, line] : {std::pair{6, kText6}, std::pair{5, kText5}}) {
    int j = static_cast<int>(line.size()) - 1;
    esc(std::to_string(row) + ";" + std::to_string(4 + line.size()) + "H");
    text(line.substr(j, 1));
    while (j > 0) {
      const bool space = line[j - 1] == ' ';
      j -= space ? 2 : 1;
      esc(space ? "3D" : "2D");
      text(line.substr(j, 1));
    }
  }
  esc("19H"), esc("0m");
  return t;
}

/// Cuts the stream into chunks: fill while chunk + token + 3 stays within
/// 50; save the cursor unless the stream ends or jumps to an absolute place.
std::vector<std::string> Chunks(const std::vector<std::string>& tokens) {
  std::vector<std::string> chunks;
  bool saved = false;
  for (size_t i = 0; i < tokens.size();) {
    std::string chunk = saved ? kEsc + "u" : "";
    while (i < tokens.size() && chunk.size() + tokens[i].size() + 3 <= 50) chunk += tokens[i++];
    saved = i < tokens.size() && !(tokens[i][0] == '\x1b' && tokens[i].back() == 'H');
    if (saved) chunk += kEsc + "s";
    chunks.push_back(chunk);
  }
  return chunks;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string Plain() { return Lines(PlainRows()); }
std::string Ansi() { return Lines(Chunks(DrawingTokens())); }

const std::string kStatus = "CALLER ONE is answering a Zarvo Questionaire\r\n";

TEST(WelcomeBanner, PlainFormIsTheEighteenRowsOfTheBox) {
  const auto rows = PlainRows();
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[0].size(), 47u);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].size(), 69u) << "row " << i + 1;
  EXPECT_EQ(Plain().size(), 1256u);

  DoorFixture f;
  EXPECT_EQ(f.Run(), kExitOk);
  EXPECT_EQ(f.sim.Remote(), Plain() + kCtrlCNotice + kReturn);
}

TEST(WelcomeBanner, AnsiStreamIsCutIntoTheNineteenChunks) {
  // First check the expectation itself against the stated sizes and pieces.
  const auto tokens = DrawingTokens();
  size_t streamBytes = 0;
  for (const auto& t : tokens) streamBytes += t.size();
  EXPECT_EQ(streamBytes, 805u);
  const auto chunks = Chunks(tokens);
  std::vector<size_t> sizes;
  for (const auto& c : chunks) sizes.push_back(c.size());
  EXPECT_EQ(sizes, (std::vector<size_t>{50, 48, 46, 50, 50, 44, 50, 50, 50, 50, 50, 47, 49, 50,
                                        47, 50, 47, 50, 23}));
  ASSERT_EQ(chunks.size(), 19u);
  EXPECT_EQ(chunks[0],
            kEsc + "40m" + kEsc + "2J" + kEsc + "21C" + kEsc + "0;1;40m" + kTL + N(23, kH) + kEsc + "s");
  EXPECT_TRUE(chunks[1].starts_with(kEsc + "u" + kH + kTR));
  EXPECT_EQ(chunks[18], kEsc + "u" + "l" + kEsc + "2D" + "e" + kEsc + "2D" + "W" + kEsc + "19H" +
                            kEsc + "0m");
  EXPECT_EQ(Ansi().size(), 939u);

  DoorFixture f("2400", "1", "45", "TRUE");
  EXPECT_EQ(f.Run(), kExitOk);
  EXPECT_EQ(f.sim.Remote(), Ansi() + kCtrlCNotice + kReturn);
}

TEST(WelcomeBanner, FormFollowsTheFirstCharacterOfTheGraphicsFlag) {
  const struct {
    const char* flag;
    bool ansi;
  } cases[] = {
      {"TRUE", true}, {"T", true},      {"True", true},   {"TX", true},
      {"FALSE", false}, {"true", false}, {"t", false},    {"", false},
      {" TRUE", false}, {"Y", false},
  };
  for (const auto& c : cases) {
    DoorFixture f("2400", "1", "45", c.flag);
    EXPECT_EQ(f.Run(), kExitOk) << c.flag;
    const std::string banner = c.ansi ? Ansi() : Plain();
    EXPECT_EQ(f.sim.Remote(), banner + kCtrlCNotice + kReturn) << '"' << c.flag << '"';
    EXPECT_EQ(f.sim.Local(), kStatus + banner + kOpenedNotices + kReturn) << '"' << c.flag << '"';
    // The caller gets the whole banner before the local screen gets any of it.
    size_t lastRemoteLine = 0, firstLocalLine = 0, remoteBytes = 0;
    int localWrites = 0;
    for (size_t i = 0; i < f.sim.transcript.size(); ++i) {
      const auto& w = f.sim.transcript[i];
      if (w.channel == kRemote && remoteBytes < banner.size()) {
        remoteBytes += w.bytes.size();
        lastRemoteLine = i;
      }
      // The status line is the first local write; the banner follows it.
      if (w.channel == kLocal && ++localWrites == 2) firstLocalLine = i;
    }
    EXPECT_LT(lastRemoteLine, firstLocalLine) << c.flag;
  }
}

TEST(WelcomeBanner, PlainModeAndNarrowScreensGetTheTextWithoutTheBox) {
  const std::string three = "THE ZARVO UTILITY DOOR\r\n" + kText5 + "\r\n" + kText6 + "\r\n";
  const struct {
    int width;
    bool plain;
    std::string banner;  // "" for the box as today
  } cases[] = {
      {0, true, three},
      {132, true, three},
      {68, false, three},
      {57, false, three},
      // Rows are broken at spaces to stay left of the last column.
      {56, false,
       "THE ZARVO UTILITY DOOR\r\nWelcome to Zarvo Version 2.0 - A utility written for\r\nthe\r\n" +
           kText6 + "\r\n"},
      {20, false,
       "THE ZARVO UTILITY\r\nDOOR\r\nWelcome to Zarvo\r\nVersion 2.0 - A\r\nutility written for\r\n"
       "the\r\nSpitfire Bulletin\r\nBoard System...\r\n"},
      {69, false, ""},
      {100, false, ""},
  };
  for (const auto& c : cases) {
    for (const char* flag : {"FALSE", "TRUE"}) {
      DoorFixture f("2400", "1", "45", flag);
      f.sim.callerScreen.width = c.width;
      f.sim.callerScreen.plain = c.plain;
      EXPECT_EQ(f.Run(), kExitOk);
      const std::string banner = !c.banner.empty() ? c.banner : flag[0] == 'T' ? Ansi() : Plain();
      const std::string where = std::to_string(c.width) + (c.plain ? " plain " : " ") + flag;
      EXPECT_EQ(f.sim.Remote(), banner + kCtrlCNotice + kReturn) << where;
      EXPECT_EQ(f.sim.Local(), kStatus + banner + kOpenedNotices + kReturn) << where;
    }
  }
}

TEST(WelcomeBanner, LocalModeDrawsOnTheLocalScreenOnly) {
  for (const char* flag : {"FALSE", "TRUE"}) {
    DoorFixture f("0", "1", "45", flag);
    EXPECT_EQ(f.Run(), kExitOk) << flag;
    const std::string banner = flag[0] == 'T' ? Ansi() : Plain();
    EXPECT_EQ(f.sim.Remote(), "") << flag;
    EXPECT_EQ(f.sim.Local(), kStatus + banner + kOpenedNotices + kReturn) << flag;
  }
  DoorFixture f("0", "1", "45", "TRUE");
  f.Run();
  EXPECT_TRUE(f.sim.Local().starts_with(kStatus + kEsc + "40m" + kEsc + "2J"));
}

/// The first `n` lines of a banner, with their line ends.
std::string FirstLines(const std::string& banner, int n) {
  size_t end = 0;
  for (int i = 0; i < n; ++i) end = banner.find("\r\n", end) + 2;
  return banner.substr(0, end);
}

TEST(WelcomeBanner, SysopCtrlCStopsItBetweenTwoLines) {
  const std::string abort = "Processing has been aborted by SYSOP\r\n";
  const struct {
    const char* baud;
    const char* flag;
    const char* channel;  // where the key is pressed
    int lines;            // after this many banner lines on that channel
    int remoteLines, localLines;
  } cases[] = {
      {"2400", "TRUE", kRemote, 5, 5, 0},
      {"2400", "FALSE", kRemote, 17, 17, 0},
      {"2400", "TRUE", kLocal, 2, 19, 2},
      {"0", "TRUE", kLocal, 7, 0, 7},
      {"0", "FALSE", kLocal, 1, 0, 1},
  };
  for (const auto& c : cases) {
    DoorFixture f(c.baud, "1", "45", c.flag);
    int lineEnds = 0;
    bool started = std::string(c.channel) == kRemote;  // the status line comes first locally
    f.sim.onWrite = [&](const Write& w) {
      if (w.channel != c.channel) return;
      if (!started) {
        started = true;
        return;
      }
      for (size_t p = w.bytes.find("\r\n"); p != std::string::npos; p = w.bytes.find("\r\n", p + 2))
        if (++lineEnds == c.lines) f.sim.PressSysopKeyNow();
    };
    EXPECT_EQ(f.Run(), kExitOk);
    const std::string banner = c.flag[0] == 'T' ? Ansi() : Plain();
    const std::string remote =
        std::string(c.baud) == "0" ? "" : FirstLines(banner, c.remoteLines) + abort + kReturn;
    EXPECT_EQ(f.sim.Remote(), remote) << c.flag << " " << c.channel << " " << c.lines;
    EXPECT_EQ(f.sim.Local(), kStatus + FirstLines(banner, c.localLines) + abort + kReturn)
        << c.flag << " " << c.channel << " " << c.lines;
  }
}

/// An 80 by 25 ANSI screen: enough of the protocol for the banner.
class Screen {
 public:
  static constexpr int kRows = 25, kCols = 80;
  struct Cell {
    char c = ' ';
    bool bold = false;
  };

  Screen() { Clear(); }

  void Paint(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        size_t end = i + 2;
        while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
        ASSERT_LT(end, bytes.size()) << "unfinished sequence";
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (c == '\r') {
        col = 1;
      } else if (c == '\n') {
        if (++row > kRows) {
          scrolled = true;
          row = kRows;
        }
      } else {
        ASSERT_GE(static_cast<unsigned char>(c), 0x20) << "control byte " << int(c);
        ASSERT_LE(col, kCols) << "past the right edge on row " << row;
        cells[row - 1][col - 1] = {c, bold};
        ++col;
      }
    }
  }

  std::string Row(int r) const {
    std::string out;
    for (const auto& cell : cells[r - 1]) out += cell.c;
    return out;
  }
  bool AllDrawnBold() const {
    for (const auto& line : cells)
      for (const auto& cell : line)
        if (cell.c != ' ' && !cell.bold) return false;
    return true;
  }

  int row = 1, col = 1;
  bool bold = false, blackBackground = false, scrolled = false;

 private:
  void Clear() {
    for (auto& line : cells) line.fill(Cell{});
    row = col = 1;
  }
  static std::vector<int> Numbers(const std::string& params) {
    std::vector<int> out;
    size_t start = 0;
    for (;;) {
      const size_t semi = params.find(';', start);
      const std::string part = params.substr(start, semi - start);
      out.push_back(part.empty() ? 0 : std::stoi(part));
      if (semi == std::string::npos) return out;
      start = semi + 1;
    }
  }
  void Control(const std::string& params, char final) {
    const std::vector<int> n = Numbers(params);
    const int first = n[0] == 0 ? 1 : n[0];
    switch (final) {
      case 'H':
        row = first;
        col = n.size() > 1 && n[1] > 0 ? n[1] : 1;
        break;
      case 'C': col = std::min(kCols, col + first); break;
      case 'D': col = std::max(1, col - first); break;
      case 's': savedRow = row, savedCol = col; break;
      case 'u': row = savedRow, col = savedCol; break;
      case 'J':
        ASSERT_EQ(params, "2");
        Clear();
        break;
      case 'm':
        for (int a : n) {
          if (a == 0) bold = false, blackBackground = false;
          else if (a == 1) bold = true;
          else if (a == 40) blackBackground = true;
          else ADD_FAILURE() << "attribute " << a;
        }
        break;
      default:
        ADD_FAILURE() << "sequence ending in " << final;
    }
  }

  std::array<std::array<Cell, kCols>, kRows> cells;
  int savedRow = 1, savedCol = 1;
};

TEST(WelcomeBanner, AnsiFormPaintsThePlainPicture) {
  DoorFixture f("2400", "1", "45", "TRUE");
  f.Run();
  const std::string remote = f.sim.Remote();
  const std::string tail = kCtrlCNotice + kReturn;
  ASSERT_TRUE(remote.ends_with(tail));
  Screen screen;
  screen.Paint(remote.substr(0, remote.size() - tail.size()));
  const auto rows = PlainRows();
  for (int r = 1; r <= 18; ++r) {
    std::string expected = rows[r - 1];
    expected.resize(Screen::kCols, ' ');
    EXPECT_EQ(screen.Row(r), expected) << "row " << r;
  }
  for (int r = 19; r <= Screen::kRows; ++r) EXPECT_EQ(screen.Row(r), N(80, ' ')) << "row " << r;
  EXPECT_TRUE(screen.AllDrawnBold());
  EXPECT_FALSE(screen.scrolled);
  EXPECT_EQ(screen.row, 20);
  EXPECT_EQ(screen.col, 1);
  EXPECT_FALSE(screen.bold);
  EXPECT_FALSE(screen.blackBackground);
}

}  // namespace
}  // namespace zarvo::test
