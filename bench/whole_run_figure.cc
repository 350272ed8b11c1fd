// SPDX-License-Identifier: MIT
// A whole run: 1,000 questions (half "!Y N" with one rejected answer in
// two, half ":"), a note every 100, an essay of 100 rows that wrap and a
// pause, all keys sent as fast as the remote line takes them. CPU per key against
// the mirroring echo; memory against the same run of 100 questions.
#include "figures.h"
#include "proc_sample.h"
#include "process.h"
#include "sim_platform.h"
#include "table.h"

namespace zarvo::bench {

namespace {

struct WholeRun {
  double cpuPerKeyUs;
  long keys;
  long privateKiB;  // Private_Dirty at the last pause
  long rssKiB;      // peak RSS
};

WholeRun Play(int questions, int essayRows) {
  test::ScratchDir dir;
  dir.Write("SFDOORS.DAT", test::DropFile("WHOLE CALLER", "2400", "1", "120", "FALSE"));
  std::vector<std::string> script = {"C", " A long questionnaire.", "T"};
  std::string keys;
  for (int q = 1; q <= questions; ++q) {
    script.push_back(" Question " + std::to_string(q) + ": do you agree? (Y N)");
    if (q % 2) {
      script.push_back("!Y N");
      keys += q % 4 == 1 ? "y\r" : "maybe\rN\r";  // every other one rejected once
    } else {
      script.push_back(":");
      keys += "an answer of some length, " + std::to_string(q) + "\r";
    }
    if (q % 100 == 0) script.push_back("@note after question " + std::to_string(q));
  }
  script.insert(script.end(), {" Tell us about your system.", "E", ";", " Thank you."});
  for (int r = 0; r < essayRows; ++r)
    keys += "This row of the essay is typed by the caller, row " + std::to_string(r) +
            " of many, and it wraps at the end \r";
  keys += "\r";
  dir.Write("ZARVO.QUE", test::CrLf(script));
  Node door(dir, ZARVO_BINARY, {"/D"}, Line::kPty);
  if (!door.WaitRemote("terminates ZARVO...")) Die("the door did not greet the caller");
  door.Send(keys);
  if (!door.WaitRemote("Press ENTER to continue ", 120)) Die("the whole run did not get through");
  door.Idle(0.1);
  const long privateKiB = PrivateDirtyKiB(door.pid());
  door.Send("\r");
  const Usage u = door.Finish();
  if (u.status != 0) Die("the whole run ended with status " + std::to_string(u.status));
  if (dir.Read("ZARVO.ANS").find(std::to_string(questions + 1) + ".") == std::string::npos)
    Die("the whole run's answers are incomplete");
  const long sent = static_cast<long>(keys.size()) + 1;
  return {u.cpuS * 1e6 / static_cast<double>(sent), sent, privateKiB, u.maxRssKiB};
}

}  // namespace

void WholeRunFigure(const Options&, const EchoFacts& echo) {
  const WholeRun big = Play(1000, 100);
  const WholeRun small = Play(100, 100);
  AddReport("whole run, 1,000 questions + 100 essay rows: CPU per key",
            Fmt("%.2f us", big.cpuPerKeyUs) + " (" + std::to_string(big.keys) + " keys)",
            Fmt("%.2f us", echo.mirrorCpuPerKeyUs) + " (mirroring echo)",
            Ratio(big.cpuPerKeyUs, echo.mirrorCpuPerKeyUs));
  // Private memory is the heap and the stacks, page by page the same in
  // every run; peak RSS also counts the shared pages the kernel maps around
  // each fault, which differ from run to run by more than any margin that
  // would still mean something, so it is only reported.
  AddRow("whole run: private dirty memory, 1,000 vs 100 questions",
         std::to_string(big.privateKiB) + " KiB", std::to_string(small.privateKiB) + " KiB",
         Ratio(static_cast<double>(big.privateKiB), static_cast<double>(small.privateKiB)),
         "<= 64 KiB more", big.privateKiB - small.privateKiB <= 64);
  AddReport("whole run: peak RSS, 1,000 vs 100 questions", std::to_string(big.rssKiB) + " KiB",
            std::to_string(small.rssKiB) + " KiB",
            Ratio(static_cast<double>(big.rssKiB), static_cast<double>(small.rssKiB)));
}

}  // namespace zarvo::bench
