// SPDX-License-Identifier: MIT
// zarvo-sysop report --html on answer files the real door wrote, the page
// opened in a real headless browser: it loads with no console message and
// no request of its own, each chart's bars are as long as their tallies and
// have a table beside them, caller text is shown as text, never as markup,
// and the page fits a narrow window.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "door_sessions.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

using json = nlohmann::json;

const std::string kScript = CrLf({
    " Do you own a modem? (Y N)",
    "!Y N",
    "@modem asked",
    " What speed is it? (300 1200 2400 9600)",
    ":300 1200 2400 9600",
    " Tell us about your system; end with an empty line.",
    "E",
});

/// The page for four callers (one of them twice, one ended early), with
/// markup in a name and an essay.
struct Report {
  ScratchDir node;
  SysopResult result;
  std::string page;
  Report() {
    node.Write("ZARVO.QUE", kScript);
    const std::vector<Session> runs = {
        {"ALICE", "2026-12-23 10:00:00", {}, "maybe\ry\r2400\rA 286 & a <b>modem</b>.\r\r", ""},
        {"BOB <script>alert(1)</script>", "2026-12-23 10:05:00", {}, "n\r9600\r\r", ""},
        {"CAROL", "2026-12-23 10:10:00", {}, "Y\r1200\r\r", ""},
        {"ALICE", "2026-12-24 09:00:00", {}, "y\r2400\rAgain.\r\r", ""},
        {"DAVE", "2026-12-24 09:30:00", {}, "Y\rqq", "qq"},
    };
    for (const Session& s : runs) PlaySession(node, s);
    result = RunSysop(node.path(), {"report", "--html", "page.html"});
    page = node.Read("page.html");
  }
  /// What the browser made of the page, at a wide and a narrow window.
  json Seen() const {
    const std::string work = node.path() + "/browser";
    const std::string command = "mkdir -p '" + work + "' && python3 '" ZARVO_SOURCE_DIR
                                "/tests/support/page_in_browser.py' '" + node.path() +
                                "/page.html' '" + work + "' > '" + work + "/seen.json'";
    if (std::system(command.c_str()) != 0) return json();
    return json::parse(node.Read("browser/seen.json"), nullptr, false);
  }
};

