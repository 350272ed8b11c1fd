# SPDX-License-Identifier: MIT
# The door's layers and what each may include: every arrow points down.
# A layer's headers are reachable only through its own include root (a
# directory in the build tree holding one link, <root>/<layer> -> src/<layer>),
# and a layer sees the roots of the layers listed here, no others: an
# include that climbs does not compile.
set(ZARVO_LAYERS format codec core terminal posix dropfile timekeeping banner register
    questionnaire answers main sysop)
set(ZARVO_USES_format "")
set(ZARVO_USES_codec "")
set(ZARVO_USES_core format codec)
set(ZARVO_USES_terminal core format codec)
set(ZARVO_USES_posix core format codec)
set(ZARVO_USES_dropfile core format codec)
set(ZARVO_USES_timekeeping terminal core format codec)
set(ZARVO_USES_banner terminal core format codec)
set(ZARVO_USES_register terminal core format codec)
set(ZARVO_USES_questionnaire timekeeping terminal core format codec)
# The answer file's model, below both programs: reading its blocks, pairing
# them with a script, the block as JSON and as a letter.
set(ZARVO_USES_answers posix core format codec)
set(ZARVO_USES_main answers questionnaire register banner timekeeping dropfile terminal posix core
    format codec)
set(ZARVO_USES_sysop answers questionnaire dropfile register terminal posix core format codec)
# Inside a layer, files kept apart: <file>:<file it must not include>, each
# without its extension. The drop files' pure parsers never reach the reading
# of files; the POSIX files never reach the local screen.
set(ZARVO_KEPT_APART
  dropfile/host_drop_files:dropfile/drop_file
  posix/files:posix/local_screen
)
