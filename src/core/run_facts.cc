// SPDX-License-Identifier: MIT
#include "core/run_facts.h"

#include "format/answer_layout.h"
#include "format/text_case.h"

namespace zarvo {

RunFacts CommandTailFacts(std::string commandTail) {
  RunFacts facts;
  facts.commandTail = UpperCase(std::move(commandTail));
  facts.switches.noNumbers = facts.HasSwitch("/NONUM");
  facts.switches.noIndent = facts.HasSwitch("/NOINDENT");
  facts.switches.onceOnly = facts.HasSwitch("/O");
  facts.switches.onceADay = facts.HasSwitch("/D");
  facts.switches.results = facts.HasSwitch("/RESULTS");
  facts.answerIndent = facts.switches.noIndent ? "" : std::string(kAnswerIndent);
  return facts;
}

bool RunFacts::HasSwitch(std::string_view name) const {
  return commandTail.find(UpperCase(std::string(name))) != std::string::npos;
}

}  // namespace zarvo