// One browser run for every check of the page: it is the slow part.
TEST(Report, InAHeadlessBrowserThePageLoadsAloneAndShowsEveryFigure) {
  const Report r;
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  EXPECT_EQ(r.result.out, "");
  EXPECT_EQ(r.page.rfind("<!DOCTYPE html>\n", 0), 0u);
  for (const char* outside : {"<script", "<link", "src=", "url(", "@import", "http://", "https://"})
    EXPECT_EQ(r.page.find(outside), std::string::npos) << outside;
  const json seen = r.Seen();
  ASSERT_TRUE(seen.is_object() && !seen.contains("error")) << seen.dump();
  EXPECT_EQ(seen["console"], json::array()) << seen["console"].dump();
  // Only the page itself, once per window.
  const std::string url = "file://" + r.node.path() + "/page.html";
  EXPECT_EQ(seen["requests"], json::array({url, url}));

  // Each chart's bars match its tally and its table.
  for (const char* window : {"wide", "narrow"}) {
    SCOPED_TRACE(window);
    const json& w = seen["windows"][window];
    const json& charts = w["charts"];
    // Questions 1 and 2 have valid-response lists; the essay has no chart.
    ASSERT_EQ(charts.size(), 2u);
    // Accepted answers, in the list's order: Y 4 (ALICE twice, CAROL, DAVE), N 1;
    // 2400 2, 1200 1, 9600 1.
    const std::vector<std::vector<std::pair<std::string, int>>> tallies = {
        {{"Y", 4}, {"N", 1}}, {{"1200", 1}, {"2400", 2}, {"9600", 1}}};
    for (size_t c = 0; c < charts.size(); ++c) {
      SCOPED_TRACE(c);
      const json& chart = charts[c];
      ASSERT_EQ(chart["bars"].size(), tallies[c].size());
      ASSERT_TRUE(chart["table"].is_array());
      ASSERT_EQ(chart["table"].size(), tallies[c].size());
      double perUnit = 0;
      for (size_t i = 0; i < tallies[c].size(); ++i) {
        const json& bar = chart["bars"][i];
        const auto& [answer, count] = tallies[c][i];
        EXPECT_EQ(bar["label"], answer);
        EXPECT_EQ(bar["count"], count);
        EXPECT_EQ(chart["table"][i][0], answer);
        EXPECT_EQ(chart["table"][i][1], std::to_string(count));
        // Every bar the same length per answer counted, as drawn.
        const double unit = bar["width"].get<double>() / count;
        if (i == 0) perUnit = unit;
        EXPECT_NEAR(unit, perUnit, 0.02 * perUnit);
        EXPECT_GT(bar["height"].get<double>(), 4);
        // The screenshot shows the bar's colour there, not the page's.
        ASSERT_TRUE(bar["pixel"].is_array());
        EXPECT_NE(bar["pixel"], w["background"]) << bar.dump();
        // The figure in words too.
        EXPECT_NE(chart["caption"].get<std::string>().find(answer + ": " + std::to_string(count)),
                  std::string::npos);
        EXPECT_NE(chart["title"].get<std::string>().find(answer + ": " + std::to_string(count)),
                  std::string::npos);
      }
    }
    // Beside the chart in a wide window, below it in a narrow one.
    for (const json& chart : charts) {
      const json &svg = chart["svgBox"], &table = chart["tableBox"];
      if (std::string(window) == "wide") {
        EXPECT_GE(table["x"].get<double>(), svg["x"].get<double>() + svg["width"].get<double>());
        EXPECT_LT(table["y"].get<double>(), svg["y"].get<double>() + svg["height"].get<double>());
      } else {
        EXPECT_GE(table["y"].get<double>(), svg["y"].get<double>() + svg["height"].get<double>());
      }
    }
    // Nothing wider than the window.
    EXPECT_LE(w["scrollWidth"].get<int>(), w["innerWidth"].get<int>());
  }
  // The narrow window stacks table under chart: a longer page.
  EXPECT_GT(seen["windows"]["narrow"]["height"].get<int>(),
            seen["windows"]["wide"]["height"].get<int>());

  // Caller text is shown as text, with the flags and the essays.
  const std::string text = seen["windows"]["wide"]["text"];
  for (const char* shown : {"4 callers, 5 runs: 4 complete, 1 ended early or unfinished",
                            "BOB <script>alert(1)</script>, 12-23-2026 10:05:00",
                            "A 286 & a <b>modem</b>.", "Again.", "tried: maybe",
                            "Answered in 5 of 5 runs.",
                            "Answered in 2 of 5 runs. An essay; 2 runs have text."})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
  EXPECT_EQ(r.page.find("<b>modem"), std::string::npos);
  EXPECT_EQ(r.page.find("<script>"), std::string::npos);
  const json& flags = seen["windows"]["wide"]["flags"];
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_NE(flags[0].get<std::string>().find("the run ended inside question 2"), std::string::npos)
      << flags.dump();
}

TEST(Report, FiltersAndFailuresAsAnswersHasThem) {
  const Report r;
  const SysopResult one = RunSysop(r.node.path(), {"report", "--html", "alice.html", "--user",
                                                   "alice", "--since", "2026-12-24"});
  EXPECT_EQ(one.status, 0) << one.err;
  const std::string page = r.node.Read("alice.html");
  EXPECT_NE(page.find("1 caller, 1 run: 1 complete"), std::string::npos);
  EXPECT_EQ(page.find("CAROL"), std::string::npos);
  const SysopResult missing = RunSysop(r.node.path(), {"report", "--html", "x.html", "nofile"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_FALSE(r.node.Exists("x.html"));
  const SysopResult nowhere = RunSysop(r.node.path(), {"report", "--html", "no/such/dir/x.html"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("no/such/dir/x.html"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::test
