// SPDX-License-Identifier: MIT
// ZARVO.QUE, the question script, played once from its first line to its
// last by Questionnaire::PlayScript (questionnaire.cc).
#pragma once

#include <cstdint>
#include <string>

namespace zarvo {

/// A question number as the answer file shows it: plain decimal digits.
std::string QuestionNumber(uint64_t counter);

}  // namespace zarvo
