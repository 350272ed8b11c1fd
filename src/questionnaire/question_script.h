// ZARVO.QUE, the question script, played once from its first line to its last.
#pragma once

namespace zarvo {

class Door;

/// Plays the open script to its end (a character 26 ends it too).
void PlayScript(Door& door);

/// Counts a numbered question and holds its number for the answer file,
/// unless /NONUM is given.
void NumberQuestion(Door& door);

}  // namespace zarvo
