// SPDX-License-Identifier: MIT
#include "answers/door_block.h"

#include "answers/answer_pairing.h"
#include "answers/answer_reader.h"
#include "answers/block_json.h"
#include "answers/continued_run.h"
#include "answers/script_model.h"

namespace zarvo::answers {

Status FindBlockJson(const BlockQuery& q, std::string* json) {
  Script script;
  if (Status s = ReadScript(q.script, &script); !s.ok) return s;
  AnswerReader reader(q.answers);
  std::string why;
  if (!reader.Open(&why)) return Status::Fail(why);
  BlockPairer pairer(script);
  AnswerBlock block;
  ContinuedRun run;  // the caller's run: a block taken up after a dropped line joins it
  bool found = false;
  // Another node may share the file: the run's own block is the last one
  // with its header.
  for (;;) {
    switch (reader.Next(&block, &why)) {
      case AnswerReader::kError:
        return Status::Fail(why);
      case AnswerReader::kEnd:
        if (!found) return Status::Fail(q.answers + ": the run's block is not there");
        return Status::Ok();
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
