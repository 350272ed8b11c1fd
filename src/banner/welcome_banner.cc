// SPDX-License-Identifier: MIT
#include "banner/welcome_banner.h"

#include "core/run_facts.h"
#include "terminal/terminal.h"

namespace zarvo {

namespace {

constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xB3';
constexpr char kTopLeft = '\xD5';
constexpr char kTopRight = '\xB8';
constexpr char kBottomLeft = '\xD4';
constexpr char kBottomRight = '\xBE';
constexpr char kJoinLeft = '\xB5';
constexpr char kJoinRight = '\xC6';

const std::string kWelcome5 = "Welcome to Zarvo Version 2.0 - A utility written for the";
const std::string kWelcome6 = std::string("Spitfire Bulletin Board System") + "...";

std::string Rule(size_t n) { return std::string(n, kHorizontal); }

std::string SideLines() { return kVertical + std::string(67, ' ') + kVertical; }

std::string Esc(const std::string& body) { return "\x1b[" + body; }

/// Tokens that type `text` right to left on `row`, first character at
/// column 5; spaces are stepped over, never written.
void TypeRightToLeft(std::vector<std::string>& out, int row, const std::string& text) {
  const size_t column = 4 + text.size();
  out.push_back(Esc(std::to_string(row) + ";" + std::to_string(column) + "H"));
  out.push_back(std::string(1, text.back()));
  for (size_t i = text.size() - 1; i-- > 0;) {
    if (text[i] == ' ') continue;
    out.push_back(Esc(text[i + 1] == ' ' ? "3D" : "2D"));
    out.push_back(std::string(1, text[i]));
  }
}

bool IsAbsolutePosition(const std::string& token) {
  return token.size() > 1 && token[0] == '\x1b' && token.back() == 'H';
}

std::vector<std::string> CutIntoChunks(const std::vector<std::string>& tokens) {
  const std::string save = Esc("s");
  const std::string restore = Esc("u");
  std::vector<std::string> chunks;
  size_t i = 0;
  bool resume = false;
  while (i < tokens.size()) {
    std::string chunk = resume ? restore : "";
    while (i < tokens.size() && chunk.size() + tokens[i].size() + 3 <= 50) chunk += tokens[i++];
    resume = i < tokens.size() && !IsAbsolutePosition(tokens[i]);
    if (resume) chunk += save;
    chunks.push_back(chunk);
  }
  return chunks;
}

}  // namespace

const std::vector<std::string>& PlainBanner() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> r;
    r.push_back(std::string(21, ' ') + kTopLeft + Rule(24) + kTopRight);
    r.push_back(kTopLeft + Rule(20) + kJoinLeft + " THE ZARVO UTILITY DOOR " + kJoinRight + Rule(21) +
                kTopRight);
    r.push_back(kVertical + std::string(20, ' ') + kBottomLeft + Rule(24) + kBottomRight +
                std::string(21, ' ') + kVertical);
    r.push_back(SideLines());
    r.push_back(kVertical + std::string(3, ' ') + kWelcome5 + std::string(8, ' ') + kVertical);
    r.push_back(kVertical + std::string(3, ' ') + kWelcome6 + std::string(31, ' ') + kVertical);
    for (int row = 7; row <= 17; ++row) r.push_back(SideLines());
    r.push_back(kBottomLeft + Rule(67) + kBottomRight);
    return r;
  }();
  return rows;
}

std::vector<std::string> AnsiDrawingTokens() {
  std::vector<std::string> t;
  auto bytes = [&t](const std::string& text) {
    for (char c : text) t.push_back(std::string(1, c));
  };
  t.push_back(Esc("40m"));
  t.push_back(Esc("2J"));
  t.push_back(Esc("21C"));
  t.push_back(Esc("0;1;40m"));
  bytes(kTopLeft + Rule(24) + kTopRight);
  t.push_back(Esc("2H"));
  bytes(kTopLeft + Rule(20) + kJoinLeft);
  for (const char* word : {"THE", "ZARVO", "UTILITY", "DOOR"}) {
    t.push_back(Esc("C"));
    bytes(word);
  }
  t.push_back(Esc("C"));
  bytes(kJoinRight + Rule(21) + kTopRight);
  t.push_back(Esc("3H"));
  bytes(std::string(1, kVertical));
  t.push_back(Esc("20C"));
  bytes(kBottomLeft + Rule(24) + kBottomRight);
  t.push_back(Esc("21C"));
  bytes(std::string(1, kVertical));
  for (int row = 4; row <= 17; ++row) {
    t.push_back(Esc(std::to_string(row) + "H"));
    bytes(std::string(1, kVertical));
    t.push_back(Esc("67C"));
    bytes(std::string(1, kVertical));
  }
  t.push_back(Esc("18H"));
  bytes(kBottomLeft + Rule(67) + kBottomRight);
  TypeRightToLeft(t, 6, kWelcome6);
  TypeRightToLeft(t, 5, kWelcome5);
  t.push_back(Esc("19H"));
  t.push_back(Esc("0m"));
  return t;
}

const std::vector<std::string>& AnsiBanner() {
  static const std::vector<std::string> chunks = CutIntoChunks(AnsiDrawingTokens());
  return chunks;
}

std::vector<std::string> BannerText(int columns) {
  const size_t most = columns > 1 ? static_cast<size_t>(columns - 1) : 1;
  std::vector<std::string> rows;
  for (const std::string& text : {std::string("THE ZARVO UTILITY DOOR"), kWelcome5, kWelcome6}) {
    std::string row;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::string word = text.substr(start, end - start);
      if (!row.empty() && row.size() + 1 + word.size() > most) {
        rows.push_back(row);
        row.clear();
      }
      row += (row.empty() ? "" : " ") + word;
      start = end + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

void WelcomeBanner(Terminal& terminal, const RunFacts& facts) {
  const CallerScreen& screen = terminal.screen();
  if (screen.plain || (screen.width && screen.width < kBannerColumns)) {
    const std::vector<std::string> text = BannerText(screen.Columns());
    for (const auto& line : text) terminal.RemoteWrite(line, true);
    for (const auto& line : text) terminal.LocalWrite(line, true);
    return;
  }
  const std::string& flag = facts.dropInfo.graphicsFlag;
  const auto& lines = !flag.empty() && flag[0] == 'T' ? AnsiBanner() : PlainBanner();
  for (const auto& line : lines) terminal.RemoteWrite(line, true);
  for (const auto& line : lines) terminal.LocalWrite(line, true);
}

}  // namespace zarvo
