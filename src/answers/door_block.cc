// SPDX-License-Identifier: MIT
#include "answers/door_block.h"

#include "answers/answer_pairing.h"
#include "answers/answer_reader.h"
#include "answers/block_json.h"
#include "answers/continued_run.h"
#include "answers/script_model.h"

namespace zarvo::answers {

bool FindBlockJson(const BlockQuery& q, std::string* json, std::string* error) {
  Script script;
  if (!ReadScript(q.script, &script, error)) return false;
  AnswerReader reader(q.answers);
  if (!reader.Open(error)) return false;
  BlockPairer pairer(script);
  AnswerBlock block;
  ContinuedRun run;  // the caller's run: a block taken up after a dropped line joins it
  bool found = false;
  // Another node may share the file: the run's own block is the last one
  // with its header.
  for (;;) {
    switch (reader.Next(&block, error)) {
      case AnswerReader::kError:
        return false;
      case AnswerReader::kEnd:
        if (!found) *error = q.answers + ": the run's block is not there";
        return found;
      case AnswerReader::kBlock:
        if (!block.hasHeader || block.userName != q.userName) break;
        if (!(run.Continues(block) && run.Add(block, pairer))) run.Start(block);
        if (block.date == q.date && block.time == q.time) {
          *json = BlockJson(pairer.Pair(run.joined()));
          found = true;
        }
        break;
    }
  }
}

}  // namespace zarvo::answers
